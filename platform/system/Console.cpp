/*
 * Asks the C run time whether a stream's descriptor is a terminal; null counts as no terminal.
 */
#include "platform/system/Console.hpp"

#include "platform/core/Target.hpp"

#ifdef QV_WINDOWS
#include <io.h>
#else
#include <unistd.h>
#endif

namespace platform {

bool IsTerminal(std::FILE* stream) {
    if (stream == nullptr) return false;
#ifdef QV_WINDOWS
    return _isatty(_fileno(stream)) != 0;
#else
    return ::isatty(::fileno(stream)) == 1;
#endif
}

}  // namespace platform
