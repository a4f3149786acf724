#pragma once
// Memory for large buffers that are written or read from start to end.
//
// Each small page of memory costs a fault when it is first touched, and a
// fault costs as much as clearing a few dozen pages (more in a virtual
// machine). A region of a megabyte or more is therefore a memory mapping of
// its own on large pages: one fault per large page, though the last one may
// stay partly empty, so that its memory at most doubles. Smaller regions come
// from the usual heap.
#include <cstddef>
#include <string>

namespace common {

// A large page's size.
inline constexpr std::size_t largePage = std::size_t{2} << 20;

// Regions of at least this size start on a large page of their own.
inline constexpr std::size_t largeRegion = largePage / 2;

// Uninitialised memory for `bytes` bytes; throws std::bad_alloc.
void* allocateLarge(std::size_t bytes);
// Gives back what allocateLarge gave for the same number of bytes.
void deallocateLarge(void* region, std::size_t bytes) noexcept;

template <class T>
struct LargePageAllocator {
    using value_type = T;

    LargePageAllocator() = default;
    template <class U>
    LargePageAllocator(const LargePageAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) { return static_cast<T*>(allocateLarge(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { deallocateLarge(p, n * sizeof(T)); }

    friend bool operator==(const LargePageAllocator&, const LargePageAllocator&) { return true; }
};

// A text that grows large, such as a whole output written line by line.
using LargeString = std::basic_string<char, std::char_traits<char>, LargePageAllocator<char>>;

}  // namespace common
