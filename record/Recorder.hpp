#pragma once
// Records the show (a TRecordSession) into an MP4 video through the ffmpeg
// program, or into numbered PNG frames and a WAV file.
//
// Nothing appears under a final name until it is complete: the video, its
// audio and the muxed file are written to hidden temporary names in the
// target folder and the finished file is renamed into place; each PNG is
// renamed into place once written, and audio.wav last. On any failure (or an
// interruption) the temporary files and the frames of this run are removed.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "record/RecordOptions.hpp"

struct TRecordResult {
    bool Ok = false;
    bool Interrupted = false;
    std::string Error;              // one line, when not Ok
    std::filesystem::path Written;  // the video file or the frames folder
    std::int64_t Frames = 0;        // frames written
    double Seconds = 0.0;           // their length
    std::uintmax_t Bytes = 0;       // size of everything written
    double Speed = 0.0;             // seconds of the show played (written or not) per second of wall time
    std::string Surface;            // where the frames were drawn
};

// Called after each frame played: frames played so far and in all.
using RecordProgress = std::function<void(std::int64_t played, std::int64_t total)>;

// Plays the show from its start and writes `options.Seconds` from tick
// `options.Start` on: every tick as a PNG frame, or every other one into the
// video, in the portrait form if asked, ending with the fade of
// RecordFadeSeconds. Checks the output folder and, for a video, the ffmpeg
// program before anything is played. A set `stop` ends the run as interrupted.
TRecordResult Record(const TRecordOptions& options, const RecordProgress& progress = {},
                     const std::atomic<bool>* stop = nullptr);

// "frame-000120.png": the name of the PNG of a tick.
std::string FrameFileName(std::int64_t tick);
