// library: sceneport_talebook
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "talebook/element.h"

namespace talebook {
namespace {

struct TextCase {
    std::string input;
    std::string expected;
};

TEST(Element, DecodeValue) {
    const TextCase cases[] = {
        {"plain", "plain"},
        {"a&amp;b", "a&b"},
        {"&quot;&apos;&lt;&gt;", "\"'<>"},
        {"&amp;amp;", "&amp;"},  // one pass only
        {"&unknown;", "&unknown;"},
        {"a & b", "a & b"},
        {"&", "&"},
        {"&amp", "&amp"},
        {"&#65;&#x42;&#x63;", "ABc"},
        {"&#x3042;", "\xE3\x81\x82"},
        {"&#128512;", "\xF0\x9F\x98\x80"},
        {"&#233;", "\xC3\xA9"},
        {"&#9;&#10;&#13;", "\t\n\r"},
        {"&#0;", "&#0;"},           // not a character XML allows
        {"&#1;", "&#1;"},
        {"&#xD800;", "&#xD800;"},   // surrogate
        {"&#xFFFE;", "&#xFFFE;"},
        {"&#x110000;", "&#x110000;"},
        {"&#99999999999999999999;", "&#99999999999999999999;"},
        {"&#;", "&#;"},
        {"&#x;", "&#x;"},
        {"&#X41;", "&#X41;"},  // the x is lower case only
        {"&#12a;", "&#12a;"},
        {"&#65", "&#65"},
        {"&&amp;", "&&"},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeValue(c.input), c.expected) << c.input;
}

// The characters XML 1.0 does not allow, each as written and as U+FFFD.
const std::string replacement = "\xEF\xBF\xBD";

TEST(Element, EscapeText) {
    const TextCase cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"x<y", "x&lt;y"},
        {"&\"'<>", "&amp;&quot;&apos;&lt;&gt;"},
        {"a&amp;b", "a&amp;amp;b"},
        {"<<&&>>", "&lt;&lt;&amp;&amp;&gt;&gt;"},
        {"\xE6\xBC\xA2<", "\xE6\xBC\xA2&lt;"},
        {"\t\n\r", "\t\n\r"},
        {std::string("a\0b", 3), "a" + replacement + "b"},
        {"\x01\x08\x0B\x0C\x0E\x1F", replacement + replacement + replacement + replacement + replacement + replacement},
        {"\xEF\xBF\xBE\xEF\xBF\xBF", replacement + replacement},
        // Other characters led by 0xEF stay: U+FFFD itself, full-width forms.
        {"\xEF\xBF\xBD\xEF\xBC\x81\xEF\xBF", "\xEF\xBF\xBD\xEF\xBC\x81\xEF\xBF"},
        {"\x7F\xC2\x80", "\x7F\xC2\x80"},  // allowed, if discouraged
    };
    for (const auto& c : cases) {
        std::string out = "kept";
        appendEscapedText(out, c.input);
        EXPECT_EQ(out, "kept" + c.expected) << c.input;
    }
}

// Long texts are scanned several bytes at a time: a character that needs a
// reference is found at every place, across the ends of those steps, and the
// plain bytes around it are kept.
TEST(Element, EscapeFindsCharactersAtEveryPlaceOfALongText) {
    const TextCase specials[] = {
        {"<", "&lt;"},
        {"'", "&apos;"},
        {"\x01", replacement},
        {"\xEF\xBF\xBE", replacement},
        {"\xEF\xBC\x81", "\xEF\xBC\x81"},  // led by 0xEF, but allowed
        {"\xEF\xBF", "\xEF\xBF"},          // nor when cut off
    };
    const std::string plain = "abcdefghijklmnopqrstu";
    for (const auto& special : specials) {
        for (std::size_t at = 0; at <= plain.size(); ++at) {
            const std::string input = plain.substr(0, at) + special.input + plain.substr(at);
            const std::string expected = plain.substr(0, at) + special.expected + plain.substr(at);
            std::string out;
            appendEscapedText(out, input);
            EXPECT_EQ(out, expected) << special.input << " at " << at;
        }
    }
}

// Written at a pointer, a text is looked at a block of bytes at a time, a
// short one in pieces that overlap: every length up to past two blocks,
// with a byte to look at in every place, comes out as the appending forms
// write it, for text nodes and for runs alike.
TEST(Element, EscapeAtAPointerAsAppendedForEveryLengthAndPlace) {
    const std::string specials[] = {"&", "<", ">", "\"", "'", "\x01", "\x1F", "\t", "\n", "\r",
                                    "\xEF\xBF\xBE", "\xEF\xBC\x81", "\xEF\xBF", "\xEF", "#", "$", "="};
    const std::string plain = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ";
    const struct {
        const char* form;
        char* (*put)(char*, std::string_view);
        void (*append)(DocumentText&, std::string_view);
    } forms[] = {
        {"text", putEscapedText, appendEscapedText},
        {"run", putEscapedRun, appendEscapedRun},
    };
    for (const auto& form : forms) {
        for (std::size_t length = 0; length <= 40; ++length) {
            std::vector<std::string> inputs = {plain.substr(0, length)};
            for (const auto& special : specials)
                for (std::size_t at = 0; at <= length; ++at)
                    inputs.push_back(plain.substr(0, at) + special + plain.substr(at, length - at));
            for (const auto& input : inputs) {
                DocumentText appended;
                appended += "<";
                form.append(appended, input);
                DocumentText put;
                put += "<";
                put.endAt(form.put(put.room(mostEscapedBytes(input.size())), input));
                EXPECT_EQ(put.view(), appended.view()) << form.form << " " << input;
            }
        }
    }
}

TEST(Element, EscapedRunKeepsQuotes) {
    const TextCase cases[] = {
        {"a<b & \"c\" 'd' >", "a&lt;b &amp; \"c\" 'd' &gt;"},
        {"\x1B[0m", replacement + "[0m"},
        {"\xE3\x81\x82", "\xE3\x81\x82"},
    };
    for (const auto& c : cases) {
        DocumentText out;
        out += "x";
        appendEscapedRun(out, c.input);
        EXPECT_EQ(out.view(), "x" + c.expected) << c.input;
    }
}

TEST(Element, AllowedCharactersReplaceOnlyWhatXmlForbids) {
    const TextCase cases[] = {
        {"<i>&amp;</i>", "<i>&amp;</i>"},
        {"a\x0C<b>\x07", "a" + replacement + "<b>" + replacement},
        {"\xEF\xBF\xBF!", replacement + "!"},
    };
    for (const auto& c : cases) EXPECT_EQ(allowedCharacters(c.input), c.expected) << c.input;
}

// Values are plain text: what the attribute holds is what reading it gives.
TEST(Element, AttributeIsWrittenEscaped) {
    const TextCase cases[] = {
        {"plain.png", " a=\"plain.png\""},
        {"", " a=\"\""},
        {"r&b.png", " a=\"r&amp;b.png\""},
        {"A<B>", " a=\"A&lt;B&gt;\""},
        {"say \"hi\"", " a=\"say &quot;hi&quot;\""},
        {"it's", " a=\"it's\""},
        {"a&amp;b", " a=\"a&amp;amp;b\""},
        {"&unknown;", " a=\"&amp;unknown;\""},
        {"x==1 && y==2", " a=\"x==1 &amp;&amp; y==2\""},
        {"\tbell\x07.wav\x0C", " a=\"\tbell" + replacement + ".wav" + replacement + "\""},
    };
    for (const auto& c : cases) {
        std::string out = "<x";
        appendAttribute(out, "a", c.input);
        EXPECT_EQ(out, "<x" + c.expected) << c.input;
        // Reading decodes what writing escaped; XML forbids the replaced ones.
        if (c.input.find_first_of("\x07\x0C") == std::string::npos) {
            EXPECT_EQ(decodeValue(c.expected.substr(4, c.expected.size() - 5)), c.input) << c.input;
        }
    }
}

TEST(Element, CommandAttributeOrder) {
    struct Case {
        Attributes attributes;
        std::string expected;
    };
    const Case cases[] = {
        {{}, ""},
        {{{"id", "bg"}, {"src", "a.png"}}, " src=\"a.png\" id=\"bg\""},
        {{{"placeholder", "p"}, {"album", "al"}, {"id", "i"}, {"name", "n"}, {"href", "h"},
          {"yoko_pos", "y"}, {"autoplay", "ap"}, {"tate_pos", "t"}, {"cond", "c"}, {"maxlength", "m"},
          {"calc", "ca"}, {"time", "ti"}, {"text", "te"}, {"src", "s"}, {"loop", "l"}, {"title", "tl"}},
         " title=\"tl\" loop=\"l\" src=\"s\" text=\"te\" time=\"ti\" calc=\"ca\" maxlength=\"m\""
         " cond=\"c\" tate_pos=\"t\" autoplay=\"ap\" yoko_pos=\"y\" href=\"h\" name=\"n\" id=\"i\""
         " album=\"al\" placeholder=\"p\""},
        // Names outside the list follow the listed ones, as first set.
        {{{"zeta", "1"}, {"id", "x"}, {"alpha", "2"}}, " id=\"x\" zeta=\"1\" alpha=\"2\""},
        {{{"class", "&amp;"}}, " class=\"&amp;amp;\""},
        // A listed value set again in place, other names between listed ones,
        // values escaped wherever they stand.
        {{{"time", "1"}, {"alt", "<"}, {"src", "a\"b"}, {"time", "2.5"}, {"data", "&"}, {"id", ""}},
         " src=\"a&quot;b\" time=\"2.5\" id=\"\" alt=\"&lt;\" data=\"&amp;\""},
    };
    for (const auto& c : cases) {
        DocumentText out;
        appendCommandAttributes(out, c.attributes);
        EXPECT_EQ(out.view(), c.expected);
    }
}

// Attributes are written at a pointer, short values by copies of a fixed
// size that overlap, and the names by padded copies: values of every length
// up to past those sizes come out whole, in their order, next to each other;
// so do attributes whose values are too long to be written at a pointer,
// which are appended instead.
TEST(Element, CommandAttributesOfEveryLength) {
    const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::string longValue = std::string(400, 'v') + "&";
    for (std::size_t length = 0; length <= 40; ++length) {
        const std::string first = letters.substr(0, length);
        const std::string second = letters.substr(length, length / 2 + 1);
        const struct {
            Attributes attributes;
            std::string expected;
        } cases[] = {
            {{{"id", second}, {"src", first}}, " src=\"" + first + "\" id=\"" + second + "\""},
            {{{"placeholder", first}, {"title", second}, {"alt", first}},
             " title=\"" + second + "\" placeholder=\"" + first + "\" alt=\"" + first + "\""},
            {{{"text", first + "<"}, {"name", second}}, " text=\"" + first + "&lt;\" name=\"" + second + "\""},
            {{{"text", longValue}, {"name", first}},
             " text=\"" + std::string(400, 'v') + "&amp;\" name=\"" + first + "\""},
        };
        for (const auto& c : cases) {
            DocumentText out;
            out += "<x";
            appendCommandAttributes(out, c.attributes);
            EXPECT_EQ(out.view(), "<x" + c.expected) << "length " << length;
        }
    }
}

// The listed values are looked at for bytes to escape a block at a time,
// over all of them at once: a marked byte is found at every place of values
// of lengths on both sides of a block, in the first value set or a later
// one; and bytes a longer value left in the storage past the values' end
// count for nothing, in the look or in what is written.
TEST(Element, CommandAttributesFindAMarkedByteAtEveryPlace) {
    const TextCase specials[] = {
        {"&", "&amp;"},
        {"\"", "&quot;"},
        {"<", "&lt;"},
        {">", "&gt;"},
        {"\x1F", replacement},
        {"\xEF\xBF\xBF", replacement},
        {"'", "'"},
        {"\t", "\t"},
        {"\xEF\xBC\x9E", "\xEF\xBC\x9E"},  // led by 0xEF, but allowed
    };
    const std::string plain = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (const auto& special : specials) {
        for (std::size_t at = 0; at <= plain.size(); ++at) {
            const std::string input = plain.substr(0, at) + special.input + plain.substr(at);
            const std::string expected = plain.substr(0, at) + special.expected + plain.substr(at);
            const struct {
                Attributes attributes;
                std::string written;
            } cases[] = {
                {{{"src", input}}, " src=\"" + expected + "\""},
                {{{"id", "7"}, {"src", input}}, " src=\"" + expected + "\" id=\"7\""},
                {{{"src", plain.substr(at)}, {"id", input}},
                 " src=\"" + plain.substr(at) + "\" id=\"" + expected + "\""},
            };
            for (const auto& c : cases) {
                DocumentText out;
                appendCommandAttributes(out, c.attributes);
                EXPECT_EQ(out.view(), c.written) << special.input << " at " << at;
            }
        }
    }
    Attributes reused;
    for (std::size_t length = 0; length <= plain.size(); ++length) {
        reused.set("text", std::string(64, '&'));
        reused.clear();
        reused.refill().set("src", plain.substr(0, length));
        DocumentText out;
        appendCommandAttributes(out, reused);
        EXPECT_EQ(out.view(), " src=\"" + plain.substr(0, length) + "\"") << "length " << length;
    }
}

// An element of attributes is written whole whether its bound lets it be
// written at a pointer or not: values of lengths on both sides of that bound,
// plain or to be escaped, after a line start or none.
TEST(Element, AttributeElementOnEitherSideOfTheWrittenAtAPointerBound) {
    const std::size_t plainLimit =
        (mostLineBytes - 5 - 3 - 4 - 16 * mostListedFramingBytes - mostBlockOverrunBytes) / 6;
    for (std::size_t length = plainLimit - 3; length <= plainLimit + 3; ++length) {
        for (const std::string_view lineStart : {std::string_view("\r\n\t\t\t"), std::string_view()}) {
            const struct {
                std::string value;
                std::string written;
            } cases[] = {
                {std::string(length, 'v'), std::string(length, 'v')},
                {std::string(length - 1, 'v') + "<", std::string(length - 1, 'v') + "&lt;"},
            };
            for (const auto& c : cases) {
                const Attributes attributes{{"id", "1"}, {"src", c.value}};
                DocumentText out;
                out += "before";
                appendAttributeElement(out, lineStart, "img", attributes);
                EXPECT_EQ(out.view(), "before" + std::string(lineStart) + "<img src=\"" + c.written + "\" id=\"1\" />")
                    << "length " << length;
                DocumentText general;
                general += "before";
                appendElementWithText(general, lineStart, "img", &attributes, {});
                EXPECT_EQ(out.view(), general.view()) << "length " << length;
            }
        }
    }
}

}  // namespace
}  // namespace talebook
