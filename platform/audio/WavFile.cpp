#include "platform/audio/WavFile.hpp"

#include <sndfile.h>

#include <cerrno>
#include <system_error>

#include "platform/core/Target.hpp"

namespace platform {

// A writer dropped without Close has nobody to tell of a failure.
WavWriter::~WavWriter() { static_cast<void>(Close()); }

bool WavWriter::Open(const std::filesystem::path& file, int sampleRate, int channels) {
    static_cast<void>(Close());  // a file left open before is given up
    error_.clear();
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
#ifdef QV_WINDOWS
    // There the narrow call takes names in the ANSI code page; the wide one takes any.
    file_ = sf_wchar_open(file.c_str(), SFM_WRITE, &info);
#else
    file_ = sf_open(file.c_str(), SFM_WRITE, &info);
#endif
    if (file_ == nullptr) {
        error_ = sf_strerror(nullptr);
        return false;
    }
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return true;
}

bool WavWriter::Write(const float* interleaved, std::size_t frames) {
    if (file_ == nullptr) return false;
    errno = 0;
    const sf_count_t written = sf_writef_float(file_, interleaved, static_cast<sf_count_t>(frames));
    if (written != static_cast<sf_count_t>(frames)) {
        error_ = errno != 0 ? std::generic_category().message(errno) : sf_strerror(file_);
        return false;
    }
    return true;
}

bool WavWriter::Close() {
    if (file_ == nullptr) return error_.empty();
    // The header's sizes are written here; a full disk can fail it too.
    sf_write_sync(file_);
    const int failure = sf_error(file_);
    const int closed = sf_close(file_);
    file_ = nullptr;
    if (failure != SF_ERR_NO_ERROR || closed != 0) {
        if (error_.empty()) error_ = sf_error_number(failure != SF_ERR_NO_ERROR ? failure : closed);
        return false;
    }
    return error_.empty();
}

}  // namespace platform
