#include "talebook/correspondences.h"

#include <limits>
#include <stdexcept>

#include "common/numbers.h"

namespace talebook {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void badTime(std::string_view seconds, const char* what) {
    throw std::runtime_error(std::string("time ") + what + ": \"" + std::string(seconds) + "\"");
}

}  // namespace

std::optional<std::size_t> layerOfLetter(std::string_view letter) {
    for (std::size_t layer = 0; layer < layerLetters.size(); ++layer)
        if (letter == layerLetters[layer]) return layer;
    return std::nullopt;
}

const UnderlineRow& underlineRow(std::int32_t underline) {
    for (std::size_t row = underlineRows.size(); row-- > 1;)
        if (underline >= underlineRows[row].underline) return underlineRows[row];
    return underlineRows.front();
}

std::string secondsText(std::string_view milliseconds) {
    // Whole milliseconds are written exactly with their decimals: a float
    // quotient would lose the last digit from about 16384 seconds on.
    const std::int64_t n = common::toInt32(milliseconds);
    std::uint64_t whole = static_cast<std::uint64_t>(n < 0 ? -n : n);
    std::uint64_t fraction = whole % 1000;
    whole /= 1000;
    // Written from the end into a buffer and made a string once: a value
    // is mostly a digit or two, for which building the string a part at a
    // time costs more than the digits. "-2147483.648" is the longest.
    char text[16];
    char* const end = text + sizeof text;
    char* start = end;
    if (fraction != 0) {
        // Three decimals without their trailing zeros.
        int decimals = 3;
        for (; fraction % 10 == 0; fraction /= 10) --decimals;
        for (; decimals > 0; --decimals, fraction /= 10) *--start = static_cast<char>('0' + fraction % 10);
        *--start = '.';
    }
    do {
        *--start = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    if (n < 0) *--start = '-';
    return std::string(start, end);
}

// The digits are worked on as text so that a value such as "0.3" gives
// exactly 300, which binary floating point would not promise.
int millisecondsOf(std::string_view seconds) {
    constexpr std::int64_t maxMilliseconds = std::numeric_limits<std::int32_t>::max();
    std::size_t pos = 0;
    bool negative = false;
    if (pos < seconds.size() && (seconds[pos] == '+' || seconds[pos] == '-'))
        negative = seconds[pos++] == '-';
    const std::size_t wholeStart = pos;
    std::int64_t milliseconds = 0;
    for (; pos < seconds.size() && isDigit(seconds[pos]); ++pos) {
        milliseconds = milliseconds * 10 + 1000 * (seconds[pos] - '0');
        // One past the largest value still fits the negative range.
        if (milliseconds > maxMilliseconds + 1) badTime(seconds, "is out of range");
    }
    bool hasDigits = pos > wholeStart;
    if (pos < seconds.size() && seconds[pos] == '.') {
        ++pos;
        // Decimals past the third are cut off: the result rounds toward zero.
        for (std::int64_t unit = 100; pos < seconds.size() && isDigit(seconds[pos]);
             ++pos, unit /= 10, hasDigits = true)
            milliseconds += unit * (seconds[pos] - '0');
    }
    if (!hasDigits || pos != seconds.size()) badTime(seconds, "is not a decimal number of seconds");
    if (negative) milliseconds = -milliseconds;
    if (milliseconds > maxMilliseconds || milliseconds < -maxMilliseconds - 1)
        badTime(seconds, "is out of range");
    return static_cast<int>(milliseconds);
}

}  // namespace talebook
