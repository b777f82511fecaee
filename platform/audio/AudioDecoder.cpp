/*
 * Picks a decoder for a memory block or file by probing its header with libopenmpt, loading it as
 * a tracker module when the probe and the load both succeed, and otherwise opening it through
 * libsndfile. For libsndfile, the Vio callbacks route every read and seek to a ByteSource: a
 * private copy of the block, or a buffered file stream. ModuleDecoder renders stereo straight at
 * the requested rate and repeats for ever. SampledDecoder maps the file's channels to stereo and,
 * when the rates differ, keeps a sliding window of file frames for cubic interpolation. Each
 * decoder owns its source, so nothing the caller passed is needed after opening.
 */
#include "platform/audio/AudioDecoder.hpp"

#include "platform/core/Target.hpp"

// A build without libsndfile (the web page) plays tracker modules only.
#ifndef QV_NO_SAMPLED_AUDIO
#include <sndfile.h>
#endif

#include <algorithm>
#include <cmath>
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
    // Returning the character rather than EOF tells the stream the write succeeded, so load
    // warnings are dropped without putting log_ into a failed state.
    int overflow(int c) override { return c; }
};

// Plays a tracker module through libopenmpt; one of the Load overloads must succeed before Read,
// which uses module_ without checking it.
class ModuleDecoder final : public AudioDecoder {
public:
    // log_ is bound to nullBuffer_, which is declared before it and so is already constructed
    // here; swapping those two fields would hand the stream an unbuilt buffer.
    ModuleDecoder(int sampleRate) : log_(&nullBuffer_), sampleRate_(sampleRate) {}

    // False when libopenmpt rejects the data.
    bool Load(const void* data, std::size_t size) {
        try {
            // Any exception from the module constructor counts as a rejected file, not only a
            // format error; module_ is left empty then.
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
                // libopenmpt may return fewer frames than asked, so the loop asks again for the
                // rest, two floats per frame; a request for 1024 that yields 600 next asks for 424
                // at out + 1200.
                const std::size_t got = module_->read_interleaved_stereo(sampleRate_, frames - done, out + 2 * done);
                // Zero frames ends the loop, and the short count tells the caller the sound is
                // over.
                if (got == 0) break;
                done += got;
            }
        } catch (...) {
            // A module that fails while playing ends there.
        }
        // Frames rendered before an exception are still reported, so the caller sees a short read
        // and treats the module as ended.
        return done;
    }
    bool IsModule() const override { return true; }

private:
    // Runs after every successful load and before the first Read.
    void Configure() {
        // Play on for ever: the show's music must not fall silent after one pass.
        module_->set_repeat_count(-1);
        // Four-channel modules pan hard left and right; half separation is easier on the ear.
        module_->set_render_param(openmpt::module::RENDER_STEREOSEPARATION_PERCENT, 50);
    }

    NullBuffer nullBuffer_;
    std::ostream log_;
    int sampleRate_;
    // Empty until a Load succeeds.
    std::optional<openmpt::module> module_;
};

#ifndef QV_NO_SAMPLED_AUDIO
// Byte sources behind libsndfile's virtual I/O.
class ByteSource {
public:
    // Mirrors libsndfile's virtual I/O callbacks; both implementations return -1 from Seek on
    // failure and the number of bytes actually copied from Read.
    virtual ~ByteSource() = default;
    virtual sf_count_t Length() = 0;
    virtual sf_count_t Seek(sf_count_t offset, int whence) = 0;
    virtual sf_count_t Read(void* ptr, sf_count_t count) = 0;
    virtual sf_count_t Tell() = 0;
};

class MemorySource final : public ByteSource {
public:
    // Copies the bytes, so the source stays valid after the caller frees its block.
    MemorySource(const void* data, std::size_t size)
        : data_(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size) {}
    sf_count_t Length() override { return static_cast<sf_count_t>(data_.size()); }
    sf_count_t Seek(sf_count_t offset, int whence) override {
        // Any whence other than SEEK_CUR or SEEK_END is treated as SEEK_SET.
        sf_count_t base = whence == SEEK_CUR ? pos_ : whence == SEEK_END ? Length() : 0;
        const sf_count_t target = base + offset;
        // A target outside 0..Length fails and leaves the position unchanged, while seeking
        // exactly to the end is allowed; with length 100 and position 40, SEEK_CUR by -50 gives
        // -10 and returns -1.
        if (target < 0 || target > Length()) return -1;
        pos_ = target;
        return pos_;
    }
    sf_count_t Read(void* ptr, sf_count_t count) override {
        // Clamps to the bytes left: with length 100 at position 90, a request for 20 copies 10,
        // and a negative count copies nothing.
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
    // length is the size the caller measured, and Length reports it without asking the stream; a
    // buffer size of zero becomes one byte.
    FileSource(const std::filesystem::path& path, sf_count_t length, std::size_t bufferBytes)
        : buffer_(std::max<std::size_t>(bufferBytes, 1)), length_(length) {
        // The read buffer must be in place before the file is opened.
        in_.rdbuf()->pubsetbuf(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        in_.open(path, std::ios::binary);
    }
    bool IsOpen() const { return in_.is_open(); }
    sf_count_t Length() override { return length_; }
    sf_count_t Seek(sf_count_t offset, int whence) override {
        // A read that reached the end leaves eofbit and failbit set, which would make seekg fail;
        // clearing them first lets libsndfile seek back after reading to the end.
        in_.clear();
        const auto dir = whence == SEEK_CUR ? std::ios::cur : whence == SEEK_END ? std::ios::end : std::ios::beg;
        in_.seekg(offset, dir);
        // The flags are cleared again so that later reads and tells still work, and -1 tells
        // libsndfile the seek failed.
        if (!in_) {
            in_.clear();
            return -1;
        }
        return Tell();
    }
    sf_count_t Read(void* ptr, sf_count_t count) override {
        if (count <= 0) return 0;
        // A read past the end sets failbit but still copies what was there; gcount gives that
        // count, and the flags are cleared for the next call.
        in_.read(static_cast<char*>(ptr), count);
        const sf_count_t n = in_.gcount();
        in_.clear();
        return n;
    }
    sf_count_t Tell() override {
        const auto p = in_.tellg();
        // tellg yields -1 on failure, which is passed on as libsndfile's error value.
        return p < 0 ? -1 : static_cast<sf_count_t>(p);
    }

private:
    std::vector<char> buffer_;  // the stream's read buffer; must outlive it
    std::ifstream in_;
    sf_count_t length_;
};

// Trampolines from libsndfile's C callbacks to the ByteSource that was given as user data to
// sf_open_virtual.
sf_count_t VioLength(void* user) { return static_cast<ByteSource*>(user)->Length(); }
sf_count_t VioSeek(sf_count_t offset, int whence, void* user) {
    return static_cast<ByteSource*>(user)->Seek(offset, whence);
}
sf_count_t VioRead(void* ptr, sf_count_t count, void* user) { return static_cast<ByteSource*>(user)->Read(ptr, count); }
// The decoders only read, so a write reports zero bytes.
sf_count_t VioWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t VioTell(void* user) { return static_cast<ByteSource*>(user)->Tell(); }

// Decodes a libsndfile source to stereo, and Open must succeed before Read. Without resampling,
// frames come straight from the file. With it, frames_ holds a window of file frames starting at
// frame base_, and position_ walks through that window by step_ for each output frame.
class SampledDecoder final : public AudioDecoder {
public:
    // This runs before source_ is destroyed, because members are destroyed after the destructor
    // body; libsndfile may use the source until sf_close.
    ~SampledDecoder() override {
        if (file_) sf_close(file_);
    }

    bool Open(std::unique_ptr<ByteSource> source, int sampleRate) {
        // source_ is stored first because its pointer is the user data that every callback
        // receives for as long as the file is open.
        source_ = std::move(source);
        // One shared table of function pointers serves every decoder; the state for each file
        // travels in the user pointer.
        static SF_VIRTUAL_IO vio{VioLength, VioSeek, VioRead, VioWrite, VioTell};
        SF_INFO info{};
        file_ = sf_open_virtual(&vio, SFM_READ, &info, source_.get());
        if (!file_) return false;
        // When the header reports no channels or no rate, file_ stays open and the destructor
        // closes it.
        if (info.channels <= 0 || info.samplerate <= 0) return false;
        channels_ = info.channels;
        chunk_.resize(kChunkFrames * static_cast<std::size_t>(channels_));
        resampling_ = info.samplerate != sampleRate;
        // A 44100 Hz file played at 48000 Hz gives a step of 0.91875, so each output frame
        // advances a little less than one file frame.
        step_ = static_cast<double>(info.samplerate) / sampleRate;
        // The interpolation looks one frame back: the file starts after one silent frame.
        frames_.assign(2, 0.0f);
        // frames_ index 0 holds file frame -1, the silent frame just stored.
        base_ = -1;
        return true;
    }

    std::size_t Read(float* out, std::size_t frames) override {
        if (!resampling_) {
            std::size_t done = 0;
            while (done < frames) {
                // Chunks are capped at kChunkFrames because chunk_ holds only that many frames of
                // the file's channels.
                const std::size_t got = ReadStereo(out + 2 * done, std::min(frames - done, kChunkFrames));
                if (got == 0) break;
                done += got;
            }
            return done;
        }
        // Four-point cubic (Catmull-Rom) interpolation between the file's frames.
        std::size_t done = 0;
        while (done < frames) {
            // at is the file frame at or before the position; the curve between at and at + 1
            // needs frames at - 1 through at + 2.
            const auto at = static_cast<std::int64_t>(std::floor(position_));
            // Once the file has ended, output stops when the position passes its last frame;
            // frames beyond it read as zero, so the last stretch bends toward silence.
            if (ended_ && at >= end_) break;
            // Ensure returns false after loading more frames, possibly dropping old ones and
            // moving base_, so the position is checked again before interpolating.
            if (!Ensure(at + 2)) continue;
            // t is the fraction between at and at + 1: t = 0 yields p1 exactly, and t close to 1
            // approaches p2.
            const double t = position_ - static_cast<double>(at);
            for (int c = 0; c < 2; ++c) {
                const double p0 = Frame(at - 1, c), p1 = Frame(at, c), p2 = Frame(at + 1, c), p3 = Frame(at + 2, c);
                // Horner form of the Catmull-Rom curve: with p0 = p1 = 0, p2 = p3 = 1 and t = 0.5,
                // this gives 0 + 0.5·0.5·(1 + 0.5·(3 − 1)) = 0.5.
                const double v = p1 + 0.5 * t *
                                          (p2 - p0 +
                                           t * (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3 + t * (3.0 * (p1 - p2) + p3 - p0)));
                out[2 * done + static_cast<std::size_t>(c)] = static_cast<float>(v);
            }
            ++done;
            position_ += step_;
        }
        return done;
    }
    bool IsModule() const override { return false; }

private:
    static constexpr std::size_t kChunkFrames = 1024;

    // Reads up to `frames` (at most one chunk) and maps them to stereo: mono
    // goes to both sides, more than two channels keep the front pair.
    std::size_t ReadStereo(float* out, std::size_t frames) {
        // libsndfile fills chunk_ with frames of all the file's channels interleaved, and got
        // counts frames, not samples.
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

    // Makes frame `last` available (or learns that the file ended). False when
    // it read more and the caller should look again.
    bool Ensure(std::int64_t last) {
        const auto held = static_cast<std::int64_t>(frames_.size() / 2);
        // There is nothing to read when the file has ended or when frame last already lies in the
        // window base_ .. base_ + held − 1.
        if (ended_ || last < base_ + held) return true;
        // Drop what the interpolation no longer needs, then read another chunk.
        const auto keep = static_cast<std::int64_t>(std::floor(position_)) - 1;
        if (keep > base_) {
            // drop is capped at what is held, so a position beyond the window empties it rather
            // than erasing out of range.
            const auto drop = static_cast<std::size_t>(std::min(keep - base_, held));
            frames_.erase(frames_.begin(), frames_.begin() + static_cast<std::ptrdiff_t>(2 * drop));
            base_ += static_cast<std::int64_t>(drop);
        }
        const std::size_t old = frames_.size();
        frames_.resize(old + 2 * kChunkFrames);
        const std::size_t got = ReadStereo(frames_.data() + old, kChunkFrames);
        // Shrinks back to the frames actually read, so frames_ never holds unread zeros.
        frames_.resize(old + 2 * got);
        if (got == 0) {
            ended_ = true;
            // end_ is one past the last frame held, which is the file's last frame because nothing
            // more came.
            end_ = base_ + static_cast<std::int64_t>(frames_.size() / 2);
            return true;
        }
        return false;
    }

    double Frame(std::int64_t index, int channel) const {
        // Frames outside the window, whether past the end or already dropped, read as silence.
        const std::int64_t i = index - base_;
        if (i < 0 || 2 * i >= static_cast<std::int64_t>(frames_.size()))
            return 0.0;  // before the start or past the end
        return frames_[static_cast<std::size_t>(2 * i + channel)];
    }

    std::unique_ptr<ByteSource> source_;
    SNDFILE* file_ = nullptr;
    int channels_ = 0;
    // One chunk of the file's own interleaved channels, reused by every ReadStereo.
    std::vector<float> chunk_;

    bool resampling_ = false;
    double step_ = 1.0;          // file frames per output frame
    double position_ = 0.0;      // in file frames
    std::vector<float> frames_;  // stereo file frames from base_ on
    // The file frame index of the first pair in frames_; it starts at -1 for the silent lead-in
    // frame.
    std::int64_t base_ = 0;
    bool ended_ = false;
    std::int64_t end_ = 0;  // one past the file's last frame, once known
};
#endif

// Any probe result other than failure sends the data on to the module loader, which makes the
// final choice; an exception from the probe counts as not a module.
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
    // The whole block serves as the header for the probe, and its size as the file size.
    if (LooksLikeModule(data, size, size)) {
        auto module = std::make_unique<ModuleDecoder>(sampleRate);
        // A failed module load falls through to libsndfile rather than giving up.
        if (module->Load(data, size)) return module;
    }
#ifndef QV_NO_SAMPLED_AUDIO
    auto sampled = std::make_unique<SampledDecoder>();
    // MemorySource copies the block, so the decoder does not depend on data after this returns.
    if (sampled->Open(std::make_unique<MemorySource>(data, size), sampleRate)) return sampled;
#endif
    return nullptr;
}

std::unique_ptr<AudioDecoder> OpenDecoderFromFile(const std::filesystem::path& path, std::size_t fileBufferBytes,
                                                  int sampleRate) {
    std::error_code error;
    // The error_code overloads report failures without throwing, so a missing path or a directory
    // returns null here.
    if (!std::filesystem::is_regular_file(path, error)) return nullptr;
    const auto length = std::filesystem::file_size(path, error);
    if (error || length == 0) return nullptr;

    // The probe gets at most libopenmpt's recommended header size, or the whole file if that is
    // shorter.
    std::vector<char> header(std::min<std::uintmax_t>(length, openmpt::probe_file_header_get_recommended_size()));
    {
        std::ifstream in(path, std::ios::binary);
        // A short read, such as a file that shrank after its size was taken, gives null.
        if (!in.read(header.data(), static_cast<std::streamsize>(header.size()))) return nullptr;
    }
    if (LooksLikeModule(header.data(), header.size(), length)) {
        // The module loader reads from a fresh stream at the start of the file.
        std::ifstream in(path, std::ios::binary);
        auto module = std::make_unique<ModuleDecoder>(sampleRate);
        if (in && module->Load(in)) return module;
    }

#ifdef QV_NO_SAMPLED_AUDIO
    // Only the libsndfile path uses the buffer size.
    static_cast<void>(fileBufferBytes);
#else
    // libsndfile streams from the file through a buffer of fileBufferBytes instead of loading it
    // whole.
    auto source = std::make_unique<FileSource>(path, static_cast<sf_count_t>(length), fileBufferBytes);
    if (!source->IsOpen()) return nullptr;
    auto sampled = std::make_unique<SampledDecoder>();
    if (sampled->Open(std::move(source), sampleRate)) return sampled;
#endif
    return nullptr;
}

}  // namespace platform
