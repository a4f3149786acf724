#include "command_options.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "common/join.h"
#include "talebook/correspondences.h"

namespace sceneport {
namespace {

constexpr std::string_view versionText = "0.3.1";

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

// The reasons for refusing a command line, which the program adds to the
// usage text it has always printed. They go to standard error, one line each.
namespace wording {

std::string unknownOption(std::string_view argument) { return common::join({"unknown option ", argument}); }

std::string givenTwice(std::string_view longName) { return common::join({"--", longName, " given twice"}); }

std::string needsValue(std::string_view longName) { return common::join({"--", longName, " needs a value"}); }

std::string underlineValues() { return "--underline takes top, middle or bottom"; }

// A short option followed by its value as a separate argument: the value
// would be taken as the input instead.
std::string valueNotAttached(std::string_view shortName, std::string_view longName, std::string_view value) {
    return common::join(
        {"-", shortName, " takes its value attached (-", shortName, value, ") or as --", longName, "=", value});
}

std::string leftOver(std::string_view argument) {
    return common::join({"only one input can be given: ", argument, " is left over"});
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

bool readUnderline(CommandLine& line) {
    if (line.underlineText.empty()) return true;
    auto row = std::find_if(talebook::underlineRows.begin(), talebook::underlineRows.end(),
                            [&](const auto& row) { return equalsIgnoringCase(row.word, line.underlineText); });
    if (row == talebook::underlineRows.end()) {
        line.reason = wording::underlineValues();
        return false;
    }
    line.options.underline = row->underline;
    return true;
}

}  // namespace sceneport
