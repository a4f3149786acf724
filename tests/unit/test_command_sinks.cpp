// library: sceneport_forward
#include "sceneport/command_sinks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/byte_sink.h"
#include "forward_commands.h"
#include "talebook/commands.h"

namespace sceneport {
namespace {

using talebook::CommandList;
using talebook::CommandPtr;

// Every link carries the same href, so only the text tells one choice from another in the output.
std::shared_ptr<talebook::A> link(const std::string& text) {
    return talebook::A::create(talebook::Attributes{{"href", "#a"}}, text);
}

// A null heading means the block has none. What stands in before decides whether the block meets
// an open text line.
struct Block {
    CommandList before;
    std::shared_ptr<talebook::H1> heading;
    std::vector<std::shared_ptr<talebook::A>> links;
    CommandList after;
};

// Shares the heading and link objects with the block instead of copying them, so both routes hand
// over the same objects.
std::shared_ptr<talebook::Nav> whole(const Block& block) {
    auto nav = std::make_shared<talebook::Nav>();
    nav->heading = block.heading;
    nav->links = block.links;
    return nav;
}

// Both modes make the same calls except for the block itself. It does not call finish, so a caller
// that needs the complete text must do so, as written does.
void give(CommandSink& sink, const Block& block, bool inParts) {
    sink.start(talebook::Talebook{});
    for (const auto& command : block.before) sink.add(command);
    if (inParts) {
        sink.startChoices(block.heading);
        for (const auto& choice : block.links) sink.addChoice(choice);
        sink.endChoices();
    } else {
        sink.add(whole(block));
    }
    for (const auto& command : block.after) sink.add(command);
}

std::string written(const Block& block, bool inParts) {
    std::string text;
    common::StringSink bytes(text);
    TextSink sink(bytes);
    give(sink, block, inParts);
    sink.finish();
    return text;
}

// A choice block given a part at a time is the block given whole: the same
// document text, on an open text line or a line of its own, with a heading
// or without, and the same commands in a document in memory.
TEST(CommandSinks, AChoiceBlockInPartsIsTheBlockWhole) {
    const auto text = [](const char* content) { return std::make_shared<talebook::Text>(content); };
    const auto heading = talebook::H1::create(talebook::Attributes{}, "Q & A");
    // The first row has neither heading nor links, and the last follows a ruby instead of a text.
    // "Q & A" and "<y>" hold markup characters, so escaping has to agree between the two routes
    // too.
    const std::vector<Block> blocks = {
        {{}, nullptr, {}, {}},
        {{text("a")}, heading, {link("x"), link("<y>")}, {text("b")}},
        {{text("a"), std::make_shared<talebook::Br>()}, nullptr, {link("x")}, {std::make_shared<talebook::TBClose>()}},
        {{talebook::Ruby::create("字", "じ")}, heading, {link("x"), link("y"), link("z")}, {}},
    };
    for (const auto& block : blocks) {
        const std::string expected = written(block, false);
        EXPECT_EQ(written(block, true), expected);
        // Equal texts alone would also pass if both routes left the block out.
        EXPECT_NE(expected.find("<nav>"), std::string::npos);

        DocumentSink parts;
        give(parts, block, true);
        DocumentSink wholeBlock;
        give(wholeBlock, block, false);
        // The lists hold shared pointers, so comparing them directly would compare addresses, not
        // contents.
        EXPECT_EQ(testing::describe(parts.document.commands), testing::describe(wholeBlock.document.commands));
    }
}

}  // namespace
}  // namespace sceneport
