#pragma once
// The start-up's slow media work, done on a worker while the main thread makes
// the window, the GL context and the shaders: the three images decoded and the
// music module opened, from an archive handle of the worker's own.
//
// The form still reads every record from its own archive, in its own order, and
// hands the bytes here: a result is used only for exactly the bytes it was made
// from, and anything the worker could not do (a missing record, a bad image, an
// archive that changed) is simply done again on the main thread. So the show
// sees, and reports, exactly what it would without the worker.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/AudioDecoder.hpp"
#include "platform/graphics/PngCodec.hpp"
#include "platform/system/BackgroundWork.hpp"

class TMediaReadAhead {
public:
    // The image records the start-up decodes, and the module it opens.
    static constexpr const char* ImageRecords[3] = {"particles.image", "font1.image", "shot.image"};
    static constexpr const char* ModuleRecord = "song.mod";

    // Starts the work at once.
    explicit TMediaReadAhead(std::filesystem::path archiveFile);
    ~TMediaReadAhead();
    TMediaReadAhead(const TMediaReadAhead&) = delete;
    TMediaReadAhead& operator=(const TMediaReadAhead&) = delete;

    // Each waits for the worker first.
    // DecodePng's result for `bytes`: from the worker when it decoded these very
    // bytes, else decoded here.
    bool DecodeImage(std::span<const std::uint8_t> bytes, platform::DecodedPng& out);
    // OpenDecoderFromMemory's result: the worker's decoder (once) when it opened
    // these very bytes at this rate, else opened here.
    std::unique_ptr<platform::AudioDecoder> OpenModule(const void* data, std::size_t size, int sampleRate);

private:
    struct Image {
        std::vector<std::uint8_t> bytes;
        bool decoded = false;
        platform::DecodedPng png;
    };

    void Prepare(const std::filesystem::path& archiveFile);

    std::vector<Image> images_;
    std::vector<std::uint8_t> moduleBytes_;
    std::unique_ptr<platform::AudioDecoder> module_;
    platform::BackgroundWork work_;  // last: it starts once everything above exists
};
