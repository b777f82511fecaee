#pragma once
// How the system names program files and finds them along PATH, for
// FindProgram: answered by ChildProcessPosix.cpp or ChildProcessWindows.cpp,
// whichever the build compiles.
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// The character between the folders of PATH.
char PathListSeparator();
// What is tried after a program's name, in order ("" for the name as given first).
std::vector<std::string> ProgramSuffixes();
// Whether this process may start the regular file at `path`.
bool MayStart(const std::filesystem::path& path);

}  // namespace platform
