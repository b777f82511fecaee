// Writes the template of a greeting as one file (greeting/OneFilePage.hpp)
// from the web page's template and files: one_file_page TEMPLATE OUTPUT
// FOLDER...; each file the page loads, and the show's program, is read from
// the first FOLDER that has it. The web build runs it, and quorvane-greeting
// --html and make.html fill what it writes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "greeting/OneFilePage.hpp"

namespace {

bool ReadFile(const std::filesystem::path& file, std::string& bytes) {
    std::error_code failure;
    if (!std::filesystem::is_regular_file(file, failure)) return false;
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: one_file_page TEMPLATE OUTPUT FOLDER...\n");
        return 2;
    }
    const std::filesystem::path output = argv[2];
    const std::vector<std::filesystem::path> folders(argv + 3, argv + argc);
    std::string pageTemplate, oneFile, error;
    if (!ReadFile(argv[1], pageTemplate)) {
        std::fprintf(stderr, "one_file_page: cannot read %s\n", argv[1]);
        return 1;
    }
    const PageFileReader read = [&](const std::string& name, std::string& bytes) {
        for (const std::filesystem::path& folder : folders)
            if (ReadFile(folder / name, bytes)) return true;
        return false;
    };
    if (!MakeOneFileTemplate(pageTemplate, read, oneFile, error)) {
        std::fprintf(stderr, "one_file_page: %s\n", error.c_str());
        return 1;
    }
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(oneFile.data(), static_cast<std::streamsize>(oneFile.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "one_file_page: cannot write %s\n", output.string().c_str());
        return 1;
    }
    return 0;
}
