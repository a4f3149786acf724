// library: sceneport_talebook
#include "talebook/markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xml_check.h"

namespace talebook {
namespace {

// Pairs pieces of markup with the verdict isWellFormedContent must give, and puts the same pieces
// to an independent parser. Accepted content must give an empty error text there, and refused
// content a non-empty one, apart from the namespace cases. A wrong expectation in the table is
// therefore likely to show up as well.
struct Case {
    std::string content;
    bool wellFormed;
};

// Each verdict is checked against libxml2 as well: content called well-formed
// here must be well-formed there. (Some content libxml2 accepts is refused
// here on purpose: names outside ASCII, namespaces.)
TEST(Markup, WellFormedContent) {
    // Several cases sit right at a boundary: "<!---->" is an empty comment, while "<!--->" never
    // closes, and "--" may not stand inside a comment. The target "xml" is refused in any letter
    // case, other processing instructions pass.
    const std::vector<Case> cases = {
        {"", true},
        {"plain > text", true},
        {"<i>x</i>", true},
        {"<i><b>x</b></i>", true},
        {"<br/><br />", true},
        {"<a href=\"#x\" title='t'>go</a>", true},
        {"<a  href = \"x\"\t>go</a >", true},
        {"<a title=\"a > b\">x</a>", true},
        {"&amp;&lt;&gt;&quot;&apos;&#65;&#x3042;", true},
        {"<i title=\"&amp;\">x</i>", true},
        {"<!---->", true},
        {"<!-- a - b -->", true},
        {"<![CDATA[ <&> ]]>", true},
        {"<?pi?>", true},
        {"<?pi some data?>", true},
        {"<_x.y-z>1</_x.y-z>", true},
        {"\xE6\xBC\xA2\xE5\xAD\x97", true},
        {"&", false},
        {"&amp", false},
        {"&unknown;", false},
        {"&#0;", false},
        {"&#xFFFE;", false},
        {"<", false},
        {"a < b", false},
        {"<i>", false},
        {"</i>", false},
        {"<i></b>", false},
        {"<i><b></i></b>", false},
        {"<i a=1>x</i>", false},
        {"<i a>x</i>", false},
        {"<i a=\"1\"b=\"2\">x</i>", false},
        {"<i a=\"1\" a=\"2\">x</i>", false},
        {"<i a=\"<\">x</i>", false},
        {"<i a=\"&\">x</i>", false},
        {"<i a=\"x>", false},
        {"<1i>x</1i>", false},
        {"<x:i>x</x:i>", false},
        {"<i xmlns=\"urn:x\">x</i>", false},
        {"<i XMLNS=\"urn:x\">x</i>", false},
        {"<!-- a -- b -->", false},
        {"<!-- a --->", false},
        {"<!--->", false},
        {"<!-- open", false},
        {"<![CDATA[ open", false},
        {"<!DOCTYPE x>", false},
        {"<?xml version=\"1.0\"?>", false},
        {"<?XmL x?>", false},
        {"<?pi", false},
        {"<?>", false},
        {"]]>", false},
        {"a]]>b", false},
        {"<i>x</i", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isWellFormedContent(c.content), c.wellFormed) << c.content;
        // The content may be empty, bare text or several elements such as "<br/><br />", none of
        // which is a document by itself; the <r> element supplies the single root.
        const std::string verdict = sceneport::testing::xmlWellFormednessError("<r>" + c.content + "</r>");
        if (c.wellFormed) {
            EXPECT_EQ(verdict, "") << c.content;
        } else if (c.content.find("xmlns") == std::string::npos && c.content.find("XMLNS") == std::string::npos &&
                   c.content.find("x:i") == std::string::npos) {
            // The searches are case-sensitive, so both spellings of xmlns are listed. A new case
            // refused here but accepted by libxml2 must be excluded in the condition above, or
            // this check fails.
            EXPECT_NE(verdict, "") << c.content;
        }
    }
}

}  // namespace
}  // namespace talebook
