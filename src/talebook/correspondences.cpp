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
    const std::int64_t magnitude = n < 0 ? -n : n;
    std::string text = n < 0 ? "-" : "";
    text += std::to_string(magnitude / 1000);
    const auto fraction = static_cast<int>(magnitude % 1000);
    if (fraction == 0) return text;
    // Three decimals without their trailing zeros.
    const char digits[3] = {static_cast<char>('0' + fraction / 100), static_cast<char>('0' + fraction / 10 % 10),
                            static_cast<char>('0' + fraction % 10)};
    const std::size_t kept = digits[2] != '0' ? 3 : digits[1] != '0' ? 2 : 1;
    text += '.';
    text.append(digits, kept);
    return text;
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
