// library: sceneport_nscr
#include "import/nscr/charset.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace {

using nscr::fromShiftJis;
using nscr::toShiftJis;

// The U+FFFD replacement character in UTF-8.
const std::string fffd = "\xEF\xBF\xBD";

struct RoundTrip {
    const char* name;
    std::string sjis;
    std::string utf8;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

// Texts that the code page holds exactly: they convert the same both ways.
const RoundTrip roundTrips[] = {
    {"empty", "", ""},
    {"ascii", "bg \"a.png\",1 ;c\\d~", "bg \"a.png\",1 ;c\\d~"},
    {"hiragana", "\x82\xa0\x82\xa2", "あい"},
    {"kanji", "\x8a\xbf\x8e\x9a", "漢字"},
    {"mixed with ascii", "\x8a\xbf(\x82\xa9/x)\\", "漢(か/x)\\"},
    {"halfwidth katakana", "\xb1\xb2", "ｱｲ"},
    {"extension of the code page", "\x87\x40\x81\x60", "①～"},
    {"backslash stays after japanese", "\x82\xa0\x5c", "あ\\"},
};

class CharsetRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(CharsetRoundTrip, DecodesAndEncodes) {
    const RoundTrip& c = GetParam();
    EXPECT_EQ(fromShiftJis(c.sjis), c.utf8);
    EXPECT_EQ(toShiftJis(c.utf8), c.sjis);
}

INSTANTIATE_TEST_SUITE_P(Table, CharsetRoundTrip, testing::ValuesIn(roundTrips),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

struct OneWay {
    std::string input;
    std::string expected;
};

TEST(Charset, DecodingReplacesBadBytesAndGoesOn) {
    const OneWay cases[] = {
        {"\x82\xa0\xff\x82\xa2", "あ" + fffd + "い"},     // byte never valid
        {std::string("\x80", 1), fffd},                  // undefined single byte
        {"a\xa0" "b", "a" + fffd + "b"},                 // undefined single byte
        {"\x82\xa0\x82", "あ" + fffd},                    // lead byte cut by the end
        {"\x82 x", fffd + " x"},                          // lead byte with a bad trail
        {"\xfd\xfe", fffd + fffd},                        // one replacement per byte
    };
    for (const auto& c : cases) EXPECT_EQ(fromShiftJis(c.input), c.expected) << c.input;
}

// A character the code page lacks, and a byte that is no UTF-8, become the
// full-width "？" (a half-width "?" in a script's text is an array to the
// engine), and the converter counts them.
TEST(Charset, EncodingReplacesWhatTheCodePageLacks) {
    const std::string q = "\x81\x48";  // ？
    struct Case {
        std::string input;
        std::string expected;
        std::size_t defaulted;
    };
    const Case cases[] = {
        {"a€b", "a" + q + "b", 1},                               // not in the code page
        {"\xF0\x9F\x98\x80", q, 1},                                // four-byte character, one "？"
        {"あ\xffい", "\x82\xa0" + q + "\x82\xa2", 1},                // invalid UTF-8 byte
        {"x\xE3\x81", "x" + q + q, 2},                              // sequence cut by the end
        {"\xED\xA0\x80", q + q + q, 3},                              // encoded surrogate is not UTF-8
        {fffd, q, 1},                                              // what decoding put in
        {"Vi\xE1\xBB\x87t Nam ?", "Vi" + q + "t Nam ?", 1},         // a "?" as written stays
        {"あい", "\x82\xa0\x82\xa2", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toShiftJis(c.input), c.expected) << c.input;
        nscr::CharsetConverter converter(nscr::CharsetConverter::Direction::toShiftJis);
        std::string out;
        converter.append(out, c.input);
        converter.append(out, c.input);
        EXPECT_EQ(converter.defaultedCharacters(), 2 * c.defaulted) << c.input;
    }
}

TEST(Charset, NulEndsTheTextBothWays) {
    const OneWay decode[] = {
        {std::string("ab\0cd", 5), "ab"},
        {std::string("\x82\xa0\0\x82\xa2", 5), "あ"},
        {std::string("\0\x82\xa0", 3), ""},
    };
    for (const auto& c : decode) EXPECT_EQ(fromShiftJis(c.input), c.expected);
    const OneWay encode[] = {
        {std::string("ab\0cd", 5), "ab"},
        {std::string("あ\0い", 7), "\x82\xa0"},
        {std::string("x\0あ", 5), "x"},
    };
    for (const auto& c : encode) EXPECT_EQ(toShiftJis(c.input), c.expected);
}

// Texts that pass unchanged are told eight bytes at a time: a NUL or a high
// byte in each place of a word and in the bytes after the last whole word,
// and a byte just above a NUL (which the test of a word borrows from).
TEST(Charset, TextsThatPassUnchangedAreAsciiWithoutNul) {
    const struct {
        const char* name;
        std::string text;
        bool unchanged;
    } cases[] = {
        {"empty", "", true},
        {"seven bytes", "abcdefg", true},
        {"eight bytes", "abcdefgh", true},
        {"nine bytes", "abcdefghi", true},
        {"every ASCII byte but NUL", [] {
             std::string all;
             for (int c = 1; c < 0x80; ++c) all.push_back(static_cast<char>(c));
             return all;
         }(), true},
        {"NUL first", std::string("\0bcdefghij", 10), false},
        {"NUL last in a word", std::string("abcdefg\0ij", 10), false},
        {"NUL first after a word", std::string("abcdefgh\0j", 10), false},
        {"NUL last", std::string("abcdefghi\0", 10), false},
        {"one after NUL", std::string("\0\x01\x01\x01\x01\x01\x01\x01", 8), false},
        {"high byte first", "\x80" "bcdefgh", false},
        {"high byte last in a word", "abcdefg\xFF", false},
        {"high byte after a word", "abcdefgh\xC3\xA9", false},
        {"Japanese", "あいう", false},
        {"DEL and controls", "\x7F\x01\t\r\n\x1F ~", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nscr::passesUnchanged(c.text), c.unchanged);
        if (!c.unchanged) continue;
        // What passes unchanged is what both conversions give back as it stands.
        EXPECT_EQ(fromShiftJis(c.text), c.text);
        EXPECT_EQ(toShiftJis(c.text), c.text);
    }
}

// UTF-8 script text is kept as written where well-formed; every other byte
// becomes U+FFFD, as decoding Shift_JIS replaces a bad byte, and a NUL ends it.
TEST(Charset, WellFormedUtf8KeepsCharactersAndReplacesBadBytes) {
    const OneWay cases[] = {
        {"", ""},
        {"plain ascii\r\n", "plain ascii\r\n"},
        {"日本語 and `English`", "日本語 and `English`"},
        {"\xF0\x9F\x98\x80 é", "\xF0\x9F\x98\x80 é"},    // four bytes, two bytes
        {"a\xff" "b", "a" + fffd + "b"},                     // byte never valid
        {"\x82\xa0", fffd + fffd},                          // Shift_JIS is no UTF-8
        {"x\xE3\x81", "x" + fffd + fffd},                  // sequence cut by the end
        {"\xE3\x81\n", fffd + fffd + "\n"},              // cut by a line end
        {"\xED\xA0\x80", fffd + fffd + fffd},              // encoded surrogate
        {"\xC0\xAF", fffd + fffd},                          // overlong
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // beyond U+10FFFF
        {std::string("ab\0cd", 5), "ab"},
    };
    for (const auto& c : cases) {
        std::string out = "kept|";
        nscr::appendWellFormedUtf8(out, c.input);
        EXPECT_EQ(out, "kept|" + c.expected) << c.input;
    }
}

// An empty view without storage (as a default-constructed one) is an empty
// text both ways, not a read through a null pointer.
TEST(Charset, EmptyViewWithoutStorage) {
    for (auto convert : {&fromShiftJis, &toShiftJis}) {
        const std::string converted = convert(std::string_view());
        EXPECT_TRUE(converted.empty());
    }
}

// A long input converts whole: the output outgrows any first guess of its
// size, and replacements, sparse or dense, land where they belong while the
// characters around them stay intact.
TEST(Charset, LongInputConvertsWhole) {
    std::string sjis, utf8, encoded;
    for (int i = 0; i < 200000; ++i) {
        sjis += "\xb1\x82\xa0";  // ｱあ: one and two bytes, three UTF-8 bytes each
        utf8 += "ｱあ";
        encoded += "\xb1\x82\xa0";
        if (i % 997 == 0 || (i > 1000 && i < 1100)) {
            sjis += '\xff';
            utf8 += "€";
            encoded += "\x81\x48";
        }
    }
    std::string decoded = utf8;  // the same text with U+FFFD for each euro sign
    for (std::size_t at = 0; (at = decoded.find("€", at)) != std::string::npos;)
        decoded.replace(at, 3, fffd);

    const std::string fromSjis = fromShiftJis(sjis);
    EXPECT_EQ(fromSjis.size(), decoded.size());
    EXPECT_TRUE(fromSjis == decoded);

    const std::string toSjis = toShiftJis(utf8);
    EXPECT_EQ(toSjis.size(), encoded.size());
    EXPECT_TRUE(toSjis == encoded);
}

// A converter that has converted a long text converts through a table learnt
// from the system converter. Every byte and pair of bytes of the code page
// (each piece ended by a line end, so that pieces do not reach into each
// other) decodes in one long text as it does alone, where the system
// converter decodes it.
TEST(Charset, LearntDecodingGivesTheSystemConvertersBytes) {
    std::vector<std::string> pieces;
    for (int b = 1; b < 256; ++b) {
        pieces.push_back(std::string(1, static_cast<char>(b)) + "\n");
        if (b < 0x80) continue;
        for (int t = 1; t < 256; ++t) pieces.push_back({static_cast<char>(b), static_cast<char>(t), '\n'});
    }
    pieces.push_back("\x82");  // a lead byte cut by the end of the text
    std::string text, expected;
    for (const std::string& piece : pieces) {
        text += piece;
        expected += fromShiftJis(piece);
    }
    EXPECT_TRUE(fromShiftJis(text) == expected);
    // The same text in runs of pieces through one converter, which learns on
    // the way.
    nscr::CharsetConverter converter(nscr::CharsetConverter::Direction::fromShiftJis);
    std::string converted, run;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        run += pieces[i];
        if (i % 1000 == 999 || i + 1 == pieces.size()) {
            converter.append(converted, run);
            run.clear();
        }
    }
    EXPECT_TRUE(converted == expected);
}

// A long text with no line end, decoded through the table a few kilobytes at
// a time, decodes as its characters do alone: wherever a piece of it ends
// (after a pair whose second byte is ASCII, amid runs of hundreds of
// multibyte characters, after a refused lead byte), no character is cut.
TEST(Charset, LearntDecodingOfALongLineKeepsEveryCharacterWhole) {
    const std::vector<std::string> characters = {
        "\x81\x40",  // a pair whose second byte is ASCII
        "\xb1",       // halfwidth katakana, three UTF-8 bytes for one
        "\x82\xa0",  // a pair
        "\xff",       // a refused byte
        "\x82\x7f",  // a lead byte refused for the byte after it
        "A",
    };
    std::string text, expected;
    unsigned state = 12345;
    while (text.size() < 300000) {
        state = state * 1103515245u + 12345u;
        // Long runs without ASCII now and then, so that a piece must look far
        // for its end.
        const bool longRun = (state >> 16) % 50 == 0;
        const std::size_t repeat = longRun ? 3000 : 1;
        const std::string& character = characters[(state >> 8) % characters.size()];
        const std::string alone = fromShiftJis(character);
        for (std::size_t i = 0; i < repeat; ++i) {
            text += character;
            expected += alone;
        }
    }
    EXPECT_TRUE(fromShiftJis(text) == expected);
}

// A converter that has learnt decodes each short text to its end as the
// system converter does: a text that ends in a lead byte (right after a
// pair, after a half-width character, after ASCII that fills a word, or as
// its only byte; its row of pairs made already or not), in the second byte
// of a pair, in a refused pair, or in a byte that decodes alone.
TEST(Charset, LearntDecodingOfEachTextsEnd) {
    const std::string cases[] = {
        "\x82",                      // a lead byte, the only byte
        "\x99",                      // a lead byte not met before, the only byte
        "\xb1",                      // a half-width character, the only byte
        "\xff",                      // a refused byte, the only byte
        "\x82\xa0\x82",              // a lead byte after a pair
        "\x82\xa0\x9a",              // a lead byte not met before, after a pair
        "\xb1\x82",                  // a lead byte after a half-width character
        "ABCDEFG\x82",               // a lead byte after ASCII that fills a word
        "ABCDEFGH\x82",              // ... and after a whole word of ASCII
        "\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82",  // ... and after pairs that fill a word
        "\x82\xa0\xb1",              // a half-width character after a pair
        "\x82\xa0" "A",              // ASCII after a pair
        "\x81\x40",                  // a pair whose second byte is ASCII
        "\x82\xa0\x81\x40",          // ... after a pair
        "\x82\x7f",                  // a lead byte refused for the ASCII after it
        "\x82\xff",                  // a lead byte refused for the byte after it
        "\x9b\xff",                  // ... its row of pairs not made before
        "\x82\xa0\x82\x0a\x82",      // a refused pair, then a lead byte
    };
    nscr::CharsetConverter converter(nscr::CharsetConverter::Direction::fromShiftJis);
    std::string learning, learnt;
    // Enough hiragana for the converter to learn a table, whose rows are
    // then made for that lead byte only.
    for (int i = 0; i < 20000; ++i) learning += "\x82\xa0";
    converter.append(learnt, learning);
    EXPECT_EQ(learnt, fromShiftJis(learning));
    for (const std::string& text : cases) {
        // Held in storage of its exact size, so that a read past its end
        // is caught under the address sanitizer.
        const std::vector<char> exact(text.begin(), text.end());
        std::string decoded;
        converter.append(decoded, std::string_view(exact.data(), exact.size()));
        EXPECT_EQ(decoded, fromShiftJis(text)) << testing::PrintToString(text);
    }
}

// A converter that has learnt copies runs of ASCII a block of bytes at a
// time: a run of every length from none to past two blocks, after a pair or
// a half-width character and before a pair, a half-width character, a lead
// byte that ends the text or the text's end, decodes as the system converter
// decodes it, appended and written into storage of the caller's alike.
TEST(Charset, LearntDecodingOfAsciiRunsOfEveryLength) {
    nscr::CharsetConverter converter(nscr::CharsetConverter::Direction::fromShiftJis);
    std::string learning, ignored;
    for (int i = 0; i < 20000; ++i) learning += "\x82\xa0";
    converter.append(ignored, learning);
    const std::string befores[] = {"", "\x82\xa0", "\xb1"};
    const std::string afters[] = {"", "\x82\xa2", "\xb2", "\x82"};
    for (std::size_t length = 0; length <= 40; ++length) {
        std::string ascii;
        for (std::size_t i = 0; i < length; ++i) ascii += static_cast<char>('a' + i % 26);
        for (const std::string& before : befores) {
            for (const std::string& after : afters) {
                const std::string text = before + ascii + after;
                SCOPED_TRACE(testing::PrintToString(text));
                const std::string expected = fromShiftJis(text);
                // Storage of the exact sizes, so that a read or write past
                // them is caught under the address sanitizer.
                const std::vector<char> exact(text.begin(), text.end());
                const std::string_view input(exact.data(), exact.size());
                std::string appended;
                converter.append(appended, input);
                EXPECT_EQ(appended, expected);
                std::vector<char> room(nscr::CharsetConverter::roomFor(text.size()));
                EXPECT_EQ(std::string(room.data(), converter.appendAt(room.data(), input)), expected);
            }
        }
    }
}

// Converting into storage of the caller's writes what appending gives,
// decoding through the system converter (a converter that has not learnt)
// and through the learnt table alike, and encoding; and it stays within the
// room it asks for even where every byte grows to three (half-width
// katakana, refused bytes) and the table writes a whole word for each
// character.
TEST(Charset, ConvertingIntoStorageGivesWhatAppendingGives) {
    std::string katakana, refused;
    for (int i = 0; i < 1000; ++i) katakana += "\xb1";
    for (int i = 0; i < 1000; ++i) refused += "\xff";
    const std::string cases[] = {
        "",
        "plain ascii\r\n",
        std::string("ab\0cd", 5),
        std::string("\x82\xa0\0\x82\xa0", 5),
        "\x82\xa0\x82\xa2 and ascii\r\n",
        "\xb1",
        katakana,
        refused,
        katakana + "\x82\xa0" + refused + "\x82",
    };
    nscr::CharsetConverter learnt(nscr::CharsetConverter::Direction::fromShiftJis);
    std::string learning, ignored;
    for (int i = 0; i < 20000; ++i) learning += "\x82\xa0";
    learnt.append(ignored, learning);
    const auto convertedAt = [](nscr::CharsetConverter& converter, const std::string& text) {
        // Storage of the exact room, so that a write past it is caught
        // under the address sanitizer.
        std::vector<char> room(nscr::CharsetConverter::roomFor(text.size()));
        return std::string(room.data(), converter.appendAt(room.data(), text));
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        nscr::CharsetConverter fresh(nscr::CharsetConverter::Direction::fromShiftJis);
        EXPECT_EQ(convertedAt(fresh, text), fromShiftJis(text));
        EXPECT_EQ(convertedAt(learnt, text), fromShiftJis(text));
    }
    nscr::CharsetConverter learntEncoder(nscr::CharsetConverter::Direction::toShiftJis);
    std::string warm;
    while (warm.size() < (std::size_t{64} << 10)) warm += "日本語のテキスト。\n";
    learntEncoder.append(ignored, warm);
    for (const std::string text : {"", "ascii", "日本語と\xff壊れた\xE3\x81", "\xff\xfe\xfd"}) {
        SCOPED_TRACE(testing::PrintToString(text));
        nscr::CharsetConverter encoder(nscr::CharsetConverter::Direction::toShiftJis);
        EXPECT_EQ(convertedAt(encoder, text), toShiftJis(text));
        EXPECT_EQ(convertedAt(learntEncoder, text), toShiftJis(text));
    }
}

// The same for encoding: every character of the Basic Multilingual Plane,
// and what the table leaves to the system converter (characters beyond it,
// among them tag characters that it drops, and broken UTF-8) amid them.
TEST(Charset, LearntEncodingGivesTheSystemConvertersBytes) {
    const auto utf8 = [](char32_t c) {
        std::string out;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        return out;
    };
    const std::string odd[] = {utf8(0x1F600), utf8(0xE0041), utf8(0x20B9F), "\xED\xA0\x80", "\xE3\x81", "\x80",
                               "\xC0\xAF", "\xE0\x80\xAF", "\xC1\xBF", "\xEF\xBF", "\xF4\x90\x80\x80", "\xFF"};
    std::vector<std::string> pieces;
    for (char32_t c = 1; c < 0x10000; ++c) {
        if (c >= 0xD800 && c < 0xE000) continue;
        pieces.push_back(utf8(c) + "\n");
        if (c % 4096 == 0)
            for (const std::string& piece : odd) pieces.push_back(piece + "\n");
    }
    std::string text, expected;
    std::size_t defaulted = 0;
    for (const std::string& piece : pieces) {
        text += piece;
        nscr::CharsetConverter alone(nscr::CharsetConverter::Direction::toShiftJis);
        alone.append(expected, piece);
        defaulted += alone.defaultedCharacters();
    }
    EXPECT_TRUE(toShiftJis(text) == expected);
    nscr::CharsetConverter converter(nscr::CharsetConverter::Direction::toShiftJis);
    std::string converted;
    for (const std::string& piece : pieces) converter.append(converted, piece);
    EXPECT_TRUE(converted == expected);
    // The table counts what it writes as the default character as the
    // system converter's calls do.
    EXPECT_GT(defaulted, 0u);
    EXPECT_EQ(converter.defaultedCharacters(), defaulted);
}

// The learnt table tells a character's row from its bytes: at the edges of
// the forms that are not characters (overlong, surrogates) and of the two-
// and three-byte forms, alone, last in a text (where no fourth byte can be
// read with them), before more text and inside a run of Japanese text (which
// has a way of its own while the table holds its characters plainly), it
// gives what the system converter gives.
TEST(Charset, LearntEncodingAtTheEdgesOfTheForms) {
    const std::string forms[] = {
        "\xE0\x80\xAF", "\xE0\x9F\xBF", "\xE0\xA0\x80",  // overlong, then the first three-byte character
        "\xED\x9F\xBF", "\xED\xA0\x80", "\xED\xBF\xBF", "\xEE\x80\x80",  // around the surrogates
        "\xEF\xBF\xBF", "\xC0\xAF", "\xC1\xBF", "\xC2\x80", "\xDF\xBF",  // the last, and two-byte forms
        "\xE3\x81", "\xE3", "\xC2",  // cut short
        "\xEA\xB0\x80", "\xE2\x98\x83",  // three-byte characters the code page lacks
    };
    // Enough text for the converter to learn its table first.
    std::string warm;
    while (warm.size() < (std::size_t{64} << 10)) warm += "日本語のテキスト、ＡＢＣ。\n";
    nscr::CharsetConverter learning(nscr::CharsetConverter::Direction::toShiftJis);
    std::string ignored;
    learning.append(ignored, warm);
    for (const std::string& form : forms) {
        for (const std::string& text : {form, "あ" + form, form + "あ", "x" + form + "\n", "あい" + form + "うえお",
                                        "あい" + form + form + "う"}) {
            SCOPED_TRACE(testing::PrintToString(text));
            nscr::CharsetConverter system(nscr::CharsetConverter::Direction::toShiftJis);
            std::string expected;
            system.append(expected, text);
            const std::size_t before = learning.defaultedCharacters();
            std::string converted;
            learning.append(converted, text);
            EXPECT_EQ(converted, expected);
            EXPECT_EQ(learning.defaultedCharacters() - before, system.defaultedCharacters());
        }
    }
}

}  // namespace
