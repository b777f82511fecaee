#include "record/Recorder.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/audio/WavFile.hpp"
#include "platform/graphics/PngCodec.hpp"
#include "platform/system/ChildProcess.hpp"
#include "platform/system/StartupTrace.hpp"
#include "record/Ending.hpp"
#include "record/PortraitCaption.hpp"
#include "record/PortraitFrame.hpp"
#include "record/RecordSession.hpp"
#include "show/Unit1.hpp"

namespace fs = std::filesystem;

namespace {

// Tells this run's temporary files apart from another run's in the same folder.
std::string UniqueSuffix() {
    std::random_device device;
    char text[17];
    std::snprintf(text, sizeof text, "%08x%08x", static_cast<unsigned>(device()), static_cast<unsigned>(device()));
    return text;
}

void RemoveQuietly(const fs::path& path) {
    std::error_code ignored;
    if (!path.empty()) fs::remove(path, ignored);
}

std::uintmax_t SizeOf(const fs::path& path) {
    std::error_code failure;
    const std::uintmax_t size = fs::file_size(path, failure);
    return failure ? 0 : size;
}

// The folder a file goes into: its parent, or the current folder.
fs::path FolderOf(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

bool CheckFolder(const fs::path& folder, std::string& error) {
    std::error_code failure;
    if (!fs::exists(folder, failure)) {
        error = "folder " + folder.string() + " does not exist";
        return false;
    }
    if (!fs::is_directory(folder, failure)) {
        error = folder.string() + " is not a folder";
        return false;
    }
    return true;
}

// The last non-empty line of a program's log, for a one-line error.
std::string LastLine(const fs::path& log) {
    std::ifstream in(log);
    std::string line;
    std::string last;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) last = line;
    }
    return last;
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Hands frames to a child's input on a thread of its own, so that drawing the
// next frame goes on while the encoder takes the last one. At most kDepth
// frames wait; Push blocks beyond that.
class FrameFeeder {
public:
    static constexpr std::size_t kDepth = 3;

    explicit FrameFeeder(platform::ChildProcess& child) : child_(child), thread_([this] { Run(); }) {}
    ~FrameFeeder() { Close(); }
    FrameFeeder(const FrameFeeder&) = delete;
    FrameFeeder& operator=(const FrameFeeder&) = delete;

    // False once a write has failed (the child stopped reading), or when `stop`
    // is set while it waits for room: an encoder that stopped reading without
    // ending must not hold the recorder beyond a Ctrl-C.
    bool Push(std::vector<std::uint8_t> frame, const std::atomic<bool>* stop) {
        std::unique_lock<std::mutex> lock(mutex_);
        // A signal handler cannot wake the wait: look at the flag now and then.
        while (!changed_.wait_for(lock, std::chrono::milliseconds(50),
                                  [this] { return queue_.size() < kDepth || failed_; })) {
            if (stop != nullptr && stop->load()) return false;
        }
        if (failed_) return false;
        queue_.push_back(std::move(frame));
        changed_.notify_all();
        return true;
    }

    // Waits until every frame is written (or a write failed); true when all were.
    bool Close() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
        return !failed_;
    }

private:
    void Run() {
        for (;;) {
            std::vector<std::uint8_t> frame;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
                if (queue_.empty()) return;
                frame = std::move(queue_.front());
                queue_.pop_front();
                changed_.notify_all();
            }
            if (!child_.Write(frame.data(), frame.size())) {
                std::lock_guard<std::mutex> lock(mutex_);
                failed_ = true;
                queue_.clear();
                changed_.notify_all();
                return;
            }
        }
    }

    platform::ChildProcess& child_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<std::uint8_t>> queue_;
    bool closing_ = false;
    bool failed_ = false;
    std::thread thread_;  // last: it starts once everything above exists
};

// Where the frames and the audio go.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    // Checks the target and prepares the temporary files; before anything plays.
    virtual bool Begin(std::string& error) = 0;
    virtual bool AddFrame(std::vector<std::uint8_t> rgba, std::int64_t tick, std::string& error) = 0;
    virtual bool AddAudio(const float* interleaved, std::size_t frames, std::string& error) = 0;
    // Completes the output and moves it under its final name.
    virtual bool Finish(std::string& error) = 0;
    // Removes whatever this run wrote.
    virtual void Abandon() = 0;
    virtual std::uintmax_t Bytes() const = 0;
    virtual fs::path Written() const = 0;
};

// How the video is encoded with libx264, for sending in chats. The "fast"
// preset at CRF 23 keeps the fire, the stars and the scrolling text crisp
// (docs/recording.md has the measure) at about 1.7 Mbit/s; the faster presets
// soften the text and the logo's fire first, the slower ones cost more time
// than they save bytes. The rate stays under 1.6 Mbit/s beyond what an 11 Mbit
// buffer takes up, so that 30 s of any greeting stay under 8 MB: 1.6 × 30 + 11
// Mbit of picture and 30 × 128 kbit of sound. Two threads: the recorder draws
// beside them, and x264's default of one and a half a core spends a tenth more
// processor time for the same picture. High profile, which phones and browsers
// decode.
const std::vector<std::string> kX264Settings{"-c:v",     "libx264",  "-preset",    "fast",     "-crf",
                                             "23",       "-maxrate", "1600k",      "-bufsize", "11000k",
                                             "-threads", "2",        "-profile:v", "high"};
const std::vector<std::string> kAudioSettings{"-c:a", "aac", "-b:a", "128k"};

// H.264 through ffmpeg's standard input; the audio waits in a WAV file and is
// muxed in (as AAC) by a second, short ffmpeg run once the video is complete.
class VideoSink final : public FrameSink {
public:
    // `stop`, when given, is the recorder's Ctrl-C flag.
    VideoSink(fs::path output, IntSize size, const std::atomic<bool>* stop)
        : output_(std::move(output)), size_(size), stop_(stop) {}
    ~VideoSink() override { Abandon(); }

    bool Begin(std::string& error) override {
        const fs::path folder = FolderOf(output_);
        if (!CheckFolder(folder, error)) return false;
        std::error_code failure;
        if (fs::is_directory(output_, failure)) {
            error = output_.string() + " is a folder, not a file name";
            return false;
        }
        ffmpeg_ = platform::FindProgram("ffmpeg");
        if (ffmpeg_.empty()) {
            error =
                "ffmpeg was not found on PATH: install it (scripts/install-deps does), or write PNG frames "
                "with --frames DIR";
            return false;
        }
        const std::string base = "." + output_.filename().string() + "." + UniqueSuffix();
        video_ = folder / (base + ".video.mp4");
        audio_ = folder / (base + ".audio.wav");
        muxed_ = folder / (base + ".part.mp4");
        log_ = folder / (base + ".log");
        open_ = true;
        if (!wav_.Open(audio_, RecordSampleRate, 2)) {
            error = "cannot write in folder " + folder.string() + ": " + wav_.Error();
            return false;
        }
        if (!Run({"-hide_banner", "-nostdin", "-encoders"}, error)) return false;
        const bool x264 = ReadAll(log_).find(" libx264 ") != std::string::npos;
        // The colours are turned into BT.709 and the stream says so, so that
        // every player turns them back alike (untagged, some take BT.601).
        std::vector<std::string> arguments{"-hide_banner",
                                           "-loglevel",
                                           "error",
                                           "-y",
                                           "-f",
                                           "rawvideo",
                                           "-pix_fmt",
                                           "rgba",
                                           "-s",
                                           std::to_string(size_.width) + "x" + std::to_string(size_.height),
                                           "-r",
                                           std::to_string(VideoFrameRate),
                                           "-i",
                                           "-",
                                           "-an",
                                           "-vf",
                                           "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p"};
        if (x264) {
            arguments.insert(arguments.end(), kX264Settings.begin(), kX264Settings.end());
        } else {
            arguments.insert(arguments.end(), {"-c:v", "h264", "-b:v", "1600k"});
        }
        arguments.insert(arguments.end(), {"-pix_fmt", "yuv420p", "-colorspace", "bt709", "-color_primaries", "bt709",
                                           "-color_trc", "bt709", "-f", "mp4", video_.string()});
        if (!encoder_.Start(ffmpeg_, arguments, log_)) {
            error = encoder_.Error();
            return false;
        }
        feeder_ = std::make_unique<FrameFeeder>(encoder_);
        return true;
    }

    bool AddFrame(std::vector<std::uint8_t> rgba, std::int64_t, std::string& error) override {
        if (feeder_->Push(std::move(rgba), stop_)) return true;
        if (stop_ != nullptr && stop_->load()) {
            error = "interrupted";  // Abandon ends the encoder, which may be stuck
            return false;
        }
        feeder_.reset();
        encoder_.Finish();
        error = "ffmpeg stopped taking frames: " + Reason();
        return false;
    }

    bool AddAudio(const float* interleaved, std::size_t frames, std::string& error) override {
        if (wav_.Write(interleaved, frames)) return true;
        error = "cannot write " + audio_.string() + ": " + wav_.Error();
        return false;
    }

    bool Finish(std::string& error) override {
        const bool fed = feeder_->Close();
        feeder_.reset();
        const int encoded = encoder_.Finish();
        if (!fed && encoded == 0) {
            error = "ffmpeg stopped taking frames: " + Reason();
            return false;
        }
        if (encoded != 0) {
            error = "ffmpeg could not encode the video: " + Reason();
            return false;
        }
        if (!wav_.Close()) {
            error = "cannot write " + audio_.string() + ": " + wav_.Error();
            return false;
        }
        std::vector<std::string> mux{"-hide_banner", "-nostdin",      "-loglevel", "error",         "-y",
                                     "-i",           video_.string(), "-i",        audio_.string(), "-map",
                                     "0:v:0",        "-map",          "1:a:0",     "-c:v",          "copy"};
        mux.insert(mux.end(), kAudioSettings.begin(), kAudioSettings.end());
        // The index goes before the data, so that a player starts before the whole file is there.
        mux.insert(mux.end(), {"-movflags", "+faststart", "-f", "mp4", muxed_.string()});
        if (!Run(mux, error)) {
            error = "ffmpeg could not add the audio: " + error;
            return false;
        }
        std::error_code failure;
        fs::rename(muxed_, output_, failure);
        if (failure) {
            error = "cannot rename the finished video to " + output_.string() + ": " + failure.message();
            return false;
        }
        bytes_ = SizeOf(output_);
        RemoveTemporaries();
        open_ = false;
        return true;
    }

    void Abandon() override {
        if (!open_) return;
        // A write blocked on the encoder fails once it is gone; then the feeder can stop.
        if (encoder_.Running()) encoder_.Kill();
        feeder_.reset();
        encoder_.Finish();
        static_cast<void>(wav_.Close());  // the file is removed just below
        RemoveTemporaries();
        open_ = false;
    }

    std::uintmax_t Bytes() const override { return bytes_; }
    fs::path Written() const override { return output_; }

private:
    // Runs ffmpeg to its end with its output in the log; false unless it exits with 0.
    bool Run(const std::vector<std::string>& arguments, std::string& error) {
        platform::ChildProcess child;
        if (!child.Start(ffmpeg_, arguments, log_)) {
            error = child.Error();
            return false;
        }
        if (child.Finish() != 0) {
            error = Reason(child.Error());
            return false;
        }
        return true;
    }

    std::string Reason(const std::string& fallback = {}) const {
        const std::string line = LastLine(log_);
        if (!line.empty()) return line;
        if (!fallback.empty()) return fallback;
        return encoder_.Error().empty() ? "no reason given" : encoder_.Error();
    }

    void RemoveTemporaries() {
        RemoveQuietly(video_);
        RemoveQuietly(audio_);
        RemoveQuietly(muxed_);
        RemoveQuietly(log_);
    }

    fs::path output_;
    IntSize size_;
    const std::atomic<bool>* stop_;
    fs::path ffmpeg_;
    fs::path video_, audio_, muxed_, log_;
    platform::ChildProcess encoder_;
    std::unique_ptr<FrameFeeder> feeder_;  // writes to encoder_; goes before it
    platform::WavWriter wav_;
    bool open_ = false;
    std::uintmax_t bytes_ = 0;
};

// frame-NNNNNN.png per tick and audio.wav in one folder.
class FolderSink final : public FrameSink {
public:
    FolderSink(fs::path folder, IntSize size) : folder_(std::move(folder)), size_(size) {}
    ~FolderSink() override { Abandon(); }

    bool Begin(std::string& error) override {
        std::error_code failure;
        if (!fs::exists(folder_, failure)) {
            // Only the last level is made: a missing parent is more likely a typing mistake.
            fs::path normal = folder_.lexically_normal();
            if (!normal.has_filename()) normal = normal.parent_path();
            if (!CheckFolder(FolderOf(normal), error)) return false;
            if (!fs::create_directory(folder_, failure)) {
                error = "cannot create folder " + folder_.string() + ": " + failure.message();
                return false;
            }
            created_ = true;
        } else if (!fs::is_directory(folder_, failure)) {
            error = folder_.string() + " is not a folder";
            return false;
        }
        suffix_ = UniqueSuffix();
        audio_ = folder_ / (".audio.wav." + suffix_);
        open_ = true;
        if (!wav_.Open(audio_, RecordSampleRate, 2)) {
            error = "cannot write in folder " + folder_.string() + ": " + wav_.Error();
            return false;
        }
        return true;
    }

    bool AddFrame(std::vector<std::uint8_t> rgba, std::int64_t tick, std::string& error) override {
        const fs::path name = folder_ / FrameFileName(tick);
        const fs::path partial = folder_ / ("." + FrameFileName(tick) + "." + suffix_);
        if (!platform::EncodePng(partial, size_, rgba)) {
            RemoveQuietly(partial);
            error = "cannot write " + partial.string() + " (is the disk full?)";
            return false;
        }
        std::error_code failure;
        fs::rename(partial, name, failure);
        if (failure) {
            RemoveQuietly(partial);
            error = "cannot rename a frame to " + name.string() + ": " + failure.message();
            return false;
        }
        frames_.push_back(name);
        bytes_ += SizeOf(name);
        return true;
    }

    bool AddAudio(const float* interleaved, std::size_t frames, std::string& error) override {
        if (wav_.Write(interleaved, frames)) return true;
        error = "cannot write " + audio_.string() + ": " + wav_.Error();
        return false;
    }

    bool Finish(std::string& error) override {
        if (!wav_.Close()) {
            error = "cannot write " + audio_.string() + ": " + wav_.Error();
            return false;
        }
        const fs::path final = folder_ / "audio.wav";
        std::error_code failure;
        fs::rename(audio_, final, failure);
        if (failure) {
            error = "cannot rename the audio to " + final.string() + ": " + failure.message();
            return false;
        }
        bytes_ += SizeOf(final);
        open_ = false;
        return true;
    }

    void Abandon() override {
        if (!open_) return;
        static_cast<void>(wav_.Close());  // the file is removed just below
        RemoveQuietly(audio_);
        for (const fs::path& frame : frames_) RemoveQuietly(frame);
        frames_.clear();
        if (created_) {
            std::error_code ignored;
            fs::remove(folder_, ignored);  // only when nothing else was put there
        }
        open_ = false;
    }

    std::uintmax_t Bytes() const override { return bytes_; }
    fs::path Written() const override { return folder_; }

private:
    fs::path folder_;
    IntSize size_;
    fs::path audio_;
    std::string suffix_;
    platform::WavWriter wav_;
    std::vector<fs::path> frames_;
    bool created_ = false;
    bool open_ = false;
    std::uintmax_t bytes_ = 0;
};

}  // namespace

std::string FrameFileName(std::int64_t tick) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(tick));
    return name;
}

TRecordResult Record(const TRecordOptions& options, const RecordProgress& progress, const std::atomic<bool>* stop) {
    TRecordResult result;
    const std::int64_t ticks = RecordTickCount(options);
    const std::int64_t total = options.Start + ticks;
    const int step = RecordTickStep(options);
    const std::int64_t frames = ticks / step;
    const int frameRate = ShowTicksPerSecond / step;
    const IntSize showSize = options.Portrait ? PortraitShowSize : ShowClientSize;
    const IntSize frameSize = options.Portrait ? PortraitSize : ShowClientSize;
    const std::int64_t samplesPerTick = RecordSampleRate / ShowTicksPerSecond;
    const TEnding ending(RecordFadeSeconds(options), frames - 1, frameRate, ticks * samplesPerTick - 1,
                         RecordSampleRate);

    std::unique_ptr<FrameSink> sink;
    if (options.Frames.empty()) {
        sink = std::make_unique<VideoSink>(options.Output, frameSize, stop);
    } else {
        sink = std::make_unique<FolderSink>(options.Frames, frameSize);
    }
    auto fail = [&](std::string error) {
        sink->Abandon();
        result.Error = std::move(error);
        return result;
    };
    std::string error;
    // An archive named on the command line that is not there is the caller's mistake, told before anything is made.
    if (std::error_code failure; !options.Media.empty() && !std::filesystem::is_regular_file(options.Media, failure)) {
        return fail("media archive " + options.Media.string() + " does not exist");
    }
    if (!sink->Begin(error)) return fail(error);

    TRecordSession session(options.Media);
    platform::TraceStartup("output opened");
    if (!session.Start()) return fail(session.Error());
    result.Surface = session.Surface();
    std::unique_ptr<TPortraitFrame> portrait;
    if (options.Portrait) {
        CaptionPicture caption;
        if (!DrawPortraitCaption(session.Form().ShownGreeting().caption, caption, error)) return fail(error);
        portrait = std::make_unique<TPortraitFrame>(caption);
    }

    const auto started = std::chrono::steady_clock::now();
    std::vector<float> audio;
    audio.reserve(static_cast<std::size_t>(platform::FixedClock::kSamplesPerFrame) * 2);
    std::int64_t written = 0;  // frames
    std::int64_t samples = 0;  // sample frames
    for (std::int64_t tick = 0; tick < total; ++tick) {
        if (stop != nullptr && stop->load()) {
            result.Interrupted = true;
            return fail("interrupted");
        }
        const bool heard = tick >= options.Start;
        const bool seen = heard && (tick - options.Start) % step == 0;
        audio.clear();
        session.PlayFrame(seen, audio);
        if (seen) {
            std::vector<std::uint8_t> rgba = session.ScaledFrame(showSize);
            if (rgba.size() != static_cast<std::size_t>(showSize.width) * showSize.height * 4) {
                return fail("the device could not read a frame back");
            }
            if (portrait) rgba = portrait->Compose(rgba);
            ending.FadePicture(written++, rgba);
            if (!sink->AddFrame(std::move(rgba), tick, error)) {
                result.Interrupted = stop != nullptr && stop->load();
                return fail(result.Interrupted ? "interrupted" : error);
            }
            if (tick == options.Start) platform::TraceStartup("first frame written");
        }
        if (heard) {
            const std::size_t count = audio.size() / 2;
            ending.FadeMusic(samples, audio.data(), count);
            samples += static_cast<std::int64_t>(count);
            if (!sink->AddAudio(audio.data(), count, error)) return fail(error);
        }
        if (progress) progress(tick + 1, total);
    }
    if (!sink->Finish(error)) return fail(error);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    result.Ok = true;
    result.Written = sink->Written();
    result.Frames = frames;
    result.Seconds = static_cast<double>(frames) / frameRate;
    result.Bytes = sink->Bytes();
    result.Speed = elapsed > 0.0 ? static_cast<double>(total) / ShowTicksPerSecond / elapsed : 0.0;
    return result;
}
