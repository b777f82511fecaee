// Preloaded into the show by the interrupt test (LD_PRELOAD): once the show's
// first SDL_Init has returned, the process receives the signal whose number
// QV_SIGNAL_AFTER_SDL_INIT holds, before the show goes on. SDL has then started
// its events, and with them, unless told otherwise, its own signal handlers.
#include <dlfcn.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>

extern "C" int SDL_Init(std::uint32_t flags) {
    using Init = int (*)(std::uint32_t);
    static const auto sdlInit = reinterpret_cast<Init>(dlsym(RTLD_NEXT, "SDL_Init"));
    static bool sent = false;
    const int result = sdlInit(flags);
    if (const char* signal = std::getenv("QV_SIGNAL_AFTER_SDL_INIT"); signal != nullptr && !sent) {
        sent = true;
        std::raise(std::atoi(signal));
    }
    return result;
}
