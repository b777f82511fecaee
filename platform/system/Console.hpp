#pragma once
// What a command-line program needs to know about where its text goes.
#include <cstdio>

namespace platform {

// True when `stream` is an interactive terminal (not a file or a pipe).
bool IsTerminal(std::FILE* stream);

}  // namespace platform
