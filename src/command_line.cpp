#include "command_line.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "common/file_io.h"
#include "import/nscr/charset.h"
#include "sceneport/converter.h"
#include "tb2ns/converter.h"

namespace sceneport {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view versionText = "0.3.1";
constexpr std::string_view forwardOutputName = "main.html";
constexpr std::string_view reverseOutputName = "00.txt";
constexpr std::string_view reverseInputName = "main.html";

enum class OptionKind { text, flag };

struct OptionSpec {
    std::string_view longName;
    std::string_view shortName;
    OptionKind kind;
};

// Scanned in this order; each scan walks the whole argument list.
constexpr std::array<OptionSpec, 7> optionSpecs{{
    {"output", "o", OptionKind::text},
    {"print", "p", OptionKind::flag},
    {"nonop", "n", OptionKind::flag},
    {"caption", "c", OptionKind::text},
    {"underline", "u", OptionKind::text},
    {"version", "v", OptionKind::flag},
    {"tb2ns", "x", OptionKind::flag},
}};

constexpr std::array<std::pair<std::string_view, std::int32_t>, 3> underlineTable{{
    {"top", 480},
    {"middle", 600},
    {"bottom", 720},
}};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::string lowerAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    return result;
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

// Takes one option out of the argument list. Returns false when a text option
// lacks its value (an unusable command line).
bool scanOption(const OptionSpec& spec, std::vector<std::string>& list, CommandLine& result) {
    for (std::size_t i = 0; i < list.size();) {
        if (list[i] == "--") break;
        auto parsed = parseOptionArgument(list[i]);
        if (!parsed || !(equalsIgnoringCase(parsed->name, spec.longName) ||
                         equalsIgnoringCase(parsed->name, spec.shortName))) {
            ++i;
            continue;
        }
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        if (spec.kind == OptionKind::flag) {
            if (spec.longName == "print") result.options.print = true;
            else if (spec.longName == "nonop") result.options.nonop = true;
            else if (spec.longName == "version") result.version = true;
            else if (spec.longName == "tb2ns") result.reverse = true;
            return true;
        }
        std::string value;
        if (parsed->value) {
            value = *parsed->value;
        } else {
            if (i >= list.size()) return false;
            value = list[i];
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if (spec.longName == "output") result.options.output = value;
        else if (spec.longName == "caption") result.options.caption = value;
        else if (spec.longName == "underline") result.underlineText = value;
    }
    return true;
}

bool isAbsolutePath(std::string_view path) {
    if (auto colon = path.find(':'); colon != std::string_view::npos) path.remove_prefix(colon + 1);
    return !path.empty() && (path[0] == '/' || path[0] == '\\');
}

std::string joinPath(std::string_view first, std::string_view second) {
    std::string joined(first);
    if (joined.empty() || (joined.back() != '/' && joined.back() != '\\')) joined += '/';
    joined += second;
    return joined;
}

std::string resolveInput(std::string_view input, std::string_view programDirectory) {
    return isAbsolutePath(input) ? std::string(input) : joinPath(programDirectory, input);
}

// The folder that holds the program: from /proc/self/exe, or the first
// argument made absolute when that is unavailable.
std::string findProgramDirectory(const std::string& programPath) {
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error || self.empty()) self = fs::absolute(programPath, error);
    return self.parent_path().string();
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

int printUsage(std::ostream& out, int exitCode) {
    out << usageText();
    return exitCode;
}

int notFound(std::ostream& out, const std::string& path) {
    out << nscr::toShiftJis(path) << " Not Found.\n";
    return 2;
}

int runReverse(CommandLine& line, const std::string& programDirectory, std::ostream& out,
               std::ostream& err, const Conversions& conversions) {
    std::string input = resolveInput(line.remaining.front(), programDirectory);
    if (!exists(input)) return notFound(out, input);
    if (isDirectory(input)) {
        input = joinPath(input, reverseInputName);
        if (!exists(input) || !isRegularFile(input)) return notFound(out, input);
    }
    const common::FileContents contents(input);
    if (line.options.output.empty()) line.options.output = joinPath(programDirectory, reverseOutputName);
    return conversions.reverse(line.options, contents.bytes(), out, err);
}

// "00.txt" to "99.txt" of the folder, joined byte for byte; missing names skipped.
std::string readNumberedScripts(const std::string& directory) {
    std::string bytes;
    for (int n = 0; n < 100; ++n) {
        char name[8];
        std::snprintf(name, sizeof name, "%02d.txt", n);
        std::string path = joinPath(directory, name);
        if (exists(path) && isRegularFile(path)) bytes += common::readWholeFile(path);
    }
    return bytes;
}

int runForward(CommandLine& line, const std::string& programDirectory, std::ostream& out,
               std::ostream& err, const Conversions& conversions) {
    if (!line.underlineText.empty()) {
        std::string key = lowerAscii(line.underlineText);
        auto entry = std::find_if(underlineTable.begin(), underlineTable.end(),
                                  [&](const auto& row) { return row.first == key; });
        if (entry == underlineTable.end()) return printUsage(out, 1);
        line.options.underline = entry->second;
    }
    if (line.options.output.empty()) line.options.output = joinPath(programDirectory, forwardOutputName);
    std::string input = resolveInput(line.remaining.front(), programDirectory);
    if (!exists(input)) return notFound(out, input);
    if (isDirectory(input)) return conversions.forward(line.options, readNumberedScripts(input), out, err);
    const common::FileContents contents(input);
    return conversions.forward(line.options, contents.bytes(), out, err);
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const Conversions& conversions,
        const std::optional<std::string>& programDirectoryOverride) {
    if (args.size() <= 1) return printUsage(out, 1);
    CommandLine line = readCommandLine(args);
    if (!line.usable) return printUsage(out, 1);
    if (line.version) return printUsage(out, 0);
    if (line.remaining.empty()) return printUsage(out, 1);
    const std::string programDirectory =
        programDirectoryOverride ? *programDirectoryOverride : findProgramDirectory(args[0]);
    return line.reverse ? runReverse(line, programDirectory, out, err, conversions)
                        : runForward(line, programDirectory, out, err, conversions);
}

}  // namespace

CommandLine readCommandLine(const std::vector<std::string>& args) {
    CommandLine result;
    std::vector<std::string> list(args.begin() + (args.empty() ? 0 : 1), args.end());
    for (const auto& spec : optionSpecs) {
        if (!scanOption(spec, list, result)) {
            result.usable = false;
            return result;
        }
    }
    for (const auto& arg : list) {
        if (arg == "--") break;
        if (!arg.empty() && arg[0] == '-') {
            result.usable = false;
            break;
        }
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
        "                                seek from 00.txt to 99.txt if directory\n"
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
        "                                default: input main.html, output 00.txt\n";
    text += "\n";
    return text;
}

Conversions defaultConversions() {
    return Conversions{convertScript, tb2ns::convertDocument};
}

int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const Conversions& conversions,
                   const std::optional<std::string>& programDirectory) {
    try {
        return run(args, out, err, conversions, programDirectory);
    } catch (const std::exception& error) {
        out << "error: " << nscr::toShiftJis(error.what()) << "\n";
        return 1;
    }
}

}  // namespace sceneport
