/*
 * Finds the folder of the running program: SDL's base path first, then the target of
 * /proc/self/exe, and last the current folder when neither answers.
 */
#include "platform/system/ProgramFolder.hpp"

#include <SDL.h>

#include <string>
#include <system_error>

namespace platform {

std::filesystem::path ProgramFolder() {
    namespace fs = std::filesystem;
    if (char* base = SDL_GetBasePath()) {
        // SDL gives UTF-8 on every system.
        fs::path folder(std::u8string(reinterpret_cast<const char8_t*>(base)));
        SDL_free(base);
        if (!folder.empty()) return folder.parent_path();  // drops the trailing separator
    }
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    // The link exists only where /proc does; elsewhere the error moves on to the current folder.
    if (!error && self.has_parent_path()) return self.parent_path();
    return fs::current_path(error);
}

}  // namespace platform
