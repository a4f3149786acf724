#pragma once
// The bytes of a result that may be shown only once it is whole (a result
// for standard output, which a failed conversion must leave empty): held in
// memory while they are few, then in an unnamed temporary file, so that a
// result many times the size of its input never has to fit in memory.
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "common/byte_sink.h"

namespace common {

class SpooledOutput final : public ByteSink {
public:
    static constexpr std::size_t defaultMemoryBytes = std::size_t{4} << 20;

    // Up to `memoryBytes` stay in memory; beyond them every byte goes to a
    // temporary file in $TMPDIR (or /tmp), which no one else can open and
    // which disappears with the process. Where no such file can be made,
    // the bytes stay in memory, as they would without one.
    explicit SpooledOutput(std::size_t memoryBytes = defaultMemoryBytes) : memoryBytes_(memoryBytes) {}
    ~SpooledOutput() override;
    SpooledOutput(const SpooledOutput&) = delete;
    SpooledOutput& operator=(const SpooledOutput&) = delete;

    void write(std::string_view bytes) override;

    // The length of the longest start of some bytes that ends between two
    // characters (all of them where the bytes have no character set).
    using WholeCharacters = std::size_t (*)(std::string_view bytes);

    // Hands every byte held to `take`, in the order written, in pieces that
    // each end between two characters as `wholeCharacters` tells, so that
    // each can be converted to another character set on its own. A failure
    // to write the temporary file (a full disk) is held back until here, so
    // that a conversion that stops for another reason reports only that
    // reason: it is thrown before any piece is handed on.
    void forEachPiece(WholeCharacters wholeCharacters, const std::function<void(std::string_view)>& take);

    // The same, every byte written to `out` as it is.
    void writeTo(std::ostream& out);

private:
    // Moves what memory holds to a new temporary file, where one can be made;
    // tried once.
    void spill();

    std::size_t memoryBytes_;
    std::string memory_;
    int fd_ = -1;
    bool spillTried_ = false;
    int error_ = 0;  // first failure to write the temporary file (errno)
    std::string folder_;
};

}  // namespace common
