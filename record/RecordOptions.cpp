/*
 * Parses the recorder's command line into TRecordOptions and derives from them how many show ticks
 * to play, which ticks to write and how long the ending fades. Each argument is read through
 * ReadCommandOption, with IsFlag and TakesValue telling standalone flags from options that consume
 * a value. Numbers are then checked against their ranges, and the first bad argument stops parsing
 * with a one-line error. The usage and version texts are built here too.
 */
#include "record/RecordOptions.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/core/Numeric.hpp"
#include "platform/system/CommandLine.hpp"

namespace {

// Accepts only text that from_chars reads in full, so trailing characters, spaces or a leading '+'
// fail; infinities and NaN parse but are refused as not finite.
bool ReadNumber(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, value);
    return failure == std::errc{} && stop == end && std::isfinite(value);
}

// Reads the whole text as a 64-bit integer; a value beyond that range fails through from_chars'
// error.
bool ReadWhole(const std::string& text, std::int64_t& value) {
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, value);
    return failure == std::errc{} && stop == end;
}

// These two lists tell ReadCommandOption which arguments stand alone and which consume the
// following value.
bool IsFlag(std::string_view name) {
    return name == "--help" || name == "-h" || name == "--version" || name == "--trace-startup" || name == "--portrait";
}

bool TakesValue(std::string_view name) {
    return name == "--seconds" || name == "--output" || name == "--frames" || name == "--start" || name == "--media" ||
           name == "--fade";
}

// Takes the six decimals of to_string and drops trailing zeros and a bare point, so 0.5 gives
// "0.5" and 3600 gives "3600".
std::string Format(double value) {
    std::string text = std::to_string(value);
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

}  // namespace

// Rounds half to even, so a length exactly between two tick counts goes to the even one.
std::int64_t RecordFrameCount(double seconds) { return RoundHalfEven(seconds * ShowTicksPerSecond); }

// A video writes one tick in every VideoTickStep, while frames are written for every tick.
int RecordTickStep(const TRecordOptions& options) { return options.Frames.empty() ? VideoTickStep : 1; }

std::int64_t RecordTickCount(const TRecordOptions& options) {
    const std::int64_t step = RecordTickStep(options);
    // Rounds up to whole steps so the last step is complete: with a step of 2, 5 ticks become (5 +
    // 1) / 2 * 2 = 6.
    return (RecordFrameCount(options.Seconds) + step - 1) / step * step;
}

double RecordFadeSeconds(const TRecordOptions& options) {
    // An explicit --fade wins, even 0; otherwise a video fades for DefaultVideoFadeSeconds and
    // frames end unfaded.
    return options.Fade.value_or(options.Frames.empty() ? DefaultVideoFadeSeconds : 0.0);
}

bool ParseRecordOptions(const std::vector<std::string>& arguments, TRecordOptions& options, std::string& error) {
    // Resetting to the defaults keeps nothing of an earlier parse; a repeated option keeps its
    // last value.
    options = TRecordOptions{};
    bool outputGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // Both "--seconds 5" and "--seconds=5".
        platform::CommandOption option;
        if (!platform::ReadCommandOption(arguments, i, IsFlag, TakesValue, option, error)) return false;
        const std::string& name = option.name;
        const std::string& value = option.value;
        if (name == "--help" || name == "-h") {
            options.Help = true;
            continue;
        }
        if (name == "--version") {
            options.Version = true;
            continue;
        }
        if (name == "--trace-startup") {
            options.TraceStartup = true;
            continue;
        }
        if (name == "--portrait") {
            options.Portrait = true;
            continue;
        }
        if (name == "--seconds") {
            double seconds = 0.0;
            if (!ReadNumber(value, seconds)) {
                error = "--seconds takes a number of seconds, not '" + value + "'";
                return false;
            }
            if (seconds <= 0.0 || seconds > MaxRecordSeconds) {
                error = "--seconds must be more than 0 and at most " + Format(MaxRecordSeconds) + ", not " + value;
                return false;
            }
            // A positive length that rounds to zero ticks passes the range check above, so it is
            // refused here.
            if (RecordFrameCount(seconds) < 1) {
                error = "--seconds " + value + " is shorter than one frame (1/60 s)";
                return false;
            }
            options.Seconds = seconds;
        } else if (name == "--fade") {
            double fade = 0.0;
            if (!ReadNumber(value, fade)) {
                error = "--fade takes a number of seconds, not '" + value + "'";
                return false;
            }
            if (fade < 0.0 || fade > MaxRecordSeconds) {
                error = "--fade must be between 0 and " + Format(MaxRecordSeconds) + ", not " + value;
                return false;
            }
            options.Fade = fade;
        } else if (name == "--start") {
            std::int64_t start = 0;
            if (!ReadWhole(value, start)) {
                error = "--start takes a whole number of ticks, not '" + value + "'";
                return false;
            }
            if (start < 0 || start > MaxStartTick) {
                error = "--start must be between 0 and " + std::to_string(MaxStartTick) + ", not " + value;
                return false;
            }
            options.Start = start;
        } else if (value.empty()) {
            error = name + " needs a non-empty path";
            return false;
        } else if (name == "--output") {
            options.Output = value;
            outputGiven = true;
        } else if (name == "--media") {
            options.Media = value;
        } else {
            // This is the one remaining option that TakesValue accepts: --frames.
            options.Frames = value;
        }
    }
    // Only an explicit --output counts, so that flag is tracked by itself; one option writes an
    // MP4, the other writes PNG frames and a WAV.
    if (outputGiven && !options.Frames.empty()) {
        error = "--output and --frames exclude each other: give one of them";
        return false;
    }
    return true;
}

std::string RecordUsage() {
    return "Usage: quorvane-record [options]\n"
           "Plays the Quorvane birthday show without a window or sound device, on a fixed\n"
           "clock of 60 ticks per second, and writes it to an MP4 video made for sending in\n"
           "chats (H.264 810x610 at 30 frames per second with AAC audio, through ffmpeg;\n"
           "30 seconds take about 7 MB) or to numbered PNG frames, one a tick, and a WAV file.\n"
           "\n"
           "Options:\n"
           "  --seconds N    length to write, in seconds (default 30; at most " +
           Format(MaxRecordSeconds) +
           ")\n"
           "  --output FILE  the MP4 file to write (default quorvane.mp4)\n"
           "  --portrait     720x1280, for a phone's status or story: the show centred,\n"
           "                 the greeting's caption above it\n"
           "  --fade N       the last N seconds fade to black and silence (default 2 for\n"
           "                 a video, 0 for frames; 0 ends as the show is)\n"
           "  --frames DIR   write frame-NNNNNN.png (numbered by tick) and audio.wav into DIR\n"
           "                 instead of a video; DIR is created if its parent exists\n"
           "  --start N      first tick to write (default 0, the first frame); the show\n"
           "                 still plays from its start, unwritten\n"
           "  --media FILE   play the media archive FILE (a greeting that quorvane-greeting\n"
           "                 made) instead of the media.asdb beside the program\n"
           "  --version      show the version\n"
           "  --trace-startup  print on stderr how long each step of the start-up took,\n"
           "                 up to the first frame written\n"
           "  -h, --help     show this text\n";
}

// QV_VERSION has to expand to a string that can be appended to std::string.
std::string RecordVersion() { return std::string("quorvane-record ") + QV_VERSION; }
