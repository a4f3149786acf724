// library: sceneport_forward
#include "sceneport/message_text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "forward_commands.h"
#include "import/nscr/token.h"

namespace sceneport {
namespace {

bool isMessageType(TokenType type) {
    return type == TokenType::textRun || type == TokenType::ruby || type == TokenType::numVar ||
           type == TokenType::strVar || type == TokenType::comment || type == TokenType::label;
}

// Walks a body line as the statement loop does for message text: every
// message-text token goes to convertMessageToken, all others are passed over.
std::string messageCommands(const std::string& line, bool nonop = false) {
    Options options;
    options.nonop = nonop;
    ForwardRun run(options);
    run.aliases.numAliases.set("hp", "7");
    run.aliases.numAliases.set("flag", "300");
    const nscr::LineTokens tokens(line);
    TokenStream stream(tokens, run.aliases);
    talebook::CommandList result;
    while (stream.hasNext()) {
        const Token& token = stream.next();
        if (isMessageType(token.type)) convertMessageToken(token, stream, run, result);
    }
    return testing::describe(result);
}

struct Case {
    std::string line;
    std::string commands;
    bool nonop = false;
};

void PrintTo(const Case& c, std::ostream* os) { *os << ::testing::PrintToString(c.line); }

class MessageText : public ::testing::TestWithParam<Case> {};

TEST_P(MessageText, GivesTheCommandsOfTheLine) {
    EXPECT_EQ(messageCommands(GetParam().line, GetParam().nonop), GetParam().commands) << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MessageText,
    ::testing::Values(
        // After a text run, the line ends when only spaces or a comment follow.
        Case{"こんにちは", "Text(こんにちは) br"},
        Case{"こんにちは   ", "Text(こんにちは) br"},
        Case{"こんにちは\t;note", "Text(こんにちは) br TBNop(note)"},
        Case{"こんにちは  ;note", "Text(こんにちは) br", true},
        Case{"こんにちは@", "Text(こんにちは)"},
        Case{"こんにちは\\", "Text(こんにちは)"},
        Case{"こんにちは/", "Text(こんにちは)"},
        Case{"こんにちは!sd", "Text(こんにちは)"},
        Case{"こんにちは@ ;c", "Text(こんにちは) TBNop(c)"},
        Case{"一行目@二行目", "Text(一行目) Text(二行目) br"},
        Case{"[名前]「やあ」", "Text(「やあ」) br"},
        Case{"<12あ>テキスト", "Text(テキスト) br"},
        Case{"テキスト<12>", "Text(テキスト)"},
        // After a ruby or a variable, a space already keeps the line open.
        Case{"(漢字/かんじ)", "Ruby(漢字/かんじ) br"},
        Case{"(漢字/かんじ) ", "Ruby(漢字/かんじ)"},
        Case{"(漢字/かんじ);c", "Ruby(漢字/かんじ) br TBNop(c)"},
        Case{"(漢字/)", "Ruby(漢字/) br"},
        Case{"これは(漢字/かんじ)です", "Text(これは) Ruby(漢字/かんじ) Text(です) br"},
        Case{"前%3後", "Text(前) Text(#{save:i3}) Text(後) br"},
        Case{"値%3", "Text(値) Text(#{save:i3}) br"},
        Case{"値%3 ", "Text(値) Text(#{save:i3})"},
        Case{"値%3 ;c", "Text(値) Text(#{save:i3}) TBNop(c)"},
        Case{"名前$5", "Text(名前) Text(#{save:s5}) br"},
        Case{"名前$250", "Text(名前) Text(#{sys:s250}) br"},
        Case{"%010", "Text(#{save:i010}) br"},
        Case{"体力%HP", "Text(体力) Text(#{save:i7}) br"},
        Case{"旗%flag@", "Text(旗) Text(#{sys:i300})"},
        // Comments and labels.
        Case{";", "TBNop()"},
        Case{";", "", true},
        Case{"; a comment ; with more", "TBNop( a comment ; with more)"},
        Case{"*scene2", "br[id=scene2]"},
        Case{"  *scene_3 ;c", "br[id=scene_3] TBNop(c)"},
        Case{"*", "br[id=]"},
        Case{"*start", ""},
        Case{"goto *scene2", ""},
        // Half-width text after a backquote or caret: kept as written, the
        // line-end controls as on Japanese lines, the marks not part of it.
        Case{"`100% sure? $5; isn't it!", "Text(100% sure? $5; isn't it!) br"},
        Case{"^Caret text.  ", "Text(Caret text.) br"},
        Case{"`Wait.@", "Text(Wait.)"},
        Case{"`Page.\\ ", "Text(Page.)"},
        Case{"`Goes on/", "Text(Goes on)"},
        Case{"`and/or", "Text(and/or) br"},
        Case{"`One.@ Two.", "Text(One. ) Text(Two.) br"},
        Case{"`One.@  @Two.", "Text(One.  ) Text(Two.) br"},
        Case{"`Score: `%3` points", "Text(Score: ) Text(#{save:i3} ) Text(points) br"},
        Case{"`Score: `%3`", "Text(Score: ) Text(#{save:i3}) br"},
        Case{"`Hello` ", "Text(Hello) br"},
        // A text command holds no leading blank: after a ruby it is lost.
        Case{"`a `(漢字/かんじ)` b", "Text(a ) Ruby(漢字/かんじ) Text(b) br"},
        Case{"`Hi`;c", "Text(Hi) br TBNop(c)"},
        Case{"` ", ""},
        // Words, arrays and other tokens give nothing here.
        Case{"Hello world", ""},
        Case{"?arr[1]", ""},
        Case{"", ""}));

TEST(MessageTextErrors, VariableNamingErrorsReachTheCaller) {
    struct ErrorCase {
        std::string line;
        std::string message;  // empty: a number-conversion error of any wording
    };
    const std::vector<ErrorCase> cases = {
        {"値%%3", "変数番号参照には対応していません"},
        {"値$%3", "変数番号参照には対応していません"},
        {"値%abc", ""},
        {"値%99999999999", ""},
    };
    for (const auto& c : cases) {
        try {
            messageCommands(c.line);
            ADD_FAILURE() << "no error for " << c.line;
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.what(), c.message) << c.line;
        } catch (const std::exception& e) {
            EXPECT_EQ(c.message, "") << c.line << ": " << e.what();
        }
    }
}

}  // namespace
}  // namespace sceneport
