// library: sceneport_cli
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "console_report.h"
#include "talebook/document.h"
#include "tb2ns/converter.h"

namespace {

namespace fs = std::filesystem;

// A document as the forward direction writes it, around the given contents
// lines (each already indented and ended).
std::string documentWith(const std::string& contents) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<html>\r\n\t<head>\r\n\t  <title />\r\n"
           "\t</head>\r\n\t<body>\r\n\t\t<h1>Q</h1>\r\n\t\t<div id=\"contents\">\r\n" +
           contents + "\t\t</div>\r\n\t</body>\r\n</html>\r\n";
}

// The declaration of the caption of documentWith.
const std::string captionQ = "stralias tb_body_title,\"Q\"\r\n";

// The generated script around the given declaration and command lines.
std::string scriptWith(const std::string& declarations, const std::string& body,
                       const std::string& settings = captionQ) {
    return "*define\r\nlinepage\r\n" + settings + declarations + "\r\ngame\r\n\r\n*start\r\n" + body;
}

const std::string sjisHello = "\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD";  // こんにちは
const std::string sjisBadName =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC\x82\xAA\x95\x73\x90\xB3\x82\xC5\x82\xB7";

const std::string storyContents =
    "\t\t\t<fg src=\"a.png\" time=\"0.5\" id=\"bg\" />\r\n"
    "\t\t\tHello<br />\r\n"
    "\t\r\n"
    "\t\t\t<tb_stopbgm />\r\n"
    "\t\t\tこんにちは<br />\r\n"
    "\t\t\t<tb_nop>memo</tb_nop>\r\n"
    "\t\t\t<p>\r\n\t\t\t\t<a href=\"#end\" />\r\n\t\t\t</p>\r\n";

// The conversion into a script in memory: the exit code and the report the
// program gives for its outcome, and the script (empty unless converted).
struct Reversed {
    int exitCode;
    std::string report;
    std::string script;
    tb2ns::ReverseOutcome outcome;
};

Reversed reverse(const sceneport::Options& options, std::string_view bytes) {
    tb2ns::ReverseResult result = tb2ns::convertDocumentToScript(options, bytes);
    if (!result.outcome.converted()) result.script.clear();
    return {sceneport::exitCodeOf(result.outcome), sceneport::consoleReport(result.outcome), result.script,
            result.outcome};
}

struct ReverseCase {
    const char* name;
    std::string bytes;
    bool nonop;
    int exitCode;
    std::string report;  // what the program prints for the outcome
    std::string script;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ReverseCase& c, std::ostream* os) { *os << c.name; }

class ReverseTest : public testing::TestWithParam<ReverseCase> {};

TEST_P(ReverseTest, Converts) {
    const ReverseCase& c = GetParam();
    sceneport::Options options;
    options.nonop = c.nonop;
    const Reversed result = reverse(options, c.bytes);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.report, c.report);
    EXPECT_EQ(result.script, c.script);
}

const std::string emptyScript = "*define\r\nlinepage\r\n\r\ngame\r\n\r\n*start\r\n";

const ReverseCase reverseCases[] = {
    {"NoCommands", documentWith(""), false, 0, "", scriptWith("", "")},
    {"ByteOrderMark", "\xEF\xBB\xBF" + documentWith("\t\t\t<tb_close />\r\n"), false, 0, "",
     scriptWith("", "end\r\n")},
    {"ByteOrderMarkLookAlikeKept", "\xEFxy" + documentWith("\t\t\t<tb_close />\r\n"), false, 0, "",
     scriptWith("", "end\r\n")},
    {"Story", documentWith(storyContents), false, 0, "",
     scriptWith("", "bg \"a.png\",10,500\r\n`Hello\r\n\r\nbgmstop\r\n" + sjisHello +
                        "\r\n;memo\r\ngoto *end\r\n")},
    {"StoryWithoutComments", documentWith(storyContents), true, 0, "",
     scriptWith("", "bg \"a.png\",10,500\r\n`Hello\r\n\r\nbgmstop\r\n" + sjisHello + "\r\ngoto *end\r\n")},
    {"InputDeclarations",
     documentWith("\t\t\t<input title=\"Name?\" maxlength=\"8\" name=\"save:s0\" />\r\n"), false, 0,
     "",
     scriptWith("numalias nscr_input_zenkaku,0\r\nnumalias save_s0,0\r\n",
                "input $save_s0,\"Name?\",\"\",8,nscr_input_zenkaku\r\n")},
    {"ChannelsBeforeVariables",
     documentWith("\t\t\t<tb_let text=\"sys:i1 + 1\" calc=\"true\" name=\"save:i0\" />\r\n"
                  "\t\t\t<audio src=\"v.wav\" id=\"voice\" />\r\n"
                  "\t\t\t<audio loop=\"true\" src=\"s.wav\" id=\"se\" />\r\n"),
     false, 0, "",
     scriptWith("numalias voice,0\r\nnumalias se,1\r\nnumalias save_i0,0\r\nnumalias sys_i1,200\r\n",
                "mov %save_i0,%sys_i1 + 1\r\ndwave 0,\"v.wav\"\r\ndwaveloop 1,\"s.wav\"\r\n")},
    // Settings that try to end their declaration and add a command: each
    // stays one string literal on its own line.
    {"HostileSettings",
     "<html><head><title>T\"&#10;bgm \"evil.ogg\"</title></head><body><h1>C\"\r\nexec \"x\"</h1>"
     "<h2 id=\"ch1\">H\"&#13;;</h2><h2 id=\"a&#10;b\">dropped</h2>"
     "<div id=\"contents\" tb_support=\"s&quot;&#10;end\" tb_other=\"x&#10;y\"><tb_close /></div></body></html>",
     false, 0, "",
     scriptWith("", "end\r\n",
                "stralias tb_head_title,\"T\x81h bgm \x81h" "evil.ogg\x81h\"\r\n"
                "stralias tb_body_title,\"C\x81h  exec \x81hx\x81h\"\r\n"
                "stralias tb_body_ch1,\"H\x81h ;\"\r\n"
                "stralias tb_support,\"s\x81h end\"\r\n")},
    // The pictures' row comes back from the underline the script declares:
    // the row of the first picture placed by position.
    {"UnderlineOfPictureRow",
     documentWith("\t\t\t<fg src=\"g.png\" tate_pos=\"2\" yoko_pos=\"5\" id=\"1\" />\r\n"
                  "\t\t\t<fg src=\"h.png\" tate_pos=\"2\" yoko_pos=\"7\" id=\"0\" />\r\n"),
     false, 0, "", scriptWith("", "ld c,\"g.png\",1\r\nld l,\"h.png\",1\r\n", captionQ + "underline 600\r\n")},
    {"FirstRowNeedsNoUnderline",
     documentWith("\t\t\t<fg src=\"g.png\" id=\"1\" />\r\n\t\t\t<fg src=\"h.png\" tate_pos=\"1\" yoko_pos=\"3\" />\r\n"
                  "\t\t\t<fg src=\"i.png\" tate_pos=\"3\" yoko_pos=\"9\" />\r\n"),
     false, 0, "", scriptWith("", "ld c,\"g.png\",1\r\nld r,\"h.png\",1\r\nld r,\"i.png\",1\r\n")},
    {"UnknownId", documentWith("\t\t\t<tb_wait time=\"1\" />\r\n\t\t\t<img src=\"a.png\" id=\"5\" />\r\n"),
     false, 10, "conversion error: Unknown ID\n", ""},
    {"ReportInSystemCodePage", documentWith("\t\t\t<audio src=\"x.mp\" />\r\n"), false, 10,
     "conversion error: " + sjisBadName + "\n", ""},
    {"BadTime", documentWith("\t\t\t<tb_wait time=\"soon\" />\r\n"), false, 10,
     "conversion error: time is not a decimal number of seconds: \"soon\"\n", ""},
    // The last contents division is the document's contents: what an earlier
    // one held, its errors and its variables, leaves no trace.
    {"LastContentsDivisionCounts",
     "<html><body><div id=\"contents\"><tb_let name=\"tmp:a\" text=\"1\" /><img src=\"a.png\" id=\"5\" />"
     "<audio src=\"v.wav\" id=\"voice\" /></div><div id=\"contents\"><tb_let name=\"save:b\" text=\"2\" />"
     "</div></body></html>",
     false, 0, "", scriptWith("numalias save_b,0\r\n", "mov %save_b,2\r\n", "")},
    {"ErrorInTheLastContentsDivision",
     "<html><body><div id=\"contents\"><tb_close /></div><div id=\"contents\"><img src=\"a.png\" id=\"5\" />"
     "</div></body></html>",
     false, 10, "conversion error: Unknown ID\n", ""},
};

INSTANTIATE_TEST_SUITE_P(Reverse, ReverseTest, testing::ValuesIn(reverseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReverseTest, ReadErrorLeavesTheConversion) {
    sceneport::Options options;
    const Reversed result =
        reverse(options, "<html><body><div id=\"contents\"><img src=a.png /></div></body></html>");
    EXPECT_EQ(result.outcome.status, tb2ns::ReverseOutcome::Status::notReadable);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.report.rfind("error: ", 0), 0u) << result.report;
    EXPECT_EQ(result.script, "");
}

// Characters the code page lacks are written as "？", and a warning says how
// many and on which line of the script the first is; a script that holds
// them all says nothing.
TEST(ReverseTest, WarnsOfCharactersTheCodePageLacks) {
    const auto warning = [](const std::string& count, int line) {
        return "warning: " + count + " that Shift_JIS lacks written as a full-width question mark, the first on line " +
               std::to_string(line) + " of the script\n";
    };
    const std::string withTitle = [] {
        std::string document = documentWith("\t\t\tHello<br />\r\n");
        document.replace(document.find("<title />"), 9, "<title>\xE2\x82\xAC</title>");
        return document;
    }();
    const struct {
        const char* name;
        std::string document;
        std::string warnings;
    } cases[] = {
        {"Clean", documentWith("\t\t\tこんにちは？<br />\r\n\t\t\t<tb_nop>100%?</tb_nop>\r\n"), ""},
        // The head is seven lines: the body's first line is line 8.
        {"SecondLine", documentWith("\t\t\tHello<br />\r\n\t\t\tVi\xE1\xBB\x87t \xE1\xBB\x9F<br />\r\n"),
         warning("2 characters", 9)},
        // A line that text goes on on ("`Hello!w1000`漢(字/じ)？").
        {"TextGoesOn", documentWith("\t\t\tHi<br />\r\n\t\t\tHello<tb_wait time=\"1\" />\r\n\t\t\t漢<ruby><rb>字</rb><rp>(</rp><rt>じ</rt><rp>)</rp></ruby>\xE2\x82\xAC<br />\r\n"),
         warning("1 character", 9)},
        {"Choice", documentWith("\t\t\t<nav>\r\n\t\t\t\t<h1>\xE2\x82\xAC</h1>\r\n\t\t\t\t<a href=\"#x\">a</a>\r\n"
                                "\t\t\t\t<a href=\"#x\">\xE2\x82\xAC\xE2\x82\xAC</a>\r\n\t\t\t</nav>\r\n"
                                "\t\t\t<br id=\"x\" />\r\n"),
         warning("3 characters", 8)},
        {"ChoiceOnly", documentWith("\t\t\tHello<br />\r\n\t\t\t<nav>\r\n\t\t\t\t<a href=\"#x\">\xE2\x82\xAC</a>\r\n"
                                    "\t\t\t</nav>\r\n\t\t\t<br id=\"x\" />\r\n"),
         warning("1 character", 9)},
        {"Title", withTitle, warning("1 character", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string script;
        common::StringSink sink(script);
        std::ostringstream warnings;
        const tb2ns::ReverseOutcome outcome = tb2ns::convertDocument(sceneport::Options{}, c.document, sink, &warnings);
        ASSERT_TRUE(outcome.converted()) << outcome.message;
        EXPECT_EQ(warnings.str(), c.warnings);
        // The script holds a "？" for each character counted, besides those
        // the document held.
        std::size_t marks = 0;
        for (std::size_t at = 0; (at = script.find("\x81\x48", at)) != std::string::npos; at += 2) ++marks;
        EXPECT_EQ(marks, c.warnings.empty() ? 1u : std::stoul(c.warnings.substr(9))) << script;
    }
}

class ConvertDocumentTest : public testing::Test {
protected:
    void SetUp() override {
        directory_ = fs::temp_directory_path() /
                     ("sceneport_reverse_" + std::string(testing::UnitTest::GetInstance()
                                                             ->current_test_info()
                                                             ->name()));
        fs::remove_all(directory_);
        fs::create_directories(directory_);
        options_.output = (directory_ / "00.txt").string();
    }
    void TearDown() override { fs::remove_all(directory_); }

    std::string outputBytes() const {
        std::ifstream file(options_.output, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
    // The program run on the document (doc.html beside it), so that the
    // script is written or printed by the entry that owns both ends.
    int convert(const std::string& document) {
        std::ofstream(directory_ / "doc.html", std::ios::binary) << document;
        std::vector<std::string> args = {"sceneport", "-x", "doc.html", "--output=" + options_.output};
        if (options_.print) args.push_back("-p");
        return sceneport::runCommandLine(args, out_, err_, sceneport::defaultConversions(), directory_.string());
    }
    void writeOutput(const std::string& bytes) const {
        std::ofstream(options_.output, std::ios::binary) << bytes;
    }

    fs::path directory_;
    sceneport::Options options_;
    std::ostringstream out_;
    std::ostringstream err_;
};

const std::string closingDocument = documentWith("\t\t\tBye<tb_close />\r\n");
const std::string closingScript = scriptWith("", "`Bye\r\nend\r\n");

TEST_F(ConvertDocumentTest, WritesTheScriptReplacingAnOldFile) {
    writeOutput("old contents that are longer than the new script, longer still");
    EXPECT_EQ(convert(closingDocument), 0);
    EXPECT_EQ(outputBytes(), closingScript);
    EXPECT_EQ(out_.str(), "");
}

TEST_F(ConvertDocumentTest, PrintsWithoutWriting) {
    options_.print = true;
    EXPECT_EQ(convert(closingDocument), 0);
    EXPECT_EQ(out_.str(), closingScript + "\n");
    EXPECT_FALSE(fs::exists(options_.output));
}

TEST_F(ConvertDocumentTest, VisitErrorLeavesOutputUntouched) {
    writeOutput("previous");
    const std::string bad = documentWith("\t\t\t<fg src=\"a.png\" />\r\n");
    EXPECT_EQ(convert(bad), 10);
    EXPECT_EQ(outputBytes(), "previous");
    EXPECT_EQ(out_.str().rfind("conversion error: ", 0), 0u) << out_.str();
}

// A file that is no Talebook document is an error, never an empty script.
TEST_F(ConvertDocumentTest, NotADocumentIsAnError) {
    writeOutput("previous");
    for (const std::string input :
         {"", "*define\r\ngame\r\n*start\r\nend\r\n", "plain text", "<<<>>>",
          "<html><body><div id=\"other\"></div></body></html>"}) {
        out_.str("");
        EXPECT_EQ(convert(input), 1) << input;
        EXPECT_NE(out_.str().find("contents division"), std::string::npos) << input;
        EXPECT_EQ(outputBytes(), "previous");
    }
}

TEST_F(ConvertDocumentTest, ReadErrorLeavesOutputUntouched) {
    writeOutput("previous");
    EXPECT_EQ(convert("<html><p"), 1);
    EXPECT_EQ(out_.str().rfind("error: ", 0), 0u) << out_.str();
    EXPECT_EQ(outputBytes(), "previous");
}

// The script body starts in a small room and moves into the room the
// document's size promises once it outgrows it: every line comes through the
// move, on either side of it. Each line "`Hello" with its line end takes 8
// bytes, so 2048 lines fill 16 KB.
TEST(ReverseTest, LongBodyKeepsEveryLineAcrossItsGrowth) {
    for (const std::size_t lines : {std::size_t{2047}, std::size_t{2048}, std::size_t{2049}, std::size_t{40000}}) {
        std::string contents, body;
        for (std::size_t i = 0; i < lines; ++i) {
            contents += "\t\t\tHello<br />\r\n";
            body += "`Hello\r\n";
        }
        sceneport::Options options;
        const Reversed result = reverse(options, documentWith(contents));
        EXPECT_EQ(result.exitCode, 0) << lines;
        EXPECT_TRUE(result.script == scriptWith("", body)) << lines;
    }
}

// Paragraphs nested nearly as deep as the reader allows (the root, the body
// and the contents division take three of its 100000 levels) convert: the
// visit walks the nesting without recursion.
TEST(ReverseTest, DeeplyNestedParagraphsConvert) {
    const std::size_t depth = 99990;
    std::string open, close;
    for (std::size_t i = 0; i < depth; ++i) {
        open += "<p>";
        close += "</p>";
    }
    sceneport::Options options;
    const Reversed result = reverse(options, documentWith(open + "<img src=\"a.png\" id=\"bg\" />deep" + close + "\r\n"));
    EXPECT_EQ(result.exitCode, 0) << result.report;
    EXPECT_EQ(result.script, scriptWith("", "bg \"a.png\",1\r\n`deep\r\n"));
}

}  // namespace
