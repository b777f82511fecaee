// The allocation probe: the largest block noted while it watches, through replaced
// operators new and delete, or AddressSanitizer's allocation hooks under it.
#include "tests/support/AllocationProbe.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace allocation_probe {
namespace {

std::atomic<bool> g_watching{false};
std::atomic<std::size_t> g_largest{0};

void Note(std::size_t size) {
    if (!g_watching.load(std::memory_order_relaxed)) return;
    std::size_t seen = g_largest.load(std::memory_order_relaxed);
    while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
    }
}

}  // namespace

void Start() {
    g_largest.store(0);
    g_watching.store(true);
}

std::size_t Stop() {
    g_watching.store(false);
    return g_largest.load();
}

}  // namespace allocation_probe

#if defined(__SANITIZE_ADDRESS__)

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));

namespace allocation_probe {
namespace {
void MallocHook(const volatile void*, std::size_t size) { Note(size); }
void FreeHook(const volatile void*) {}
[[maybe_unused]] const int g_hooked = __sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook);
}  // namespace
}  // namespace allocation_probe

#else

// These are the program's matched pair: what the new below gets from malloc, the
// deletes give back with free, which GCC, seeing the replaced operators, takes
// for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    allocation_probe::Note(size);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#endif

bool allocation_probe::Watches() {
    volatile std::size_t size = 12345;
    void* block = nullptr;
    const std::size_t seen = LargestBlock([&] { block = ::operator new(size); });
    ::operator delete(block);
    return seen >= 12345;
}
