// Rewrites the reference images of the show: reference_images <folder> writes
// tick-NNNNNN.png for each reference tick. Run it (make reference-images) only
// when a change of the show's look is meant; the reference test compares
// against these files.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics/PngCodec.hpp"
#include "record/ReferenceFrames.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: reference_images <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code failure;
    std::filesystem::create_directories(folder, failure);
    const std::vector<std::int64_t> ticks(ReferenceTicks.begin(), ReferenceTicks.end());
    std::vector<std::vector<std::uint8_t>> frames;
    std::string error;
    if (!RenderReferenceFrames(ticks, frames, error)) {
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
