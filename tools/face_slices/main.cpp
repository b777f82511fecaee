// Cuts the greeting's faces into the slices the web page fetches for a link
// (greeting/FaceSlices.hpp): face_slices OUTPUT-FOLDER. Each face is read from
// Debian's font folders; a face kept whole is copied as it is, every other
// slice is the face cut down to the characters of the slice. Prints how many
// slices and bytes each face gave.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "greeting/FaceSet.hpp"
#include "greeting/FaceSlices.hpp"
#include "greeting/GreetingFaces.hpp"
#include "platform/text/FaceSubset.hpp"

namespace fs = std::filesystem;

namespace {

bool Write(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: face_slices OUTPUT-FOLDER\n");
        return 2;
    }
    const fs::path output = argv[1];
    std::error_code failure;
    fs::create_directories(output, failure);
    const FaceSet::Locator system = FaceSet::InSystemFolders();
    for (std::size_t face = 0; face < GreetingFaces().size(); ++face) {
        const GreetingFace& f = GreetingFaces()[face];
        const FaceFile file = system(face, "all");
        const std::vector<char32_t> characters = platform::FaceCharacters(file.path, file.index);
        if (characters.empty()) {
            std::fprintf(stderr, "face_slices: %s has no characters: is %s installed?\n", file.path.string().c_str(),
                         f.package);
            return 1;
        }
        std::map<std::string, std::vector<char32_t>> slices;
        for (const char32_t c : characters)
            if (std::string slice = SliceOf(face, c); !slice.empty()) slices[slice].push_back(c);
        std::uintmax_t bytes = 0;
        for (const auto& [slice, members] : slices) {
            const fs::path target = output / SliceFileName(face, slice);
            if (slice == "all") {
                fs::copy_file(file.path, target, fs::copy_options::overwrite_existing, failure);
                if (failure) {
                    std::fprintf(stderr, "face_slices: cannot copy %s: %s\n", file.path.string().c_str(),
                                 failure.message().c_str());
                    return 1;
                }
                bytes += fs::file_size(target, failure);
                continue;
            }
            std::vector<std::uint8_t> cut;
            std::string error;
            if (!platform::SubsetFace(file.path, file.index, members, SliceCutting(face), cut, error)) {
                std::fprintf(stderr, "face_slices: %s\n", error.c_str());
                return 1;
            }
            if (!Write(target, cut)) {
                std::fprintf(stderr, "face_slices: cannot write %s\n", target.string().c_str());
                return 1;
            }
            bytes += cut.size();
        }
        std::printf("%s: %zu slices, %ju bytes\n", f.name, slices.size(), bytes);
    }
    return 0;
}
