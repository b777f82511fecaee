#pragma once
// The largest single block a piece of code asks for (every std::vector,
// std::string and make_unique included). It shows, without depending on how
// much memory the machine gives a test, that a reader did not make room for a
// size a file only claims.
//
// A test program that uses it gets AllocationProbe.cpp from the support
// library: in a plain build that replaces the program's global operator new
// and delete; under AddressSanitizer, which owns those, it installs the
// sanitizer's allocation hook.
#include <cstddef>

namespace allocation_probe {

// Watching starts with Start and ends with Stop, which gives the largest block
// asked for in between.
void Start();
std::size_t Stop();

// The largest block `work` asked for.
template <typename Work>
std::size_t LargestBlock(Work&& work) {
    Start();
    work();
    return Stop();
}

// True when the probe sees blocks at all, so that a test of "no large block"
// cannot pass because nothing was watched.
bool Watches();

}  // namespace allocation_probe
