#pragma once
// The command line of quorvane-record, the program that plays the show on a
// fixed clock and writes it to a video file or to numbered PNG frames.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "show/ShowGeometry.hpp"

struct TRecordOptions {
    double Seconds = 30.0;                          // length written
    std::filesystem::path Output = "quorvane.mp4";  // the video
    std::filesystem::path Frames;                   // when set: PNG frames and audio.wav go here instead
    std::int64_t Start = 0;                         // first tick written
    std::filesystem::path Media;  // when set: the media archive played instead of the one beside the program
    std::optional<double> Fade;   // seconds of fade at the end; unset: RecordFadeSeconds decides
    bool Portrait = false;        // 720 x 1280 with the caption above the show
    bool Help = false;
    bool Version = false;
    bool TraceStartup = false;  // print how long each start-up step took
};

// Limits beyond which a request is taken as a mistake.
inline constexpr double MaxRecordSeconds = 3600.0;
inline constexpr std::int64_t MaxStartTick = ShowTicksPerSecond * 3600;

// A video shows every other tick, 30 frames a second: the text moves the same
// four pixels from one frame to the next and the sparkles change as often as
// an eye follows, for half the frames to draw, encode and send. PNG frames are
// the show's own pictures, one a tick.
inline constexpr int VideoTickStep = 2;
inline constexpr int VideoFrameRate = ShowTicksPerSecond / VideoTickStep;
static_assert(ShowTicksPerSecond % VideoTickStep == 0, "a video frame is a whole number of ticks");
// A video ends with a fade this long; PNG frames end as the show is, unless a fade is asked for.
inline constexpr double DefaultVideoFadeSeconds = 2.0;

// Reads the arguments after the program name. False, with a one-line `error`,
// for an unknown option, a missing or malformed value, or a value out of range.
bool ParseRecordOptions(const std::vector<std::string>& arguments, TRecordOptions& options, std::string& error);

// Ticks in a length in seconds, rounded to the nearest.
std::int64_t RecordFrameCount(double seconds);

// Ticks from one frame written to the next: VideoTickStep for a video, 1 for PNG frames.
int RecordTickStep(const TRecordOptions& options);
// Ticks written: the length's, rounded up to a whole number of frames.
std::int64_t RecordTickCount(const TRecordOptions& options);
// The fade's length: --fade, or DefaultVideoFadeSeconds for a video and none for PNG frames.
double RecordFadeSeconds(const TRecordOptions& options);

// The text of --help.
std::string RecordUsage();

// The line --version prints: the program's name and the project's version.
std::string RecordVersion();
