// library: sceneport_forward
#include "sceneport/compact_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "forward_commands.h"
#include "talebook/commands.h"

namespace sceneport {
namespace {

using talebook::CommandList;
using talebook::CommandPtr;

CommandPtr text(const std::string& content) { return std::make_shared<talebook::Text>(content); }
CommandPtr ruby(const std::string& base, const std::string& reading) {
    return talebook::Ruby::create(base, reading);
}

CommandList madeAgain(const CompactTextCommands& compact) {
    CommandList commands;
    CommandPool pool;
    compact.forEach(pool, [&commands](CommandPtr command) { commands.push_back(std::move(command)); });
    return commands;
}

struct Case {
    CommandList commands;
    std::string title;
};

// Whatever a text holds, and however a variable's placeholder is shaped, the
// commands come back as they were given, and the heading shows them.
TEST(CompactTextCommands, CommandsComeBackAsGiven) {
    const std::string longText(300, 'x');  // a length of more than one byte
    const std::vector<Case> cases = {
        {{text("あいう")}, "あいう"},
        {{text("#{save:i0}"), text("#{save:s12}"), text("#{sys:i200}"), text("#{sys:s3}")},
         "#{save:i0}#{save:s12}#{sys:i200}#{sys:s3}"},
        // Texts that only look like placeholders.
        {{text("#{save:i}"), text("#{save:i1"), text("#{save:x1}"), text("#{sys:}"), text("{save:i1}"), text("#{")},
         "#{save:i}#{save:i1#{save:x1}#{sys:}{save:i1}#{"},
        {{ruby("漢字", "かんじ"), text(longText), ruby("字", ""), text("#{save:i" + longText + "}")},
         "<ruby><rb>漢字</rb><rp>(</rp><rt>かんじ</rt><rp>)</rp></ruby>" + longText +
             "<ruby><rb>字</rb><rp>(</rp><rt></rt><rp>)</rp></ruby>#{save:i" + longText + "}"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        CompactTextCommands compact;
        for (const auto& command : c.commands) ASSERT_TRUE(compact.add(*command)) << testing::describe(*command);
        EXPECT_EQ(compact.empty(), c.commands.empty());
        EXPECT_EQ(testing::describe(madeAgain(compact)), testing::describe(c.commands));
        std::string title = "<";
        compact.forEachTitlePiece([&title](std::string_view piece) { title += piece; });
        EXPECT_EQ(title, "<" + c.title);
        compact.clear();
        EXPECT_TRUE(compact.empty());
        EXPECT_EQ(testing::describe(madeAgain(compact)), "");
    }
}

// Only texts and rubies with the usual parens are held; anything else is
// refused and leaves what is held as it was.
TEST(CompactTextCommands, OtherCommandsAreRefused) {
    auto oddRuby = talebook::Ruby::create("字", "じ");
    oddRuby->parens = {"["};
    const CommandList refused = {std::make_shared<talebook::Br>(), std::make_shared<talebook::TBNop>("x"), oddRuby,
                                 std::make_shared<talebook::Blank>()};
    for (const auto& command : refused) {
        CompactTextCommands compact;
        ASSERT_TRUE(compact.add(talebook::Text("a")));
        EXPECT_FALSE(compact.add(*command)) << testing::describe(*command);
        EXPECT_EQ(testing::describe(madeAgain(compact)), "Text(a)");
    }
}

}  // namespace
}  // namespace sceneport
