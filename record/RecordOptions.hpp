#pragma once
// The command line of quorvane-record, the program that plays the show on a
// fixed clock and writes it to a video file or to numbered PNG frames.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "show/ShowGeometry.hpp"

struct TRecordOptions {
    double Seconds = 30.0;                          // length written
    std::filesystem::path Output = "quorvane.mp4";  // the video
    std::filesystem::path Frames;                   // when set: PNG frames and audio.wav go here instead
    std::int64_t Start = 0;                         // first tick written
    std::filesystem::path Media;  // when set: the media archive played instead of the one beside the program
    bool Help = false;
    bool Version = false;
    bool TraceStartup = false;  // print how long each start-up step took
};

// Limits beyond which a request is taken as a mistake.
inline constexpr double MaxRecordSeconds = 3600.0;
inline constexpr std::int64_t MaxStartTick = ShowTicksPerSecond * 3600;

// Reads the arguments after the program name. False, with a one-line `error`,
// for an unknown option, a missing or malformed value, or a value out of range.
bool ParseRecordOptions(const std::vector<std::string>& arguments, TRecordOptions& options, std::string& error);

// Frames written for a length in seconds: one a tick, rounded to the nearest.
std::int64_t RecordFrameCount(double seconds);

// The text of --help.
std::string RecordUsage();

// The line --version prints: the program's name and the project's version.
std::string RecordVersion();
