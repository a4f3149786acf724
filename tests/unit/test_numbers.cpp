// library: sceneport_common
#include "common/numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// Holds down which texts count as a signed 32-bit decimal, through the throwing toInt32 and the
// optional-returning parseInt32 side by side, so that both accept and refuse the same texts.
TEST(Numbers, AcceptsSignedDecimals) {
    const std::pair<std::string, std::int32_t> cases[] = {
        {"0", 0},
        {"42", 42},
        {"+42", 42},
        {"-42", -42},
        {"007", 7},
        {"-0", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"000000000000000000002147483647", 2147483647},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(common::toInt32(text), value) << text;
        EXPECT_EQ(common::parseInt32(text), value) << text;
    }
}

TEST(Numbers, RejectsEverythingElse) {
    const std::string cases[] = {
        "", "+", "-", "2147483648", "-2147483649", "99999999999999999999",
        " 1", "1 ", "1a", "0x10", "1.5", "--1", "+-1", "１",
    };
    for (const auto& text : cases) {
        EXPECT_EQ(common::parseInt32(text), std::nullopt) << text;
        try {
            common::toInt32(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const std::runtime_error& error) {
            // The whole message is compared: fixed wording, then the refused text exactly as
            // given, so for the empty text it ends right after the colon and space.
            EXPECT_EQ(std::string(error.what()), "not a 32-bit decimal integer: " + text);
        }
    }
}

}  // namespace
