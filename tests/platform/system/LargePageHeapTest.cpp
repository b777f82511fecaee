// The heap set aside on large pages: the blocks that follow come from it rather
// than from mappings of their own, and the system backs it with large pages
// where it offers them.
#include "platform/system/LargePageHeap.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/core/Target.hpp"

#if defined(QV_GLIBC_HEAP) && !defined(QV_SANITIZER_HEAP)
#include <malloc.h>
#endif

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// The heap the setting applies to: glibc's own, not a sanitizer's.
#if defined(QV_GLIBC_HEAP) && !defined(QV_SANITIZER_HEAP)

// The process's anonymous memory on large pages, in KiB, as the system counts it.
long AnonymousLargePagesKiB() {
    std::ifstream in("/proc/self/smaps_rollup");
    std::string key;
    while (in >> key) {
        if (key == "AnonHugePages:") {
            long kib = -1;
            in >> kib;
            return kib;
        }
        in.ignore(1 << 16, '\n');
    }
    return -1;
}

// False where large pages are switched off ("[never]") or the system has none.
bool SystemOffersLargePages() {
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(in, modes);
    return !modes.empty() && modes.find("[never]") == std::string::npos;
}

// Run in a child of its own: the heap's settings last as long as the process.
// Each failed check ends it with a code of its own.
[[noreturn]] void TouchABlockAfterTheSetting() {
    const long largeBefore = AnonymousLargePagesKiB();
    if (!platform::ServeHeapFromLargePages(32 * kMiB)) std::_Exit(1);
    const std::size_t mappedBefore = mallinfo2().hblkhd;
    auto* block = static_cast<unsigned char*>(std::malloc(8 * kMiB));
    if (block == nullptr) std::_Exit(2);
    if (mallinfo2().hblkhd != mappedBefore) std::_Exit(3);  // a mapping of its own, outside the heap
    std::memset(block, 1, 8 * kMiB);
    if (SystemOffersLargePages() && AnonymousLargePagesKiB() - largeBefore < 2048) std::_Exit(4);
    std::free(block);
    std::_Exit(0);
}

TEST(LargePageHeap, LaterBlocksComeFromTheHeapOnLargePages) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(TouchABlockAfterTheSetting(), testing::ExitedWithCode(0), "");
}
#else
TEST(LargePageHeap, IsLeftAloneWhereTheHeapIsNotTheCLibrarys) {
    EXPECT_FALSE(platform::ServeHeapFromLargePages(32 * kMiB));
}
#endif

// Refused before anything is set: less than one large page, or more than a heap
// should set aside at once.
TEST(LargePageHeap, RefusesSizesOutsideItsRange) {
    for (const std::size_t bytes : {std::size_t{0}, kMiB, 1024 * kMiB}) {
        EXPECT_FALSE(platform::ServeHeapFromLargePages(bytes)) << bytes << " bytes";
    }
}

}  // namespace
