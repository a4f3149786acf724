// library: sceneport_talebook
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "talebook/document.h"
#include "xml_check.h"

namespace talebook {
namespace {

using sceneport::testing::xmlWellFormednessError;

// Expected pages use CRLF line ends throughout. The constant carries its own, so the next line can
// be appended directly.
const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

// The document text around the given head title line, body lines above the
// division, division start tag and division lines.
std::string page(const std::string& titleLine, const std::string& bodyTop, const std::string& divTag,
                 const std::string& contents) {
    // The arguments differ in who brings the line end: titleLine and divTag come bare and get
    // their indentation and CRLF here, while bodyTop and contents must be complete lines with
    // their own TABs and CRLF, or be empty. The title line is indented by one TAB and two spaces,
    // unlike the lines around it.
    return declaration + "<html>\r\n\t<head>\r\n\t  " + titleLine + "\r\n\t</head>\r\n\t<body>\r\n" + bodyTop +
           "\t\t" + divTag + "\r\n" + contents + "\t\t</div>\r\n\t</body>\r\n</html>\r\n";
}

// The document written by a DocumentWriter whose text is taken out after every
// step, as the forward conversion streams it to a file.
std::string writtenPiecewise(const Talebook& document) {
    std::string taken;
    // The writer keeps writing into this one object, so emptying it between calls takes text away
    // without starting a new document.
    DocumentText out;
    DocumentWriter writer(out);
    writer.writeStart(document);
    for (const CommandPtr& command : document.commands) {
        // The text is copied out before it is cleared. This happens ahead of each write, so the
        // start of the page is taken in the first round, and the last command's text is left for
        // the step after the loop.
        taken += out.view();
        out.clear();
        writer.write(*command);
    }
    taken += out.view();
    out.clear();
    writer.writeEnd();
    // The end of the page was never taken into the string, so it is added here. Leaving it out
    // would lose the closing tags.
    return taken + std::string(out.view());
}

// Covers one command of each basic line form. The attributes set as id, src come out as src, id;
// the break joins the line of the text before it, giving "Hi<br />"; and the blank, which follows
// a break and not a text, gets a line of its own holding one TAB.
TEST(Document, WorkedExample) {
    const Talebook document = TalebookBuilder()
                                  .setTitle("T")
                                  .setCaption("C")
                                  .add(Img::create({{"id", "bg"}, {"src", "a.png"}}))
                                  .add(std::make_shared<Text>("Hi"))
                                  .add(std::make_shared<Br>())
                                  .add(std::make_shared<Blank>())
                                  .build();
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<html>\r\n"
        "\t<head>\r\n"
        "\t  <title>T</title>\r\n"
        "\t</head>\r\n"
        "\t<body>\r\n"
        "\t\t<h1>C</h1>\r\n"
        "\t\t<div id=\"contents\">\r\n"
        "\t\t\t<img src=\"a.png\" id=\"bg\" />\r\n"
        "\t\t\tHi<br />\r\n"
        "\t\r\n"
        "\t\t</div>\r\n"
        "\t</body>\r\n"
        "</html>\r\n";
    EXPECT_EQ(document.toText(), expected);
    EXPECT_EQ(document.toText(), expected);  // writing does not change the document
    EXPECT_EQ(writtenPiecewise(document), expected);
    EXPECT_EQ(xmlWellFormednessError(expected), "");
}

// With nothing set, the title shrinks to a self-closing tag, while the h1 is still written as an
// empty pair and the division has no lines.
TEST(Document, EmptyDocument) {
    EXPECT_EQ(Talebook().toText(), page("<title />", "\t\t<h1></h1>\r\n", "<div id=\"contents\">", ""));
}

// A second heading with the id "s1" replaces the text but keeps the first place, so "ONE" stands
// before "zero". The control character 0x07 in the title, which XML does not allow, becomes
// U+FFFD, written here as the bytes EF BF BD.
TEST(Document, HeadAndBodyTexts) {
    const Talebook document = TalebookBuilder()
                                  .setTitle("a<b&c\"'\x07")
                                  .setCaption("<i>&amp;</i>")
                                  .addHeading("s1", "one & <two>")
                                  .addHeading("s0", "zero")
                                  .addHeading("s1", "ONE")
                                  .addHeading("a&\"b", "id")
                                  .build();
    // The title is escaped; well-formed markup in caption and headings is
    // written as it stands, in the order their ids were first added.
    const std::string expected = page("<title>a&lt;b&amp;c&quot;&apos;\xEF\xBF\xBD</title>",
                                      "\t\t<h1><i>&amp;</i></h1>\r\n"
                                      "\t\t<h2 id=\"s1\">ONE</h2>\r\n"
                                      "\t\t<h2 id=\"s0\">zero</h2>\r\n"
                                      "\t\t<h2 id=\"a&amp;&quot;b\">id</h2>\r\n",
                                      "<div id=\"contents\">", "");
    EXPECT_EQ(document.toText(), expected);
    EXPECT_EQ(writtenPiecewise(document), expected);
    EXPECT_EQ(xmlWellFormednessError(expected), "");
}

// Markup in the caption and the headings stays when it is well-formed and
// reads back as the same text; anything else is escaped as plain text, so
// that every written page is well-formed and reads back.
TEST(Document, CaptionAndHeadingsKeepOnlyWellFormedMarkup) {
    // One input and the form expected between the heading tags; the same form is expected for the
    // h1 and the h2.
    struct Case {
        std::string value;
        std::string written;
    };
    // Escaping is all or nothing: one fault anywhere turns the whole value into plain text, quotes
    // included. So "E&F" gives "E&amp;F", and in "Plain 'quoted' & more" the lone "&" causes the
    // quotes to be escaped too. A bare ">" may stay, but "]]>" may not stand in XML text. A
    // forbidden character is no such fault: it is replaced by U+FFFD and the markup around it
    // stays.
    const std::vector<Case> cases = {
        {"Plain text > less", "Plain text > less"},
        {"<i>kept</i> markup", "<i>kept</i> markup"},
        {"a &amp; b &#x41; &#12354;", "a &amp; b &#x41; &#12354;"},
        {"<br/>line<span class=\"c\" title=\"t\">x</span>", "<br/>line<span class=\"c\" title=\"t\">x</span>"},
        // Well-formed, but the page's reader takes only double-quoted values.
        {"<span title='t'>x</span>", "&lt;span title=&apos;t&apos;&gt;x&lt;/span&gt;"},
        {"<!-- note -->x<![CDATA[<&>]]><?pi data?>", "<!-- note -->x<![CDATA[<&>]]><?pi data?>"},
        {"E&F", "E&amp;F"},
        {"Plain 'quoted' & more", "Plain &apos;quoted&apos; &amp; more"},
        {"&unknown;", "&amp;unknown;"},
        {"&#1;", "&amp;#1;"},
        {"<", "&lt;"},
        {"a</b>", "a&lt;/b&gt;"},
        {"<b>x</B>", "&lt;b&gt;x&lt;/B&gt;"},
        {"x</h1>y", "x&lt;/h1&gt;y"},
        {"<!-- open", "&lt;!-- open"},
        {"<!-- a -- b -->", "&lt;!-- a -- b --&gt;"},
        {"a ]]> b", "a ]]&gt; b"},
        {"<?xml x?>", "&lt;?xml x?&gt;"},
        {"1 < 2 & 'three'", "1 &lt; 2 &amp; &apos;three&apos;"},
        {"<div id='contents'>", "&lt;div id=&apos;contents&apos;&gt;"},
        {"<i a='1' a='2'>x</i>", "&lt;i a=&apos;1&apos; a=&apos;2&apos;&gt;x&lt;/i&gt;"},
        {"<i a='<'>x</i>", "&lt;i a=&apos;&lt;&apos;&gt;x&lt;/i&gt;"},
        {"<x:i>x</x:i>", "&lt;x:i&gt;x&lt;/x:i&gt;"},
        {"<i xmlns='urn:x'>x</i>", "&lt;i xmlns=&apos;urn:x&apos;&gt;x&lt;/i&gt;"},
        // Well-formed, but the heading would read back as another text.
        {"<h2 id=\"p\">x</h2>", "&lt;h2 id=&quot;p&quot;&gt;x&lt;/h2&gt;"},
        // Characters XML does not allow, in text and in markup.
        {"a\x0C\x1B\x07" "b\xEF\xBF\xBE", "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "b\xEF\xBF\xBD"},
        {"<i>\x01</i>", "<i>\xEF\xBF\xBD</i>"},
    };
    for (const auto& c : cases) {
        // The value goes in both as caption and as heading, so one row checks both places.
        const Talebook document = TalebookBuilder().setCaption(c.value).addHeading("h", c.value).build();
        const std::string text = document.toText();
        const std::string expected = page("<title />", "\t\t<h1>" + c.written + "</h1>\r\n\t\t<h2 id=\"h\">" +
                                                           c.written + "</h2>\r\n",
                                          "<div id=\"contents\">", "");
        EXPECT_EQ(text, expected) << c.value;
        EXPECT_EQ(xmlWellFormednessError(text), "") << c.value;
        // A page that cannot be read back throws; catching it inside the loop names the row and
        // lets the remaining rows run.
        try {
            const Talebook readBack(text);
            // The text read back is compared with the decoded written form, not with the input,
            // because a replaced character cannot come back: "<i>\x01</i>" returns with U+FFFD in
            // it.
            EXPECT_EQ(readBack.caption, decodeValue(c.written)) << c.value;
            // The lookup gives a pointer that is tested before use, so a missing heading fails the
            // check instead of crashing the test.
            const std::string* heading = readBack.headings.find("h");
            EXPECT_TRUE(heading && *heading == decodeValue(c.written)) << c.value;
        } catch (const ReadError& e) {
            ADD_FAILURE() << c.value << ": " << e.what();
        }
    }
}

// Pins an output order that is not simply the order of setting: tb_text_rotation, set first in the
// third row, comes after the id, and tb_curl, set third, comes first. tb_direction and tb_support
// keep their order of setting in both rows that have them. An attribute set twice appears once
// with the later value, "c2".
TEST(Document, ContentsDivisionAttributeOrder) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> set;
        std::string tag;
    };
    const Case cases[] = {
        {{}, "<div id=\"contents\">"},
        {{{"tb_support", "s"}, {"tb_direction", "d"}}, "<div tb_support=\"s\" tb_direction=\"d\" id=\"contents\">"},
        {{{"tb_text_rotation", "r"}, {"tb_direction", "d"}, {"tb_curl", "c"}, {"tb_support", "s"}},
         "<div tb_curl=\"c\" tb_direction=\"d\" tb_support=\"s\" id=\"contents\" tb_text_rotation=\"r\">"},
        {{{"other", "o"}, {"tb_curl", "c"}, {"tb_curl", "c2"}}, "<div tb_curl=\"c2\" id=\"contents\" other=\"o\">"},
        {{{"tb_direction", "a&b\"<>"}}, "<div tb_direction=\"a&amp;b&quot;&lt;&gt;\" id=\"contents\">"},
    };
    for (const auto& c : cases) {
        TalebookBuilder builder;
        for (const auto& [name, value] : c.set) builder.setContentsAttribute(name, value);
        const std::string text = builder.build().toText();
        EXPECT_EQ(text, page("<title />", "\t\t<h1></h1>\r\n", c.tag, ""));
        EXPECT_EQ(xmlWellFormednessError(text), "") << c.tag;
    }
}

// Shortens the command lists below. It takes a C string, so a std::string such as longText needs
// make_shared directly.
std::shared_ptr<Text> text(const char* value) { return std::make_shared<Text>(value); }

// A command normally starts a new indented line. After a text or a ruby it continues that line and
// loses its own leading white space. A blank there only ends the line: "Hi" and a blank give "Hi"
// and CRLF, where a blank after a break gives a further line with one TAB.
TEST(Document, CommandsAfterTextOrRubyAreGlued) {
    struct Case {
        const char* what;
        CommandList commands;
        std::string lines;
    };
    // The choice block and the paragraph each write several lines, which shows that gluing affects
    // the opening tag alone; their inner lines keep five TABs.
    auto nav = std::make_shared<Nav>();
    nav->links = {A::create({{"href", "#a"}}, "A")};
    auto paragraph = std::make_shared<P>();
    paragraph->children = {text("in"), std::make_shared<Br>()};
    const std::string longText(3000, 'x');
    const Case cases[] = {
        {"text text", {text("a"), text("b")}, "\t\t\tab\r\n"},
        {"text br", {text("Hi"), std::make_shared<Br>()}, "\t\t\tHi<br />\r\n"},
        {"text blank", {text("Hi"), std::make_shared<Blank>()}, "\t\t\tHi\r\n"},
        {"text blank text", {text("a"), std::make_shared<Blank>(), text("b")}, "\t\t\ta\r\n\t\t\tb\r\n"},
        {"ruby img", {Ruby::create("b", "r"), Img::create({{"src", "x"}})},
         "\t\t\t<ruby><rb>b</rb><rp>(</rp><rt>r</rt><rp>)</rp></ruby><img src=\"x\" />\r\n"},
        {"text ruby text", {text("a"), Ruby::create("b", "r"), text("c")},
         "\t\t\ta<ruby><rb>b</rb><rp>(</rp><rt>r</rt><rp>)</rp></ruby>c\r\n"},
        {"br blank", {std::make_shared<Br>(), std::make_shared<Blank>()}, "\t\t\t<br />\r\n\t\r\n"},
        {"blank first", {std::make_shared<Blank>(), text("a")}, "\t\r\n\t\t\ta\r\n"},
        {"img text", {Img::create({}), text("a")}, "\t\t\t<img />\r\n\t\t\ta\r\n"},
        // Only the first line of a multi-line command is glued.
        {"text nav", {text("Q"), nav},
         "\t\t\tQ<nav>\r\n\t\t\t\t\t<a href=\"#a\">A</a>\r\n\t\t\t</nav>\r\n"},
        {"text paragraph", {text("x"), paragraph},
         "\t\t\tx<p>\r\n\t\t\t\t\tin\r\n\t\t\t\t\t<br />\r\n\t\t\t</p>\r\n"},
        // Trailing white space of a text stays; the glued line loses its own
        // leading white space only.
        {"text with line end", {text("a\r\n\t\t"), std::make_shared<Br>()}, "\t\t\ta\r\n\t\t<br />\r\n"},
        // Lines too long to be written at a pointer take their starts too.
        {"long lines",
         {Img::create({{"src", longText}}), std::make_shared<Text>(longText), Img::create({{"src", longText}}),
          text("a")},
         "\t\t\t<img src=\"" + longText + "\" />\r\n\t\t\t" + longText + "<img src=\"" + longText +
             "\" />\r\n\t\t\ta\r\n"},
    };
    for (const auto& c : cases) {
        TalebookBuilder builder;
        builder.addAll(c.commands);
        const Talebook document = builder.build();
        const std::string expected = page("<title />", "\t\t<h1></h1>\r\n", "<div id=\"contents\">", c.lines);
        EXPECT_EQ(document.toText(), expected) << c.what;
        // Taking the text out between a text and the command glued to it shows that the writer
        // cannot look at the end of the output to decide on gluing; it has to remember the
        // previous command itself.
        EXPECT_EQ(writtenPiecewise(document), expected) << c.what;
        EXPECT_EQ(xmlWellFormednessError(expected), "") << c.what;
    }
}

// A writer given room for long commands tells it of each text, comment and
// assignment that takes more bytes than the room's bound, with the bytes it
// takes at least, before any of its bytes are in the text; the text is the
// one written without.
TEST(Document, LongCommandsAreAnnouncedBeforeTheyAreWritten) {
    class Announced final : public LongCommandRoom {
    public:
        // The base class gets a bound of 8 bytes. The text is held by reference, so it must
        // outlive this object.
        explicit Announced(const DocumentText& out) : LongCommandRoom(8), out_(out) {}
        // Records the call and leaves the text alone, so the sizes recorded count from the start
        // of the page.
        void makeRoom(std::size_t bytes) override { told.push_back({bytes, out_.size()}); }
        // The bytes told, and the text's size when they were.
        std::vector<std::pair<std::size_t, std::size_t>> told;

    private:
        const DocumentText& out_;
    };
    struct Case {
        const char* what;
        CommandPtr command;
        std::size_t told;  // 0: not told
    };
    auto nav = std::make_shared<Nav>();
    nav->links = {A::create({{"href", "#a"}}, "a long link text")};
    // The bound itself is still allowed: 8 bytes are not announced, 9 are. The assignment counts
    // its name and its expression, 7 + 6 = 13, without the markup. Pictures and choice blocks are
    // not announced, even with an attribute or link text longer than the bound.
    const Case cases[] = {
        {"text at the bound", text("12345678"), 0},
        {"text past the bound", text("123456789"), 9},
        {"comment", std::make_shared<TBNop>("a comment"), 9},
        {"assignment", TBLet::create({{"name", "save:i0"}, {"text", "1 + 22"}}), 13},
        {"picture", Img::create({{"src", "a-long-file-name.png"}}), 0},
        {"choice block", nav, 0},
    };
    for (const auto& c : cases) {
        // The one-byte text in front stays below the bound, so any announcement comes from the
        // command under test.
        const Talebook document = TalebookBuilder().add(text("a")).add(c.command).build();
        DocumentText out;
        Announced room(out);
        DocumentWriter writer(out, &room);
        writer.writeStart(document);
        writer.write(*document.commands[0]);
        // Measured between the two writes: an announcement that came after even one byte of the
        // command would record a larger size and fail the comparison.
        const std::size_t before = out.size();
        writer.write(*c.command);
        writer.writeEnd();
        using Told = std::vector<std::pair<std::size_t, std::size_t>>;
        const Told expected = c.told == 0 ? Told() : Told{{c.told, before}};
        EXPECT_EQ(room.told, expected) << c.what;
        EXPECT_EQ(out.view(), document.toText()) << c.what;
    }
}

TEST(Document, BuilderListOperations) {
    auto first = text("1");
    TalebookBuilder builder;
    // The list grows to 1, 2, 3, loses its last two, and then gets the break, leaving two
    // commands.
    builder.add(first).addAll({text("2"), text("3")}).removeLast(2).add(std::make_shared<Br>());
    ASSERT_EQ(builder.commands().size(), 2u);
    // The source is the builder's own list, which grows during the call. The result must be the
    // two commands twice over, with no endless growth and no reading of moved elements.
    builder.addAll(builder.commands());
    ASSERT_EQ(builder.commands().size(), 4u);
    builder.removeLast(0);
    const Talebook document = builder.build();
    // Building hands the commands over to the document, so the builder is left empty.
    EXPECT_TRUE(builder.commands().empty());
    ASSERT_EQ(document.commands.size(), 4u);
    EXPECT_EQ(document.commands[0], first);  // shared, not copied
    EXPECT_EQ(document.commands[2], first);
}

// Builds a string from the visits so that their order can be compared. Kinds with an empty body
// leave no trace, and the string keeps growing when a collector is used for more than one walk.
class TextCollector final : public ContentsVisitor {
public:
    std::string seen;
    void visit(const TBStopbgm&) override { seen += "[stopbgm]"; }
    void visit(const Img&) override { seen += "[img]"; }
    void visit(const Fg&) override {}
    void visit(const Audio&) override {}
    void visit(const Br&) override { seen += "[br]"; }
    void visit(const Text& c) override { seen += c.text(); }
    void visit(const Nav&) override { seen += "[nav]"; }
    void visit(const A&) override {}
    void visit(const Ruby&) override {}
    void visit(const TBClose&) override {}
    void visit(const TBWait&) override {}
    void visit(const Video&) override {}
    void visit(const TBLet&) override {}
    void visit(const TBNop&) override {}
    void visit(const TBStopAllse&) override {}
    void visit(const Input&) override {}
    void visit(const Blank&) override { seen += "[blank]"; }
};

// The paragraph leads to no visit of its own, only to visits of its children: "in" and "[br]"
// follow "a" directly. The trace command adds nothing either.
TEST(Document, AcceptAllVisitsInOrderThroughParagraphs) {
    auto paragraph = std::make_shared<P>();
    paragraph->children = {text("in"), std::make_shared<Br>()};
    const Talebook document = TalebookBuilder()
                                  .add(text("a"))
                                  .add(paragraph)
                                  .add(TBTrace::fromTag({"tb_trace", {}}))
                                  .add(std::make_shared<Blank>())
                                  .add(std::make_shared<Nav>())
                                  .build();
    TextCollector collector;
    document.acceptAll(collector);
    EXPECT_EQ(collector.seen, "ain[br][blank][nav]");

    // A heading placed among the commands has no visit to go to, so the walk throws instead of
    // skipping it.
    const Talebook withHeading = TalebookBuilder().add(H1::create({}, "x")).build();
    EXPECT_THROW(withHeading.acceptAll(collector), std::runtime_error);
}

TEST(Document, DeepParagraphNesting) {
    // Deep enough that writing, visiting or destroying with one recursive call per level would be
    // likely to exhaust the stack.
    constexpr int depth = 200000;
    auto outer = std::make_shared<P>();
    P* innermost = outer.get();
    for (int i = 1; i < depth; ++i) {
        auto next = std::make_shared<P>();
        // The raw pointer is taken before the move, which empties next. It stays valid because the
        // parent's child list now owns the paragraph.
        P* raw = next.get();
        innermost->children.push_back(std::move(next));
        innermost = raw;
    }
    innermost->children.push_back(text("x"));
    {
        // Moving outer in leaves the document as the owner of the whole chain, so the end of this
        // block really destroys all levels. The text in front makes the first paragraph a glued
        // one.
        const Talebook document = TalebookBuilder().add(text("t")).add(std::move(outer)).build();
        const std::string written = document.toText();
        // Indentation stops growing at the child indent cap: 64 TABs plus the document's one.
        const std::string deepLine = "\r\n" + std::string(65, '\t') + "x\r\n";
        EXPECT_NE(written.find(deepLine), std::string::npos);
        EXPECT_NE(written.find("\t\t\tt<p>\r\n\t\t\t\t\t<p>\r\n"), std::string::npos);
        EXPECT_TRUE(written.ends_with("\t\t\t</p>\r\n\t\t</div>\r\n\t</body>\r\n</html>\r\n"));

        TextCollector collector;
        document.acceptAll(collector);
        EXPECT_EQ(collector.seen, "tx");
    }  // the document is destroyed here
}

}  // namespace
}  // namespace talebook
