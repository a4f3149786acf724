#pragma once
// Where a conversion's result goes: the entry decides (a file, a buffer for
// the console), the conversion only writes bytes into it, a piece at a time.
#include <string>
#include <string_view>

namespace common {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void write(std::string_view bytes) = 0;
};

// Appends what is written to a string the caller owns.
class StringSink final : public ByteSink {
public:
    explicit StringSink(std::string& text) : text_(text) {}
    void write(std::string_view bytes) override { text_.append(bytes); }

private:
    std::string& text_;
};

}  // namespace common
