#include "common/large_pages.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>

namespace common {
namespace {

std::size_t mappingSize(std::size_t bytes) { return (bytes + largePage - 1) & ~(largePage - 1); }

}  // namespace

void* allocateLarge(std::size_t bytes) {
    if (bytes < largeRegion) return ::operator new(bytes);
    // The mapping starts on a large page: the slack mapped to find that
    // start is given back.
    const std::size_t size = mappingSize(bytes);
    void* area = ::mmap(nullptr, size + largePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) throw std::bad_alloc();
    const auto begin = reinterpret_cast<std::uintptr_t>(area);
    const std::uintptr_t aligned = (begin + largePage - 1) & ~(largePage - 1);
    if (aligned > begin) ::munmap(area, aligned - begin);
    if (const std::uintptr_t after = begin + largePage - aligned; after > 0)
        ::munmap(reinterpret_cast<void*>(aligned + size), after);
    // Only advice: where the system gives no large pages, small ones serve.
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void deallocateLarge(void* region, std::size_t bytes) noexcept {
    if (bytes < largeRegion) ::operator delete(region);
    else ::munmap(region, mappingSize(bytes));
}

}  // namespace common
