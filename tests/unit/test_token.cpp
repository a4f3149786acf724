// library: sceneport_nscr
#include "import/nscr/token.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using nscr::Token;
using nscr::TokenType;
using T = TokenType;

using Expected = std::vector<std::pair<TokenType, std::string>>;

// One row of the tokenizer table. The expected texts, joined in order, must spell the line again,
// since the tests also check that the tokens leave no gap; a blank or comment left out of a row
// therefore fails it.
struct LineCase {
    // Tokens refer to the bytes of this string instead of owning a copy, so the row has to outlive
    // the tokens made from it. The rows live as long as the test run, which is why the tests pass
    // this member itself and not a temporary.
    std::string line;
    Expected tokens;
};

// GoogleTest finds this function through the argument's namespace and uses it to print the
// parameter of a failing case. Without it the struct would be shown as a dump of its raw bytes. It
// must stay in the same namespace as LineCase.
void PrintTo(const LineCase& c, std::ostream* out) { *out << c.line; }

// GoogleTest wants parameter names that are unique and made of letters, digits and underscores.
// The lines hold spaces, punctuation and Japanese, so the index is the name. A row put in the
// middle of the table renumbers the cases after it, which matters to anyone filtering by name.
std::string caseIndex(const testing::TestParamInfo<LineCase>& info) {
    return std::to_string(info.index);
}

// Renders tokens as "type:text|..." so that a failing case shows them all.
template <typename List>
std::string render(const List& tokens) {
    // The type goes in as its number, so "あ#" comes out as "0:あ|25:#|". Two lists render alike
    // when types, texts and cuts agree, which lets the tests compare a token list with a table row
    // through one string comparison.
    std::string out;
    for (const auto& token : tokens) {
        // Token has type and text, while the pairs of Expected have first and second. The branch
        // that is not taken is dropped when the template is instantiated; an ordinary if would
        // have to compile both branches for both element types and could not.
        if constexpr (std::is_same_v<typename List::value_type, Token>)
            out += std::to_string(static_cast<int>(token.type)) + ":" + std::string(token.text);
        else
            out += std::to_string(static_cast<int>(token.first)) + ":" + token.second;
        // The bar closes a token instead of separating two, so no case is needed for the last one,
        // and an empty list renders as an empty string, equal to that of the expected {} of an
        // empty line.
        out += "|";
    }
    return out;
}

const LineCase lineCases[] = {
    // blanks and comments
    {"", {}},
    {" \t  ", {{T::space, " \t  "}}},
    {"; note", {{T::comment, "; note"}}},
    {"ok; (あい #1 !x", {{T::symbol, "ok"}, {T::comment, "; (あい #1 !x"}}},
    {"a;b \"c\" ;d", {{T::symbol, "a"}, {T::comment, ";b \"c\" ;d"}}},
    // labels
    {"*start", {{T::reservedLabel, "*start"}}},
    {"  *define", {{T::space, "  "}, {T::reservedLabel, "*define"}}},
    {"*customsel", {{T::reservedLabel, "*customsel"}}},
    {"*Start", {{T::label, "*Start"}}},
    {"*start2", {{T::label, "*start2"}}},
    {"*label1 ;x", {{T::label, "*label1"}, {T::space, " "}, {T::comment, ";x"}}},
    {"goto *label1", {{T::symbol, "goto"}, {T::space, " "}, {T::labelRef, "*label1"}}},
    {"a *b", {{T::symbol, "a"}, {T::space, " "}, {T::labelRef, "*b"}}},
    {"goto *start", {{T::symbol, "goto"}, {T::space, " "}, {T::labelRef, "*start"}}},
    {"*", {{T::label, "*"}}},
    {"goto *", {{T::symbol, "goto"}, {T::space, " "}, {T::labelRef, "*"}}},
    {"2*3", {{T::number, "2"}, {T::operator_, "*"}, {T::number, "3"}}},
    {"*_a", {{T::label, "*_a"}}},
    {"* 1", {{T::operator_, "*"}, {T::space, " "}, {T::number, "1"}}},
    // strings
    {"mov $1,\"abc\"",
     {{T::symbol, "mov"}, {T::space, " "}, {T::strVar, "$1"}, {T::otherChar, ","},
      {T::stringLiteral, "\"abc\""}}},
    {"\"ab;c", {{T::stringLiteral, "\"ab;c"}}},
    {"\"a;b\";c", {{T::stringLiteral, "\"a;b\""}, {T::comment, ";c"}}},
    {"\"\"\"", {{T::stringLiteral, "\"\""}, {T::stringLiteral, "\""}}},
    // operators and other characters
    {"if %0 >= 1",
     {{T::symbol, "if"}, {T::space, " "}, {T::numVar, "%0"}, {T::space, " "},
      {T::otherChar, ">"}, {T::operator_, "="}, {T::space, " "}, {T::number, "1"}}},
    {"%0!=1", {{T::numVar, "%0"}, {T::operator_, "!="}, {T::number, "1"}}},
    {"&+-:=",
     {{T::operator_, "&"}, {T::operator_, "+"}, {T::operator_, "-"}, {T::operator_, ":"},
      {T::operator_, "="}}},
    {",.{}'^>",
     {{T::otherChar, ","}, {T::otherChar, "."}, {T::otherChar, "{"}, {T::otherChar, "}"},
      {T::otherChar, "'"}, {T::otherChar, "^"}, {T::otherChar, ">"}}},
    {"a)b]", {{T::symbol, "a"}, {T::rightParen, ")"}, {T::symbol, "b"}, {T::rightBracket, "]"}}},
    // text controls
    {"こんにちは@", {{T::textRun, "こんにちは"}, {T::textCtrl, "@"}}},
    {"です\\", {{T::textRun, "です"}, {T::textCtrl, "\\"}}},
    {"x/", {{T::symbol, "x"}, {T::textCtrl, "/"}}},
    {"1/2", {{T::number, "1"}, {T::operator_, "/"}, {T::number, "2"}}},
    {"/", {{T::textCtrl, "/"}}},
    {"!w!s!d!sd",
     {{T::textCtrl, "!w"}, {T::textCtrl, "!s"}, {T::textCtrl, "!d"}, {T::textCtrl, "!sd"}}},
    {"あ!sd", {{T::textRun, "あ"}, {T::textCtrl, "!sd"}}},
    // waits and the text speed carry their milliseconds with them
    {"!w500!d0!s60", {{T::textCtrl, "!w500"}, {T::textCtrl, "!d0"}, {T::textCtrl, "!s60"}}},
    {"あ!w200い", {{T::textRun, "あ"}, {T::textCtrl, "!w200"}, {T::textRun, "い"}}},
    {"!d1500 ", {{T::textCtrl, "!d1500"}, {T::space, " "}}},
    {"!s60;x", {{T::textCtrl, "!s60"}, {T::comment, ";x"}}},
    {"!w5@", {{T::textCtrl, "!w5"}, {T::textCtrl, "@"}}},
    {"a_b _", {{T::symbol, "a_b"}, {T::space, " "}, {T::textCtrl, "_"}}},
    // a line's first word, read before the others: alone, and before a mark
    // that it keeps from the line's head
    {"z", {{T::symbol, "z"}}},
    {"stop", {{T::symbol, "stop"}}},
    {"a`b", {{T::symbol, "a"}, {T::otherChar, "`"}, {T::symbol, "b"}}},
    {"_x", {{T::symbol, "_x"}}},
    {"_1", {{T::symbol, "_1"}}},
    {"_", {{T::textCtrl, "_"}}},
    {"_あ", {{T::textCtrl, "_"}, {T::textRun, "あ"}}},
    // numbers and words
    {"abc_9x 0123", {{T::symbol, "abc_9x"}, {T::space, " "}, {T::number, "0123"}}},
    {"12ab", {{T::number, "12"}, {T::symbol, "ab"}}},
    // variables
    {"%10", {{T::numVar, "%10"}}},
    {"%name", {{T::numVar, "%name"}}},
    {"%%10", {{T::numVar, "%%10"}}},
    {"%?arr", {{T::numVar, "%?arr"}}},
    {"$3", {{T::strVar, "$3"}}},
    {"$%3", {{T::strVar, "$%3"}}},
    {"$?a", {{T::strVar, "$?a"}}},
    {"?arr", {{T::arrayVar, "?arr"}}},
    {"?%3", {{T::arrayVar, "?%3"}}},
    {"%10abc", {{T::numVar, "%10"}, {T::symbol, "abc"}}},
    {"%_a", {{T::numVar, "%_a"}}},
    {"?arr[1][2]",
     {{T::arrayVar, "?arr"}, {T::leftBracket, "["}, {T::number, "1"}, {T::rightBracket, "]"},
      {T::leftBracket, "["}, {T::number, "2"}, {T::rightBracket, "]"}}},
    // colors
    {"#ff00FF", {{T::color, "#ff00FF"}}},
    {"#ff00ffg", {{T::color, "#ff00ff"}, {T::symbol, "g"}}},
    // After message text, a "#" that starts no colour is a mark of the text;
    // a "!" that starts no text control is one wherever the line has begun.
    {"あ#ff00ff", {{T::textRun, "あ"}, {T::color, "#ff00ff"}}},
    {"\xE3\x80\x80School, #1\\",
     {{T::textRun, "\xE3\x80\x80"}, {T::symbol, "School"}, {T::otherChar, ","}, {T::space, " "},
      {T::otherChar, "#"}, {T::number, "1"}, {T::textCtrl, "\\"}}},
    {"(あ/い)#abc", {{T::ruby, "(あ/い)"}, {T::otherChar, "#"}, {T::symbol, "abc"}}},
    {"あ#ff00ff0", {{T::textRun, "あ"}, {T::otherChar, "#"}, {T::symbol, "ff00ff0"}}},
    {"あ#", {{T::textRun, "あ"}, {T::otherChar, "#"}}},
    {"a!", {{T::symbol, "a"}, {T::otherChar, "!"}}},
    {"FAIL!!!", {{T::symbol, "FAIL"}, {T::otherChar, "!"}, {T::otherChar, "!"}, {T::otherChar, "!"}}},
    {"x>FAIL!!!", {{T::symbol, "x"}, {T::otherChar, ">"}, {T::symbol, "FAIL"}, {T::otherChar, "!"},
                   {T::otherChar, "!"}, {T::otherChar, "!"}}},
    {"あ!x!", {{T::textRun, "あ"}, {T::otherChar, "!"}, {T::symbol, "x"}, {T::otherChar, "!"}}},
    {"x!w500a !ws", {{T::symbol, "x"}, {T::otherChar, "!"}, {T::symbol, "w500a"}, {T::space, " "},
                     {T::otherChar, "!"}, {T::symbol, "ws"}}},
    {"あ!!w200", {{T::textRun, "あ"}, {T::otherChar, "!"}, {T::textCtrl, "!w200"}}},
    {"あ!=1", {{T::textRun, "あ"}, {T::operator_, "!="}, {T::number, "1"}}},
    // ruby and parentheses
    {"漢字(かんじ/かんじ)です",
     {{T::textRun, "漢字"}, {T::ruby, "(かんじ/かんじ)"}, {T::textRun, "です"}}},
    {"(あ/)", {{T::ruby, "(あ/)"}}},
    {"(あ/い", {{T::leftParen, "("}, {T::textRun, "あ"}, {T::operator_, "/"}, {T::textRun, "い"}}},
    {"(あ/", {{T::leftParen, "("}, {T::textRun, "あ"}, {T::textCtrl, "/"}}},
    {"(あ/a)",
     {{T::leftParen, "("}, {T::textRun, "あ"}, {T::operator_, "/"}, {T::symbol, "a"},
      {T::rightParen, ")"}}},
    {"(あ/い)(う/え)", {{T::ruby, "(あ/い)"}, {T::ruby, "(う/え)"}}},
    {"(ab", {{T::leftParen, "("}, {T::symbol, "ab"}}},
    {"(1+2)*3",
     {{T::leftParen, "("}, {T::number, "1"}, {T::operator_, "+"}, {T::number, "2"},
      {T::rightParen, ")"}, {T::operator_, "*"}, {T::number, "3"}}},
    {"(%1)", {{T::leftParen, "("}, {T::numVar, "%1"}, {T::rightParen, ")"}}},
    {"(?a)", {{T::leftParen, "("}, {T::arrayVar, "?a"}, {T::rightParen, ")"}}},
    // square brackets
    {"[名前]こんにちは", {{T::bracketText, "[名前]"}, {T::textRun, "こんにちは"}}},
    {"  [a]b", {{T::space, "  "}, {T::bracketText, "[a]"}, {T::symbol, "b"}}},
    {"[abc", {{T::bracketText, "[abc"}}},
    {"[a]]", {{T::bracketText, "[a]"}, {T::rightBracket, "]"}}},
    {"a[1]", {{T::symbol, "a"}, {T::leftBracket, "["}, {T::number, "1"}, {T::rightBracket, "]"}}},
    {"[a][b[", {{T::bracketText, "[a]"}, {T::leftBracket, "["}, {T::symbol, "b"},
                {T::leftBracket, "["}}},
    // markup
    {"<12あ>x", {{T::markup, "<12あ>"}, {T::symbol, "x"}}},
    {"<>", {{T::markup, "<>"}}},
    {"<12>", {{T::markup, "<12>"}}},
    {"<あ>", {{T::markup, "<あ>"}}},
    {"<12あい>", {{T::markup, "<12あい>"}}},
    {"< 1>", {{T::operator_, "<"}, {T::space, " "}, {T::number, "1"}, {T::otherChar, ">"}}},
    {"<a>", {{T::operator_, "<"}, {T::symbol, "a"}, {T::otherChar, ">"}}},
    {"<あ1>", {{T::operator_, "<"}, {T::textRun, "あ"}, {T::number, "1"}, {T::otherChar, ">"}}},
    {"a<", {{T::symbol, "a"}, {T::operator_, "<"}}},
    {"%1<2", {{T::numVar, "%1"}, {T::operator_, "<"}, {T::number, "2"}}},
    // half-width text after a backquote (or a caret) that is the line's first mark
    {"`100% sure? $5, isn't it!", {{T::textMode, "`"}, {T::textRun, "100% sure? $5, isn't it!"}}},
    {"  `Hi ; not a comment: goto *x",
     {{T::space, "  "}, {T::textMode, "`"}, {T::textRun, "Hi ; not a comment: goto *x"}}},
    {"^Caret line.@", {{T::textMode, "^"}, {T::textRun, "Caret line."}, {T::textCtrl, "@"}}},
    {"`a@b\\c", {{T::textMode, "`"}, {T::textRun, "a"}, {T::textCtrl, "@"}, {T::textRun, "b"},
                  {T::textCtrl, "\\"}, {T::textRun, "c"}}},
    {"`and/or/", {{T::textMode, "`"}, {T::textRun, "and/or"}, {T::textCtrl, "/"}}},
    {"`Done.@  ", {{T::textMode, "`"}, {T::textRun, "Done."}, {T::textCtrl, "@"}, {T::space, "  "}}},
    {"`One.@ Two", {{T::textMode, "`"}, {T::textRun, "One."}, {T::textCtrl, "@"}, {T::textRun, " Two"}}},
    {"`F!d1A!d1!!w200 !s", {{T::textMode, "`"}, {T::textRun, "F"}, {T::textCtrl, "!d1"}, {T::textRun, "A"},
                            {T::textCtrl, "!d1"}, {T::textRun, "!"}, {T::textCtrl, "!w200"},
                            {T::textRun, " "}, {T::textCtrl, "!s"}}},
    {"`Hi!sd!done!", {{T::textMode, "`"}, {T::textRun, "Hi"}, {T::textCtrl, "!sd"}, {T::textRun, "!done!"}}},
    {"`F#ffffffA #1 #12345", {{T::textMode, "`"}, {T::textRun, "F"}, {T::color, "#ffffff"},
                             {T::textRun, "A #1 #12345"}}},
    // A first ">" makes the rest of the line half-width text; it never
    // ends it.
    {">FAIL!!!", {{T::textMode, ">"}, {T::textRun, "FAIL!!!"}}},
    {"  >Did it work? 100% > 5 #1@", {{T::space, "  "}, {T::textMode, ">"}, {T::textRun, "Did it work? 100% > 5 #1"},
                                      {T::textCtrl, "@"}}},
    {"> `a` ^b", {{T::textMode, ">"}, {T::textRun, " `a` ^b"}}},
    {"> ", {{T::textMode, "> "}}},
    {"a >b", {{T::symbol, "a"}, {T::space, " "}, {T::otherChar, ">"}, {T::symbol, "b"}}},
    {"`a>b", {{T::textMode, "`"}, {T::textRun, "a>b"}}},
    // A speaker's name in square brackets does not take the line's head away.
    {"[`Pass`/`Yay!`]`Did we pass?", {{T::bracketText, "[`Pass`/`Yay!`]"}, {T::textMode, "`"},
                                       {T::textRun, "Did we pass?"}}},
    {" [名前]^Hi?", {{T::space, " "}, {T::bracketText, "[名前]"}, {T::textMode, "^"}, {T::textRun, "Hi?"}}},
    {"[a] `b", {{T::bracketText, "[a]"}, {T::space, " "}, {T::otherChar, "`"}, {T::symbol, "b"}}},
    {"`Score: ` %1`!", {{T::textMode, "`"}, {T::textRun, "Score: "}, {T::textMode, "`"}, {T::space, " "},
                       {T::numVar, "%1"}, {T::textMode, "`"}, {T::textRun, "!"}}},
    {"`a `(漢字/かんじ)` b` ", {{T::textMode, "`"}, {T::textRun, "a "}, {T::textMode, "`"},
                              {T::ruby, "(漢字/かんじ)"}, {T::textMode, "`"}, {T::textRun, " b"},
                              {T::textMode, "` "}}},
    {"^a`b^c", {{T::textMode, "^"}, {T::textRun, "a`b"}, {T::textMode, "^"}, {T::symbol, "c"}}},
    {"`Japanese あい (x) [y] <z>", {{T::textMode, "`"}, {T::textRun, "Japanese あい (x) [y] <z>"}}},
    {"`", {{T::textMode, "`"}}},
    {"` ", {{T::textMode, "` "}}},
    // a backquote that is not the line's first mark starts nothing
    {"あ`b", {{T::textRun, "あ"}, {T::otherChar, "`"}, {T::symbol, "b"}}},
    // tokens longer than eight bytes, ending on and off an eight-byte step
    {"あいうえおかきくけこ,1", {{T::textRun, "あいうえおかきくけこ"}, {T::otherChar, ","}, {T::number, "1"}}},
    {"abcdefghijklmnop x", {{T::symbol, "abcdefghijklmnop"}, {T::space, " "}, {T::symbol, "x"}}},
    {"abcdefghijklmnopq", {{T::symbol, "abcdefghijklmnopq"}}},
};

// The fixture holds nothing; it exists so that GetParam can hand a row to the two tests below,
// which both run for every row of the table.
class TokenizeLine : public testing::TestWithParam<LineCase> {};

TEST_P(TokenizeLine, GivesTypedTokensCoveringTheLine) {
    const LineCase& c = GetParam();
    // The line is passed straight from the row, because the pointer checks below compare the
    // tokens' addresses with those of this very string; a copy made for the call would fail them.
    const nscr::TokenList tokens = nscr::tokenizeLine(c.line);
    EXPECT_EQ(render(tokens), render(c.tokens)) << c.line;

    // Every token is a slice of the line, in order and without gaps.
    std::size_t offset = 0;
    for (const Token& token : tokens) {
        // Comparing addresses is stricter than comparing texts: a token with the right letters
        // taken from a copy, or from a second place where they occur, would pass the first check
        // and fail here. Offsets count bytes, so for "あ`b" the tokens must begin at 0, 3 and 4.
        EXPECT_EQ(token.text.data(), c.line.data() + offset) << c.line;
        offset += token.text.size();
    }
    // The loop proves that there are no gaps between tokens but says nothing about a tail that was
    // dropped. For "あ`b" the offset has to end at 5, the size of the line in bytes. An empty line
    // skips the loop and compares 0 with 0.
    EXPECT_EQ(offset, c.line.size()) << c.line;
}

// The compact form holds the same tokens.
TEST_P(TokenizeLine, LineTokensHoldTheSameTokens) {
    const LineCase& c = GetParam();
    const nscr::LineTokens compact(c.line);
    // Emptiness is asked of the object before the walk, so that empty() is checked against the
    // table on its own and not merely through the loop.
    EXPECT_EQ(compact.empty(), c.tokens.empty()) << c.line;
    nscr::TokenList tokens;
    // This is how a LineTokens is walked: start at 0, read the token with at, and let endOf give
    // the position where the next one begins, until end is reached. Positions are not token
    // numbers, so adding one to begin is no substitute for endOf.
    for (std::size_t begin = 0; begin < compact.end(); begin = compact.endOf(begin)) tokens.push_back(compact.at(begin));
    // The comparison is with the table and not with the result of tokenizeLine, so a mistake
    // shared by both forms would still show.
    EXPECT_EQ(render(tokens), render(c.tokens)) << c.line;
}

// Gives each row a case in both tests of the fixture, named by its index: the first, the empty
// line, ends in "/0".
INSTANTIATE_TEST_SUITE_P(Table, TokenizeLine, testing::ValuesIn(lineCases), caseIndex);

// One LineTokens serves line after line, as the conversion reads them: each
// line, after longer and shorter ones, holds its own tokens and nothing of
// the line before.
TEST(Tokenize, LineTokensServeEveryLineInTurn) {
    nscr::LineTokens compact;
    // The object is captured by reference because the test is about reusing it. A fresh or copied
    // LineTokens for each line would hide tokens left over from the line before.
    const auto check = [&compact](const LineCase& c) {
        compact.tokenize(c.line);
        nscr::TokenList tokens;
        for (std::size_t begin = 0; begin < compact.end(); begin = compact.endOf(begin))
            tokens.push_back(compact.at(begin));
        EXPECT_EQ(render(tokens), render(c.tokens)) << c.line;
    };
    // The table is read forwards and then backwards so that two neighbouring rows meet in both
    // orders. Whichever of them is longer, it is once the line before and once the line after.
    for (const LineCase& c : lineCases) check(c);
    // The last row is tokenized twice in a row at the turn, and the way back ends with the empty
    // line straight after a line of blanks, so the object must go from one token to none.
    for (auto c = std::rbegin(lineCases); c != std::rend(lineCases); ++c) check(*c);
}

// One LineTokens serves lines of every size its storage takes in turn: lines
// about as long as those whose codes are cleared by a few stores of a fixed
// size, a line long enough for its room to be given back after it, and the
// lines after that. Each line comes after one of other token boundaries, so
// that a code left from the line before would show as a token.
TEST(Tokenize, LineTokensServeLinesOfEverySize) {
    nscr::LineTokens compact;
    const auto check = [&compact](const std::string& line) {
        compact.tokenize(line);
        nscr::TokenList tokens;
        for (std::size_t begin = 0; begin < compact.end(); begin = compact.endOf(begin))
            tokens.push_back(compact.at(begin));
        EXPECT_EQ(render(tokens), render(nscr::tokenizeLine(line))) << line.size();
    };
    const auto manyTokens = [](std::size_t length) {
        std::string line;
        while (line.size() < length) line += "a,";
        line.resize(length);
        return line;
    };
    const auto oneToken = [](std::size_t length) { return std::string(length, 'b'); };
    for (std::size_t length = 40; length <= 80; ++length) {
        check(manyTokens(length + 1));
        check(oneToken(length));
        check(manyTokens(length));
        check(oneToken(length + 1));
    }
    check(manyTokens(1000));
    check(oneToken(std::size_t{2} << 20));
    for (const std::size_t length : {0, 1, 56, 57, 64, 1000}) {
        check(oneToken(length));
        check(manyTokens(length));
    }
}

// At the end of the tokens, typeAt reads no token's type, so that a reader
// may test for a type there with no test of the end first: so it is for
// tokens made empty, after a line, and after a refused line, whatever the
// line before held.
TEST(Tokenize, TheEndReadsAsNoTokensType) {
    const auto isNoType = [](TokenType type) { return static_cast<int>(type) > static_cast<int>(T::textMode); };
    const nscr::LineTokens empty;
    EXPECT_EQ(empty.end(), 0u);
    EXPECT_TRUE(isNoType(empty.typeAt(0)));
    nscr::LineTokens compact;
    for (const std::string line : {"a b,c", "", "mov %0,1", "%", " x", "#12", "!x", "(\xE3\x81\x82", "\"s\"", "*l"}) {
        bool refused = false;
        try {
            compact.tokenize(line);
        } catch (const nscr::TokenizeError&) {
            refused = true;
        }
        EXPECT_EQ(compact.end(), refused ? 0 : line.size()) << line;
        EXPECT_TRUE(isNoType(compact.typeAt(compact.end()))) << line;
    }
}

// One row of the error table: a line the tokenizer refuses and the whole message it gives, without
// the line index that nscr::tokenize puts in front.
struct ErrorCase {
    std::string line;
    std::string message;
};

void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.line; }

// Close pairs mark the borders of each message. "%" with nothing after it gets the "to line
// bottom" wording, while "% 1" gets the shorter one. "#ff00ff0" is refused because a seventh hex
// digit follows, although "#ff00ffg" is accepted in the table above as a colour and a symbol.
// "!w500a" is refused at the head of a line, while after "x" its "!" becomes an otherChar.
const ErrorCase errorCases[] = {
    {"%", "input symbol or number to line bottom"},
    {"x%%", "input symbol or number to line bottom"},
    {"$%", "input symbol or number to line bottom"},
    {"?%", "input symbol or number to line bottom"},
    {"mov $", "input symbol or number to line bottom"},
    {"%?", "input symbol or number"},
    {"$?", "input symbol or number"},
    {"% 1", "input symbol or number"},
    {"%%%1", "input symbol or number"},
    {"??a", "input symbol or number"},
    {"$あ", "input symbol or number"},
    {"%,1", "input symbol or number"},
    {"#abc", "the format of color is #[0-9a-fA-F]{6}"},
    {"#ff00ff0", "the format of color is #[0-9a-fA-F]{6}"},
    {"#", "the format of color is #[0-9a-fA-F]{6}"},
    {"#gg0000", "the format of color is #[0-9a-fA-F]{6}"},
    {"mov %0,#1", "the format of color is #[0-9a-fA-F]{6}"},  // no message text before it
    {"#1 あ", "the format of color is #[0-9a-fA-F]{6}"},
    {"!", "input 'd', 's', 'sd', 'w' to line bottom"},
    {" !", "input 'd', 's', 'sd', 'w' to line bottom"},
    {"!x", "input 'd', 's', 'sd', 'w' follow '!'"},
    {"\t!x", "input 'd', 's', 'sd', 'w' follow '!'"},
    {"!w500a", "input 'd', 's', 'sd', 'w' follow '!'"},
    {"!s6_0", "input 'd', 's', 'sd', 'w' follow '!'"},
    {"!sd50", "input 'd', 's', 'sd', 'w' follow '!'"},
    {"!x500", "input 'd', 's', 'sd', 'w' follow '!'"},
    {"!500", "input 'd', 's', 'sd', 'w' follow '!'"},
    {"!ww5", "input 'd', 's', 'sd', 'w' follow '!'"},
    {"!ws", "input 'd', 's', 'sd', 'w' follow '!'"},
    {"! ", "input 'd', 's', 'sd', 'w' follow '!'"},
    {"!あ", "input 'd', 's', 'sd', 'w' follow '!'"},
    {"x(", "not found ')'."},
    {"( 1)", "unexpected character ' ' just after '('."},
    {"(-1)", "unexpected character '-' just after '('."},
    {"((1)", "unexpected character '(' just after '('."},
    {"(あい", "bad ruby format"},
    {"(あい)", "bad ruby format"},
    {"(あ", "bad ruby format"},
    {"[abc[def]", "invalid markup nest"},
    {" [[", "invalid markup nest"},
    {"ok (あい", "bad ruby format"},
};

// A fixture apart from TokenizeLine, since a fixture is bound to one parameter type and these rows
// are of type ErrorCase.
class TokenizeLineError : public testing::TestWithParam<ErrorCase> {};

TEST_P(TokenizeLineError, RaisesTheFixedMessage) {
    const ErrorCase& c = GetParam();
    try {
        nscr::tokenizeLine(c.line);
        // Reached when nothing was thrown. The failure is recorded without leaving the test, so
        // the compact form is still tried on the same line. An exception of another type is not
        // caught here and fails the case through GoogleTest.
        ADD_FAILURE() << "no error for: " << c.line;
    } catch (const nscr::TokenizeError& error) {
        // The whole message is compared, not a part of it: "input symbol or number" is also the
        // beginning of "input symbol or number to line bottom", so a search for a substring would
        // accept the wrong one of the two.
        EXPECT_EQ(std::string(error.what()), c.message) << c.line;
    }
    // The compact form raises the same, and holds no tokens after it.
    nscr::LineTokens compact("ok");
    try {
        compact.tokenize(c.line);
        ADD_FAILURE() << "no error for: " << c.line;
    } catch (const nscr::TokenizeError& error) {
        EXPECT_EQ(std::string(error.what()), c.message) << c.line;
    }
    // The object held the token of "ok" before the call, so being empty now shows that the failed
    // call removed it. It also shows that tokens ahead of the bad place are not kept, such as the
    // "x" of "x%%".
    EXPECT_TRUE(compact.empty()) << c.line;
}

// The names are indexes again, but caseIndex takes the info of a LineCase, so a generic lambda
// does the same here. The prefix "Table" may be used twice because the fixtures differ.
INSTANTIATE_TEST_SUITE_P(Table, TokenizeLineError, testing::ValuesIn(errorCases),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(Tokenize, GivesOneListPerLine) {
    const std::vector<std::string_view> lines = {"*start", "", "bg \"a.png\",1"};
    const auto result = nscr::tokenize(lines);
    // An ASSERT, because the lines below index the result and must not run on a shorter one.
    ASSERT_EQ(result.size(), 3u);
    // The type Expected is written out because render is a template and could not deduce its list
    // type from bare braces.
    EXPECT_EQ(render(result[0]), render(Expected{{T::reservedLabel, "*start"}}));
    // An empty line keeps its place with an empty list, so index i of the result belongs to line i
    // of the input. Skipping such lines would shift the ones after them.
    EXPECT_TRUE(result[1].empty());
    EXPECT_EQ(render(result[2]),
              render(Expected{{T::symbol, "bg"}, {T::space, " "}, {T::stringLiteral, "\"a.png\""},
                              {T::otherChar, ","}, {T::number, "1"}}));
}

TEST(Tokenize, PrefixesTheFirstFailingLineIndex) {
    // Two of these lines are bad, at indexes 2 and 3, and they fail with different messages, so
    // the text of the error tells which one was reported.
    const std::vector<std::string_view> lines = {"a", "b", "#12", "(あい", "c"};
    try {
        nscr::tokenize(lines);
        ADD_FAILURE() << "no error";
    } catch (const nscr::TokenizeError& error) {
        // The index counts from 0: "#12" is the third line and gives "2: ". What follows is the
        // message tokenizeLine gives for that line alone.
        EXPECT_EQ(std::string(error.what()), "2: the format of color is #[0-9a-fA-F]{6}");
    }
}

TEST(Token, DumpWritesTypeLengthAndText) {
    // The number in parentheses is the length in bytes, not characters: "あい" takes three bytes a
    // character in UTF-8 and gives 6. The leading numbers 0, 7, 17 and 25 pin the values of these
    // token types, so moving them in the enum breaks this test.
    const std::pair<Token, std::string> cases[] = {
        {Token{"%1", T::numVar}, "7:(2):%1"},
        {Token{"あい", T::textRun}, "0:(6):あい"},
        {Token{"", T::textRun}, "0:(0):"},
        {Token{"!=", T::operator_}, "17:(2):!="},
        {Token{",", T::otherChar}, "25:(1):,"},
    };
    for (const auto& [token, expected] : cases) {
        // A new stream for each case, as dumpToken appends to what it is given. The exact
        // comparison also shows that it writes no line end of its own.
        std::ostringstream out;
        nscr::dumpToken(out, token);
        EXPECT_EQ(out.str(), expected);
    }
}

TEST(Token, DefaultIsEmptyTextRun) {
    // Declared const with no initialiser, this would no longer compile if Token had neither a
    // constructor of its own nor a default for its type.
    const Token token;
    EXPECT_TRUE(token.text.empty());
    EXPECT_EQ(token.type, T::textRun);
}

TEST(Token, ParameterTypes) {
    // Not every kind of bracket counts alike: parentheses may be part of a parameter, square
    // brackets may not, and the same goes for the bracketText, ruby and markup tokens. The types
    // are listed by hand, so a type added to the enum needs a row here to be covered.
    const std::pair<TokenType, bool> cases[] = {
        {T::textRun, false},       {T::space, true},         {T::comment, false},
        {T::stringLiteral, true},  {T::reservedLabel, true}, {T::label, true},
        {T::labelRef, true},       {T::numVar, true},        {T::strVar, true},
        {T::arrayVar, true},       {T::color, true},         {T::number, true},
        {T::symbol, true},         {T::textCtrl, false},     {T::operator_, true},
        {T::ruby, false},          {T::bracketText, false},  {T::markup, false},
        {T::leftParen, true},      {T::rightParen, true},    {T::leftBracket, false},
        {T::rightBracket, false},  {T::otherChar, false},
    };
    for (const auto& [type, expected] : cases)
        EXPECT_EQ(nscr::isParameterType(type), expected) << static_cast<int>(type);
}

// A long line of ruby-like groups that never close, and one of real groups,
// come out token for token (the look-aheads must not lose their place).
TEST(Tokenize, LongLinesKeepEveryToken) {
    std::string open, ruby;
    for (int i = 0; i < 100000; ++i) {
        // Without its ")" a group is no ruby and falls apart into "(", "あ", "/" and "い". The
        // tokenizer must look ahead to find that out, and does so anew for each of the 100000
        // groups in the line.
        open += "(あ/い";
        ruby += "(あ/い)";
    }
    const auto openTokens = nscr::tokenizeLine(open);
    // Four tokens for each of 100000 groups. The last group then starts at index 4 * 99999 =
    // 399996 with its parenthesis and ends at 399999 with "い", the two places looked at next.
    ASSERT_EQ(openTokens.size(), 400000u);
    EXPECT_EQ(openTokens[399996].type, T::leftParen);
    EXPECT_EQ(openTokens[399999].text, "い");

    const auto rubyTokens = nscr::tokenizeLine(ruby);
    // A closed group stays whole as a single ruby token, so the count is that of the groups and
    // not four times as many.
    ASSERT_EQ(rubyTokens.size(), 100000u);
    EXPECT_EQ(rubyTokens.back().text, "(あ/い)");
    EXPECT_EQ(rubyTokens.back().type, T::ruby);
}

// Ten-megabyte lines: one run of text is one token; a line of millions of
// small tokens is cut into all of them.
TEST(Tokenize, TenMegabyteLines) {
    // "あ" is three bytes in UTF-8, so the size is divided by three: 10485760 / 3 gives 3495253
    // characters, or 10485759 bytes, one short of the full ten mebibytes.
    const std::size_t characters = (std::size_t{10} << 20) / 3;
    std::string text;
    text.reserve(3 * characters);
    for (std::size_t i = 0; i < characters; ++i) text += "あ";
    const auto textTokens = nscr::tokenizeLine(text);
    ASSERT_EQ(textTokens.size(), 1u);
    EXPECT_EQ(textTokens[0].type, T::textRun);
    // With one token in the list, equal sizes mean it spans the whole line. Comparing sizes also
    // keeps a failure from printing ten megabytes of text.
    EXPECT_EQ(textTokens[0].text.size(), text.size());

    // The unit "%1," is three bytes as well, so the line has the same length as the one above but
    // yields two tokens for each of its 3495253 units, 6990506 in all.
    const std::size_t pairs = (std::size_t{10} << 20) / 3;
    std::string many;
    many.reserve(3 * pairs);
    for (std::size_t i = 0; i < pairs; ++i) many += "%1,";
    const auto manyTokens = nscr::tokenizeLine(many);
    ASSERT_EQ(manyTokens.size(), 2 * pairs);
    // The last pair sits at the end of the list: its variable at 2 * pairs - 2 and its comma at 2
    // * pairs - 1, which is back(). A token lost or doubled on the way would already have failed
    // the count.
    EXPECT_EQ(manyTokens[2 * pairs - 2].type, T::numVar);
    EXPECT_EQ(manyTokens[2 * pairs - 2].text, "%1");
    EXPECT_EQ(manyTokens.back().type, T::otherChar);
}

// A run of text ends at its first ASCII byte wherever that falls within the
// blocks the search reads, or at the line's end: runs of every length up to
// past two blocks, after a word and blanks that move where the blocks begin.
TEST(Tokenize, TextRunEndsAtItsFirstAsciiByteAtEveryLength) {
    for (const std::string before : {"", "a ", "ab ", "abc\t"}) {
        for (std::size_t length = 1; length <= 40; ++length) {
            std::string run;
            for (std::size_t i = 0; i < length; ++i) run += static_cast<char>(0x80 + i % 0x80);
            for (const std::string after : {"", "x", " (x", "\xE3\x81\x82x"}) {
                const std::string line = before + run + after;
                // Held in storage of its exact size, so that a read past
                // its end is caught under the address sanitizer.
                const std::vector<char> exact(line.begin(), line.end());
                const auto tokens = nscr::tokenizeLine(std::string_view(exact.data(), exact.size()));
                const std::size_t at = before.empty() ? 0 : 2;
                const std::string text = after.size() == 4 ? run + after.substr(0, 3) : run;
                ASSERT_GT(tokens.size(), at) << testing::PrintToString(line);
                EXPECT_EQ(tokens[at].type, T::textRun) << testing::PrintToString(line);
                EXPECT_EQ(tokens[at].text, text) << testing::PrintToString(line);
            }
        }
    }
}

// A string literal ends at its first '"' wherever that falls within the
// words the search reads, however near bytes that differ from '"' by one
// bit ('#', '!', 0xA2) stand; one that never closes takes the rest of the
// line, with or without a whole word after its start.
TEST(Tokenize, StringLiteralEndsAtItsFirstQuoteAtEveryOffset) {
    const std::string filler = "#!\xA2 b\xA2#!";
    for (std::size_t length = 0; length <= 24; ++length) {
        std::string content;
        for (std::size_t i = 0; i < length; ++i) content += filler[i % filler.size()];
        const std::string closed = "\"" + content + "\"\"x";
        const auto closedTokens = nscr::tokenizeLine(closed);
        ASSERT_EQ(closedTokens.size(), 2u) << length;
        EXPECT_EQ(closedTokens[0].type, T::stringLiteral) << length;
        EXPECT_EQ(closedTokens[0].text, "\"" + content + "\"") << length;
        EXPECT_EQ(closedTokens[1].text, "\"x") << length;

        const std::string open = "\"" + content;
        const auto openTokens = nscr::tokenizeLine(open);
        ASSERT_EQ(openTokens.size(), 1u) << length;
        EXPECT_EQ(openTokens[0].type, T::stringLiteral) << length;
        EXPECT_EQ(openTokens[0].text, open) << length;
    }
}
}  // namespace
