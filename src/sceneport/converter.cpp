#include "sceneport/converter.h"

#include <cstddef>
#include <exception>
#include <new>
#include <string>
#include <utility>

#include "common/byte_sink.h"
#include "import/nscr/token.h"
#include "sceneport/command_sinks.h"
#include "sceneport/line_reader.h"
#include "sceneport/run.h"
#include "sceneport/script_walker.h"
#include "sceneport/token_stream.h"

namespace sceneport {
namespace {

// The failing line as the outcome reports it. Made at once: the line's
// tokens view text that the reading of later lines replaces.
ForwardOutcome lineNotConverted(std::size_t number, const std::exception& error, const nscr::TokenList& tokens) {
    ForwardOutcome outcome;
    outcome.status = ForwardOutcome::Status::lineNotConverted;
    outcome.lineNumber = number;
    outcome.message = error.what();
    outcome.tokens.reserve(tokens.size());
    for (const auto& token : tokens) outcome.tokens.emplace_back(token.text);
    if (const auto* conversion = dynamic_cast<const ConversionError*>(&error)) outcome.rejected = conversion->rejected();
    return outcome;
}

// The tokens of the line numbered from 1; false, with the tokenizer's outcome,
// for a malformed line.
bool tokenizeNumbered(std::string_view line, std::size_t number, nscr::TokenList& tokens, ForwardOutcome& outcome) {
    try {
        nscr::tokenizeLine(line, tokens);
        return true;
    } catch (const nscr::TokenizeError& error) {
        outcome = ForwardOutcome{};
        outcome.status = ForwardOutcome::Status::lineNotTokenized;
        outcome.lineNumber = number;
        outcome.message = error.what();
        return false;
    }
}

// Walks every line of the script into the sink. Every line is tokenized
// before a refused line is reported, so a malformed line anywhere stops the
// run with its tokenizer outcome instead.
ForwardOutcome walkScript(const Options& options, std::string_view bytes, std::ostream* warnings,
                          CommandSink& sink) {
    ForwardRun run(options);
    run.warnings = warnings;
    ScriptWalker walker(run, sink);
    LineReader reader(bytes, options.scriptEncoding);
    std::string_view line;
    nscr::TokenList tokens;
    ForwardOutcome outcome;
    for (std::size_t number = 1; reader.next(line); ++number) {
        if (!tokenizeNumbered(line, number, tokens, outcome)) return outcome;
        try {
            walker.handle(tokens, number);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& error) {
            outcome = lineNotConverted(number, error, tokens);
            nscr::TokenList later;
            for (std::size_t n = number + 1; reader.next(line); ++n)
                if (!tokenizeNumbered(line, n, later, outcome)) return outcome;
            return outcome;
        }
    }
    walker.finish();
    return outcome;
}

}  // namespace

ForwardResult convertScriptToDocument(const Options& options, std::string_view bytes, std::ostream* warnings) {
    DocumentSink sink;
    ForwardOutcome outcome = walkScript(options, bytes, warnings, sink);
    if (!outcome.converted()) return ForwardResult{std::move(outcome), {}};
    return ForwardResult{std::move(outcome), std::move(sink.document)};
}

ForwardOutcome convertScript(const Options& options, std::string_view bytes, common::ByteSink& document,
                             std::ostream* warnings) {
    TextSink sink(document);
    ForwardOutcome outcome = walkScript(options, bytes, warnings, sink);
    if (outcome.converted()) sink.finish();
    return outcome;
}

}  // namespace sceneport
