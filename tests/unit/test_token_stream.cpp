// library: sceneport_forward
#include "sceneport/token_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "import/nscr/token.h"

namespace sceneport {
namespace {

// One tokenized line with the alias tables a definition section could have
// left: x and hero as string aliases, red and x as numeric ones, top as a
// string alias holding a label.
struct Line {
    // Members are initialised in the order they are declared, so text has to stand before tokens,
    // which is cut from it, and tokens and aliases before stream, which is built from both.
    std::string text;
    nscr::LineTokens tokens;
    nscr::Aliases aliases;
    TokenStream stream;

    // The stream is built before the aliases are filled in the body, yet the cases below expect
    // them to be found, so the stream has to see this very table and not a copy taken at the
    // start.
    explicit Line(std::string line)
        : text(std::move(line)), tokens(text), stream(tokens, aliases) {
        // The name x stands in both tables, so the kind asked for decides the answer: "a.png" with
        // its quotes as a string, 5 as a number.
        aliases.strAliases.set("x", "\"a.png\"");
        aliases.strAliases.set("hero", "\"Taro\"");
        aliases.strAliases.set("top", "\"*top\"");
        aliases.numAliases.set("x", "5");
        aliases.numAliases.set("red", "3");
    }

    // The texts of the tokens from the position on, joined.
    std::string rest() const { return std::string(stream.rest()); }
};

TEST(TokenStream, TextAsSubstitutesAliasesOnlyForTheThreeKinds) {
    struct Case {
        std::string line;
        TokenType kind;
        std::optional<std::string> text;
    };
    // A label reference takes the string alias without its quotes and without asking for a star:
    // top gives *top, hero gives Taro. An unknown word is still a symbol but no string, and a
    // number alias does not serve as a numVar, so red gives nothing there. Names match in any
    // letter case, as RED and Hero show.
    const std::vector<Case> cases = {
        {"\"a.png\"", TokenType::stringLiteral, "\"a.png\""},
        {"12", TokenType::number, "12"},
        {"x", TokenType::stringLiteral, "\"a.png\""},
        {"x", TokenType::number, "5"},
        {"top", TokenType::labelRef, "*top"},
        {"*top", TokenType::labelRef, "*top"},
        {"RED", TokenType::number, "3"},
        {"Hero", TokenType::stringLiteral, "\"Taro\""},
        {"hero", TokenType::labelRef, "Taro"},
        {"hero", TokenType::number, std::nullopt},
        {"nobody", TokenType::stringLiteral, std::nullopt},
        {"nobody", TokenType::symbol, "nobody"},
        {"red", TokenType::numVar, std::nullopt},
        {"\"12\"", TokenType::number, std::nullopt},
        {"12", TokenType::stringLiteral, std::nullopt},
        {"%1", TokenType::number, std::nullopt},
    };
    for (const auto& c : cases) {
        // After a command word, so that "*top" is a label reference.
        Line line("cmd " + c.line);
        // The line is cut a second time to get at the token itself: with the word at 0 and the
        // space at 1, the argument is token 2. Any other token count ends the test before that
        // index is used.
        const nscr::TokenList tokens = nscr::tokenizeLine(line.text);
        ASSERT_EQ(tokens.size(), 3u) << c.line;
        EXPECT_EQ(line.stream.textAs(tokens[2], c.kind), c.text) << c.line;
    }
}

TEST(TokenStream, ReadParamsReadsCommaSeparatedParameters) {
    struct Case {
        std::string line;  // the parameters as they follow the command word
        std::vector<TokenType> kinds;
        bool ok;
        std::vector<std::string_view> texts;  // outputs after the call ("" = untouched)
        std::string rest;                // what the stream leaves
    };
    using T = TokenType;
    // Asked for one number, " 100 200" stops before the space and leaves " 200"; asked for two,
    // the reader steps over the space, finds no comma and fails with "200" left. A token of the
    // wrong kind is used up by the failure, so the quoted b read as a number leaves nothing, while
    // a comma standing where a value is due stays, as in ",x".
    const std::vector<Case> cases = {
        {"  ,x", {T::stringLiteral}, false, {""}, ",x"},
        {" 100 ; note", {T::number}, true, {"100"}, " ; note"},
        {" 100 200", {T::number, T::number}, false, {"100", ""}, "200"},
        {" 100 200", {T::number}, true, {"100"}, " 200"},
        {" \"a.png\",1,500:wait 5", {T::stringLiteral, T::number, T::number}, true,
         {"\"a.png\"", "1", "500"}, ":wait 5"},
        {" \"a.png\" , 1", {T::stringLiteral, T::number}, true, {"\"a.png\"", "1"}, ""},
        {" a, ,b", {T::symbol, T::symbol, T::symbol}, false, {"a", "", ""}, ",b"},
        {" a,\"b\"", {T::symbol, T::number}, false, {"a", ""}, ""},
        {" x,RED", {T::stringLiteral, T::number}, true, {"\"a.png\"", "3"}, ""},
        {" nobody,1", {T::stringLiteral, T::number}, false, {"", ""}, ",1"},
        {" 1,", {T::number, T::number}, false, {"1", ""}, ""},
        {" 1, ;2", {T::number, T::number}, false, {"1", ""}, ";2"},
        {"", {T::number}, false, {""}, ""},
        {" ;100", {T::number}, false, {""}, ";100"},
        {" *a", {T::labelRef}, true, {"*a"}, ""},
        {" c,\"b.png\",1,300", {T::symbol, T::stringLiteral, T::number, T::number}, true,
         {"c", "\"b.png\"", "1", "300"}, ""},
        {" 1,2,3,4,5", {T::number, T::number, T::number, T::number, T::number}, true,
         {"1", "2", "3", "4", "5"}, ""},
    };
    for (const auto& c : cases) {
        Line line("cmd" + c.line);
        line.stream.next();
        // Sized before the addresses are taken, since growing it later could leave the outputs
        // pointing at freed storage. An output the call does not write stays a default view, which
        // compares equal to "".
        std::vector<std::string_view> texts(c.kinds.size());
        bool ok = false;
        // The parameters are passed as a braced list, whose length is fixed where the call is
        // written, so each count needs a call of its own. A row with more than five kinds would
        // match no case and leave ok false.
        switch (c.kinds.size()) {
        case 1: ok = readParams(line.stream, {{c.kinds[0], &texts[0]}}); break;
        case 2: ok = readParams(line.stream, {{c.kinds[0], &texts[0]}, {c.kinds[1], &texts[1]}}); break;
        case 3:
            ok = readParams(line.stream,
                            {{c.kinds[0], &texts[0]}, {c.kinds[1], &texts[1]}, {c.kinds[2], &texts[2]}});
            break;
        case 4:
            ok = readParams(line.stream, {{c.kinds[0], &texts[0]}, {c.kinds[1], &texts[1]},
                                          {c.kinds[2], &texts[2]}, {c.kinds[3], &texts[3]}});
            break;
        case 5:
            ok = readParams(line.stream, {{c.kinds[0], &texts[0]}, {c.kinds[1], &texts[1]},
                                          {c.kinds[2], &texts[2]}, {c.kinds[3], &texts[3]},
                                          {c.kinds[4], &texts[4]}});
            break;
        }
        EXPECT_EQ(ok, c.ok) << c.line;
        EXPECT_EQ(texts, c.texts) << c.line;
        EXPECT_EQ(line.rest(), c.rest) << c.line;
    }
}

TEST(TokenStream, ReadParamListNeedsAFirstParameterAndAtLeastOneMore) {
    struct Case {
        std::string line;
        bool ok;
        std::string_view first;
        std::vector<std::string_view> rest;
    };
    // The outputs are filled while reading goes on, not at the end: " %0,*a,3" fails at the 3, but
    // by then first is %0 and rest holds *a. With " *a,*b" the first parameter is already of the
    // wrong kind, and both outputs stay untouched.
    const std::vector<Case> cases = {
        {" %0,*a,*b", true, "%0", {"*a", "*b"}},
        {" %0 , *a ; go", true, "%0", {"*a"}},
        {" %0,top", true, "%0", {"*top"}},
        {" %0", false, "%0", {}},
        {" %0,*a,3", false, "%0", {"*a"}},
        {" %0,*a,nobody", false, "%0", {"*a"}},
        {" *a,*b", false, "", {}},
        {"", false, "", {}},
    };
    for (const auto& c : cases) {
        Line line("tablegoto" + c.line);
        line.stream.next();
        std::string_view first;
        std::vector<std::string_view> rest;
        EXPECT_EQ(readParamList(line.stream, {TokenType::numVar, &first}, TokenType::labelRef, rest), c.ok)
            << c.line;
        EXPECT_EQ(first, c.first) << c.line;
        EXPECT_EQ(rest, c.rest) << c.line;
    }
}

TEST(TokenStream, HasNextValueStepsOverTheSeparatorOnlyWhenThereIsOne) {
    struct Case {
        std::string line;
        bool answer;
        std::string rest;
    };
    // The question is about a value behind a separator, so "  5" gives false although a value
    // stands there; its spaces are skipped all the same. One separator is used up even when the
    // answer is false: ", ,5" leaves ",5" and ",@" leaves "@".
    const std::vector<Case> cases = {
        {"  , 5", true, "5"},
        {",x", true, "x"},
        {"  5", false, "5"},
        {", ;c", false, ";c"},
        {",", false, ""},
        {"   ", false, ""},
        {", ,5", false, ",5"},
        {",@", false, "@"},
    };
    for (const auto& c : cases) {
        Line line(c.line);
        EXPECT_EQ(line.stream.hasNextValue(), c.answer) << c.line;
        EXPECT_EQ(line.rest(), c.rest) << c.line;
    }
}

TEST(TokenStream, HasMoreAndHasValueSkipSpaces) {
    struct Case {
        std::string line;
        bool more;
        bool value;
    };
    // A comment or the line's end counts as neither. A comma, "@" and "]" are more to read but
    // start no value, whereas "(" starts one.
    const std::vector<Case> cases = {
        {"", false, false},       {"   ", false, false},   {"  ;x", false, false},
        {"  5", true, true},      {" ,5", true, false},     {" @", true, false},
        {" x", true, true},       {" (1", true, true},      {" ]", true, false},
    };
    for (const auto& c : cases) {
        // hasValue gets a Line of its own, so that it starts at the line's head whatever hasMore
        // has skipped.
        Line more(c.line);
        EXPECT_EQ(more.stream.hasMore(), c.more) << c.line;
        Line value(c.line);
        EXPECT_EQ(value.stream.hasValue(), c.value) << c.line;
        EXPECT_FALSE(value.stream.isKind(TokenType::space)) << c.line;
    }
}

TEST(TokenStream, CursorOperations) {
    Line line("waveloop \"a\"");
    TokenStream& stream = line.stream;
    EXPECT_TRUE(stream.isKind(TokenType::symbol));
    EXPECT_EQ(stream.next().text, "waveloop");
    EXPECT_TRUE(stream.isKind(TokenType::space));
    stream.skipSpaces();
    EXPECT_EQ(stream.nextText(TokenType::number), std::nullopt);  // steps past anyway
    EXPECT_FALSE(stream.hasNext());
    // At the end, asking for a kind answers false, while taking a token throws.
    EXPECT_FALSE(stream.isKind(TokenType::stringLiteral));
    EXPECT_THROW(stream.next(), ConversionError);
    EXPECT_THROW(stream.nextText(TokenType::number), ConversionError);
    EXPECT_EQ(stream.position(), line.text.size());
}

TEST(TokenStream, ResetReturnsToTheMarkAndKeepsIt) {
    Line line("a b c");
    TokenStream& stream = line.stream;
    try {
        stream.reset();
        ADD_FAILURE() << "reset without a mark";
    } catch (const ConversionError& error) {
        EXPECT_STREQ(error.what(), "Not Marked Yet!");
    }
    // The mark is set behind "a", at position 1. The two steps after it take the space and "b",
    // and the reset brings back " b c".
    stream.next();
    EXPECT_EQ(&stream.mark(), &stream);
    stream.next();
    stream.next();
    stream.reset();
    EXPECT_EQ(line.rest(), " b c");
    stream.next();
    stream.next();
    stream.next();
    stream.reset();  // the mark stays for a further attempt
    EXPECT_EQ(line.rest(), " b c");
}

// At the line's end no test for a type holds, and no further value or
// token is found: the end reads as no token's type, whatever the line ends
// in.
TEST(TokenStream, NoTypeHoldsAtTheLineEnd) {
    for (const std::string text : {"", "a", "a ", "1", "\"s\"", "a,", "a, ", "; c", "*l", "%1", "\xE3\x81\x82"}) {
        SCOPED_TRACE(text);
        Line line(text);
        while (line.stream.hasNext()) line.stream.next();
        // Walks the kinds by number from 0 up to textMode, so a kind numbered after textMode would
        // go unchecked.
        for (int type = 0; type <= static_cast<int>(TokenType::textMode); ++type)
            EXPECT_FALSE(line.stream.isKind(static_cast<TokenType>(type))) << type;
        line.stream.skipSpaces();
        EXPECT_FALSE(line.stream.hasNextValue());
        EXPECT_FALSE(line.stream.hasMore());
        // None of the questions asked at the end may move the position beyond the text. It is
        // counted in bytes: the last sample is one character of three bytes and ends at 3.
        EXPECT_EQ(line.stream.position(), text.size());
    }
}

}  // namespace
}  // namespace sceneport
