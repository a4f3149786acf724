// library: sceneport_common
#include "common/reports.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs each row of a table through both the error and the warning form and compares the whole
// report, separators included.
TEST(Reports, NameThePlaceThenTheKindThenWhatHappened) {
    struct Case {
        // When empty, its colon goes too: the report starts at "error: ".
        std::string where;
        // When empty, the report still ends in the space after "error:".
        std::string text;
        std::string error;
        std::string warning;
    } cases[] = {
        {"03.txt:12", "unknown command", "03.txt:12: error: unknown command", "03.txt:12: warning: unknown command"},
        {"line 4", "x", "line 4: error: x", "line 4: warning: x"},
        {"", "cannot read main.html", "error: cannot read main.html", "warning: cannot read main.html"},
        {"<stdin>:1", "", "<stdin>:1: error: ", "<stdin>:1: warning: "},
    };
    for (const auto& c : cases) {
        // Not fatal, so a mismatch still lets the remaining rows run.
        EXPECT_EQ(common::errorReport(c.where, c.text), c.error);
        EXPECT_EQ(common::warningReport(c.where, c.text), c.warning);
    }
}

}  // namespace
