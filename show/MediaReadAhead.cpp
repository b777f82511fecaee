/*
 * Does the start-up's image decoding and module opening on a worker thread, and hands the results
 * to the main thread only for identical bytes. The constructor starts Prepare through `work_`; it
 * reads each image record and the module record from its own archive and fills `images_`,
 * `moduleBytes_` and `module_`. DecodeImage and OpenModule first wait for the worker, so those
 * members are never read while it writes them. When the bytes differ, or the worker got nothing,
 * they fall back to the direct call.
 */
#include "show/MediaReadAhead.hpp"

#include <algorithm>

#include "platform/audio/AudioEngine.hpp"
#include "platform/media/MediaArchive.hpp"
#include "platform/system/StartupTrace.hpp"

namespace {

// Sizes are compared first, so std::equal never reads past the end of `b`.
bool SameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace

TMediaReadAhead::TMediaReadAhead(std::filesystem::path archiveFile)
    : work_([this, file = std::move(archiveFile)] { Prepare(file); }) {}

// Waiting here keeps the worker from writing members that are being destroyed.
TMediaReadAhead::~TMediaReadAhead() { work_.Wait(); }

void TMediaReadAhead::Prepare(const std::filesystem::path& archiveFile) {
    // Whatever fails here is left to the main thread, which meets the same
    // failure and reports it as it always does.
    try {
        platform::MediaArchive archive(archiveFile);
        for (const char* record : ImageRecords) {
            Image image;
            // A missing record is skipped; an image that fails to decode is still kept, with
            // `decoded` false.
            if (!archive.ReadRecord(record, image.bytes)) continue;
            image.decoded = platform::DecodePng(image.bytes, image.png);
            images_.push_back(std::move(image));
        }
        // The decoder is opened at the engine's rate; OpenModule hands it over only for that same
        // rate.
        if (archive.ReadRecord(ModuleRecord, moduleBytes_)) {
            module_ = platform::OpenDecoderFromMemory(moduleBytes_.data(), moduleBytes_.size(),
                                                      platform::AudioEngine::kSampleRate);
        }
    } catch (...) {
        // Nothing may leave the worker; the main thread meets the same trouble.
        images_.clear();
        // After a throw nothing partial is left, so every later request is served directly.
        moduleBytes_.clear();
        module_.reset();
    }
    platform::TraceStartup("media read ahead (worker)");
}

bool TMediaReadAhead::DecodeImage(std::span<const std::uint8_t> bytes, platform::DecodedPng& out) {
    work_.Wait();
    for (const Image& image : images_) {
        if (!SameBytes(image.bytes, bytes)) continue;
        // These exact bytes already failed to decode, so the failure is returned without decoding
        // again.
        if (!image.decoded) return false;
        // The decoded image is copied out, so a later request for the same bytes gets it too.
        out = image.png;
        return true;
    }
    return platform::DecodePng(bytes, out);
}

std::unique_ptr<platform::AudioDecoder> TMediaReadAhead::OpenModule(const void* data, std::size_t size,
                                                                    int sampleRate) {
    work_.Wait();
    if (module_ && sampleRate == platform::AudioEngine::kSampleRate && data != nullptr &&
        SameBytes(moduleBytes_, std::span(static_cast<const std::uint8_t*>(data), size))) {
        // The decoder is handed over once: with `module_` moved out and its bytes cleared, a
        // second call opens its own.
        moduleBytes_.clear();
        return std::move(module_);
    }
    return platform::OpenDecoderFromMemory(data, size, sampleRate);
}
