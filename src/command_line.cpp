#include "command_line.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

#include "common/file_io.h"
#include "common/gathered_stream.h"
#include "common/join.h"
#include "common/reports.h"
#include "common/spooled_output.h"
#include "console_report.h"
#include "script_files.h"
#include "sceneport/converter.h"
#include "sceneport/warnings.h"
#include "tb2ns/converter.h"

namespace sceneport {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view forwardOutputName = "main.html";
constexpr std::string_view reverseOutputName = "00.txt";
constexpr std::string_view reverseInputName = "main.html";

// Standard input as reading errors name it, and the most read from it: a
// stream may never end, and a script or document this large is no longer one
// a person wrote.
constexpr std::string_view standardInputName = "standard input";
// Standard input as reports on standard error name the script.
constexpr std::string_view standardInputScriptName = "<stdin>";
constexpr std::size_t standardInputLimit = std::size_t{1} << 30;

// The output path that names standard output: the result's own bytes, as the
// file would hold them, for a pipe.
constexpr std::string_view standardOutputPath = "-";

// The messages that the entry adds to what the program has always printed:
// the reasons for refusing an output, and a standard output that could not
// be written. They go to standard error, one line each.
namespace wording {

std::string defaultOutputExists(std::string_view path) {
    return common::join({path, " already exists and is not replaced by default; name it with --output=", path,
                         " to replace it"});
}

std::string outputIsInput(std::string_view output, std::string_view input) {
    return common::join({"the output ", output, " is the input ", input, "; it is not replaced"});
}

std::string standardOutputFailed(int error) {
    std::string text = "cannot write the standard output";
    if (error != 0) text += common::join({": ", std::strerror(error)});
    return text;
}

}  // namespace wording

bool isAbsolutePath(std::string_view path) {
    if (auto colon = path.find(':'); colon != std::string_view::npos) path.remove_prefix(colon + 1);
    return !path.empty() && (path[0] == '/' || path[0] == '\\');
}

bool exists(const std::string& path) {
    std::error_code error;
    return fs::exists(path, error);
}
bool isDirectory(const std::string& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}
bool isRegularFile(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// A relative input names a file in the program's folder first; one that names
// nothing there is taken from the working directory, where a shell user
// expects it. Where neither holds it, the program's folder is the path
// reported as not found.
std::string resolveInput(std::string_view input, std::string_view programDirectory) {
    if (isAbsolutePath(input)) return std::string(input);
    std::string inProgramDirectory = joinPath(programDirectory, input);
    if (!exists(inProgramDirectory) && exists(std::string(input))) return std::string(input);
    return inProgramDirectory;
}

// The folder that holds the program: from /proc/self/exe, or the first
// argument made absolute when that is unavailable.
std::string findProgramDirectory(const std::string& programPath) {
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error || self.empty()) self = fs::absolute(programPath, error);
    return self.parent_path().string();
}

int printUsage(std::ostream& out, int exitCode) {
    out << usageText();
    return exitCode;
}

// The usage text, and the reason on standard error.
int refuseCommandLine(std::ostream& out, std::ostream& err, const std::string& reason) {
    if (!reason.empty()) err << reason << "\n";
    return printUsage(out, 1);
}

int notFound(std::ostream& out, const std::string& path, ConsoleEncoding console) {
    out << consoleText(path, console) << " Not Found.\n";
    return 2;
}

int refuse(std::ostream& err, const std::string& reason) {
    err << reason << "\n";
    return 1;
}

// The input file that the output names, however spelled (through links, as a
// hard link, with other separators): the same device and file number.
std::optional<std::string> inputNamedAsOutput(const std::vector<std::string>& inputs, const std::string& output) {
    struct stat target {};
    if (::stat(output.c_str(), &target) != 0) return std::nullopt;
    for (const auto& input : inputs) {
        struct stat file {};
        if (::stat(input.c_str(), &file) == 0 && file.st_dev == target.st_dev && file.st_ino == target.st_ino)
            return input;
    }
    return std::nullopt;
}

// Refuses an output that would replace the input (the input could never be
// got back); a printed result replaces nothing.
std::optional<int> refuseOutput(const Options& options, const std::vector<std::string>& inputs, std::ostream& err) {
    if (options.print || options.output == standardOutputPath) return std::nullopt;
    if (auto input = inputNamedAsOutput(inputs, options.output))
        return refuse(err, wording::outputIsInput(options.output, *input));
    return std::nullopt;
}

// The whole of standard input.
std::string readStandardInput() {
    std::string bytes;
    common::appendWholeStream(STDIN_FILENO, standardInputLimit, standardInputName, bytes);
    return bytes;
}
// Standard input as a path: the output is checked against the file it reads,
// if it reads one.
constexpr std::string_view standardInputFile = "/dev/stdin";

// A printed document is shown in the console's character set; so is a
// printed script, which the conversion writes in Shift_JIS. Either is shown a
// piece at a time, each ending between two characters.
struct ConsoleForm {
    std::string (*convert)(std::string_view text, ConsoleEncoding console);
    common::SpooledOutput::WholeCharacters wholeCharacters;
};
constexpr ConsoleForm documentForConsole{consoleText, wholeUtf8Characters};
constexpr ConsoleForm scriptForConsole{consoleScript, wholeShiftJisCharacters};

// Whether the conversion's result is whole, to be written or printed: a
// forward conversion that kept refused lines as tb_nop gives one too.
bool resultWhole(const ForwardOutcome& outcome) { return outcome.documentWritten(); }
bool resultWhole(const tb2ns::ReverseOutcome& outcome) { return outcome.converted(); }

// Standard error names the script file and line of each line a forward
// conversion refused (the one it stopped at, or each one it kept), besides
// the report, which names the line by its number in the joined input; then
// what a written document left out without an error. Nothing is written when
// there is nothing to say: standard error is tied to standard output, and a
// write would flush it early.
void warnOnStandardError(const ForwardOutcome& outcome, const Options& options, std::ostream& err,
                         ConsoleEncoding console) {
    forEachRefusedLine(outcome, [&](const RefusedLine& line) {
        err << consoleText(common::errorReport(nameOfLine(options, line.lineNumber), line.message), console) << "\n";
    });
    if (outcome.documentWritten() && !outcome.dropped.empty())
        err << consoleText(droppedContentWarnings(outcome.dropped, options), console);
}
void warnOnStandardError(const tb2ns::ReverseOutcome&, const Options&, std::ostream&, ConsoleEncoding) {}

// Runs one conversion with the sink for its result: the output file, which
// replaces the output only once the conversion succeeded, or a buffer shown
// on standard output only then, printed (in the console's character set,
// through `forConsole`) or, for --output=-, as the file would hold it. A
// conversion that did not succeed prints its report instead; one that kept
// refused lines prints their report and writes the result too (for
// --output=-, the report goes to standard error, so that standard output
// holds the result alone).
template <typename Conversion>
int runConversion(const Options& options, std::string_view bytes, std::ostream& out, std::ostream& err,
                  ConsoleEncoding console, const Conversion& convert, const ConsoleForm& forConsole) {
    // What was printed before stays ahead of what the conversion warns of.
    out.flush();
    // The conversion's warnings, a line each and thousands for some scripts,
    // reach standard error in large pieces, all before what follows them.
    common::GatheredStream warnings(err);
    if (options.print || options.output == standardOutputPath) {
        // The result is held as it is made, in a temporary file once it is
        // large, and shown when the conversion is over.
        common::SpooledOutput result;
        const auto outcome = convert(options, bytes, result, &warnings);
        warnings.flush();
        const std::string report = consoleReport(outcome, console);
        if (!resultWhole(outcome)) {
            out << report;
        } else if (options.print) {
            out << report;
            result.forEachPiece(forConsole.wholeCharacters,
                                [&](std::string_view piece) { out << forConsole.convert(piece, console); });
            out << "\n";
        } else {
            if (!report.empty()) err << report;
            result.writeTo(out);
        }
        warnOnStandardError(outcome, options, err, console);
        return exitCodeOf(outcome);
    }
    // Written as it is made; the file replaces the output only when complete.
    common::AtomicFileWriter file{fs::path(options.output)};
    const auto outcome = convert(options, bytes, file, &warnings);
    warnings.flush();
    if (resultWhole(outcome)) file.commit();
    writeConsoleReport(out, outcome, console);
    warnOnStandardError(outcome, options, err, console);
    return exitCodeOf(outcome);
}

int runReverse(CommandLine& line, const std::string& programDirectory, std::ostream& out,
               std::ostream& err, ConsoleEncoding console, const Conversions& conversions) {
    const bool fromStandardInput = line.remaining.front() == standardInputPath;
    std::string input =
        fromStandardInput ? std::string(standardInputFile) : resolveInput(line.remaining.front(), programDirectory);
    if (!fromStandardInput) {
        if (!exists(input)) return notFound(out, input, console);
        if (isDirectory(input)) {
            input = joinPath(input, reverseInputName);
            if (!exists(input) || !isRegularFile(input)) return notFound(out, input, console);
        }
    }
    if (line.options.output.empty()) {
        line.options.output = joinPath(programDirectory, reverseOutputName);
        // The default output is, in the usual layout, the author's own
        // script: only an output named on purpose replaces a file.
        std::error_code error;
        if (!line.options.print && fs::symlink_status(line.options.output, error).type() != fs::file_type::not_found)
            return refuse(err, wording::defaultOutputExists(line.options.output));
    }
    if (auto refused = refuseOutput(line.options, {input}, err)) return *refused;
    if (fromStandardInput) {
        const std::string bytes = readStandardInput();
        return runConversion(line.options, bytes, out, err, console, conversions.reverse, scriptForConsole);
    }
    const common::FileContents contents(input);
    return runConversion(line.options, contents.bytes(), out, err, console, conversions.reverse, scriptForConsole);
}

// Converts the gathered script: its character set and the names of its lines
// go with the options, a NUL byte that cuts it short is warned of first.
int runForwardOn(const ScriptText& script, CommandLine& line, std::ostream& out, std::ostream& err,
                 ConsoleEncoding console, const Conversions& conversions) {
    const ScriptLocator locator(script.bytes(), script.pieces());
    warnOfNul(script.bytes(), script.pieces(), locator, err);
    line.options.scriptEncoding = script.encoding();
    line.options.nameLine = [&locator](std::size_t number) { return formatLocation(locator.locate(number)); };
    return runConversion(line.options, script.bytes(), out, err, console, conversions.forward, documentForConsole);
}

int runForward(CommandLine& line, const std::string& programDirectory, std::ostream& out,
               std::ostream& err, ConsoleEncoding console, const Conversions& conversions) {
    if (!readUnderline(line)) return refuseCommandLine(out, err, line.reason);
    if (line.options.output.empty()) line.options.output = joinPath(programDirectory, forwardOutputName);
    if (line.remaining.front() == standardInputPath) {
        if (auto refused = refuseOutput(line.options, {std::string(standardInputFile)}, err)) return *refused;
        const ScriptText script = ScriptText::fromBytes(readStandardInput(), std::string(standardInputScriptName));
        return runForwardOn(script, line, out, err, console, conversions);
    }
    std::string input = resolveInput(line.remaining.front(), programDirectory);
    if (!exists(input)) return notFound(out, input, console);
    if (isDirectory(input)) {
        FolderScripts scripts = findFolderScripts(input);
        if (scripts.paths.empty()) return notFound(out, scripts.firstLookedFor, console);
        if (auto refused = refuseOutput(line.options, scripts.paths, err)) return *refused;
        const ScriptText script = ScriptText::fromFolder(scripts.paths);
        return runForwardOn(script, line, out, err, console, conversions);
    }
    if (auto refused = refuseOutput(line.options, {input}, err)) return *refused;
    // A single file is named as the user gave it.
    const ScriptText script = ScriptText::fromFile(input, line.remaining.front());
    return runForwardOn(script, line, out, err, console, conversions);
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, ConsoleEncoding console,
        const Conversions& conversions, const std::optional<std::string>& programDirectoryOverride) {
    if (args.size() <= 1) return printUsage(out, 1);
    CommandLine line = readCommandLine(args);
    if (!line.usable) return refuseCommandLine(out, err, line.reason);
    if (line.version || line.help) return printUsage(out, 0);
    if (line.remaining.empty()) return printUsage(out, 1);
    const std::string programDirectory =
        programDirectoryOverride ? *programDirectoryOverride : findProgramDirectory(args[0]);
    return line.reverse ? runReverse(line, programDirectory, out, err, console, conversions)
                        : runForward(line, programDirectory, out, err, console, conversions);
}

}  // namespace

Conversions defaultConversions() {
    return Conversions{convertScript, tb2ns::convertDocument};
}

int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const Conversions& conversions,
                   const std::optional<std::string>& programDirectory, ConsoleEncoding console) {
    int exitCode;
    try {
        exitCode = run(args, out, err, console, conversions, programDirectory);
    } catch (const std::exception& error) {
        out << errorLine(error.what(), console);
        exitCode = 1;
    }
    // What was printed may still wait in a buffer: a full disk, a closed
    // standard output or a reader that went away shows only now, and a run
    // whose printed result was lost has not succeeded.
    errno = 0;
    out.flush();
    if (!out) {
        err << wording::standardOutputFailed(errno) << "\n";
        if (exitCode == 0) exitCode = 1;
    }
    return exitCode;
}

}  // namespace sceneport
