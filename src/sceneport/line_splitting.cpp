#include "sceneport/line_splitting.h"

#include <bit>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sceneport {

namespace {

// Cuts the text into `lines` at each CR and LF it is shown, in order.
class LineCutter {
public:
    LineCutter(std::string_view text, std::vector<std::string_view>& lines) : text_(text), lines_(lines) {}

    // The line end at `at` ends a line; the LF of a CR LF goes with the CR
    // (one that the search meets apart from it is passed over).
    void endAt(std::size_t at) {
        if (at < start_) return;
        lines_.emplace_back(text_.data() + start_, at - start_);
        const bool crLf = text_[at] == '\r' && at + 1 < text_.size() && text_[at + 1] == '\n';
        start_ = at + (crLf ? 2 : 1);
    }
    // The line after the last line end, unless that ends the text.
    void finish() {
        if (start_ < text_.size()) lines_.emplace_back(text_.data() + start_, text_.size() - start_);
    }

private:
    std::string_view text_;
    std::vector<std::string_view>& lines_;
    std::size_t start_ = 0;
};

}  // namespace

// Cuts at CR, LF and CR LF into `lines` (emptied first); a final line end
// gives no extra empty line.
void splitInto(std::string_view text, std::vector<std::string_view>& lines) {
    lines.clear();
    LineCutter cutter(text, lines);
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time, a bit for each CR and LF among them: scripts'
    // lines are short, and a search per line for each kind of line end
    // would cost two calls a line. Elsewhere the bytes are looked at one by
    // one, as the last few are here.
    const __m128i crs = _mm_set1_epi8('\r');
    const __m128i lfs = _mm_set1_epi8('\n');
    for (; i + 16 <= size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const unsigned cr = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, crs)));
        const unsigned lf = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lfs)));
        // An LF right after a CR ends no line of its own.
        for (unsigned ends = cr | (lf & ~(cr << 1)); ends != 0; ends &= ends - 1)
            cutter.endAt(i + static_cast<std::size_t>(std::countr_zero(ends)));
    }
#endif
    for (; i < size; ++i)
        if (data[i] == '\r' || data[i] == '\n') cutter.endAt(i);
    cutter.finish();
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    splitInto(text, lines);
    return lines;
}

}  // namespace sceneport
