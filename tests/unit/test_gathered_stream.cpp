// library: sceneport_common
#include "common/gathered_stream.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <streambuf>
#include <string>

namespace {

// A stream that keeps what reaches it and counts the writes that brought it.
class Target final : public std::streambuf {
public:
    std::string text;
    std::size_t writes = 0;

protected:
    int_type overflow(int_type c) override {
        ++writes;
        text += traits_type::to_char_type(c);
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        ++writes;
        text.append(s, static_cast<std::size_t>(n));
        return n;
    }
};

std::string warningLine(std::size_t i) { return "03.txt:" + std::to_string(i) + ": warning: left out\n"; }

struct Case {
    const char* name;
    std::size_t lines;
    // Flushed before the end of the stream, or left to its destruction.
    bool flushed;
};

// Whatever the count of lines, the target gets all of them in order, in a
// few large writes, and nothing before a piece is full.
TEST(GatheredStream, HandsOnEveryLineInOrderInLargePieces) {
    const Case cases[] = {
        {"no line", 0, true},
        {"a few lines, flushed", 3, true},
        {"a few lines, destroyed", 3, false},
        {"lines of several pieces, flushed", 20000, true},
        {"lines of several pieces, destroyed", 20000, false},
    };
    for (const Case& c : cases) {
        Target target;
        std::ostream targetStream(&target);
        std::string expected;
        {
            common::GatheredStream gathered(targetStream);
            for (std::size_t i = 0; i < c.lines; ++i) {
                gathered << "03.txt:" << i << ": warning: left out\n";
                expected += warningLine(i);
            }
            if (expected.size() < common::GatheredStream::pieceBytes) {
                EXPECT_EQ(target.text, "") << c.name;
            }
            if (c.flushed) {
                gathered.flush();
                EXPECT_EQ(target.text, expected) << c.name;
            }
        }
        EXPECT_EQ(target.text, expected) << c.name;
        EXPECT_LE(target.writes, expected.size() / common::GatheredStream::pieceBytes + 1) << c.name;
    }
}

}  // namespace
