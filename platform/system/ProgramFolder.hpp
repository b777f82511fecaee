#pragma once
// Where the running program file lies: the show, the recorder and the tools
// read media.asdb and find their fellow programs beside themselves.
#include <filesystem>

namespace platform {

// Folder of the running program file, without a trailing separator.
std::filesystem::path ProgramFolder();

}  // namespace platform
