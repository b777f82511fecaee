#pragma once
// The C heap served from the system's large pages.
//
// A program that starts a GL driver touches tens of megabytes of fresh memory
// before its first frame (the driver's context, the GLSL compiler's trees, the
// textures), and on a virtual machine each first touch of a 4 KiB page is costly.
// A block of the heap marked for large pages faults in 2 MiB at a time instead.
#include <cstddef>

namespace platform {

// Grows the heap by `bytes` at once, asks the system to back that stretch with
// large pages, and hands it back to the heap, which keeps it: the allocations
// that follow, of every thread and of every size up to `bytes`, come from it.
// Call it first thing in main, before other threads start. True when the heap
// took the setting; false where the C library has no such heap (Windows, the
// browser, the sanitizers' allocators) or refused it. Where the system offers no
// large pages, the heap still keeps its block, and nothing else changes.
bool ServeHeapFromLargePages(std::size_t bytes);

}  // namespace platform
