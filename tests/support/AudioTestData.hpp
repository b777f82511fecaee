#pragma once
// Sounds the audio tests build for themselves: float WAV files, sine tones and
// a tiny tracker module.
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace audiotest {

inline void Put(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A WAV file of 32-bit float samples (interleaved when stereo).
inline std::vector<std::uint8_t> FloatWav(const std::vector<float>& samples, int channels, int rate) {
    std::vector<std::uint8_t> out;
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * sizeof(float));
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    Put(out, 36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put(out, 16, 4);
    Put(out, 3, 2);  // IEEE float
    Put(out, static_cast<std::uint32_t>(channels), 2);
    Put(out, static_cast<std::uint32_t>(rate), 4);
    Put(out, static_cast<std::uint32_t>(rate * channels * 4), 4);
    Put(out, static_cast<std::uint32_t>(channels * 4), 2);
    Put(out, 32, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put(out, dataBytes, 4);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples.data());
    out.insert(out.end(), bytes, bytes + dataBytes);
    return out;
}

inline std::vector<float> Sine(double hz, double amplitude, int frames, int rate = 48000) {
    std::vector<float> s(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        s[static_cast<std::size_t>(i)] = static_cast<float>(amplitude *
                                                            std::sin(2.0 * std::numbers::pi * hz * i / rate));
    }
    return s;
}

// The smallest module that plays: one pattern, one looped square-wave sample
// started on the first row. `rows` rows are played before the song ends.
inline std::vector<std::uint8_t> TinyModule(int rows = 64) {
    std::vector<std::uint8_t> m(20, 0);
    for (int i = 0; i < 31; ++i) {
        std::vector<std::uint8_t> header(30, 0);
        if (i == 0) {
            header[23] = 16;  // 16 words
            header[25] = 64;  // volume
            header[29] = 16;  // loop of 16 words from the start
        } else {
            header[29] = 1;
        }
        m.insert(m.end(), header.begin(), header.end());
    }
    m.push_back(1);  // one order
    m.push_back(0x7F);
    m.push_back(0);  // order 0: pattern 0
    m.insert(m.end(), 127, 0);
    m.insert(m.end(), {'M', '.', 'K', '.'});
    std::vector<std::uint8_t> pattern(64 * 4 * 4, 0);
    pattern[0] = 0x01;  // period 428 (0x1AC), sample 1
    pattern[1] = 0xAC;
    pattern[2] = 0x10;
    if (rows < 64) {
        // Pattern break on the last row to play.
        const std::size_t cell = static_cast<std::size_t>((rows - 1) * 16 + 3 * 4);
        pattern[cell + 2] = 0x0D;
    }
    m.insert(m.end(), pattern.begin(), pattern.end());
    for (int i = 0; i < 32; ++i) m.push_back(i < 16 ? 0x60 : 0xA0);
    return m;
}

}  // namespace audiotest
