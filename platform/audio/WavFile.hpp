#pragma once
// Writes float samples into a 16-bit PCM WAV file (through libsndfile).
// Samples beyond -1 .. 1 are clipped rather than wrapped.
#include <cstddef>
#include <filesystem>
#include <string>

struct sf_private_tag;

namespace platform {

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();  // closes the file if still open
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates (or truncates) the file. False, with Error() telling why, on failure.
    [[nodiscard]] bool Open(const std::filesystem::path& file, int sampleRate, int channels);
    // `frames` frames of interleaved samples. False when not all could be written.
    [[nodiscard]] bool Write(const float* interleaved, std::size_t frames);
    // Completes the header. False when the file could not be finished.
    [[nodiscard]] bool Close();
    const std::string& Error() const { return error_; }

private:
    sf_private_tag* file_ = nullptr;
    std::string error_;
};

}  // namespace platform
