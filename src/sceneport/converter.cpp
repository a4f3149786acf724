#include "sceneport/converter.h"

#include <cstddef>
#include <exception>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "common/byte_sink.h"
#include "import/nscr/token.h"
#include "sceneport/command_sinks.h"
#include "sceneport/line_reader.h"
#include "sceneport/run.h"
#include "sceneport/script_walker.h"
#include "sceneport/token_stream.h"

namespace sceneport {
namespace {

// A line the conversion could not take, as the outcome reports it. Made at
// once: the line's tokens view text that the reading of later lines replaces.
RefusedLine refusedLine(std::size_t number, const std::exception& error, const nscr::LineTokens& tokens) {
    RefusedLine refused;
    refused.reason = RefusedLine::Reason::notConverted;
    refused.lineNumber = number;
    refused.message = error.what();
    for (std::size_t begin = 0; begin < tokens.end();) {
        const std::size_t end = tokens.endOf(begin);
        refused.tokens.push_back(tokens.line().substr(begin, end - begin));
        begin = end;
    }
    if (const auto* conversion = dynamic_cast<const ConversionError*>(&error)) refused.rejected = conversion->rejected();
    return refused;
}

// The run stopped at the refused line.
ForwardOutcome stoppedAt(RefusedLine refused) {
    ForwardOutcome outcome;
    outcome.status = refused.reason == RefusedLine::Reason::notTokenized ? ForwardOutcome::Status::lineNotTokenized
                                                                          : ForwardOutcome::Status::lineNotConverted;
    outcome.lineNumber = refused.lineNumber;
    outcome.message = std::move(refused.message);
    outcome.tokens = std::move(refused.tokens);
    outcome.rejected = std::move(refused.rejected);
    return outcome;
}

// A line the tokenizer refused, numbered from 1.
RefusedLine notTokenized(std::size_t number, const nscr::TokenizeError& error) {
    RefusedLine refused;
    refused.reason = RefusedLine::Reason::notTokenized;
    refused.lineNumber = number;
    refused.message = error.what();
    return refused;
}

// The tokens of the line numbered from 1; false, with the tokenizer's
// refusal, for a malformed line. Kept this short so that it is inlined into
// the loop over every line: the refusal is made elsewhere.
inline bool tokenizeNumbered(std::string_view line, std::size_t number, nscr::LineTokens& tokens, RefusedLine& refused) {
    try {
        tokens.tokenize(line);
        return true;
    } catch (const nscr::TokenizeError& error) {
        refused = notTokenized(number, error);
        return false;
    }
}

// Walks every line of the script into the sink. Without keep-going, every
// line is tokenized before a refused line is reported, so a malformed line
// anywhere stops the run with its tokenizer outcome instead. Keeping going,
// each refused line is kept in the document and the walk goes on.
ForwardOutcome walkScript(const Options& options, std::string_view bytes, std::ostream* warnings,
                          CommandSink& sink) {
    ForwardRun run(options);
    run.warnings = warnings;
    ScriptWalker walker(run, sink);
    LineReader reader(bytes, options.scriptEncoding);
    std::string_view line;
    nscr::LineTokens tokens;
    RefusedLine refused;
    std::vector<RefusedLine> kept;
    for (std::size_t number = 1; reader.next(line); ++number) {
        if (!tokenizeNumbered(line, number, tokens, refused)) {
            if (!options.keepGoing) return stoppedAt(std::move(refused));
            kept.push_back(std::move(refused));
            walker.keep(line);
            continue;
        }
        try {
            walker.handle(tokens, number);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& error) {
            if (options.keepGoing) {
                kept.push_back(refusedLine(number, error, tokens));
                walker.keep(line);
                continue;
            }
            RefusedLine stop = refusedLine(number, error, tokens);
            nscr::LineTokens later;
            for (std::size_t n = number + 1; reader.next(line); ++n)
                if (!tokenizeNumbered(line, n, later, refused)) return stoppedAt(std::move(refused));
            return stoppedAt(std::move(stop));
        }
    }
    walker.finish();
    ForwardOutcome outcome;
    if (!kept.empty()) outcome.status = ForwardOutcome::Status::linesKept;
    outcome.keptLines = std::move(kept);
    outcome.dropped = walker.dropped();
    return outcome;
}

}  // namespace

ForwardResult convertScriptToDocument(const Options& options, std::string_view bytes, std::ostream* warnings) {
    DocumentSink sink;
    ForwardOutcome outcome = walkScript(options, bytes, warnings, sink);
    if (!outcome.documentWritten()) return ForwardResult{std::move(outcome), {}};
    return ForwardResult{std::move(outcome), std::move(sink.document)};
}

ForwardOutcome convertScript(const Options& options, std::string_view bytes, common::ByteSink& document,
                             std::ostream* warnings) {
    TextSink sink(document);
    ForwardOutcome outcome = walkScript(options, bytes, warnings, sink);
    if (outcome.documentWritten()) sink.finish();
    return outcome;
}

}  // namespace sceneport
