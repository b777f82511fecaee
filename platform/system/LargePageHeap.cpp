#include "platform/system/LargePageHeap.hpp"

#include <cstdint>
#include <cstdlib>

#include "platform/core/Target.hpp"

#ifdef QV_GLIBC_HEAP
#include <malloc.h>
#include <sys/mman.h>
#endif

namespace platform {

bool ServeHeapFromLargePages(std::size_t bytes) {
#if defined(QV_GLIBC_HEAP) && !defined(QV_SANITIZER_HEAP)
    constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
    if (bytes < kLargePage || bytes > (std::size_t{1} << 29)) return false;
    // Blocks up to twice `bytes` come from the heap rather than from mappings of
    // their own, and one heap serves every thread: otherwise the large blocks and
    // the driver's threads would each start on fresh small pages. The heap is
    // given back to the system only past the same size.
    const int limit = static_cast<int>(2 * bytes);
    if (mallopt(M_MMAP_THRESHOLD, limit) == 0 || mallopt(M_TRIM_THRESHOLD, limit) == 0 ||
        mallopt(M_ARENA_MAX, 1) == 0) {
        return false;
    }
    void* block = std::malloc(bytes);
    if (block == nullptr) return false;
    const auto first = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t start = (first + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t end = (first + bytes) & ~(kLargePage - 1);
    // Refused where the system has no large pages: the heap then stays as it is.
    if (end > start) static_cast<void>(madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE));
    std::free(block);
    return true;
#else
    static_cast<void>(bytes);
    return false;
#endif
}

}  // namespace platform
