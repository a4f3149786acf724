// library: sceneport_talebook
#include <gtest/gtest.h>

#include <string>
#include <utility>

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

TEST(Element, EscapeText) {
    const TextCase cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"x<y", "x&lt;y"},
        {"&\"'<>", "&amp;&quot;&apos;&lt;&gt;"},
        {"a&amp;b", "a&amp;amp;b"},
        {"\xE6\xBC\xA2<", "\xE6\xBC\xA2&lt;"},
    };
    for (const auto& c : cases) EXPECT_EQ(escapeText(c.input), c.expected) << c.input;
}

TEST(Element, AttributeIsWrittenDecodedWithQuotesKept) {
    const TextCase cases[] = {
        {"a&amp;b", " a=\"a&b\""},
        {"&unknown;", " a=\"&unknown;\""},
        {"&lt;x&gt;", " a=\"<x>\""},
        {"", " a=\"\""},
        // A quote in the decoded value would end the attribute early.
        {"say &quot;hi&quot;", " a=\"say &quot;hi&quot;\""},
        {"say \"hi\"", " a=\"say &quot;hi&quot;\""},
        {"\"", " a=\"&quot;\""},
        {"&#34;&amp;&#x22;", " a=\"&quot;&&quot;\""},
    };
    for (const auto& c : cases) {
        std::string out = "<x";
        appendAttribute(out, "a", c.input);
        EXPECT_EQ(out, "<x" + c.expected) << c.input;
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
        {{{"class", "&amp;"}}, " class=\"&\""},
    };
    for (const auto& c : cases) {
        std::string out;
        appendCommandAttributes(out, c.attributes);
        EXPECT_EQ(out, c.expected);
    }
}

Element sample() {
    Element root("div", {{"id", "contents"}, {"class", "c"}});
    root.appendChild(Element::textNode("a<b"));
    Element& inner = root.appendChild(Element("p"));
    inner.appendChild(Element("br", {{"id", "l"}}));
    inner.appendChild(Element::textNode("\"q\""));
    root.appendChild(Element("span"));
    return root;
}

TEST(Element, CompactForm) {
    struct Case {
        Element element;
        std::string expected;
    };
    const Case cases[] = {
        {Element("br"), "<br />"},
        {Element("img", {{"id", "bg"}, {"src", "a.png"}}), "<img src=\"a.png\" id=\"bg\" />"},
        {Element::textNode("x&y"), "x&amp;y"},
        {sample(),
         "<div id=\"contents\" class=\"c\">a&lt;b<p><br id=\"l\" />&quot;q&quot;</p><span /></div>"},
    };
    for (const auto& c : cases) EXPECT_EQ(compactForm(c.element), c.expected);

    Element withEmptyText("h1");
    withEmptyText.appendChild(Element::textNode(""));
    EXPECT_EQ(compactForm(withEmptyText), "<h1></h1>");  // a child, so not an empty element
}

TEST(Element, CopyAndMoveKeepTheTree) {
    const Element original = sample();
    Element copy = original;
    EXPECT_EQ(compactForm(copy), compactForm(original));

    Element assigned("x");
    assigned = original;
    EXPECT_EQ(compactForm(assigned), compactForm(original));

    // Assigning a part of an element's own subtree to it.
    Element tree = sample();
    tree = std::move(tree.children[1]);
    EXPECT_EQ(compactForm(tree), "<p><br id=\"l\" />&quot;q&quot;</p>");
    Element again = sample();
    again = again.children[1];
    EXPECT_EQ(compactForm(again), "<p><br id=\"l\" />&quot;q&quot;</p>");
}

TEST(Element, DeepTreeIsWrittenCopiedAndDestroyedWithoutRecursion) {
    constexpr int depth = 200000;
    Element root("p");
    Element* innermost = &root;
    for (int i = 1; i < depth; ++i) innermost = &innermost->appendChild(Element("p"));
    innermost->appendChild(Element::textNode("x"));

    const std::string text = compactForm(root);
    ASSERT_EQ(text.size(), depth * (3 + 4) + 1u);
    EXPECT_EQ(text.substr(0, 6), "<p><p>");
    EXPECT_EQ(text.substr(depth * 3 - 3, 8), "<p>x</p>");

    Element copy = root;
    EXPECT_EQ(compactForm(copy), text);
}

}  // namespace
}  // namespace talebook
