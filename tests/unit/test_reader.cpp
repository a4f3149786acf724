// library: sceneport_talebook
// Reading a document text back into a Talebook: document structure, the
// command-list table, text runs, markup errors, write-then-read and hostile
// nesting.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "talebook/commands.h"
#include "talebook/document.h"
#include "written_lines.h"

namespace {

using talebook::Command;
using talebook::CommandList;
using talebook::ReadError;
using talebook::Talebook;

// Control characters made visible so that expectations stay on one line.
std::string visible(std::string_view text) {
    // CR, LF, tab and form feed are spelled out; other bytes, a vertical tab among them, go
    // through unchanged.
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\f': out += "\\f"; break;
        default: out += c;
        }
    }
    return out;
}

// Declared ahead because the two overloads call each other: a paragraph describes its list of
// children, and the list describes its commands one by one.
std::string describe(const CommandList& commands);

// The attributes in the order a command holds them: the order they are written.
std::string describeAttributes(const talebook::Attributes& attributes) {
    // The blank stands before each attribute and not between them, so a command without attributes
    // is described by its bare element name, as in "br".
    std::string out;
    for (const auto& [name, value] : attributes) out += " " + std::string(name) + "=\"" + visible(value) + "\"";
    return out;
}

// One command as "name attrs", "Text(...)", "p[...]" and so on.
std::string describe(const Command& command) {
    using namespace talebook;
    // The casts go from the classes with a form of their own to the general one. AttributeCommand
    // is tried last, so that a class named above it keeps its text or children in the description
    // even if it is an AttributeCommand too.
    if (const auto* text = dynamic_cast<const Text*>(&command)) return "Text(" + visible(text->text()) + ")";
    if (dynamic_cast<const Blank*>(&command)) return "Blank";
    if (const auto* p = dynamic_cast<const P*>(&command)) return "p[" + describe(p->children) + "]";
    if (const auto* nop = dynamic_cast<const TBNop*>(&command)) return "tb_nop(" + visible(nop->text()) + ")";
    if (const auto* a = dynamic_cast<const A*>(&command))
        return "a" + describeAttributes(a->attributes) + " (" + visible(a->text()) + ")";
    if (const auto* h1 = dynamic_cast<const H1*>(&command))
        return "h1" + describeAttributes(h1->attributes) + " (" + visible(h1->text()) + ")";
    if (const auto* nav = dynamic_cast<const Nav*>(&command)) {
        // The heading is optional. Without one, out is still empty at the first link, so no
        // separator is put before it: a block with a single link gives "nav[a ...]", and one with
        // nothing at all gives "nav[]".
        std::string out = nav->heading ? describe(*nav->heading) : "";
        for (const auto& link : nav->links) out += (out.empty() ? "" : "; ") + describe(*link);
        return "nav[" + out + "]";
    }
    if (const auto* ruby = dynamic_cast<const Ruby*>(&command)) {
        // The three parts stand between bars even when empty, so that a ruby without parentheses,
        // "ruby[a||b]", cannot be confused with one that lacks its reading, "ruby[a||]".
        std::string out = "ruby[" + ruby->base + "|";
        for (std::size_t i = 0; i < ruby->parens.size(); ++i) out += (i ? "/" : "") + ruby->parens[i];
        return out + "|" + ruby->reading + "]";
    }
    if (const auto* withAttributes = dynamic_cast<const AttributeCommand*>(&command))
        return std::string(command.elementName()) + describeAttributes(withAttributes->attributes);
    // What is left has neither text nor attributes to show, such as tb_stopbgm or tb_close, and
    // its element name says everything.
    return std::string(command.elementName());
}

// Goes one call deeper for each nested paragraph, so it suits the small documents here; the tests
// with very deep nesting count levels with the loop in paragraphDepth instead.
std::string describe(const CommandList& commands) {
    std::string out;
    for (const auto& command : commands) {
        if (!out.empty()) out += "; ";
        out += describe(*command);
    }
    return out;
}

// The body stands directly between the division's tags, with no white space added, because white
// space there can itself become a Blank or a part of a text. The wrapper opens three levels (html,
// body and the division) and sets the title "T" and the caption "C".
std::string inContents(std::string_view body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<html><head><title>T</title></head><body>"
           "<h1>C</h1><div id=\"contents\">" +
           std::string(body) + "</div></body></html>";
}

// The contents are only the inside of the contents division; inContents makes the document around
// them. The expected string is in the form that describe gives.
struct CommandsCase {
    const char* name;
    std::string contents;
    std::string expected;
};

// Keeps a failure report to the case's name instead of the raw bytes of its strings. The other
// PrintTo functions below do the same for their cases.
void PrintTo(const CommandsCase& c, std::ostream* out) { *out << c.name; }

class ReadCommands : public testing::TestWithParam<CommandsCase> {};

TEST_P(ReadCommands, GivesCommands) {
    const CommandsCase& c = GetParam();
    // The constructor reads the whole text and throws ReadError for markup it cannot read, so a
    // row that is refused fails through the exception and not through the comparison.
    Talebook document(inContents(c.contents));
    EXPECT_EQ(describe(document.commands), c.expected);
}

// Away from a ruby, a Blank needs two line feeds with nothing between them but spaces, tabs or one
// CR right before the second: "\r\n\t\r\n\t\t" has "\t\r" between them and gives one, while
// "\n\r\r\n" and "\n\f\n" give none. A tb_nop takes the place of the Text read inside it when that
// is its whole content; with markup inside, as in "a<b>c</b>", the texts a and c stay and the
// tb_nop holds the markup as written.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadCommands,
    testing::Values(
        CommandsCase{"TextRunKeepsTrailingSpace", "\r\n\t\tHello world \r\n\t", "Text(Hello world \\r\\n\\t)"},
        CommandsCase{"TextAroundElements", "\r\n\t\t<img src=\"a.png\" id=\"bg\" />\r\n\t\tHi<br />\r\n\t",
                     "img src=\"a.png\" id=\"bg\"; Text(Hi); br"},
        CommandsCase{"EmptyLineGivesBlank", "<br />\r\n\t\r\n\t\t<br />", "br; Blank; br"},
        CommandsCase{"LineBreakWithIndentGivesNothing", "<br />\r\n\t\t  <br />", "br; br"},
        CommandsCase{"SpacesAndTabsBetweenLineFeeds", "<br />\n \t \n<br />", "br; Blank; br"},
        CommandsCase{"FormFeedBetweenLineFeedsGivesNothing", "<br />\n\f\n<br />", "br; br"},
        CommandsCase{"TwoCarriageReturnsGiveNothing", "<br />\n\r\r\n<br />", "br; br"},
        CommandsCase{"LaterLineFeedPairCounts", "<br />\n\f\n\r\n<br />", "br; Blank; br"},
        // Every white space byte before a text is trimmed, VT and FF too.
        CommandsCase{"AllWhiteSpaceBeforeTextTrimmed", "<br />\v\f \t\rHi", "br; Text(Hi)"},
        CommandsCase{"CharacterReferenceLineFeedsGiveBlank", "<br />&#10;&#10;<br />", "br; Blank; br"},
        // A reference after white space is decoded too, and what it gives
        // joins that white space.
        CommandsCase{"ReferenceAfterLeadingSpace", "<br />\n\t&#10;\n<br />\n &#32;x&amp;", "br; Blank; Blank; br; Text(x&)"},
        CommandsCase{"EscapedMarkupInText", "&lt;p&gt; &amp; &unknown; & &#65;", "Text(<p> & &unknown; & A)"},
        CommandsCase{"DisallowedCharacterReferenceKept", "a&#0;b&#xFFFE;c", "Text(a&#0;b&#xFFFE;c)"},
        CommandsCase{"NopReplacesItsText", "<tb_nop>x</tb_nop>", "tb_nop(x)"},
        CommandsCase{"NopWithLeadingSpaceReplacesItsText", "<tb_nop>  x</tb_nop>", "tb_nop(  x)"},
        CommandsCase{"NopAfterOtherText", "y<tb_nop>x&lt;z</tb_nop>", "Text(y); tb_nop(x<z)"},
        CommandsCase{"EmptyNopIsAppended", "z<tb_nop />", "Text(z); tb_nop()"},
        CommandsCase{"NopWithMarkupKeepsTexts", "<tb_nop>a<b>c</b></tb_nop>", "Text(a); Text(c); tb_nop(a<b>c</b>)"},
        // A Text equal to the comment's, before it, is no part of the comment.
        CommandsCase{"NopAfterTheSameText", "x<tb_nop>x</tb_nop>", "Text(x); tb_nop(x)"},
        CommandsCase{"NopAfterTheSameTextInAnElement", "<b>x</b><tb_nop>x</tb_nop>", "Text(x); tb_nop(x)"},
        CommandsCase{"NopWithBlankLinesBeforeItsText", "<br />\n\n<tb_nop>\n\n x</tb_nop>", "br; Blank; Blank; tb_nop(\\n\\n x)"},
        CommandsCase{"NopInsideANop", "<tb_nop>a<tb_nop>b</tb_nop>c</tb_nop>", "Text(a); tb_nop(b); Text(c)"},
        CommandsCase{"NopEndTagWithSpace", "y<tb_nop>y</tb_nop >", "Text(y); tb_nop(y)"},
        // A reference right after the comment's leading white space adds to it.
        CommandsCase{"NopReferenceAfterBlankLines", "<br />\n<tb_nop>\n&#10;\nx&amp;</tb_nop>",
                     "br; Blank; Blank; tb_nop(\\n\\n\\nx&)"},
        CommandsCase{"NopOfReferencesToSpace", "y<tb_nop>&#32;&#10;</tb_nop>", "Text(y); tb_nop( \\n)"},
        CommandsCase{"NopTextBeforeAnotherEndTag", "<tb_nop><b>x</b></tb_nop>", "Text(x); tb_nop(<b>x</b>)"},
        CommandsCase{"UnknownElementPassedThrough", "<b>bold</b>", "Text(bold)"},
        CommandsCase{"CommandInsideUnknownElement", "<span class=\"x\"><img src=\"a\" /></span>", "img src=\"a\""},
        CommandsCase{"LinkInContentsKeepsItsText", "<a href=\"#x\" cond=\"s\">go</a>", "Text(go); a cond=\"s\" href=\"#x\" (go)"},
        CommandsCase{"EmptyLink", "<a href=\"#x\" />", "a href=\"#x\" ()"},
        CommandsCase{"NestedParagraphs", "<p>a<p><br /></p>b</p>", "p[Text(a); p[br]; Text(b)]"},
        CommandsCase{"EmptyParagraph", "<p /><p></p>", "p[]; p[]"},
        CommandsCase{"EmptyLineBeforeTextGivesBlank", "<br />\r\n\t\r\n\t\tx", "br; Blank; Text(x)"},
        CommandsCase{"LineBreakBeforeTextGivesNothing", "<br />\r\n\t\tx \r\n\t\r\n", "br; Text(x \\r\\n\\t\\r\\n)"},
        // In the contents division every empty line is a Blank, and so is
        // every line end after a ruby (the writing glued a Blank onto it);
        // inside other elements a run of white space gives one Blank at most.
        CommandsCase{"EveryEmptyLineGivesABlank", "<br />\r\n\t\r\n\t\r\n\t\t<br />", "br; Blank; Blank; br"},
        CommandsCase{"EmptyLinesBeforeTextGiveBlanks", "<br />\r\n\t\r\n\n\t\tx", "br; Blank; Blank; Text(x)"},
        CommandsCase{"LineEndAfterRubyGivesBlank", "<ruby><rb>a</rb><rt>b</rt></ruby>\r\n\t\t<br />",
                     "ruby[a||b]; Blank; br"},
        CommandsCase{"LineEndsAfterRubyBeforeText", "<ruby><rb>a</rb><rt>b</rt></ruby>\r\n\t\r\n\t\tx",
                     "ruby[a||b]; Blank; Blank; Text(x)"},
        CommandsCase{"TextAfterRubyOnItsLine", "<ruby><rb>a</rb><rt>b</rt></ruby> x", "ruby[a||b]; Text(x)"},
        CommandsCase{"EmptyLinesInParagraphGiveOneBlank", "<p><br />\r\n\t\r\n\t\r\n<br /><ruby><rb>a</rb></ruby>\n<br /></p>",
                     "p[br; Blank; br; ruby[a||]; br]"},
        CommandsCase{"Nav",
                     "<nav>dropped<h1>Q</h1><a href=\"#1\" cond=\"v\">one</a><a href=\"#2\">two</a></nav>",
                     "nav[h1 (Q); a cond=\"v\" href=\"#1\" (one); a href=\"#2\" (two)]"},
        CommandsCase{"NavLaterHeadingReplaces", "<nav><h1>A</h1><h1 id=\"k\">B</h1></nav>", "nav[h1 id=\"k\" (B)]"},
        CommandsCase{"EmptyNav", "<nav />", "nav[]"},
        CommandsCase{"Ruby", "<ruby>dropped<rb>漢字</rb><rp>(</rp><rt>かんじ</rt><rp>)</rp></ruby>", "ruby[漢字|(/)|かんじ]"},
        CommandsCase{"RubyWithoutParens", "<ruby><rb>a</rb><rt>b</rt></ruby>", "ruby[a||b]"},
        // An element's text starts after its whole start tag, a ">" in a
        // value included; a command closed by an end tag has its start
        // tag's attributes.
        CommandsCase{"TextAfterStartTagWithMarkInValue",
                     "<ruby><rb class=\"a>b\">x</rb><rt>y</rt></ruby><tb_nop n=\"&gt;>\">t</tb_nop>",
                     "ruby[x||y]; tb_nop(t)"},
        CommandsCase{"CommandClosedByEndTag", "<img src=\"a\" id=\"1\">x</img>", "Text(x); img src=\"a\" id=\"1\""},
        // A tag left open in one ruby is not open in the next.
        CommandsCase{"OpenTagEndsWithItsRuby", "<ruby><rb>a</rb><rp>(</ruby><ruby><rb>b</rb></rp></ruby>",
                     "ruby[a||]; ruby[b||]"},
        CommandsCase{"AttributeCommands",
                     "<img src=\"a\" id=\"0\" extra=\"e\" /><fg src=\"f\" tate_pos=\"x\" /><audio src=\"s\" loop=\"true\" />"
                     "<br id=\"b\" /><tb_wait time=\"1.5\" /><video src=\"v\" /><tb_let name=\"save:i1\" text=\"1\" />"
                     "<tb_trace text=\"t\" /><input name=\"save:s1\" maxlength=\"zz\" />",
                     "img src=\"a\" id=\"0\" extra=\"e\"; fg src=\"f\" tate_pos=\"x\"; audio loop=\"true\" src=\"s\"; "
                     "br id=\"b\"; tb_wait time=\"1.5\"; video src=\"v\"; tb_let text=\"1\" name=\"save:i1\"; "
                     "tb_trace text=\"t\"; input maxlength=\"zz\" name=\"save:s1\""},
        CommandsCase{"CommandsWithoutAttributes", "<tb_stopbgm id=\"ignored\" /><tb_close /><tb_stop_allse></tb_stop_allse>",
                     "tb_stopbgm; tb_close; tb_stop_allse"},
        CommandsCase{"AttributeValuesDecoded", "<img src=\"a&amp;b&#x41;&unknown;&\" alt=\"\" />",
                     "img src=\"a&bA&unknown;&\" alt=\"\""},
        // The storage of one tag's attributes serves the next: a tag with
        // fewer or shorter attributes keeps nothing of the one before.
        CommandsCase{"TagsReadAfterLongerTags",
                     "<a href=\"#a-label-longer-than-sixteen\" cond=\"x &amp; y\">t</a><a href=\"#s\">u</a>"
                     "<p title=\"a title longer than sixteen\" id=\"p\"><br /></p>",
                     "Text(t); a cond=\"x & y\" href=\"#a-label-longer-than-sixteen\" (t); Text(u); a href=\"#s\" (u); p[br]"},
        // A name given twice keeps its last value, a name of the list and
        // one of the document's own alike.
        CommandsCase{"NameGivenTwiceKeepsItsLastValue",
                     "<img alt=\"1\" src=\"a\" class=\"c\" alt=\"2\" src=\"b\" /><br id=\"x\" id=\"\" />",
                     "img src=\"b\" alt=\"2\" class=\"c\"; br id=\"\""},
        CommandsCase{"AttributeSyntaxVariants", "<img src = \"a\"id=\"1\"\r\nsrc=\"b\"/><br\t/>", "img src=\"b\" id=\"1\"; br"},
        CommandsCase{"SingleQuoteInsideValue", "<img src=\"it's\" />", "img src=\"it's\""},
        CommandsCase{"CommentCdataAndDeclarationSkipped",
                     "a<!-- <p> --><![CDATA[<img src=\"x\"/>]]><!DOCTYPE x><?pi <br/> ?>b", "Text(a); Text(b)"},
        CommandsCase{"TextDroppedInsideNavAndRuby", "<nav>x<b>y</b></nav><ruby>z</ruby>", "nav[]; ruby[||]"},
        // The level's record keeps the latest start tag of a name, so an outer
        // end tag takes its text from the inner start tag.
        CommandsCase{"NestedLinksUseLatestStartTag", "<a href=\"1\">x<a href=\"2\">y</a>z</a>",
                     "Text(x); Text(y); a href=\"2\" (y); Text(z)"},
        // An end tag closes its element once; one that closes nothing is
        // ignored and never repeats an element.
        CommandsCase{"RepeatedEndTagsIgnored", "<tb_nop>X</tb_nop></tb_nop></tb_nop>", "tb_nop(X)"},
        CommandsCase{"RepeatedLinkEndTagIgnored", "<a href=\"#x\">go</a></a>", "Text(go); a href=\"#x\" (go)"},
        CommandsCase{"EndTagNotOpenedIgnored", "<b><p></b></p>x</i>", "p[]; Text(x)"},
        CommandsCase{"EmptyTagDoesNotOpen", "<br /></br>", "br"},
        // An end tag of the level's own name ends the level, so a nested
        // division closes the contents; what follows is read by the body.
        CommandsCase{"NestedDivisionEndsContents", "<div>x</div><br />", "Text(x)"}),
    [](const testing::TestParamInfo<CommandsCase>& info) { return std::string(info.param.name); });

// Records what the reading hands over: "|" where a contents division starts,
// then each command.
class RecordingHandler final : public talebook::ContentsHandler {
public:
    // The mark is added and the earlier events stay, so that a document with two contents
    // divisions shows both, in contrast to a Talebook, which keeps the commands of the last one.
    void contentsStarted() override { events += "|"; }
    // The command is turned into text at once, so the record does not depend on what happens to
    // the object after the call.
    void add(talebook::CommandPtr command) override { events += " " + describe(*command) + ";"; }
    std::string events;
};

// Two contents divisions, the first with a paragraph and the second with a comment whose text
// equals the text before it. This shows the order of the calls, that a paragraph comes as one
// command, and that the comment replaces the inner "x" and not the outer one.
TEST(ReadDocument, HandsTopLevelCommandsOverInOrder) {
    const std::string text =
        "<html><head><title>T</title></head><body><h1>C</h1><div id=\"contents\">a<br /><p>in</p></div>"
        "<div id=\"contents\"><img src=\"x\" />x<tb_nop>x</tb_nop>y</div></body></html>";
    // Receives the parts that are not commands. Title and caption are filled in it, while its
    // command list stays empty because the commands go to the handler.
    Talebook document;
    RecordingHandler handler;
    talebook::readDocument(text, document, handler);
    // The text inside the tb_nop element is the one it replaces.
    EXPECT_EQ(handler.events, "| Text(a); br; p[Text(in)];| img src=\"x\"; Text(x); tb_nop(x); Text(y);");
    EXPECT_EQ(document.title, "T");
    EXPECT_EQ(document.caption, "C");
    EXPECT_TRUE(document.commands.empty());
    // The same text read by the constructor gives the second division alone: a new contents
    // division starts the list afresh.
    EXPECT_EQ(describe(Talebook(text).commands), "img src=\"x\"; Text(x); tb_nop(x); Text(y)");
}

// A handler that opens paragraphs receives, in place of each paragraph, the
// commands a visit of the paragraph would meet, in the same order.
class OpeningHandler final : public talebook::ContentsHandler {
public:
    // Forgets the commands of an earlier contents division, so that the record ends up with the
    // last one, as a Talebook's list does, and the two can be compared.
    void contentsStarted() override { events.clear(); }
    void add(talebook::CommandPtr command) override {
        if (!events.empty()) events += "; ";
        events += describe(*command);
    }
    // Asks the reader to hand over what is inside a paragraph, at any depth, in place of the P
    // object. A handler that leaves this out, such as RecordingHandler, gets the paragraph whole.
    bool opensParagraphs() const override { return true; }
    std::string events;
};

// The commands of the list as a visit meets them: those of every paragraph
// (at any depth) in its place.
std::string describeVisited(const CommandList& commands) {
    // Gives the flat form of a finished command list, built from the objects and not from the
    // reader's calls. It is the measure for handlers that open paragraphs.
    std::string out;
    for (const auto& command : commands) {
        const auto* paragraph = dynamic_cast<const talebook::P*>(command.get());
        std::vector<const Command*> visited;
        if (paragraph == nullptr) {
            // A command that is no paragraph stands for itself, so the loop below can treat both
            // kinds alike.
            visited.push_back(command.get());
        } else {
            // The walk goes into nested paragraphs by itself and also reports events that are not
            // commands, which are passed over. The collected pointers are used after the walk is
            // gone, so they have to point at commands that the list holds.
            talebook::ParagraphWalk walk(*paragraph);
            while (auto step = walk.next())
                if (step->event == talebook::ParagraphWalk::Event::command) visited.push_back(step->command);
        }
        for (const Command* each : visited) out += (out.empty() ? "" : "; ") + describe(*each);
    }
    return out;
}

// The body goes through inContents, so it has no contents division of its own.
struct OpenedCase {
    const char* name;
    std::string body;
    std::string commands;  // as the handler receives them
};

void PrintTo(const OpenedCase& c, std::ostream* out) { *out << c.name; }

class ReadDocumentOpeningParagraphs : public testing::TestWithParam<OpenedCase> {};

// The record is compared twice: with the written expectation, and with a visit of the same
// document read in the ordinary way. The second check ties the two ways of reading to each other,
// so a row cannot pass by describing a difference between them.
TEST_P(ReadDocumentOpeningParagraphs, HandsOverTheCommandsAVisitMeets) {
    const OpenedCase& c = GetParam();
    const std::string text = inContents(c.body);
    Talebook document;
    OpeningHandler handler;
    talebook::readDocument(text, document, handler);
    EXPECT_EQ(handler.events, c.commands);
    EXPECT_EQ(handler.events, describeVisited(Talebook(text).commands));
}

// Paragraph tags leave no trace: "<p>a<p>b<p>c</p>d</p></p>e" gives the five texts a to e in a
// row, and empty paragraphs give nothing. Navigation blocks and rubies are not opened and come as
// one command even inside a paragraph.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadDocumentOpeningParagraphs,
    testing::Values(
        OpenedCase{"flat", "a<br />b", "Text(a); br; Text(b)"},
        OpenedCase{"paragraph", "a<p>b<br />c</p>d", "Text(a); Text(b); br; Text(c); Text(d)"},
        OpenedCase{"nested", "<p>a<p>b<p>c</p>d</p></p>e", "Text(a); Text(b); Text(c); Text(d); Text(e)"},
        OpenedCase{"empty paragraphs", "<p></p><p><p></p></p>a", "Text(a)"},
        OpenedCase{"unclosed", "<p>a<p>b", "Text(a); Text(b)"},
        OpenedCase{"stray end tags", "<p>a</p></p></p>b", "Text(a); Text(b)"},
        OpenedCase{"comment in a paragraph", "<p>x<tb_nop>x</tb_nop></p>x", "Text(x); tb_nop(x); Text(x)"},
        OpenedCase{"comment around a paragraph", "<tb_nop>x<p>x</p></tb_nop>",
                   "Text(x); Text(x); tb_nop(x<p>x</p>)"},
        OpenedCase{"choice and ruby in a paragraph",
                   "<p><nav><h1>Q</h1><a href=\"#a\">A</a></nav><ruby><rb>漢</rb><rt>かん</rt></ruby></p>",
                   "nav[h1 (Q); a href=\"#a\" (A)]; ruby[漢||かん]"}),
    [](const testing::TestParamInfo<OpenedCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in the name of a parameterized
        // test, so "empty paragraphs" becomes "empty_paragraphs". Two names that differ just in
        // such characters would collide.
        std::string name = info.param.name;
        // std::isalnum is undefined for negative values, which a plain char can have, hence the
        // cast.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// A handler that also takes the links of a navigation block one by one
// receives each before its block, the block without them, and every command
// before the block before its first link.
class LinkStreamingHandler final : public talebook::ContentsHandler {
public:
    // Starts over with each contents division, as OpeningHandler does.
    void contentsStarted() override { events.clear(); }
    // Receives the navigation block itself too, once its links have gone to addLink; they are then
    // no longer part of it.
    void add(talebook::CommandPtr command) override { record(describe(*command)); }
    bool opensParagraphs() const override { return true; }
    // Used together with opensParagraphs, so that the links of a block inside a paragraph are
    // streamed as well; the third row of the test covers that.
    bool streamsLinks() const override { return true; }
    // The link comes by reference and not as a CommandPtr, so the handler gets no share in it and
    // writes down what it needs during the call.
    void addLink(const talebook::A& link) override { record("link " + describe(link)); }
    std::string events;

private:
    // Both kinds of call write to the same string, which makes their order relative to each other
    // visible. The prefix "link " tells a streamed link from an "a" command that stands on its
    // own.
    void record(const std::string& event) { events += (events.empty() ? "" : "; ") + event; }
};

// The heading stays with its block wherever it stands among the links: in the first row X comes
// before the heading in the text, yet the heading is seen when the block is handed over, after X
// and Y. A link outside a block is not streamed: in the third row Y comes through add, after its
// own Text.
TEST(ReadDocument, HandsLinksOverAsTheyCome) {
    const struct {
        const char* body;
        const char* events;
    } cases[] = {
        {"a<nav><a href=\"#x\">X</a><h1>Q</h1><a href=\"#y\">Y</a></nav>b",
         "Text(a); link a href=\"#x\" (X); link a href=\"#y\" (Y); nav[h1 (Q)]; Text(b)"},
        {"<nav><a href=\"#x\">X</a></nav><nav><a href=\"#y\">Y</a></nav>",
         "link a href=\"#x\" (X); nav[]; link a href=\"#y\" (Y); nav[]"},
        {"<p>a<nav><a href=\"#x\">X</a></nav></p><a href=\"#y\">Y</a>",
         "Text(a); link a href=\"#x\" (X); nav[]; Text(Y); a href=\"#y\" (Y)"},
        // Links one after another are each themselves, whatever came before.
        {"<nav><a href=\"#x\" cond=\"c\">a text longer than sixteen</a><a href=\"#y\" /><a title=\"t\">Z</a>"
         "</nav>",
         "link a cond=\"c\" href=\"#x\" (a text longer than sixteen); link a href=\"#y\" (); "
         "link a title=\"t\" (Z); nav[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        Talebook document;
        // A new handler and a new document for each row, so that no event or field of the row
        // before can be seen.
        LinkStreamingHandler handler;
        talebook::readDocument(inContents(c.body), document, handler);
        EXPECT_EQ(handler.events, c.events);
    }
}

// Hands over every command it is given and keeps every `keepEvery`-th one
// (none for 0), recording each as it comes. A handler that lets its commands
// go may be handed the same object again for a later element: what it is
// handed must be that element, and what it keeps must stay as it was.
class KeepingSomeHandler final : public talebook::ContentsHandler {
public:
    // With 2, the second, fourth and sixth commands are kept, and the others are let go when add
    // returns; with 1, everything is kept.
    explicit KeepingSomeHandler(std::size_t keepEvery) : keepEvery_(keepEvery) {}
    void contentsStarted() override {}
    void add(talebook::CommandPtr command) override {
        // Described before the pointer is moved below; after the move, command no longer refers to
        // the object.
        events.push_back(describe(*command));
        // The test for 0 has to come first, since the remainder of a division by 0 is undefined.
        // The size already counts the command just recorded, so counting starts at 1.
        if (keepEvery_ != 0 && events.size() % keepEvery_ == 0) {
            // The description at this moment is what the test compares with the kept object once
            // reading is over.
            keptEvents.push_back(events.back());
            // Holding the pointer beyond the call is what tells the reader that the object is
            // still in use and must not be filled again for a later element.
            kept.push_back(std::move(command));
        }
    }
    bool opensParagraphs() const override { return true; }

    std::vector<std::string> events;
    std::vector<std::string> keptEvents;  // as each kept command was when handed over
    CommandList kept;

private:
    std::size_t keepEvery_;
};

// Uses the same "; " as the command list form of describe, so that a record of separate events can
// be compared with the result of describeVisited.
std::string joined(const std::vector<std::string>& events) {
    std::string out;
    for (const std::string& event : events) out += (out.empty() ? "" : "; ") + event;
    return out;
}

// No expectation is written in the case: the test takes it from the document read in the ordinary
// way, so a new row needs just a name and a body.
struct HandedOverCase {
    const char* name;
    std::string body;
};

void PrintTo(const HandedOverCase& c, std::ostream* out) { *out << c.name; }

class CommandsLetGo : public testing::TestWithParam<HandedOverCase> {};

// Guards the reuse of command objects from both sides. A reused object must not show anything of
// the element before, and an object that the handler kept must not be filled again.
TEST_P(CommandsLetGo, EachElementIsHandedOverAsItselfAndKeptCommandsStay) {
    const std::string text = inContents(GetParam().body);
    // The handler opens paragraphs, so it is measured by the visited form and not by describe,
    // which would show "p[...]".
    const std::string expected = describeVisited(Talebook(text).commands);
    // 0 lets every object go and gives the most reuse, 1 keeps them all and allows none, and 2 and
    // 3 mix kept and free objects in different rhythms, also among commands of one kind.
    for (const std::size_t keepEvery : {0, 1, 2, 3}) {
        SCOPED_TRACE(keepEvery);
        Talebook document;
        KeepingSomeHandler handler(keepEvery);
        talebook::readDocument(text, document, handler);
        // Shows a reused object with something left over, for example a time from the fg before
        // it.
        EXPECT_EQ(joined(handler.events), expected);
        // Read once the whole document is read.
        std::vector<std::string> keptNow;
        // Described a second time, from the objects themselves. If one had been filled again after
        // it was kept, its text would now be that of a later element and would differ from
        // keptEvents.
        for (const auto& command : handler.kept) keptNow.push_back(describe(*command));
        EXPECT_EQ(joined(keptNow), joined(handler.keptEvents));
    }
}

// The rows put elements with many or long values before others of the same kind with fewer,
// shorter or none: after src, time and id the next fg has just an id, and a later one has nothing.
// Whatever is not cleared between them would show. Values above and below sixteen bytes alternate
// because std::string usually stores short ones differently.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandsLetGo,
    testing::Values(
        HandedOverCase{"SameKindInARow",
                       "<fg src=\"a\" time=\"1\" id=\"bg\" /><fg id=\"1\" /><fg src=\"b\" tate_pos=\"2\" "
                       "yoko_pos=\"5\" id=\"2\" /><fg /><fg time=\"0.5\" id=\"0\" />"},
        HandedOverCase{"KindsInterleaved",
                       "<br id=\"x\" />t<br /><audio src=\"s.ogg\" loop=\"true\" />\n\t<br id=\"y\" />"
                       "<audio src=\"w.wav\" /><img src=\"i\" id=\"0\" /><tb_wait time=\"1\" /><tb_wait />"
                       "<input name=\"save:s1\" title=\"t\" /><input name=\"save:s2\" /><tb_trace text=\"x\" />"
                       "<tb_trace />"},
        // A start and an end tag: the attributes are copied from the tag,
        // which the end tag read again.
        HandedOverCase{"StartAndEndTags",
                       "<fg src=\"a\" id=\"bg\"></fg><fg id=\"1\"></fg><fg src=\"c\" /><fg></fg><fg id=\"2\" />"},
        HandedOverCase{"ValuesLongerThanAShortString",
                       "<video src=\"a-file-name-longer-than-sixteen-bytes.mpg\" /><video src=\"v\" />"
                       "<video src=\"another-file-name-longer-than-sixteen.mpg\" title=\"x\" /><video />"},
        HandedOverCase{"BlanksAndCommandsWithoutAttributes",
                       "<br />\n\n\n<tb_stopbgm /><tb_stopbgm />\n\n<tb_close /><tb_stop_allse />\n\t\n"
                       "<tb_stop_allse /><tb_close />"},
        HandedOverCase{"InParagraphs",
                       "<p><tb_let name=\"save:i1\" text=\"1\" calc=\"true\" />\n\n<tb_let name=\"save:s1\" "
                       "text=\"x\" /></p><p><tb_let name=\"a\" text=\"2\" /><p><br id=\"in\" /></p></p>"
                       "<tb_let text=\"3\" />"},
        HandedOverCase{"CommentReplacesText", "<br id=\"a\" />x<tb_nop>x</tb_nop><br id=\"b\" />y<br />"},
        HandedOverCase{"TextsOfEveryLength",
                       "a text longer than a short string<br />b<br />\n  another text longer than sixteen<br />"
                       "&lt;c&gt;<br />dd<tb_nop>dd</tb_nop>d<br /><b>e</b>f"},
        HandedOverCase{"CommentsInARow",
                       "<tb_nop>a comment longer than sixteen</tb_nop><tb_nop>b</tb_nop><tb_nop />x<tb_nop>c&amp;"
                       "</tb_nop>\n<tb_nop>x</tb_nop>"},
        HandedOverCase{"LinksInARow",
                       "<a href=\"#a\" cond=\"save:i0 == 1\">first link text</a><a href=\"#b\" />"
                       "<a href=\"#c\">c</a><nav><h1>Q</h1><a href=\"#d\" title=\"t\">a link text longer "
                       "than sixteen</a><a href=\"#e\" /><a href=\"#f\">f</a></nav><a cond=\"x\" />"},
        HandedOverCase{"RubiesAndLinks",
                       "<ruby><rb>a</rb><rt>b</rt></ruby>\n<br /><a href=\"#x\">go</a><br id=\"z\" />"
                       "<nav><a href=\"#y\">Y</a></nav><br />"}),
    [](const testing::TestParamInfo<HandedOverCase>& info) { return std::string(info.param.name); });

// One row per document, with the fields outside the contents division and the commands inside it.
// The contents attributes come last with a default, since few rows need them.
struct DocumentCase {
    const char* name;
    std::string text;
    std::string title;
    std::string caption;
    std::string headings;  // "id=text" joined by "; "
    std::string commands;
    std::string contentsAttributes = {};  // "name=value;" each, besides the id
};

// Keeps the headings in the document's order. One without text shows as "x=", so it can be told
// from one that was not taken at all.
std::string describeHeadings(const Talebook& document) {
    std::string out;
    for (const auto& [id, text] : document.headings) {
        if (!out.empty()) out += "; ";
        out += id + "=" + text;
    }
    return out;
}

void PrintTo(const DocumentCase& c, std::ostream* out) { *out << c.name; }

class ReadDocument : public testing::TestWithParam<DocumentCase> {};

// Compares every listed field in each row, so that a value that ends up in the wrong field, such
// as a heading in the caption, fails as well.
TEST_P(ReadDocument, FillsFields) {
    const DocumentCase& c = GetParam();
    Talebook document(c.text);
    EXPECT_EQ(document.title, c.title);
    EXPECT_EQ(document.caption, c.caption);
    EXPECT_EQ(describeHeadings(document), c.headings);
    EXPECT_EQ(describe(document.commands), c.commands);
    std::string attributes;
    // The id that marks the division is not among these attributes: the row with id="contents" and
    // tb_direction="v" expects "tb_direction=v;" alone.
    for (const auto& [name, value] : document.contentsAttributes) attributes += name + "=" + value + ";";
    EXPECT_EQ(attributes, c.contentsAttributes);
}

// A title is decoded, so "T &amp; &lt;U&gt;" gives "T & <U>", while markup inside a heading stays
// as written: "Y<i>z</i>". An h2 without an id is not taken. Another division is read as if its
// tags were not there, so its h1 replaces the caption, but its elements give no commands. Levels
// still open at the end of the text are closed with what they hold, except that a title without
// its end tag is not set. Reading stops after the root's end tag, so broken markup behind it is no
// error.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadDocument,
    testing::Values(
        DocumentCase{"Empty", "", "", "", "", ""},
        DocumentCase{"TextOnly", "\xEF\xBB\xBFjust text", "", "", "", ""},
        DocumentCase{"RootOnly", "<?xml version=\"1.0\"?><!DOCTYPE html><html></html>", "", "", "", ""},
        DocumentCase{"HeadAndBody",
                     "<html>\r\n\t<head>\r\n\t  <title>T &amp; &lt;U&gt;</title>\r\n\t</head>\r\n\t<body>\r\n"
                     "\t\t<h1>Cap</h1>\r\n\t\t<h2 id=\"x\" />\r\n\t\t<h2>ignored</h2>\r\n"
                     "\t\t<h2 id=\"y\">Y<i>z</i></h2>\r\n\t\t<div id=\"contents\" tb_direction=\"v\">\r\n"
                     "\t\t\t<br />\r\n\t\t</div>\r\n\t</body>\r\n</html>\r\n",
                     "T & <U>", "Cap", "x=; y=Y<i>z</i>", "br", "tb_direction=v;"},
        DocumentCase{"EmptyTitle", "<html><head><title /></head></html>", "", "", "", ""},
        DocumentCase{"OtherDivisionReadByBody",
                     "<html><body><h1>old</h1><div id=\"other\"><h1>new</h1><h2 id=\"k\">K</h2><img src=\"a\" />"
                     "</div></body></html>",
                     "", "new", "k=K", ""},
        DocumentCase{"DivisionWithoutId", "<html><body><div>text<br /></div></body></html>", "", "", "", ""},
        DocumentCase{"LastContentsDivisionWins",
                     "<html><body><div id=\"contents\"><br /></div><div id=\"contents\"><img src=\"a\" /></div>"
                     "</body></html>",
                     "", "", "", "img src=\"a\""},
        DocumentCase{"EmptyContentsDivisionEmptiesCommands",
                     "<html><body><div id=\"contents\"><br /></div><div id=\"contents\" /></body></html>", "", "", "",
                     ""},
        DocumentCase{"TitleOutsideHeadIgnored", "<html><body><title>x</title></body></html>", "", "", "", ""},
        DocumentCase{"UnclosedTitleEndsWithDocument", "<html><head><title>a", "", "", "", ""},
        DocumentCase{"UnclosedLevelsEndWithDocument",
                     "<html><body><div id=\"contents\"><p>a<p>b<nav><a>c</a>", "", "", "", "p[Text(a); p[Text(b); nav[a (c)]]]"},
        DocumentCase{"TrailingTextAfterRootNotRead", "<html><body><h1>C</h1></body></html><<< </x>", "", "C", "", ""},
        DocumentCase{"OtherRootElement", "<root><body><h1>C</h1></body></root>", "", "C", "", ""}),
    [](const testing::TestParamInfo<DocumentCase>& info) { return std::string(info.param.name); });

// The message is checked by parts and not as a whole, so that the words between the reason, the
// offset and the excerpt can change freely.
struct ErrorCase {
    const char* name;
    std::string text;
    std::vector<std::string> messageParts;
};

void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.name; }

class ReadErrors : public testing::TestWithParam<ErrorCase> {};

// FAIL reports the commands that were read and returns from the test. Just ReadError is caught, so
// an exception of another type fails the test too.
TEST_P(ReadErrors, StopReading) {
    const ErrorCase& c = GetParam();
    try {
        Talebook document(c.text);
        FAIL() << "no error; commands: " << describe(document.commands);
    } catch (const ReadError& error) {
        std::string message = error.what();
        // Each part is looked for by itself, and a failure names the part along with the whole
        // message.
        for (const auto& part : c.messageParts)
            EXPECT_NE(message.find(part), std::string::npos) << "\"" << part << "\" not in: " << message;
    }
}

// Offsets count bytes from the start of the text to the "<" of the tag at fault: "<html><body>"
// has 12 bytes, so the img after it is at 12, and a tag after "<!-- c -->" is at 10. The excerpt
// is cut at 80 bytes: "<img src=\"" takes 10 of them, which leaves 70 times x before the dots.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadErrors,
    testing::Values(
        ErrorCase{"MissingClose", "<html><body><img src=\"a\"",
                  {"tag not closed by \">\"", "byte offset 12", ": <img src=\"a\""}},
        ErrorCase{"ValueNeverClosed", "<html><br id=\"x>", {"tag not closed", "byte offset 6", "<br id=\"x>"}},
        ErrorCase{"AttributeWithoutEquals", "<html><br id>", {"attribute without \"=\"", "byte offset 6", ": <br id>"}},
        ErrorCase{"SingleQuotedValue", "<html><br id='x'>",
                  {"attribute value not in double quotes", "byte offset 6", "<br id='"}},
        ErrorCase{"AttributeWithoutName", "<html><br =\"x\">", {"attribute without name", "<br ="}},
        ErrorCase{"SlashInEndTag", "<html></html/>", {"\"/\" in an end tag", "byte offset 6", "</html/"}},
        ErrorCase{"SlashNotBeforeClose", "<html><br / >", {"\"/\" not followed by \">\"", "<br / "}},
        ErrorCase{"LessThanInText", "<html><body>a < b</body></html>", {"tag without element name", "byte offset 14", "< "}},
        ErrorCase{"LessThanAtEnd", "<html>a <", {"tag not closed", "byte offset 8"}},
        ErrorCase{"CommentNeverClosed", "<html><!-- x", {"comment never closed", "byte offset 6", "<!-- x"}},
        ErrorCase{"CdataNeverClosed", "<html><![CDATA[x]>", {"CDATA section never closed", "byte offset 6"}},
        ErrorCase{"DeclarationNeverClosed", "<html><!DOCTYPE", {"declaration never closed", "<!DOCTYPE"}},
        ErrorCase{"ProcessingInstructionNeverClosed", "<?xml version=\"1.0\">", {"processing instruction never closed", "byte offset 0"}},
        ErrorCase{"FirstTagIsEndTag", "<!-- c --></html>", {"document does not begin with a start tag", "byte offset 10", "</html>"}},
        ErrorCase{"FirstTagIsEmptyTag", "<html />", {"document does not begin with a start tag", "<html />"}},
        ErrorCase{"LongTagIsCut", "<html><img src=\"" + std::string(300, 'x'),
                  {"tag not closed", "<img src=\"" + std::string(70, 'x') + "..."}}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// An unclosed tag runs to the end of the text, here about 100,000 bytes. The message must not grow
// with it.
TEST(ReadErrors, LongTagExcerptIsBounded) {
    try {
        Talebook document("<html><img src=\"" + std::string(100000, 'x'));
        FAIL() << "no error";
    } catch (const ReadError& error) {
        EXPECT_LT(std::string(error.what()).size(), 200u);
    }
}

// A document holding every class, written and read back.
// Names a command does not know stay with it, in the order the document
// gives them, after the listed names in their written order; a name read
// twice is written once, with its last value.
TEST(ReadBack, CommandElementsWrittenAgainAsRead) {
    // The element is given as a document may hold it, and written is the one line expected when
    // the command is written again.
    struct Case {
        std::string element;
        std::string written;
    };
    // In the tb_let row x comes twice: it keeps the place of its first appearance, before y, and
    // the value of its last, "&lt;". References are decoded when read and escaped again when
    // written, so "a &amp; b" comes out as it went in.
    const Case cases[] = {
        {"<fg data-b=\"2\" id=\"0\" src=\"s.png\" data-a=\"1\" time=\"1\" />",
         "<fg src=\"s.png\" time=\"1\" id=\"0\" data-b=\"2\" data-a=\"1\" />"},
        {"<audio id=\"bgm\" autoplay=\"true\" src=\"m.ogg\" loop=\"true\" />",
         "<audio loop=\"true\" src=\"m.ogg\" autoplay=\"true\" id=\"bgm\" />"},
        {"<tb_let x=\"&amp;\" name=\"save:s1\" x=\"&lt;\" text=\"a &amp; b\" y=\"\" />",
         "<tb_let text=\"a &amp; b\" name=\"save:s1\" x=\"&lt;\" y=\"\" />"},
        {"<a cond=\"c\" href=\"#h\" rel=\"r\">go</a>", "<a cond=\"c\" href=\"#h\" rel=\"r\">go</a>"},
        {"<input placeholder=\"p\" title=\"t\" name=\"n\" maxlength=\"8\" title=\"u\" />",
         "<input title=\"u\" maxlength=\"8\" name=\"n\" placeholder=\"p\" />"},
    };
    for (const auto& c : cases) {
        Talebook document(inContents(c.element));
        // back() on an empty list is undefined, so the test stops here if the element gave no
        // command.
        ASSERT_FALSE(document.commands.empty()) << c.element;
        // The last command is the element itself: a link in the contents is read as a Text with
        // its words followed by the a, and the Text is not wanted here.
        EXPECT_EQ(sceneport::testing::linesOf(*document.commands.back(), 0),
                  std::vector<std::string>{c.written})
            << c.element;
    }
}

// Builds a document in memory, writes it and reads the text back. It links the writing and the
// reading: a change in how one of them treats indentation, line ends or escaping shows up here.
TEST(ReadBack, WrittenDocumentReadsIntoSameCommands) {
    using namespace talebook;
    auto p = std::make_shared<P>();
    // The paragraph holds a text, an element and a Blank, since white space is treated differently
    // inside a paragraph than directly in the contents division.
    p->children = {std::make_shared<Text>("in paragraph"), Br::create({{"id", "p"}}),
                   std::make_shared<Blank>()};
    auto nav = std::make_shared<Nav>();
    nav->heading = H1::create({}, "Choose");
    // The first link has characters that must be escaped, and the second has no text, which has to
    // come back as an empty link and not be dropped.
    nav->links = {A::create({{"href", "#one"}, {"cond", "save:i1==1"}}, "one & <two>"),
                  A::create({{"href", "#two"}}, "")};
    // Attributes are given here in another order than they are written: Img gets id before src,
    // and the result has src first. The Blanks stand once after a br, once after an element
    // without attributes and once after a text, because the reading gives back the first two but
    // not the third.
    TalebookBuilder builder;
    builder.setTitle("Title & <more>")
        .setCaption("Caption")
        .addHeading("one", "Heading one")
        .setContentsAttribute("tb_direction", "vertical")
        .add(Img::create({{"id", "bg"}, {"src", "a.png"}}))
        .add(Fg::create({{"id", "0"}, {"src", "f.png"}, {"tate_pos", "1"}, {"yoko_pos", "2"}, {"time", "0.5"}}))
        .add(Audio::create({{"id", "bgm"}, {"src", "m.ogg"}, {"loop", "true"}, {"autoplay", "true"}}))
        .add(std::make_shared<Text>("Hello"))
        .add(Br::create({}))
        .add(std::make_shared<Blank>())
        .add(std::make_shared<TBStopbgm>())
        .add(std::make_shared<Blank>())
        .add(std::make_shared<Text>("glued"))
        .add(std::make_shared<Blank>())
        .add(Ruby::create("漢字", "かんじ"))
        .add(std::make_shared<Text>("after ruby"))
        .add(Br::create({}))
        .add(p)
        .add(nav)
        .add(std::make_shared<TBStopbgm>())
        .add(std::make_shared<TBClose>())
        .add(TBWait::create({{"time", "1.5"}}))
        .add(Video::create({{"src", "v.mp4"}}))
        .add(TBLet::create({{"name", "save:s1"}, {"text", "a&b"}, {"calc", "false"}}))
        .add(std::make_shared<TBNop>("x<y"))
        .add(std::make_shared<TBStopAllse>())
        .add(Input::create({{"title", "Name"}, {"name", "save:s2"}, {"maxlength", "8"}, {"placeholder", "p"}}))
        .add(std::make_shared<Text>("last"));
    // Kept as a document of its own, so that title and caption can be compared with what the
    // builder made and not with repeated literals.
    Talebook written = builder.build();

    // The text from toText is the only thing passed on; nothing of the builder's objects reaches
    // the second document.
    Talebook read(written.toText());
    EXPECT_EQ(read.title, written.title);
    EXPECT_EQ(read.caption, written.caption);
    EXPECT_EQ(describeHeadings(read), "one=Heading one");
    // Exactly one attribute is expected, so the division's id must not come back as a second one.
    // The test stops here otherwise, before the value is looked up.
    ASSERT_EQ(read.contentsAttributes.size(), 1u);
    EXPECT_EQ(*read.contentsAttributes.find("tb_direction"), "vertical");
    // Differences: the Blank glued onto "glued" leaves nothing, and a Text
    // that ends its line keeps the line end and the next line's indentation
    // (inside a paragraph nothing is glued, so every Text there ends its line).
    EXPECT_EQ(describe(read.commands),
              "img src=\"a.png\" id=\"bg\"; fg src=\"f.png\" time=\"0.5\" tate_pos=\"1\" yoko_pos=\"2\" id=\"0\"; "
              "audio loop=\"true\" src=\"m.ogg\" autoplay=\"true\" id=\"bgm\"; Text(Hello); br; Blank; tb_stopbgm; "
              "Blank; Text(glued\\r\\n\\t\\t\\t); ruby[漢字|(/)|かんじ]; Text(after ruby); br; "
              "p[Text(in paragraph\\r\\n\\t\\t\\t\\t\\t); br id=\"p\"; Blank]; "
              "nav[h1 (Choose); a cond=\"save:i1==1\" href=\"#one\" (one & <two>); a href=\"#two\" ()]; "
              "tb_stopbgm; tb_close; tb_wait time=\"1.5\"; video src=\"v.mp4\"; "
              "tb_let text=\"a&b\" calc=\"false\" name=\"save:s1\"; tb_nop(x<y); tb_stop_allse; "
              "input title=\"Name\" maxlength=\"8\" name=\"save:s2\" placeholder=\"p\"; Text(last\\r\\n\\t\\t)");
}

// The final size is known, so the memory is reserved once; the callers ask for up to several
// megabytes.
std::string repeat(std::string_view piece, std::size_t count) {
    std::string out;
    out.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) out += piece;
    return out;
}

// Follows the chain of paragraphs that are the sole command of their list and counts them:
// "<p><p>x" gives 2, where the Text ends the count. An empty list or one with a second command
// ends it too. The loop needs no stack for each level, so it can follow a chain of nearly 100,000.
std::size_t paragraphDepth(const CommandList& commands) {
    std::size_t depth = 0;
    const CommandList* list = &commands;
    while (list->size() == 1) {
        const auto* p = dynamic_cast<const talebook::P*>(list->front().get());
        if (!p) break;
        ++depth;
        list = &p->children;
    }
    return depth;
}

// Nesting beyond the limit has to end in a ReadError that names the limit, not in an exhausted
// stack. A million levels are ten times what is allowed.
TEST(HostileNesting, MillionNestedParagraphsStopAtDepthLimit) {
    const std::size_t n = 1000000;
    try {
        Talebook document(inContents(repeat("<p>", n) + "x" + repeat("</p>", n)));
        FAIL() << "no error";
    } catch (const ReadError& error) {
        EXPECT_NE(std::string(error.what()).find("nested deeper than 100000 levels"), std::string::npos)
            << error.what();
    }
}

// The largest depth that is still read: 99,997 paragraphs and the three levels around them make
// 100,000. Both documents are also destroyed here with all these levels in place, so taking them
// down has to work at this depth as well.
TEST(HostileNesting, NestingBelowLimitIsRead) {
    // Root, body and contents take three levels.
    const std::size_t n = 100000 - 3;
    // Without end tags, the end of the text closes the levels; the second document closes them one
    // by one. Both ways must keep the full depth.
    Talebook unclosed("<html><body><div id=\"contents\">" + repeat("<p>", n) + "x");
    EXPECT_EQ(paragraphDepth(unclosed.commands), n);
    Talebook closed(inContents(repeat("<p>", n) + "x" + repeat("</p>", n)));
    EXPECT_EQ(paragraphDepth(closed.commands), n);
}

// Elements the reader does not know open no level of their own, so a million of them pass where as
// many paragraphs are refused, and the text inside is read as if they were not there.
TEST(HostileNesting, MillionNestedUnknownElements) {
    const std::size_t n = 1000000;
    Talebook document(inContents(repeat("<x>", n) + "deep" + repeat("</x>", n)));
    EXPECT_EQ(describe(document.commands), "Text(deep)");
}

// Copying the inner text of each of the 200,000 nested pairs would be quadratic: a pair takes 7
// bytes, so the sum is about 7 * n * n / 2, or 140 billion bytes. The caption after them shows
// that the reading went on to the end.
TEST(HostileNesting, NestedTextElementsOutsideTheirLevelAreNotCosted) {
    // "a" has no end action in the body, so no element text is made.
    const std::size_t n = 200000;
    std::string text = "<html><body>" + repeat("<a>", n) + repeat("</a>", n) + "<h1>C</h1></body></html>";
    Talebook document(text);
    EXPECT_EQ(document.caption, "C");
}

class OverlappingTexts : public testing::TestWithParam<std::string> {};

// Each end tag closes the latest open element of its name once, so the
// element texts never overlap: no quadratic texts and no error.
TEST_P(OverlappingTexts, NestedSameNamesCloseOnce) {
    // The parameter is the element's name. Each one has its text taken at its end tag, in the
    // level where the document below places it.
    const std::string name = GetParam();
    const std::size_t n = 200000;
    std::string open = "<" + name + ">", close = "</" + name + ">";
    std::string inner = repeat(open, n) + repeat(close, n);
    // An element has an end action only in its own level, so title goes into the head, h1 into the
    // body, rb into a ruby, and a and tb_nop into the contents. Elsewhere the nesting would be
    // passed over and the test would prove nothing.
    std::string text = name == "title" ? "<html><head>" + inner + "</head></html>"
                       : name == "h1"  ? "<html><body>" + inner + "</body></html>"
                       : name == "rb"  ? inContents("<ruby>" + inner + "</ruby>")
                                       : inContents(inner);
    Talebook document(text);
    // The first end tag closes the latest start tag and gives the one command; the other 199,999
    // end tags find nothing open and are ignored. The other names give no commands of their own,
    // so for them it is enough that the reading ends without an error.
    if (name == "a" || name == "tb_nop") {
        EXPECT_EQ(document.commands.size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, OverlappingTexts, testing::Values("a", "tb_nop", "title", "h1", "rb"));

// Attribute values and text runs of ten megabytes read whole, references
// decoded.
TEST(LongTexts, TenMegabyteValuesRead) {
    // 1,048,576 repetitions: src and text have pieces of 10 bytes, which makes 10,485,760 bytes
    // each before decoding.
    const std::size_t n = std::size_t{1} << 20;
    const std::string src = repeat("abcdefghij", n);
    const std::string text = repeat("x &amp; y ", n);
    // In the alt value each piece of 12 bytes becomes 4, a "<" and the three UTF-8 bytes of
    // U+3042. In the text "x &amp; y " becomes "x & y ". The comment holds the same text as the
    // run before it, so the reader must replace the right one of two equal texts.
    Talebook document(inContents("<img src=\"" + src + "\" alt=\"" + repeat("&lt;&#x3042;", n) + "\" id=\"bg\" />" +
                                 text + "<tb_nop>" + text + "</tb_nop>"));
    // The text before the tb_nop, and the tb_nop in place of its own text.
    ASSERT_EQ(document.commands.size(), 3u);
    const auto* img = dynamic_cast<const talebook::Img*>(document.commands[0].get());
    ASSERT_NE(img, nullptr);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both values on failure, and these
    // have megabytes. The same goes for the other long values below.
    EXPECT_TRUE(img->src() == std::string_view(src));
    EXPECT_TRUE(img->getAttribute("alt") == std::string_view(repeat("<\xE3\x81\x82", n)));
    EXPECT_EQ(img->id(), "bg");
    const auto* before = dynamic_cast<const talebook::Text*>(document.commands[1].get());
    ASSERT_NE(before, nullptr);
    EXPECT_TRUE(before->text() == repeat("x & y ", n));
    const auto* nop = dynamic_cast<const talebook::TBNop*>(document.commands[2].get());
    ASSERT_NE(nop, nullptr);
    EXPECT_TRUE(nop->text() == repeat("x & y ", n));
}

// Each repetition gives three commands: the tb_nop, the Text of the link and the link. The single
// line end between repetitions gives no Blank, so the count is exactly 600,000.
TEST(LongTexts, LargeDocumentWithManyTextElementsReads) {
    // Texts that do not overlap are never limited, however many there are.
    const std::size_t n = 200000;
    Talebook document(inContents(repeat("<tb_nop>some text</tb_nop><a href=\"#\">link</a>\r\n", n)));
    ASSERT_EQ(document.commands.size(), 3 * n);
    // The last command shows that the end of the document was read as its beginning was, with the
    // link's own text and attribute.
    EXPECT_EQ(describe(*document.commands.back()), "a href=\"#\" (link)");
}

}  // namespace
