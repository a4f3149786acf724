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

std::size_t wholeUtf8Characters(std::string_view utf8) {
    // The last character starts at the last byte that continues none; it is
    // whole when the bytes its first one announces are all there.
    std::size_t start = utf8.size();
    while (start > 0 && (static_cast<unsigned char>(utf8[start - 1]) & 0xC0) == 0x80) --start;
    if (start == 0) return 0;
    --start;
    const auto lead = static_cast<unsigned char>(utf8[start]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return start + length <= utf8.size() ? utf8.size() : start;
}

std::size_t wholeShiftJisCharacters(std::string_view shiftJis) {
    // A second byte can take the value of a first one, so the characters are
    // counted from the start, where one begins.
    std::size_t whole = 0;
    while (whole < shiftJis.size()) {
        const auto byte = static_cast<unsigned char>(shiftJis[whole]);
        const std::size_t length = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC) ? 2 : 1;
        if (whole + length > shiftJis.size()) break;
        whole += length;
    }
    return whole;
}

}  // namespace sceneport
