#pragma once
// The largest single block a piece of code asks operator new for (every
// std::vector, std::string and make_unique goes through it). It shows, without
// depending on how much memory the machine gives a test, that a reader did not
// make room for a size a file only claims.
//
// Include this header in exactly one source file of a test program: it replaces
// the program's global operator new and delete.
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace allocation_probe {

inline std::atomic<bool> g_watching{false};
inline std::atomic<std::size_t> g_largest{0};

inline void Note(std::size_t size) {
    if (!g_watching.load(std::memory_order_relaxed)) return;
    std::size_t seen = g_largest.load(std::memory_order_relaxed);
    while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
    }
}

// The largest block `work` asked for.
template <typename Work>
std::size_t LargestBlock(Work&& work) {
    g_largest.store(0);
    g_watching.store(true);
    work();
    g_watching.store(false);
    return g_largest.load();
}

}  // namespace allocation_probe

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
