// Prints the files of the greeting's faces (greeting/GreetingFaces.hpp) as Debian
// installs them, each once, with the package that installs it:
// "FILE<tab>PACKAGE" a line. The Windows package carries these files and the
// packages' licences, for its quorvane-greeting.exe, which has no Debian folders
// to find them in.
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "greeting/GreetingFaces.hpp"

int main() {
    std::set<std::string> printed;
    for (const GreetingFace& face : GreetingFaces()) {
        const std::string file = (std::filesystem::path(face.folder) / face.file).string();
        if (printed.insert(file).second) std::printf("%s\t%s\n", file.c_str(), face.package);
    }
    return 0;
}
