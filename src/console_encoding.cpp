#include "console_encoding.h"

#include "import/nscr/charset.h"

namespace sceneport {

ConsoleEncoding consoleEncodingOf(std::string_view codeset) {
    std::string name;
    for (char c : codeset) {
        if (c == '-' || c == '_') continue;
        name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
    }
    return name == "utf8" ? ConsoleEncoding::utf8 : ConsoleEncoding::shiftJis;
}

std::string consoleText(std::string_view utf8, ConsoleEncoding encoding) {
    return encoding == ConsoleEncoding::utf8 ? std::string(utf8) : nscr::toShiftJis(utf8);
}

std::string consoleScript(std::string_view shiftJis, ConsoleEncoding encoding) {
    return encoding == ConsoleEncoding::utf8 ? nscr::fromShiftJis(shiftJis) : std::string(shiftJis);
}

}  // namespace sceneport
