#pragma once
// Decoders that turn a music file or memory block into interleaved stereo float
// frames at the engine's rate: tracker modules through libopenmpt (repeating at
// their end), and WAV, FLAC, Ogg and MP3 through libsndfile (resampled when the
// file's rate differs; a build without libsndfile, such as the web page, plays
// modules only). Used only inside the audio engine.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace platform {

class AudioDecoder {
public:
    virtual ~AudioDecoder() = default;
    // Writes up to `frames` stereo frames; fewer means the sound has ended.
    virtual std::size_t Read(float* interleavedStereo, std::size_t frames) = 0;
    virtual bool IsModule() const = 0;  // tests tell the decoders apart with it
};

// The decoder keeps its own copy of `data`. Null when the data is no format
// that can be played.
std::unique_ptr<AudioDecoder> OpenDecoderFromMemory(const void* data, std::size_t size, int sampleRate);

// Streams the file through a read buffer of `fileBufferBytes`. Null when the
// path is no readable regular file of a format that can be played.
std::unique_ptr<AudioDecoder> OpenDecoderFromFile(const std::filesystem::path& path, std::size_t fileBufferBytes,
                                                  int sampleRate);

}  // namespace platform
