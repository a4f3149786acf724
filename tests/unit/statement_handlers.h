#pragma once
// Helpers of the forward handlers' unit tests: one statement through the
// handler of its command word, and what came of it as text that a case table
// can state.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "import/nscr/charset.h"
#include "import/nscr/token.h"
#include "sceneport/run.h"
#include "sceneport/token_stream.h"
#include "talebook/commands.h"
#include "written_lines.h"

namespace sceneport::testing {

// A handler as a test's table calls it: the stream stands after the command
// word.
using StatementHandler = std::function<talebook::CommandList(TokenStream&, ForwardRun&)>;
using StatementHandlers = std::map<std::string, StatementHandler>;

// A handler of one command, for the table.
template <typename Run>
StatementHandler one(talebook::CommandPtr (*handler)(TokenStream&, Run&)) {
    return [handler](TokenStream& stream, ForwardRun& run) { return talebook::CommandList{handler(stream, run)}; };
}

// A handler of several commands, for the table.
template <typename Run>
StatementHandler many(talebook::CommandList (*handler)(TokenStream&, Run&)) {
    return [handler](TokenStream& stream, ForwardRun& run) { return handler(stream, run); };
}

// A handler that appends its commands to a list, for the table.
template <typename Run>
StatementHandler appending(void (*handler)(TokenStream&, Run&, talebook::CommandList&)) {
    return [handler](TokenStream& stream, ForwardRun& run) {
        talebook::CommandList commands;
        handler(stream, run, commands);
        return commands;
    };
}

// The lines the commands write, one after another, "\n" between them.
inline std::string writtenLines(const talebook::CommandList& commands) {
    std::string text;
    for (const auto& command : commands) {
        for (const auto& line : linesOf(*command, 0)) {
            if (!text.empty()) text += '\n';
            text += line;
        }
    }
    return text;
}

// What came of one statement.
struct StatementOutcome {
    // The written lines of the commands, or "!" and a ConversionError's
    // message, or "?" for any other error.
    std::string result;
    // The token a ConversionError names, dumped as the report shows it.
    std::string dump;
    // What the handler left on the line.
    std::string rest;
    talebook::CommandList commands;
};

// Tokenizes the statement, takes its command word and calls that word's
// handler with the stream standing after it.
inline StatementOutcome convertStatement(const std::string& statement, ForwardRun& run,
                                         const StatementHandlers& handlers) {
    const nscr::LineTokens tokens(statement);
    TokenStream stream(tokens, run.aliases);
    const std::string word(stream.next().text);
    StatementOutcome outcome;
    try {
        outcome.commands = handlers.at(word)(stream, run);
        outcome.result = writtenLines(outcome.commands);
    } catch (const ConversionError& error) {
        outcome.result = std::string("!") + error.what();
        if (const auto& rejected = error.rejected()) {
            std::ostringstream dump;
            const std::string printed = nscr::toShiftJis(rejected->text);
            nscr::dumpToken(dump, nscr::Token{printed, rejected->type});
            outcome.dump = dump.str();
        }
    } catch (const std::exception&) {
        outcome.result = "?";
    }
    outcome.rest = stream.rest();
    return outcome;
}

// A statement and what must come of it.
struct StatementCase {
    std::string statement;
    std::string result;
    std::string rest = "";
    std::string dump = "";
};

// Each case's statement through `convert` (statement -> StatementOutcome).
template <typename Convert>
void expectStatementCases(const std::vector<StatementCase>& cases, Convert convert) {
    for (const auto& c : cases) {
        const StatementOutcome outcome = convert(c.statement);
        EXPECT_EQ(outcome.result, c.result) << c.statement;
        EXPECT_EQ(outcome.rest, c.rest) << c.statement;
        EXPECT_EQ(outcome.dump, c.dump) << c.statement;
    }
}

// The attribute `name` as the one command a statement gave holds it, before
// the writer escapes it; a note that fails any comparison where the
// statement gave no such command.
inline std::string heldAttribute(const StatementOutcome& outcome, const std::string& name) {
    if (outcome.commands.size() != 1) return "<not one command: " + outcome.result + ">";
    const auto* command = dynamic_cast<const talebook::AttributeCommand*>(outcome.commands.front().get());
    if (!command) return "<no attributes: " + outcome.result + ">";
    const auto held = command->getAttribute(name);
    if (!held) return "<no " + name + ": " + outcome.result + ">";
    return std::string(*held);
}

// A statement, the attribute value its one command holds, and the command
// as written.
struct HeldCase {
    std::string statement;
    std::string held;
    std::string written;
};

// Each case's statement through `convert`: the command holds `attribute` as
// plain text, and the writer alone escapes it.
template <typename Convert>
void expectHeldCases(const std::vector<HeldCase>& cases, const std::string& attribute, Convert convert) {
    for (const auto& c : cases) {
        const StatementOutcome outcome = convert(c.statement);
        EXPECT_EQ(heldAttribute(outcome, attribute), c.held) << c.statement;
        EXPECT_EQ(outcome.result, c.written) << c.statement;
    }
}

// The aliases that the cases of variables and jumps name, as the definition
// section stores them.
inline void defineCaseAliases(nscr::Aliases& aliases) {
    aliases.numAliases.set("limit", "5");
    aliases.numAliases.set("hp", "250");
    aliases.numAliases.set("bad", "99999999999");
    aliases.strAliases.set("name", "\"Taro\"");
    aliases.strAliases.set("goal", "\"*end\"");
    aliases.strAliases.set("tag", "\"<b>\"");
}

// A statement through `handlers` in a fresh run whose definitions hold the
// case aliases.
inline StatementOutcome convertWithCaseAliases(const std::string& statement, const StatementHandlers& handlers) {
    ForwardRun run(Options{});
    defineCaseAliases(run.aliases);
    return convertStatement(statement, run, handlers);
}

// The refusals of the handlers, as a refused outcome shows them.
namespace refusals {
inline const std::string unexpectedCode = "!意図しないコードがあります";
inline const std::string unexpectedLineEnd = "!意図しない行終端です";
inline const std::string badParameters = "!パラメータが不正です";
inline const std::string indirect = "!変数番号参照には対応していません";
}  // namespace refusals

}  // namespace sceneport::testing
