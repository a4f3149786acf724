#pragma once
// An output stream that gathers what is written to it and hands it on to
// another stream in large pieces: for thousands of short messages bound for
// a stream that writes each at once (standard error).
#include <cstddef>
#include <ostream>
#include <streambuf>
#include <string>

namespace common {

class GatheredStream final : public std::ostream {
public:
    // What is written reaches `target` once a piece is full, on flush, and
    // when the stream is destroyed.
    explicit GatheredStream(std::ostream& target);
    ~GatheredStream() override;
    GatheredStream(const GatheredStream&) = delete;
    GatheredStream& operator=(const GatheredStream&) = delete;

    static constexpr std::size_t pieceBytes = std::size_t{1} << 16;

private:
    class Buffer final : public std::streambuf {
    public:
        explicit Buffer(std::ostream& target) : target_(target) {}
        void handOn();

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* text, std::streamsize count) override;
        int sync() override;

    private:
        std::ostream& target_;
        std::string text_;
    };

    Buffer buffer_;
};

}  // namespace common
