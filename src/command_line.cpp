#include "command_line.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

#include "common/file_io.h"
#include "common/join.h"
#include "common/reports.h"
#include "console_report.h"
#include "script_files.h"
#include "sceneport/converter.h"
#include "sceneport/warnings.h"
#include "talebook/correspondences.h"
#include "tb2ns/converter.h"

namespace sceneport {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view versionText = "0.3.1";
constexpr std::string_view forwardOutputName = "main.html";
constexpr std::string_view reverseOutputName = "00.txt";
constexpr std::string_view reverseInputName = "main.html";

// The input path that names standard input, and the most read from it: a
// stream may never end, and a script or document this large is no longer
// one a person wrote.
constexpr std::string_view standardInputPath = "-";
constexpr std::string_view standardInputName = "standard input";
// Standard input as reports on standard error name the script.
constexpr std::string_view standardInputScriptName = "<stdin>";
constexpr std::size_t standardInputLimit = std::size_t{1} << 30;

// The output path that names standard output: the result's own bytes, as the
// file would hold them, for a pipe.
constexpr std::string_view standardOutputPath = "-";

enum class OptionKind { text, flag };

struct OptionSpec {
    std::string_view longName;
    std::string_view shortName;
    OptionKind kind;
};

// Scanned in this order; each scan walks the whole argument list.
constexpr std::array<OptionSpec, 9> optionSpecs{{
    {"output", "o", OptionKind::text},
    {"print", "p", OptionKind::flag},
    {"nonop", "n", OptionKind::flag},
    {"caption", "c", OptionKind::text},
    {"underline", "u", OptionKind::text},
    {"version", "v", OptionKind::flag},
    {"tb2ns", "x", OptionKind::flag},
    {"help", "h", OptionKind::flag},
    {"keep-going", "k", OptionKind::flag},
}};

// Every message that the command line adds to what the program has always
// printed: the reasons for refusing a command line or an output, and warnings.
// They go to standard error, one line each.
namespace wording {

std::string unknownOption(std::string_view argument) { return common::join({"unknown option ", argument}); }

std::string givenTwice(std::string_view longName) { return common::join({"--", longName, " given twice"}); }

std::string needsValue(std::string_view longName) { return common::join({"--", longName, " needs a value"}); }

std::string underlineValues() { return "--underline takes top, middle or bottom"; }

// A short option followed by its value as a separate argument: the value
// would be taken as the input instead.
std::string valueNotAttached(std::string_view shortName, std::string_view longName, std::string_view value) {
    return common::join({"-", shortName, " takes its value attached (-", shortName, value, ") or as --", longName, "=", value});
}

std::string leftOver(std::string_view argument) {
    return common::join({"only one input can be given: ", argument, " is left over"});
}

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

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// One argument taken apart as an option: its name and, if any, its value.
struct OptionArgument {
    std::string name;
    std::optional<std::string> value;
};

std::optional<OptionArgument> parseOptionArgument(const std::string& arg) {
    if (arg.empty() || arg[0] != '-') return std::nullopt;
    std::string rest = arg.substr(1);
    bool longForm = false;
    if (rest.size() > 1 && rest[0] == '-') {
        rest.erase(0, 1);
        longForm = true;
    }
    if (auto eq = rest.find('='); eq != std::string::npos) return OptionArgument{rest.substr(0, eq), rest.substr(eq + 1)};
    if (longForm) return OptionArgument{rest, std::nullopt};
    if (rest.empty()) return OptionArgument{"", std::string()};
    return OptionArgument{rest.substr(0, 1), rest.substr(1)};
}

// A short text option written alone ("-o"), and the argument after it: the
// value the author most likely meant, which the option does not take.
struct DetachedValue {
    const OptionSpec* spec;
    std::string next;
};

// Takes one option out of the argument list. Returns false when a text option
// lacks its value (an unusable command line).
bool scanOption(const OptionSpec& spec, std::vector<std::string>& list, CommandLine& result,
                std::vector<DetachedValue>& detached) {
    for (std::size_t i = 0; i < list.size();) {
        if (list[i] == "--") break;
        auto parsed = parseOptionArgument(list[i]);
        if (!parsed || !(equalsIgnoringCase(parsed->name, spec.longName) ||
                         equalsIgnoringCase(parsed->name, spec.shortName))) {
            ++i;
            continue;
        }
        const bool shortAlone = list[i].size() == 2;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        if (spec.kind == OptionKind::flag) {
            if (spec.longName == "print") result.options.print = true;
            else if (spec.longName == "nonop") result.options.nonop = true;
            else if (spec.longName == "version") result.version = true;
            else if (spec.longName == "tb2ns") result.reverse = true;
            else if (spec.longName == "help") result.help = true;
            else if (spec.longName == "keep-going") result.options.keepGoing = true;
            return true;
        }
        std::string value;
        if (parsed->value) {
            value = *parsed->value;
            if (shortAlone && i < list.size()) detached.push_back({&spec, list[i]});
        } else {
            if (i >= list.size()) {
                result.reason = wording::needsValue(spec.longName);
                return false;
            }
            value = list[i];
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if (spec.longName == "output") result.options.output = value;
        else if (spec.longName == "caption") result.options.caption = value;
        else if (spec.longName == "underline") result.underlineText = value;
    }
    return true;
}

// Why an argument beginning with "-" is left after the options were taken.
std::string unusableOptionReason(const std::string& argument) {
    if (auto parsed = parseOptionArgument(argument)) {
        for (const auto& spec : optionSpecs)
            if (spec.kind == OptionKind::flag &&
                (equalsIgnoringCase(parsed->name, spec.longName) || equalsIgnoringCase(parsed->name, spec.shortName)))
                return wording::givenTwice(spec.longName);
    }
    return wording::unknownOption(argument);
}

// Why arguments after the input are refused: they would be ignored, and an
// ignored argument is usually a slip that makes the run write somewhere the
// author did not mean ("-o new.txt" leaves "-o" empty, so the default output
// would be replaced).
std::string leftOverReason(const std::vector<std::string>& remaining, const std::vector<DetachedValue>& detached) {
    for (const auto& slip : detached)
        if (std::find(remaining.begin(), remaining.end(), slip.next) != remaining.end())
            return wording::valueNotAttached(slip.spec->shortName, slip.spec->longName, slip.next);
    return wording::leftOver(remaining[1]);
}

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
// printed script, which the conversion writes in Shift_JIS.
std::string documentForConsole(std::string_view text, ConsoleEncoding console) { return consoleText(text, console); }
std::string scriptForConsole(std::string_view text, ConsoleEncoding console) { return consoleScript(text, console); }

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
    for (const RefusedLine& line : refusedLines(outcome))
        err << consoleText(common::errorReport(nameOfLine(options, line.lineNumber), line.message), console) << "\n";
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
template <typename Conversion, typename ForConsole>
int runConversion(const Options& options, std::string_view bytes, std::ostream& out, std::ostream& err,
                  ConsoleEncoding console, const Conversion& convert, ForConsole forConsole) {
    // What was printed before stays ahead of what the conversion warns of.
    out.flush();
    if (options.print || options.output == standardOutputPath) {
        std::string result;
        common::StringSink sink(result);
        const auto outcome = convert(options, bytes, sink, &err);
        const std::string report = consoleReport(outcome, console);
        if (!resultWhole(outcome)) {
            out << report;
        } else if (options.print) {
            out << report << forConsole(result, console) << "\n";
        } else {
            if (!report.empty()) err << report;
            out << result;
        }
        warnOnStandardError(outcome, options, err, console);
        return exitCodeOf(outcome);
    }
    // Written as it is made; the file replaces the output only when complete.
    common::AtomicFileWriter file{fs::path(options.output)};
    const auto outcome = convert(options, bytes, file, &err);
    if (resultWhole(outcome)) file.commit();
    out << consoleReport(outcome, console);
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
    if (!line.underlineText.empty()) {
        auto row = std::find_if(talebook::underlineRows.begin(), talebook::underlineRows.end(),
                                [&](const auto& row) { return equalsIgnoringCase(row.word, line.underlineText); });
        if (row == talebook::underlineRows.end()) return refuseCommandLine(out, err, wording::underlineValues());
        line.options.underline = row->underline;
    }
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

CommandLine readCommandLine(const std::vector<std::string>& args) {
    CommandLine result;
    std::vector<std::string> list(args.begin() + (args.empty() ? 0 : 1), args.end());
    std::vector<DetachedValue> detached;
    for (const auto& spec : optionSpecs) {
        if (!scanOption(spec, list, result, detached)) {
            result.usable = false;
            return result;
        }
    }
    for (const auto& arg : list) {
        if (arg == "--") break;
        if (!arg.empty() && arg[0] == '-' && arg != standardInputPath) {
            result.usable = false;
            result.reason = unusableOptionReason(arg);
            break;
        }
    }
    if (result.usable && list.size() > 1) {
        result.usable = false;
        result.reason = leftOverReason(list, detached);
    }
    result.remaining = std::move(list);
    return result;
}

std::string usageText() {
    std::string text;
    text += "\n";
    text += "NScripter to Talebook v";
    text += versionText;
    text += "\n";
    text += "Copyright (c) the sceneport authors. All rights reserved.\n";
    text += "\n";
    text +=
        "Usage:\n"
        "  sceneport <input file or directory> [-option]\n"
        "  \n"
        "  input file or directory       input file name like 00.txt(Shift_JIS)\n"
        "                                seek from 0.txt/00.txt to 99.txt if directory\n"
        "  --output=<output file>, -o    output file name like 00.html(UTF-8)\n"
        "                                default main.html\n"
        "  --print, -p                   only print, not output to file\n"
        "  --nonop, -n                   not output any 'tb_nop'\n"
        "  --caption=<caption>, -c       default caption for nav > h1\n"
        "  --underline=<v-align>, -u     set 'top' or 'middle' or 'bottom'\n"
        "                                default 'top' (480, 600, 720)\n"
        "  --version, -v                 show version of this\n"
        "  --tb2ns, -x                   reverse mode: Talebook to NScripter\n"
        "                                disable --caption, --underline\n"
        "                                default: input main.html, output 00.txt\n"
        "  --keep-going, -k              report every line that cannot be converted,\n"
        "                                keep it as 'tb_nop' and write the document\n";
    text += "\n";
    return text;
}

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
