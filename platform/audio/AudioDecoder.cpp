#include "platform/audio/AudioDecoder.hpp"

#include <SDL.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <libopenmpt/libopenmpt.hpp>
#include <optional>
#include <ostream>
#include <streambuf>
#include <system_error>

namespace platform {
namespace {

// libopenmpt reports load warnings to a stream; the engine has no log.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

class ModuleDecoder final : public AudioDecoder {
public:
    ModuleDecoder(int sampleRate) : log_(&nullBuffer_), sampleRate_(sampleRate) {}

    // False when libopenmpt rejects the data.
    bool Load(const void* data, std::size_t size) {
        try {
            module_.emplace(data, size, log_);
        } catch (...) {
            return false;
        }
        Configure();
        return true;
    }
    bool Load(std::istream& in) {
        try {
            module_.emplace(in, log_);
        } catch (...) {
            return false;
        }
        Configure();
        return true;
    }

    std::size_t Read(float* out, std::size_t frames) override {
        std::size_t done = 0;
        try {
            while (done < frames) {
                const std::size_t got = module_->read_interleaved_stereo(sampleRate_, frames - done, out + 2 * done);
                if (got == 0) break;
                done += got;
            }
        } catch (...) {
            // A module that fails while playing ends there.
        }
        return done;
    }
    bool IsModule() const override { return true; }

private:
    void Configure() {
        // Play on for ever: the show's music must not fall silent after one pass.
        module_->set_repeat_count(-1);
        // Four-channel modules pan hard left and right; half separation is easier on the ear.
        module_->set_render_param(openmpt::module::RENDER_STEREOSEPARATION_PERCENT, 50);
    }

    NullBuffer nullBuffer_;
    std::ostream log_;
    int sampleRate_;
    std::optional<openmpt::module> module_;
};

// Byte sources behind libsndfile's virtual I/O.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual sf_count_t Length() = 0;
    virtual sf_count_t Seek(sf_count_t offset, int whence) = 0;
    virtual sf_count_t Read(void* ptr, sf_count_t count) = 0;
    virtual sf_count_t Tell() = 0;
};

class MemorySource final : public ByteSource {
public:
    MemorySource(const void* data, std::size_t size)
        : data_(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size) {}
    sf_count_t Length() override { return static_cast<sf_count_t>(data_.size()); }
    sf_count_t Seek(sf_count_t offset, int whence) override {
        sf_count_t base = whence == SEEK_CUR ? pos_ : whence == SEEK_END ? Length() : 0;
        const sf_count_t target = base + offset;
        if (target < 0 || target > Length()) return -1;
        pos_ = target;
        return pos_;
    }
    sf_count_t Read(void* ptr, sf_count_t count) override {
        const sf_count_t n = std::clamp<sf_count_t>(count, 0, Length() - pos_);
        if (n > 0) std::memcpy(ptr, data_.data() + pos_, static_cast<std::size_t>(n));
        pos_ += n;
        return n;
    }
    sf_count_t Tell() override { return pos_; }

private:
    std::vector<std::uint8_t> data_;
    sf_count_t pos_ = 0;
};

class FileSource final : public ByteSource {
public:
    FileSource(const std::filesystem::path& path, sf_count_t length, std::size_t bufferBytes)
        : buffer_(std::max<std::size_t>(bufferBytes, 1)), length_(length) {
        // The read buffer must be in place before the file is opened.
        in_.rdbuf()->pubsetbuf(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        in_.open(path, std::ios::binary);
    }
    bool IsOpen() const { return in_.is_open(); }
    sf_count_t Length() override { return length_; }
    sf_count_t Seek(sf_count_t offset, int whence) override {
        in_.clear();
        const auto dir = whence == SEEK_CUR ? std::ios::cur : whence == SEEK_END ? std::ios::end : std::ios::beg;
        in_.seekg(offset, dir);
        if (!in_) {
            in_.clear();
            return -1;
        }
        return Tell();
    }
    sf_count_t Read(void* ptr, sf_count_t count) override {
        if (count <= 0) return 0;
        in_.read(static_cast<char*>(ptr), count);
        const sf_count_t n = in_.gcount();
        in_.clear();
        return n;
    }
    sf_count_t Tell() override {
        const auto p = in_.tellg();
        return p < 0 ? -1 : static_cast<sf_count_t>(p);
    }

private:
    std::vector<char> buffer_;  // the stream's read buffer; must outlive it
    std::ifstream in_;
    sf_count_t length_;
};

sf_count_t VioLength(void* user) { return static_cast<ByteSource*>(user)->Length(); }
sf_count_t VioSeek(sf_count_t offset, int whence, void* user) {
    return static_cast<ByteSource*>(user)->Seek(offset, whence);
}
sf_count_t VioRead(void* ptr, sf_count_t count, void* user) { return static_cast<ByteSource*>(user)->Read(ptr, count); }
sf_count_t VioWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t VioTell(void* user) { return static_cast<ByteSource*>(user)->Tell(); }

class SampledDecoder final : public AudioDecoder {
public:
    ~SampledDecoder() override {
        if (resampler_) SDL_FreeAudioStream(resampler_);
        if (file_) sf_close(file_);
    }

    bool Open(std::unique_ptr<ByteSource> source, int sampleRate) {
        source_ = std::move(source);
        static SF_VIRTUAL_IO vio{VioLength, VioSeek, VioRead, VioWrite, VioTell};
        SF_INFO info{};
        file_ = sf_open_virtual(&vio, SFM_READ, &info, source_.get());
        if (!file_) return false;
        if (info.channels <= 0 || info.samplerate <= 0) return false;
        channels_ = info.channels;
        chunk_.resize(kChunkFrames * static_cast<std::size_t>(channels_));
        stereo_.resize(kChunkFrames * 2);
        if (info.samplerate != sampleRate) {
            resampler_ = SDL_NewAudioStream(AUDIO_F32SYS, 2, info.samplerate, AUDIO_F32SYS, 2, sampleRate);
            if (!resampler_) return false;
        }
        return true;
    }

    std::size_t Read(float* out, std::size_t frames) override {
        if (!resampler_) {
            std::size_t done = 0;
            while (done < frames) {
                const std::size_t got = ReadStereo(out + 2 * done, std::min(frames - done, kChunkFrames));
                if (got == 0) break;
                done += got;
            }
            return done;
        }
        const int wanted = static_cast<int>(frames * 2 * sizeof(float));
        while (!ended_ && SDL_AudioStreamAvailable(resampler_) < wanted) {
            const std::size_t got = ReadStereo(stereo_.data(), kChunkFrames);
            if (got == 0) {
                SDL_AudioStreamFlush(resampler_);
                ended_ = true;
                break;
            }
            if (SDL_AudioStreamPut(resampler_, stereo_.data(), static_cast<int>(got * 2 * sizeof(float))) != 0) {
                ended_ = true;
                break;
            }
        }
        const int bytes = SDL_AudioStreamGet(resampler_, out, wanted);
        return bytes > 0 ? static_cast<std::size_t>(bytes) / (2 * sizeof(float)) : 0;
    }
    bool IsModule() const override { return false; }

private:
    static constexpr std::size_t kChunkFrames = 1024;

    // Reads up to `frames` (at most one chunk) and maps them to stereo: mono
    // goes to both sides, more than two channels keep the front pair.
    std::size_t ReadStereo(float* out, std::size_t frames) {
        const sf_count_t got = sf_readf_float(file_, chunk_.data(), static_cast<sf_count_t>(frames));
        if (got <= 0) return 0;
        const std::size_t n = static_cast<std::size_t>(got);
        for (std::size_t i = 0; i < n; ++i) {
            const float* in = chunk_.data() + i * static_cast<std::size_t>(channels_);
            out[2 * i] = in[0];
            out[2 * i + 1] = channels_ > 1 ? in[1] : in[0];
        }
        return n;
    }

    std::unique_ptr<ByteSource> source_;
    SNDFILE* file_ = nullptr;
    SDL_AudioStream* resampler_ = nullptr;
    int channels_ = 0;
    bool ended_ = false;
    std::vector<float> chunk_;
    std::vector<float> stereo_;
};

bool LooksLikeModule(const void* header, std::size_t headerSize, std::uint64_t fileSize) {
    try {
        return openmpt::probe_file_header(openmpt::probe_file_header_flags_default2,
                                          static_cast<const std::byte*>(header), headerSize,
                                          fileSize) != openmpt::probe_file_header_result_failure;
    } catch (...) {
        return false;
    }
}

}  // namespace

std::unique_ptr<AudioDecoder> OpenDecoderFromMemory(const void* data, std::size_t size, int sampleRate) {
    if (!data || size == 0) return nullptr;
    if (LooksLikeModule(data, size, size)) {
        auto module = std::make_unique<ModuleDecoder>(sampleRate);
        if (module->Load(data, size)) return module;
    }
    auto sampled = std::make_unique<SampledDecoder>();
    if (sampled->Open(std::make_unique<MemorySource>(data, size), sampleRate)) return sampled;
    return nullptr;
}

std::unique_ptr<AudioDecoder> OpenDecoderFromFile(const std::filesystem::path& path, std::size_t fileBufferBytes,
                                                  int sampleRate) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return nullptr;
    const auto length = std::filesystem::file_size(path, error);
    if (error || length == 0) return nullptr;

    std::vector<char> header(std::min<std::uintmax_t>(length, openmpt::probe_file_header_get_recommended_size()));
    {
        std::ifstream in(path, std::ios::binary);
        if (!in.read(header.data(), static_cast<std::streamsize>(header.size()))) return nullptr;
    }
    if (LooksLikeModule(header.data(), header.size(), length)) {
        std::ifstream in(path, std::ios::binary);
        auto module = std::make_unique<ModuleDecoder>(sampleRate);
        if (in && module->Load(in)) return module;
    }

    auto source = std::make_unique<FileSource>(path, static_cast<sf_count_t>(length), fileBufferBytes);
    if (!source->IsOpen()) return nullptr;
    auto sampled = std::make_unique<SampledDecoder>();
    if (sampled->Open(std::move(source), sampleRate)) return sampled;
    return nullptr;
}

}  // namespace platform
