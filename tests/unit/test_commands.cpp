// library: sceneport_talebook
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "talebook/commands.h"
#include "written_lines.h"
#include "xml_check.h"

namespace talebook {
namespace {

using Lines = std::vector<std::string>;
using sceneport::testing::linesOf;

// Records the visited commands by class.
class Recorder final : public ContentsVisitor {
public:
    // Entries are appended in visiting order, so a test can compare the whole list at once. There
    // is no overload here for P, H1 or TBTrace: the tests below expect a paragraph to pass on its
    // children, a heading to throw and a trace to leave no entry.
    std::vector<std::string> seen;
    void visit(const TBStopbgm&) override { seen.push_back("TBStopbgm"); }
    void visit(const Img&) override { seen.push_back("Img"); }
    void visit(const Fg&) override { seen.push_back("Fg"); }
    void visit(const Audio&) override { seen.push_back("Audio"); }
    void visit(const Br&) override { seen.push_back("Br"); }
    // Content is recorded along with the class, so tests with several texts can tell which one
    // came when.
    void visit(const Text& c) override { seen.push_back("Text:" + c.text()); }
    void visit(const Nav&) override { seen.push_back("Nav"); }
    void visit(const A&) override { seen.push_back("A"); }
    void visit(const Ruby&) override { seen.push_back("Ruby"); }
    void visit(const TBClose&) override { seen.push_back("TBClose"); }
    void visit(const TBWait&) override { seen.push_back("TBWait"); }
    void visit(const Video&) override { seen.push_back("Video"); }
    void visit(const TBLet&) override { seen.push_back("TBLet"); }
    void visit(const TBNop&) override { seen.push_back("TBNop"); }
    void visit(const TBStopAllse&) override { seen.push_back("TBStopAllse"); }
    void visit(const Input&) override { seen.push_back("Input"); }
    void visit(const Blank&) override { seen.push_back("Blank"); }
};

// Builds a ruby with base "b" and reading "r" whose paren list has an unusual length.
std::shared_ptr<Ruby> rubyWithParens(std::vector<std::string> parens) {
    auto ruby = Ruby::create("b", "r");
    // Ruby::create fills in "(" and ")", so the list must be replaced after creation. A missing
    // entry is written as an empty rp element: {"["} gives <rp>[</rp> before the reading and
    // <rp></rp> after it.
    ruby->parens = std::move(parens);
    return ruby;
}

// One command with its expected output. Two tests share this type; the one for long lines leaves
// visitedAs unread and stores the line without its leading TABs, adding them when it compares.
struct LineCase {
    const char* what;
    CommandPtr command;
    std::string line;        // written at indent value 4 (two TABs)
    // For h1 this value is not compared, because accepting a heading throws; for tb_trace the
    // empty string means an empty record.
    std::string visitedAs;   // "" when nothing is visited
};

// Builds new commands on each call. Attributes are written in an order that belongs to the class,
// not in the order given: img receives id, then src, and writes src first. Forbidden control
// characters and U+FFFE or U+FFFF become U+FFFD (the bytes EF BF BD), while a TAB stays. That
// happens on writing only, so a visited Text still holds the raw bytes. Quotes differ by place: h1
// content escapes both kinds, an attribute value only the double one, a Text neither.
std::vector<LineCase> lineCases() {
    return {
        {"tb_stopbgm", std::make_shared<TBStopbgm>(), "\t\t<tb_stopbgm />", "TBStopbgm"},
        {"img", Img::create({{"id", "bg"}, {"src", "a.png"}}), "\t\t<img src=\"a.png\" id=\"bg\" />", "Img"},
        {"img empty", Img::create({}), "\t\t<img />", "Img"},
        {"fg", Fg::create({{"id", "1"}, {"src", "f.png"}, {"tate_pos", "2"}, {"yoko_pos", "5"}, {"time", "0.5"}}),
         "\t\t<fg src=\"f.png\" time=\"0.5\" tate_pos=\"2\" yoko_pos=\"5\" id=\"1\" />", "Fg"},
        {"audio", Audio::create({{"id", "bgm"}, {"src", "m.ogg"}, {"loop", "true"}, {"autoplay", "true"}}),
         "\t\t<audio loop=\"true\" src=\"m.ogg\" autoplay=\"true\" id=\"bgm\" />", "Audio"},
        {"br", std::make_shared<Br>(), "\t\t<br />", "Br"},
        {"br id", Br::create({{"id", "label"}}), "\t\t<br id=\"label\" />", "Br"},
        // Text is plain: markup characters are written as references, quotes as they are.
        {"text", std::make_shared<Text>("a<b &amp; c>\"'"), "\t\ta&lt;b &amp;amp; c&gt;\"'", "Text:a<b &amp; c>\"'"},
        {"text control characters", std::make_shared<Text>("a\x01\x1B\tb\xEF\xBF\xBF"),
         "\t\ta\xEF\xBF\xBD\xEF\xBF\xBD\tb\xEF\xBF\xBD", "Text:a\x01\x1B\tb\xEF\xBF\xBF"},
        {"h1", H1::create({}, "Q"), "\t\t<h1>Q</h1>", ""},
        {"h1 empty", H1::create({}, ""), "\t\t<h1 />", ""},
        {"h1 escaped", H1::create({{"id", "h"}}, "a&b\"'<>"), "\t\t<h1 id=\"h\">a&amp;b&quot;&apos;&lt;&gt;</h1>", ""},
        {"a", A::create({{"href", "#yes"}, {"cond", "save:i1==1"}}, "go"),
         "\t\t<a cond=\"save:i1==1\" href=\"#yes\">go</a>", "A"},
        {"a empty", A::create({{"href", "#x"}}), "\t\t<a href=\"#x\" />", "A"},
        {"a escaped", A::create({{"href", "#x"}}, "<b>"), "\t\t<a href=\"#x\">&lt;b&gt;</a>", "A"},
        {"ruby", Ruby::create("\xE6\xBC\xA2\xE5\xAD\x97", "\xE3\x81\x8B\xE3\x82\x93\xE3\x81\x98"),
         "\t\t<ruby><rb>\xE6\xBC\xA2\xE5\xAD\x97</rb><rp>(</rp><rt>\xE3\x81\x8B\xE3\x82\x93\xE3\x81\x98</rt>"
         "<rp>)</rp></ruby>",
         "Ruby"},
        {"ruby escaped", Ruby::create("a<b", "&\f"),
         "\t\t<ruby><rb>a&lt;b</rb><rp>(</rp><rt>&amp;\xEF\xBF\xBD</rt><rp>)</rp></ruby>", "Ruby"},
        {"ruby empty base", Ruby::create("", "r"), "\t\t<ruby><rb></rb><rp>(</rp><rt>r</rt><rp>)</rp></ruby>", "Ruby"},
        {"ruby one paren", rubyWithParens({"["}), "\t\t<ruby><rb>b</rb><rp>[</rp><rt>r</rt><rp></rp></ruby>", "Ruby"},
        {"ruby no paren", rubyWithParens({}), "\t\t<ruby><rb>b</rb><rp></rp><rt>r</rt><rp></rp></ruby>", "Ruby"},
        {"tb_close", std::make_shared<TBClose>(), "\t\t<tb_close />", "TBClose"},
        {"tb_wait", TBWait::create({{"time", "1.5"}}), "\t\t<tb_wait time=\"1.5\" />", "TBWait"},
        {"video", Video::create({{"src", "v.mp4"}}), "\t\t<video src=\"v.mp4\" />", "Video"},
        {"tb_let", TBLet::create({{"name", "save:i10"}, {"calc", "true"}, {"text", "save:i10+1"}}),
         "\t\t<tb_let text=\"save:i10+1\" calc=\"true\" name=\"save:i10\" />", "TBLet"},
        {"tb_trace", TBTrace::fromTag({"tb_trace", {{"text", "t"}}}), "\t\t<tb_trace text=\"t\" />", ""},
        {"tb_nop", std::make_shared<TBNop>("x<y"), "\t\t<tb_nop>x&lt;y</tb_nop>", "TBNop"},
        {"tb_nop control characters", std::make_shared<TBNop>("\x0C\x1B\x07&\xEF\xBF\xBE"),
         "\t\t<tb_nop>\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD&amp;\xEF\xBF\xBD</tb_nop>", "TBNop"},
        {"tb_nop empty", std::make_shared<TBNop>(), "\t\t<tb_nop />", "TBNop"},
        {"tb_stop_allse", std::make_shared<TBStopAllse>(), "\t\t<tb_stop_allse />", "TBStopAllse"},
        {"input", Input::create({{"placeholder", "p"}, {"name", "save:s1"}, {"maxlength", "8"}, {"title", "T"}}),
         "\t\t<input title=\"T\" maxlength=\"8\" name=\"save:s1\" placeholder=\"p\" />", "Input"},
        {"blank", std::make_shared<Blank>(), "", "Blank"},
        // Values are plain text, written escaped; a quote stays inside the value.
        {"escaped", Img::create({{"src", "r&b \"x\" <y>.png"}, {"data", "&amp;'"}}),
         "\t\t<img src=\"r&amp;b &quot;x&quot; &lt;y&gt;.png\" data=\"&amp;amp;'\" />", "Img"},
        {"escaped control characters", Img::create({{"src", "a\x07\x0B\tb.png"}}),
         "\t\t<img src=\"a\xEF\xBF\xBD\xEF\xBF\xBD\tb.png\" />", "Img"},
    };
}

TEST(Commands, EachClassWritesItsLine) {
    for (const auto& c : lineCases()) {
        // Comparing with a one-element list also checks that the command writes exactly one line;
        // for Blank that is one empty line, not an empty list.
        EXPECT_EQ(linesOf(*c.command, 4), Lines{c.line}) << c.what;
        // Text and Blank give no element of their own, so the div supplies the single root a
        // well-formed document needs.
        EXPECT_EQ(sceneport::testing::xmlWellFormednessError("<div>" + c.line + "</div>"), "") << c.what;
        Recorder recorder;
        // The heading is the one command in the table that refuses a visitor, so it is picked out
        // by its element name.
        if (c.command->elementName() == "h1") {
            // EXPECT_THROW checks the exception's type only. The inner try reads the message first
            // and then rethrows; without the rethrow the macro would see no exception and fail.
            EXPECT_THROW(
                {
                    try {
                        c.command->accept(recorder);
                    } catch (const std::runtime_error& error) {
                        EXPECT_STREQ(error.what(), "Can not accept.");
                        throw;
                    }
                },
                std::runtime_error);
        } else {
            c.command->accept(recorder);
            // Comparing the whole list catches a second visit as well as a missing or wrong one.
            EXPECT_EQ(recorder.seen, c.visitedAs.empty() ? Lines{} : Lines{c.visitedAs}) << c.what;
        }
    }
}

// A line is written at a pointer into a buffer of a bound size, or, when
// its text may pass that bound, appended piece by piece: both give the same
// line, for texts on either side of the bound.
TEST(Commands, LongLinesAreWrittenAsShortOnes) {
    // The text is two bytes longer than the length, and its escaped form nine: for 100 the text
    // has 102 bytes and the escaped form 109, as < grows to four characters and & to five. The two
    // markup characters stand at the end, so a line cut short would lose them.
    for (const std::size_t length : {100, 300, 341, 342, 3000}) {
        const std::string plain(length, 'x');
        const std::string text = plain + "<&";
        const std::string escaped = plain + "&lt;&amp;";
        // The long text is placed in turn in element content, in an attribute value, in both
        // halves of a ruby and in a bare Text. The fixed parts around it must still come out in
        // order, such as the alt attribute after a long src.
        const LineCase cases[] = {
            {"tb_nop", std::make_shared<TBNop>(text), "<tb_nop>" + escaped + "</tb_nop>", ""},
            {"a", A::create({{"href", "#x"}}, text), "<a href=\"#x\">" + escaped + "</a>", ""},
            {"h1", H1::create({{"id", text}}, "q"), "<h1 id=\"" + escaped + "\">q</h1>", ""},
            {"img", Img::create({{"src", text}, {"alt", "a"}}), "<img src=\"" + escaped + "\" alt=\"a\" />", ""},
            {"ruby", Ruby::create(text, text),
             "<ruby><rb>" + escaped + "</rb><rp>(</rp><rt>" + escaped + "</rt><rp>)</rp></ruby>", ""},
            {"text", std::make_shared<Text>(text), escaped, ""},
        };
        for (const auto& c : cases)
            EXPECT_EQ(linesOf(*c.command, 4), Lines{"\t\t" + c.line}) << c.what << " " << length;
    }
}

// The division drops the remainder, so an odd value loses half a TAB: 1 gives none, 3 gives one
// and 8 gives four.
TEST(Commands, IndentIsHalfTheValueInTabs) {
    const auto br = std::make_shared<Br>();
    EXPECT_EQ(linesOf(*br, 0), Lines{"<br />"});
    EXPECT_EQ(linesOf(*br, 1), Lines{"<br />"});
    EXPECT_EQ(linesOf(*br, 3), Lines{"\t<br />"});
    EXPECT_EQ(linesOf(*br, 8), Lines{"\t\t\t\t<br />"});
    EXPECT_EQ(indentString(2), "\t");
    EXPECT_EQ(indentString(0), "");
}

// The enumerators are brought into scope so that the table can use br, text, nav and ruby as bare
// names. Commands without a kind of their own, P and H1 among them, report other.
TEST(Commands, ElementNamesAndKinds) {
    using enum CommandKind;
    // The names are views of string literals, which outlive the table. TBTrace is made from an
    // empty tag and still reports "tb_trace", so its name comes from the class and not from the
    // tag.
    const std::tuple<CommandPtr, std::string_view, CommandKind> cases[] = {
        {std::make_shared<TBStopbgm>(), "tb_stopbgm", other}, {std::make_shared<P>(), "p", other},
        {Img::create({}), "img", other},                       {Fg::create({}), "fg", other},
        {Audio::create({}), "audio", other},                   {std::make_shared<Br>(), "br", br},
        {Br::create({{"id", "l"}}), "br", br},                 {std::make_shared<Text>("t"), "", text},
        {std::make_shared<Nav>(), "nav", nav},                 {H1::create({}, ""), "h1", other},
        {A::create({}), "a", other},                           {Ruby::create("", ""), "ruby", ruby},
        {std::make_shared<TBClose>(), "tb_close", other},      {TBWait::create({}), "tb_wait", other},
        {Video::create({}), "video", other},                   {TBLet::create({}), "tb_let", other},
        {TBTrace::fromTag({}), "tb_trace", other},             {std::make_shared<TBNop>(), "tb_nop", other},
        {std::make_shared<TBStopAllse>(), "tb_stop_allse", other}, {Input::create({}), "input", other},
        {std::make_shared<Blank>(), "", other},
    };
    for (const auto& [command, name, kind] : cases) {
        EXPECT_EQ(command->elementName(), name);
        // Text and Blank both have an empty element name, so the kind is what tells them apart.
        EXPECT_EQ(command->kind(), kind) << name;
        // commandAs finds a command of its class and no other.
        EXPECT_EQ(commandAs<Text>(*command) != nullptr, kind == text) << name;
        // Each cast must succeed exactly when the kind matches. A command of kind other must
        // therefore give null in all four casts.
        EXPECT_EQ(commandAs<Ruby>(*command) != nullptr, kind == ruby) << name;
        EXPECT_EQ(commandAs<Br>(*command) != nullptr, kind == br) << name;
        EXPECT_EQ(commandAs<Nav>(*command) != nullptr, kind == nav) << name;
    }
    const auto held = std::make_shared<Text>("t");
    // The result must be the same object, not a copy, so addresses are compared.
    EXPECT_EQ(commandAs<Text>(*held), held.get());
}

// The indent value doubles per level: the outer paragraph at 4 has two TABs, its children at 8
// have four, and the children of the inner paragraph and of the nav at 16 have eight. A Blank
// writes an empty line without any indent.
TEST(Commands, NestedCommandsDoubleTheIndent) {
    auto nav = std::make_shared<Nav>();
    nav->heading = H1::create({}, "Q");
    nav->links = {A::create({{"href", "#a"}}, "A")};
    auto inner = std::make_shared<P>();
    inner->children = {std::make_shared<Br>()};
    auto outer = std::make_shared<P>();
    outer->children = {std::make_shared<Text>("t"), std::make_shared<Br>(), inner, nav, std::make_shared<Blank>()};

    // No gluing inside a paragraph.
    EXPECT_EQ(linesOf(*outer, 4), (Lines{"\t\t<p>", "\t\t\t\tt", "\t\t\t\t<br />", "\t\t\t\t<p>",
                                        std::string(8, '\t') + "<br />", "\t\t\t\t</p>", "\t\t\t\t<nav>",
                                        std::string(8, '\t') + "<h1>Q</h1>", std::string(8, '\t') + "<a href=\"#a\">A</a>",
                                        "\t\t\t\t</nav>", "", "\t\t</p>"}));

    // An empty paragraph keeps separate opening and closing lines, unlike an empty h1 or a, which
    // is written as one self-closing tag.
    EXPECT_EQ(linesOf(P(), 4), (Lines{"\t\t<p>", "\t\t</p>"}));

    // A nav without a heading writes no line in its place, and one without links has only the
    // heading between its tags.
    auto linksOnly = std::make_shared<Nav>();
    linksOnly->links = {A::create({{"href", "#a"}}, "A")};
    EXPECT_EQ(linesOf(*linksOnly, 2), (Lines{"\t<nav>", "\t\t<a href=\"#a\">A</a>", "\t</nav>"}));
    auto headingOnly = std::make_shared<Nav>();
    headingOnly->heading = H1::create({}, "Q");
    EXPECT_EQ(linesOf(*headingOnly, 2), (Lines{"\t<nav>", "\t\t<h1>Q</h1>", "\t</nav>"}));
}

// Doubling stops at 128: 64 gives 128, and 65 gives 128 as well instead of 130. A value already at
// or past the cap is returned unchanged, so the largest unsigned value does not wrap around.
TEST(Commands, ChildIndentDoublesUpToTheCap) {
    const std::pair<unsigned, unsigned> cases[] = {
        {0, 0}, {2, 4}, {4, 8}, {64, 128}, {65, 128}, {128, 128}, {200, 200}, {0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const auto& [indent, expected] : cases) EXPECT_EQ(childIndent(indent), expected) << indent;
}

// `depth` paragraphs nested in one another around a Text.
std::shared_ptr<P> nestedParagraphs(int depth) {
    // The chain is built in a loop, so the depth costs no call stack. Each paragraph is owned by
    // its parent's child list and the first by the returned pointer. A depth below 1 still gives
    // one paragraph.
    auto outer = std::make_shared<P>();
    P* innermost = outer.get();
    for (int i = 1; i < depth; ++i) {
        auto next = std::make_shared<P>();
        // The raw pointer has to be taken before the move, which leaves next empty. It stays valid
        // afterwards because the parent's list now owns the paragraph.
        P* raw = next.get();
        innermost->children.push_back(std::move(next));
        innermost = raw;
    }
    innermost->children.push_back(std::make_shared<Text>("x"));
    return outer;
}

TEST(Commands, NestedParagraphIndentStopsGrowing) {
    const Lines lines = linesOf(*nestedParagraphs(8), 4);
    // Eight opening lines, one text line and eight closing lines make 17.
    ASSERT_EQ(lines.size(), 17u);
    // Starting from 4, the indent values run 4, 8, 16, 32, 64, 128, 128, 128, and half of each is
    // the number of TABs.
    const std::size_t tabs[] = {2, 4, 8, 16, 32, 64, 64, 64};
    for (std::size_t level = 0; level < 8; ++level) {
        EXPECT_EQ(lines[level], std::string(tabs[level], '\t') + "<p>") << level;
        // Closing lines mirror the opening ones: level 0 closes at index 16 and level 7 at index
        // 9, with the text between them at index 8.
        EXPECT_EQ(lines[16 - level], std::string(tabs[level], '\t') + "</p>") << level;
    }
    EXPECT_EQ(lines[8], std::string(64, '\t') + "x");
}

TEST(Commands, DeepParagraphNestingIsWrittenVisitedAndDestroyed) {
    // Deep enough that one nested call per level could exhaust the stack, so writing, visiting and
    // destroying are each tried on a chain of this depth.
    constexpr int depth = 200000;
    auto outer = nestedParagraphs(depth);

    const Lines lines = linesOf(*outer, 4);
    ASSERT_EQ(lines.size(), 2u * depth + 1);
    // With 200000 opening lines before it, the text stands at index 200000 of 400001 lines, and
    // its indent has long reached the cap.
    EXPECT_EQ(lines[depth], std::string(maxChildIndent / 2, '\t') + "x");
    EXPECT_EQ(lines.back(), "\t\t</p>");

    Recorder recorder;
    outer->accept(recorder);
    // Paragraphs add no entries of their own, so only the innermost text is recorded.
    EXPECT_EQ(recorder.seen, Lines{"Text:x"});

    // A nested paragraph still held elsewhere survives the outer one.
    auto shared = std::static_pointer_cast<P>(outer->children[0]);
    // Destroys the outermost paragraph while the second one has another owner. Tearing down the
    // chain must stop there and must not empty the child list of a paragraph that is still in use.
    outer.reset();
    ASSERT_EQ(shared->children.size(), 1u);
    // One level fewer remains: 199999 paragraphs and the text give 399999 lines.
    EXPECT_EQ(linesOf(*shared, 0).size(), 2u * (depth - 1) + 1);
}

// The steps of a walk as "enter p 0", "command br 1", "exit p 0"; with
// `skipAt`, the children of the paragraph entered at that step are passed over.
Lines walkSteps(const P& paragraph, std::size_t skipAt = 0) {
    // Indexed by the numeric value of the step's event, so the order here must match the order of
    // the enumerators.
    const char* events[] = {"enter", "exit", "command"};
    Lines steps;
    ParagraphWalk walk(paragraph);
    // The walk ends when next() returns an empty optional, which comes after the exit step of the
    // walked paragraph.
    while (const auto step = walk.next()) {
        // A command with an empty element name leaves two spaces in a row, so a Blank at depth 1
        // reads "command  1".
        steps.push_back(std::string(events[static_cast<int>(step->event)]) + " " +
                        std::string(step->command->elementName()) + " " + std::to_string(step->depth));
        // Only the walked paragraph has no list entry holding it.
        EXPECT_EQ(step->owner == nullptr, step->depth == 0);
        if (step->owner) {
            // The owner is the shared pointer in the parent's child list, so it must point at the
            // very command the step reports.
            EXPECT_EQ(step->owner->get(), step->command);
        }
        // The step has already been added, so skipAt counts from 1 and 0 can mean no skipping. The
        // call has to come after the paragraph's enter step and before the following next(), which
        // would otherwise move on to the first child.
        if (skipAt != 0 && steps.size() == skipAt) walk.skipChildren();
    }
    return steps;
}

TEST(Commands, ParagraphWalkStepsInDocumentOrder) {
    auto inner = std::make_shared<P>();
    inner->children = {std::make_shared<Br>(), std::make_shared<P>()};
    P outer;
    outer.children = {std::make_shared<TBClose>(), inner, std::make_shared<Blank>()};
    struct Case {
        const char* what;
        std::size_t skipAt;
        Lines steps;
    };
    // In the whole walk the third step enters the inner paragraph. Skipping there drops the br and
    // the empty paragraph, but the exit step still comes, so enter and exit stay paired. Skipping
    // at step 1 leaves just the outer pair.
    const Case cases[] = {
        {"whole",
         0,
         {"enter p 0", "command tb_close 1", "enter p 1", "command br 2", "enter p 2", "exit p 2", "exit p 1",
          "command  1", "exit p 0"}},
        {"nested paragraph passed over", 3, {"enter p 0", "command tb_close 1", "enter p 1", "exit p 1", "command  1", "exit p 0"}},
        {"walked paragraph passed over", 1, {"enter p 0", "exit p 0"}},
    };
    for (const auto& c : cases) EXPECT_EQ(walkSteps(outer, c.skipAt), c.steps) << c.what;
    EXPECT_EQ(walkSteps(P()), (Lines{"enter p 0", "exit p 0"}));
}

// Nested paragraphs are flattened in document order: the contents of the inner one appear between
// "Text:a" and "Nav". The empty paragraph and the trace add nothing.
TEST(Commands, ParagraphVisitsChildrenInOrder) {
    auto inner = std::make_shared<P>();
    inner->children = {std::make_shared<Br>(), std::make_shared<P>(), std::make_shared<Blank>()};
    auto trace = TBTrace::fromTag({"tb_trace", {}});
    auto outer = std::make_shared<P>();
    outer->children = {std::make_shared<Text>("a"), inner, trace, std::make_shared<Nav>(), std::make_shared<Text>("b")};
    Recorder recorder;
    outer->accept(recorder);
    EXPECT_EQ(recorder.seen, (Lines{"Text:a", "Br", "Blank", "Nav", "Text:b"}));

    Recorder none;
    std::make_shared<P>()->accept(none);
    EXPECT_TRUE(none.seen.empty());
}

// Space, TAB, newline, vertical tab, form feed and carriage return are dropped at the front; the
// same characters at the end stay. A text made only of spaces becomes empty.
TEST(Commands, TextDropsLeadingWhiteSpaceOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {"\t\t hello \r\n", "hello \r\n"},
        {"\n\v\f\r x", "x"},
        {"   ", ""},
        {"", ""},
        {"a b", "a b"},
        {"\xE3\x80\x80x", "\xE3\x80\x80x"},  // ideographic space is text
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(Text(input).text(), expected);
}

// Turns an AttributeError into an empty optional, so one table can hold numbers and failures
// alike. An exception of another type passes through and fails the test.
std::optional<std::int32_t> tryInt(const std::function<std::int32_t()>& call) {
    try {
        return call();
    } catch (const AttributeError&) {
        return std::nullopt;
    }
}

TEST(Commands, PositionAccessors) {
    // An empty value means the attribute is absent, and an empty expected means the accessor
    // throws.
    struct Case {
        std::optional<std::string> value;
        std::optional<std::int32_t> expected;
    };
    // A number is an optional single sign and decimal digits within the range of int32_t, with
    // leading zeros allowed. Spaces, fractions and hexadecimal forms are errors. A position is
    // read up to the first comma, so "2,5" gives 2 and ",5" fails because nothing stands before
    // the comma.
    const Case cases[] = {
        {"2,5", 2},          {"3", 3},          {"-7", -7},       {"+4", 4},
        {"0012", 12},        {"2147483647", 2147483647},           {"-2147483648", INT32_MIN},
        {"2147483648", {}},  {"-2147483649", {}}, {"99999999999999999999", {}},
        {"x", {}},           {"", {}},          {std::nullopt, {}}, {",5", {}},
        {" 3", {}},          {"3 ", {}},        {"+", {}},        {"-", {}},
        {"+-3", {}},         {"1.5", {}},       {"0x10", {}},
    };
    for (const auto& c : cases) {
        const std::string shown = c.value.value_or("<absent>");
        Attributes attributes;
        // Absent and empty are separate cases, so for an absent value nothing is set instead of an
        // empty string.
        if (c.value) {
            attributes.set("tate_pos", *c.value);
            attributes.set("yoko_pos", *c.value);
            attributes.set("maxlength", *c.value);
        }
        const auto fg = Fg::create(attributes);
        const auto input = Input::create(attributes);
        EXPECT_EQ(tryInt([&] { return fg->tatePos(); }), c.expected) << shown;
        EXPECT_EQ(tryInt([&] { return fg->yokoPos(); }), c.expected) << shown;
        // maxlength takes the whole value, not the part before a comma.
        const bool comma = c.value && c.value->find(',') != std::string::npos;
        // For "2,5" the positions give 2 while maxlength throws.
        EXPECT_EQ(tryInt([&] { return input->maxlength(); }), comma ? std::nullopt : c.expected) << shown;
    }

    // The message must name the attribute and quote the value that could not be read, so the
    // faulty tag can be found from it. FAIL ends the test if nothing is thrown.
    try {
        Fg::create({{"tate_pos", "x"}})->tatePos();
        FAIL() << "no error";
    } catch (const AttributeError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("tate_pos"), std::string::npos) << message;
        EXPECT_NE(message.find("\"x\""), std::string::npos) << message;
    }
    try {
        Input::create({})->maxlength();
        FAIL() << "no error";
    } catch (const AttributeError& error) {
        EXPECT_NE(std::string(error.what()).find("maxlength"), std::string::npos);
    }
}

TEST(Commands, FlagAccessors) {
    struct Case {
        Attributes attributes;
        bool hasPos;
        bool loop;
        bool calc;
    };
    // hasPos needs both positions present and not empty but does not parse them, so "x" and "y"
    // count. loop and autoplay hold only for exactly "true", so "TRUE" and "true " are off. calc
    // works the other way round: it is on unless the value is exactly "false", so absent, empty
    // and "False" all leave it on.
    const Case cases[] = {
        {{{"tate_pos", "1"}, {"yoko_pos", "2"}, {"loop", "true"}, {"calc", "true"}}, true, true, true},
        {{{"tate_pos", "1"}}, false, false, true},
        {{{"yoko_pos", "1"}, {"calc", ""}}, false, false, true},
        {{{"tate_pos", ""}, {"yoko_pos", "2"}, {"loop", "TRUE"}, {"calc", "false"}}, false, false, false},
        {{{"tate_pos", "x"}, {"yoko_pos", "y"}, {"loop", "true "}, {"calc", "False"}}, true, false, true},
        {{}, false, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Fg::create(c.attributes)->hasPos(), c.hasPos);
        EXPECT_EQ(TBLet::create(c.attributes)->calc(), c.calc);
        Attributes audio;
        // The loop value is copied to autoplay so both flags are checked against one expected
        // result. When it is absent, neither is set and both must be false.
        if (const auto loop = c.attributes.find("loop")) {
            audio.set("loop", *loop);
            audio.set("autoplay", *loop);
        }
        EXPECT_EQ(Audio::create(audio)->loop(), c.loop);
        EXPECT_EQ(Audio::create(audio)->autoplay(), c.loop);
    }
}

TEST(Commands, LetNameParts) {
    struct Case {
        std::optional<std::string> name;
        std::string scope;
        std::string variable;
    };
    // The name is split at colons: the first part is the scope, the second the variable, and later
    // parts are ignored, so "tmp:a:b" gives "tmp" and "a". Without a colon the whole name is the
    // scope and the variable is empty. An absent name gives two empty strings, not an error.
    const Case cases[] = {
        {"save:i10", "save", "i10"}, {"sys:s200", "sys", "s200"}, {"tmp:a:b", "tmp", "a"},
        {"plain", "plain", ""},      {":x", "", "x"},             {"a:", "a", ""},
        {"", "", ""},                {std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        Attributes attributes;
        if (c.name) attributes.set("name", *c.name);
        const auto let = TBLet::create(attributes);
        EXPECT_EQ(let->scope(), c.scope) << c.name.value_or("<absent>");
        EXPECT_EQ(let->variable(), c.variable) << c.name.value_or("<absent>");
    }
}

TEST(Commands, AttributeMapAndReadingFactories) {
    // href is given twice on purpose: the later value replaces the earlier one.
    const Tag tag{"a", {{"href", "#x"}, {"cond", ""}, {"href", "#y"}}};
    const auto link = A::fromElement(tag, "go");
    EXPECT_EQ(link->href(), "#y");
    EXPECT_EQ(link->cond(), "");  // present but empty
    EXPECT_EQ(link->text(), "go");
    // getAttribute reports a missing attribute as an empty optional, which keeps it distinct from
    // one that is present with an empty value.
    EXPECT_EQ(link->getAttribute("missing"), std::nullopt);
    // A tag alone carries no content, so the text stays empty until fromElement supplies it.
    EXPECT_EQ(A::fromTag(tag)->text(), "");

    const auto heading = H1::fromElement({"h1", {{"class", "c"}}}, "T");
    EXPECT_EQ(linesOf(*heading, 0), Lines{"<h1 class=\"c\">T</h1>"});

    const auto img = Img::fromTag({"img", {{"alt", "a"}, {"src", "s"}, {"id", "i"}}});
    EXPECT_EQ(img->src(), "s");
    EXPECT_EQ(img->id(), "i");
    // alt is kept in the map beside src and id.
    EXPECT_EQ(img->attributes.size(), 3u);
    // Setting an existing name replaces its value. The written line has the new src first and alt
    // last, although alt came first in the tag.
    img->setAttribute("src", "t");
    EXPECT_EQ(linesOf(*img, 0), Lines{"<img src=\"t\" id=\"i\" alt=\"a\" />"});

    const auto ruby = Ruby::create("b", "r");
    EXPECT_EQ(ruby->parens, (Lines{"(", ")"}));
}

}  // namespace
}  // namespace talebook
