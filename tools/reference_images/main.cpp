// Rewrites the reference images of the show: reference_images <folder> writes
// tick-NNNNNN.png for each reference tick. Run it (make reference-images) only
// when a change of the show's look is meant; the reference test compares
// against these files. reference_images <folder> --media FILE TICK... writes
// the back buffers of the given ticks of another archive's show (a greeting's),
// for the browser test to compare the page's with.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics/PngCodec.hpp"
#include "record/ReferenceFrames.hpp"

int main(int argc, char** argv) {
    const bool ofArchive = argc >= 5 && std::string(argv[2]) == "--media";
    if (argc != 2 && !ofArchive) {
        std::fprintf(stderr, "usage: reference_images <folder> [--media FILE TICK...]\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code failure;
    std::filesystem::create_directories(folder, failure);
    std::vector<std::int64_t> ticks(ReferenceTicks.begin(), ReferenceTicks.end());
    if (ofArchive) {
        ticks.clear();
        for (int i = 4; i < argc; ++i) ticks.push_back(std::strtoll(argv[i], nullptr, 10));
    }
    std::vector<std::vector<std::uint8_t>> frames;
    std::string error;
    if (!RenderReferenceFrames(ticks, frames, error, ofArchive ? std::filesystem::path(argv[3]) : std::filesystem::path())) {
        std::fprintf(stderr, "reference_images: %s\n", error.c_str());
        return 1;
    }
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const std::filesystem::path file = folder / ReferenceFileName(ticks[i]);
        if (!platform::EncodePng(file, ShowBackBufferSize, frames[i])) {
            std::fprintf(stderr, "reference_images: cannot write %s\n", file.string().c_str());
            return 1;
        }
        std::printf("wrote %s\n", file.string().c_str());
    }
    return 0;
}
