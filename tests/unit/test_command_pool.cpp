// library: sceneport_forward
#include "sceneport/command_pool.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "forward_commands.h"
#include "sceneport/choices.h"
#include "sceneport/media.h"
#include "sceneport/variables.h"
#include "statement_handlers.h"
#include "talebook/commands.h"

namespace sceneport {
namespace {

using talebook::CommandPtr;

// More commands of one class than the pool keeps, so that those let go come
// back.
constexpr int madeInTurn = 40;

// A class of command, and how a handler fills one with everything it can hold.
struct Case {
    std::string name;
    std::function<CommandPtr(CommandPool&)> make;
    // Gives the command state of every kind its class holds.
    std::function<void(talebook::Command&)> fill;
    // A command of the class as its constructor makes it, described.
    std::string fresh;
};

template <class T>
std::function<CommandPtr(CommandPool&)> maker() {
    return [](CommandPool& pool) -> CommandPtr { return pool.make<T>(); };
}

template <class T>
std::function<void(talebook::Command&)> attributesFiller() {
    return [](talebook::Command& command) {
        auto& attributes = static_cast<T&>(command).attributes;
        attributes.set("id", "1");
        attributes.set("src", std::string(100, 's'));
        attributes.set("own-name", "x");
    };
}

std::vector<Case> cases() {
    using namespace talebook;
    return {
        {"Text", maker<Text>(), [](Command& c) { static_cast<Text&>(c).setText(std::string(100, 't')); }, "Text()"},
        {"Ruby", maker<Ruby>(),
         [](Command& c) {
             auto& ruby = static_cast<Ruby&>(c);
             ruby.base = "base";
             ruby.parens = {"[", "]"};
             ruby.reading = "reading";
         },
         "Ruby(/)"},
        {"TBNop", maker<TBNop>(), [](Command& c) { static_cast<TBNop&>(c).setText("kept"); }, "TBNop()"},
        {"A", maker<A>(),
         [](Command& c) {
             auto& link = static_cast<A&>(c);
             link.attributes.set("href", "#a");
             link.setText("go");
         },
         "A()"},
        {"H1", maker<H1>(),
         [](Command& c) {
             auto& heading = static_cast<H1&>(c);
             heading.attributes.set("id", "h");
             heading.setText("heading");
         },
         "H1()"},
        {"Nav", maker<Nav>(),
         [](Command& c) {
             auto& nav = static_cast<Nav&>(c);
             nav.heading = H1::create({}, "question");
             nav.links.push_back(A::create({{"href", "#a"}}, "answer"));
         },
         "Nav{}"},
        {"Fg", maker<Fg>(), attributesFiller<Fg>(), "fg"},
        {"Br", maker<Br>(), attributesFiller<Br>(), "br"},
        {"TBLet", maker<TBLet>(), attributesFiller<TBLet>(), "tb_let"},
        {"Blank", maker<Blank>(), [](Command&) {}, "Blank"},
    };
}

// A command that was let go comes back as its constructor makes it: nothing
// that a statement put in it before (attributes, also of names not listed,
// texts, parens, heading, links) lasts into the next statement's command.
TEST(CommandPool, CommandLetGoComesBackEmpty) {
    for (const Case& c : cases()) {
        CommandPool pool;
        std::set<const talebook::Command*> made;
        for (int i = 0; i < madeInTurn; ++i) {
            const CommandPtr command = c.make(pool);
            made.insert(command.get());
            EXPECT_EQ(testing::describe(*command), c.fresh) << c.name << " made " << i;
            if (const auto* ruby = dynamic_cast<const talebook::Ruby*>(command.get())) {
                EXPECT_TRUE(ruby->parens.empty()) << c.name << " made " << i;
            }
            c.fill(*command);
        }
        EXPECT_LT(made.size(), static_cast<std::size_t>(madeInTurn)) << c.name << ": none came back";
    }
}

// makeText and makeRuby take a command let go as it was left and replace
// every part of it: nothing of an earlier text, ruby or parens lasts.
TEST(CommandPool, TextAndRubyMadeAgainHoldOnlyWhatTheyAreGiven) {
    using namespace talebook;
    struct MadeCase {
        std::string name;
        std::function<CommandPtr(CommandPool&, int)> make;  // the i-th command made in turn
        std::function<void(Command&)> fill;
        std::function<std::string(int)> described;  // what the i-th command made holds
    };
    const auto fillText = [](Command& c) { static_cast<Text&>(c).setText(std::string(100, 't')); };
    const auto fillRuby = [](Command& c) {
        auto& ruby = static_cast<Ruby&>(c);
        ruby.base = std::string(100, 'b');
        ruby.parens = {"[", "]", "|"};
        ruby.reading = std::string(100, 'r');
    };
    const std::vector<MadeCase> cases = {
        {"text", [](CommandPool& pool, int i) -> CommandPtr { return makeText(pool, std::to_string(i)); }, fillText,
         [](int i) { return "Text(" + std::to_string(i) + ")"; }},
        {"empty text", [](CommandPool& pool, int) -> CommandPtr { return makeText(pool, ""); }, fillText,
         [](int) { return std::string("Text()"); }},
        {"text after blanks", [](CommandPool& pool, int) -> CommandPtr { return makeText(pool, " \tx"); }, fillText,
         [](int) { return std::string("Text(x)"); }},
        {"ruby", [](CommandPool& pool, int i) -> CommandPtr { return makeRuby(pool, std::to_string(i), "r"); },
         fillRuby, [](int i) { return "Ruby(" + std::to_string(i) + "/r)"; }},
        {"empty ruby", [](CommandPool& pool, int) -> CommandPtr { return makeRuby(pool, "", ""); }, fillRuby,
         [](int) { return std::string("Ruby(/)"); }},
    };
    for (const MadeCase& c : cases) {
        CommandPool pool;
        std::set<const Command*> made;
        for (int i = 0; i < madeInTurn; ++i) {
            const CommandPtr command = c.make(pool, i);
            made.insert(command.get());
            EXPECT_EQ(testing::describe(*command), c.described(i)) << c.name << " made " << i;
            if (const auto* ruby = dynamic_cast<const Ruby*>(command.get())) {
                EXPECT_EQ(ruby->parens, (std::vector<std::string>{"(", ")"})) << c.name << " made " << i;
            }
            c.fill(*command);
        }
        EXPECT_LT(made.size(), static_cast<std::size_t>(madeInTurn)) << c.name << ": none came back";
    }
}

// The handlers take the commands let go as they were left and set all their
// parts anew: converted in turn in one run, more often than the pool keeps
// commands of a class, each statement gives what it gives in a run of its
// own, whatever the statements before it held (more attributes, longer
// values, a link's text).
TEST(CommandPool, StatementsConvertedInTurnGiveWhatEachGivesAlone) {
    const testing::StatementHandlers handlers = {
        {"bg", testing::one(convertBg)},       {"ld", testing::one(convertLd)},
        {"cl", testing::appending(convertCl)}, {"wave", testing::one(convertWave)},
        {"dwave", testing::one(convertDwave)}, {"mov", testing::one(convertMov)},
        {"inc", testing::one(convertInc)},     {"input", testing::one(convertInput)},
        {"select", testing::one(convertSelect)},
    };
    // Three statements a turn: a command taken back then comes from another
    // statement than the one that made it before.
    const std::vector<std::vector<std::string>> turns = {
        {"ld c,\"a-long-picture-name.png\",1,500", "ld l,\"a.png\",1", "ld r,\"b.png\",1,0"},
        {"cl a,1,500", "cl c,1", "cl l,1,0"},
        {"bg \"a-long-picture-name.png\",1,500", "bg \"b.png\",1,0", "bg \"c.png\",1"},
        {"dwave 1,\"a-long-voice-name.ogg\"", "wave \"a.ogg\"", "dwave 2,\"b.ogg\""},
        {"mov %1,\"a long text\"", "mov %0,1", "inc %2"},
        {"input $1,\"a long title\",\"a placeholder\",8,0", "input $2,\"t\",\"p\",1,0", "input $3,\"\",\"\",2,0"},
        {"select \"the first choice\",*a,\"two\",*b", "select \"c\",*c", "select \"\",*d"},
    };
    for (const auto& turn : turns) {
        ForwardRun shared(Options{});
        for (int i = 0; i < madeInTurn; ++i) {
            const std::string& statement = turn[static_cast<std::size_t>(i) % turn.size()];
            ForwardRun alone(Options{});
            EXPECT_EQ(testing::convertStatement(statement, shared, handlers).result,
                      testing::convertStatement(statement, alone, handlers).result)
                << statement << " made " << i;
        }
    }
}

// A command that something still holds (a document keeps its commands) is
// never handed out again, and keeps what it holds.
TEST(CommandPool, CommandStillHeldIsNeverMadeAgain) {
    for (const Case& c : cases()) {
        CommandPool pool;
        const CommandPtr kept = c.make(pool);
        c.fill(*kept);
        const std::string held = testing::describe(*kept);
        for (int i = 0; i < madeInTurn; ++i) {
            const CommandPtr command = c.make(pool);
            EXPECT_NE(command, kept) << c.name << " made " << i;
            c.fill(*command);
        }
        EXPECT_EQ(testing::describe(*kept), held) << c.name;
    }
}

// Emptied, the pool holds no command: those let go are freed, and those
// still held elsewhere are left as they are and never handed out again.
TEST(CommandPool, ClearLetsGoOfEveryCommand) {
    for (const Case& c : cases()) {
        CommandPool pool;
        const CommandPtr kept = c.make(pool);
        c.fill(*kept);
        const std::string held = testing::describe(*kept);
        std::vector<std::weak_ptr<talebook::Command>> letGo;
        for (int i = 0; i < madeInTurn; ++i) letGo.push_back(c.make(pool));
        pool.clear();
        for (std::size_t i = 0; i < letGo.size(); ++i) EXPECT_TRUE(letGo[i].expired()) << c.name << " " << i;
        for (int i = 0; i < madeInTurn; ++i) EXPECT_NE(c.make(pool), kept) << c.name << " made " << i;
        EXPECT_EQ(testing::describe(*kept), held) << c.name;
    }
}

}  // namespace
}  // namespace sceneport
