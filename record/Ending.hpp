#pragma once
// How a recording ends: over its last seconds the picture fades to black and
// the music to silence, together, so that a video never stops on a bright
// frame or in the middle of a note. The last frame is black and the last
// sample silent; everything before the fade is left exactly as the show made
// it.
//
// The picture's colour values fall in a straight line; as they are gamma
// encoded, the light falls faster towards the end, as an eye expects of a fade.
// The music's amplitude falls with the square of the time left (-12 dB
// halfway), which the ear hears as an even fade where a straight line would
// stay loud until the last moments.
#include <cstdint>
#include <vector>

class TEnding {
public:
    TEnding() = default;
    // A fade over the last `seconds` (none for 0) of a recording whose last
    // frame is `lastFrame` at `frameRate` and whose last sample frame is
    // `lastSample` at `sampleRate`, counted from the first written.
    TEnding(double seconds, std::int64_t lastFrame, int frameRate, std::int64_t lastSample, int sampleRate);

    // What is left of the picture (1 before the fade, 0 on the last frame) and of the music.
    double PictureGain(std::int64_t frame) const;
    double MusicGain(std::int64_t sample) const;

    // Dims frame `frame` (RGBA; the alpha stays).
    void FadePicture(std::int64_t frame, std::vector<std::uint8_t>& rgba) const;
    // Fades `count` interleaved stereo sample frames, the first of them sample frame `first`.
    void FadeMusic(std::int64_t first, float* interleaved, std::size_t count) const;

private:
    // 1 while `remaining` seconds to the end are at least the fade's length, then down to 0.
    double Left(double remaining) const;

    double seconds_ = 0.0;
    std::int64_t lastFrame_ = 0;
    int frameRate_ = 1;
    std::int64_t lastSample_ = 0;
    int sampleRate_ = 1;
};
