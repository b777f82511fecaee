// make_song <output folder> <media folder>
//
// Writes song.mod, the show's music: a four-channel ProTracker module ("M.K.",
// 31 instrument slots, PAL periods). The notes, instruments and order come from
// the score <media folder>/sources/song.score (its header explains the format);
// every instrument is synthesised here as 8-bit signed sample data.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Playback rate in Hz is this clock divided by a note's period, so period 428 plays a sample at
// about 8287 samples per second.
constexpr double kPaulaClock = 3546894.6;  // PAL: sample rate = clock / period
constexpr int kRowsPerPattern = 64;
constexpr int kChannels = 4;
// Indexed by tracker note number 0 .. 35, as produced by ParseTrackerNote and CompileTrack. Each
// octave halves the period, and index 12 (C-2, 428) is the pitch SynthTone tunes its cycle length
// against.
constexpr std::array<int, 36> kPeriods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,  // C-1 .. B-1
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,  // C-2 .. B-2
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,  // C-3 .. B-3
};

// Every error in the tool ends here as a runtime_error prefixed with its location, such as
// "song.score:12". main catches it, prints it and exits with status 1.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw std::runtime_error(where + ": " + what);
}

// ------------------------------------------------------------------ parsing helpers

std::vector<std::string> Split(const std::string& line) {
    // Splits on any whitespace, so a blank or comment-only line gives no words, and ReadScore
    // skips it.
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Every word from index `from` on must contain '='. The key is the text before the first '=' and
// the value is everything after it. A repeated key keeps its last value.
std::map<std::string, std::string> KeyValues(const std::vector<std::string>& words, std::size_t from,
                                             const std::string& where) {
    std::map<std::string, std::string> kv;
    for (std::size_t i = from; i < words.size(); ++i) {
        const auto eq = words[i].find('=');
        if (eq == std::string::npos) Fail(where, "expected key=value, got '" + words[i] + "'");
        kv[words[i].substr(0, eq)] = words[i].substr(eq + 1);
    }
    return kv;
}

// A missing key gives the fallback. A present value must parse completely: "4x" stops after one
// character and fails. The catch turns both std::stod's own exceptions and the check above into a
// Fail with the key's name.
double Number(const std::map<std::string, std::string>& kv, const std::string& key, double fallback,
              const std::string& where) {
    auto it = kv.find(key);
    if (it == kv.end()) return fallback;
    try {
        std::size_t used = 0;
        const double v = std::stod(it->second, &used);
        if (used != it->second.size()) throw std::invalid_argument(key);
        return v;
    } catch (...) {
        Fail(where, "bad number for " + key + ": '" + it->second + "'");
    }
}

// Parses base 16 and accepts only whole strings in 0 .. 255, so "34" gives 52 and "100" fails.
// Effect parameters are one byte.
int Hex(const std::string& s, const std::string& where) {
    try {
        std::size_t used = 0;
        const int v = std::stoi(s, &used, 16);
        if (used != s.size() || v < 0 || v > 255) throw std::invalid_argument(s);
        return v;
    } catch (...) {
        Fail(where, "bad hex value '" + s + "'");
    }
}

// A leading sign is accepted, which is how ReadPattern reads transpositions such as "+12" or "-5".
int Decimal(const std::string& s, const std::string& where) {
    try {
        std::size_t used = 0;
        const int v = std::stoi(s, &used, 10);
        if (used != s.size()) throw std::invalid_argument(s);
        return v;
    } catch (...) {
        Fail(where, "bad number '" + s + "'");
    }
}

// Semitone number of a note name like C4, F#5 or Bb3 (C4 = 48).
std::optional<int> ParseNote(const std::string& s) {
    // Indexed by letter minus 'A'. Example: "F#5" gives F = 5, '#' makes 6, then octave 5 gives
    // 5*12+6 = 66, and "Bb3" gives 11-1 = 10 and 36+10 = 46.
    static const int kPitchClass[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (s.size() < 2 || s[0] < 'A' || s[0] > 'G') return std::nullopt;
    int pc = kPitchClass[s[0] - 'A'];
    std::size_t i = 1;
    if (s[i] == '#')
        pc += 1, ++i;
    else if (s[i] == 'b')
        pc -= 1, ++i;
    // Exactly one octave digit must follow the letter and its optional accidental, so octaves run
    // 0 .. 9.
    if (i + 1 != s.size() || s[i] < '0' || s[i] > '9') return std::nullopt;
    return (s[i] - '0') * 12 + pc;
}

// Index 0 .. 35 of a tracker note like C-1, C#2 or B-3.
std::optional<int> ParseTrackerNote(const std::string& s) {
    static const char* kNames[] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    // Only octaves 1 .. 3 are accepted, so results stay inside kPeriods. Example: "C#2" matches
    // entry 1 and gives (2-1)*12+1 = 13.
    if (s.size() != 3 || s[2] < '1' || s[2] > '3') return std::nullopt;
    for (int n = 0; n < 12; ++n) {
        if (s.compare(0, 2, kNames[n]) == 0) return (s[2] - '1') * 12 + n;
    }
    return std::nullopt;
}

// ------------------------------------------------------------------ synthesis

// A small generator of our own, so the noise is the same on every build.
class Noise {
public:
    double Next() {
        // Unsigned arithmetic wraps modulo 2^32, so the sequence depends only on the fixed seed.
        state_ = state_ * 1664525u + 1013904223u;
        // The top 24 bits divided by 2^23 lie in [0, 2), so results lie in [-1, 1).
        return static_cast<double>(state_ >> 8) / static_cast<double>(1u << 23) - 1.0;
    }

private:
    // Fixed starting state, so every Noise object, and with it every drum, begins with the same
    // sequence.
    std::uint32_t state_ = 0x2545F491u;
};

struct Sample {
    std::string name;
    // Lengths go into the module as 16-bit word counts, which is why the length is even and capped
    // by Quantise.
    std::vector<std::int8_t> data;  // even length; the first two bytes are silent
    int volume = 64;
    // Counted from the start of data, so it includes the two silent bytes.
    int loopStart = 0;   // bytes
    int loopLength = 0;  // bytes; 0 = no loop
};

// Scales to the 8-bit range (peak 126) and lays out the sample with its two
// silent leading bytes.
Sample Quantise(const std::string& name, const std::vector<double>& wave, int volume, int loopStart, int loopLength) {
    // The peak starts slightly above zero, so an all-silent wave divides without producing NaN and
    // stays at zero. The loudest point then maps to ±126; the clamp only guards rounding.
    double peak = 1e-9;
    for (double v : wave) peak = std::max(peak, std::fabs(v));
    Sample s;
    s.name = name;
    s.volume = volume;
    s.data.assign(2, 0);
    for (double v : wave)
        s.data.push_back(static_cast<std::int8_t>(std::lround(std::clamp(v / peak * 126.0, -127.0, 127.0))));
    // Odd lengths get one zero byte. The 131070-byte cap is 65535 words, the most Put16 can store
    // as a length.
    if (s.data.size() % 2) s.data.push_back(0);
    if (s.data.size() > 131070) Fail(name, "sample longer than a module allows");
    if (loopLength > 0) {
        // Shifted by two so the loop refers to the same audio after the silent prefix.
        s.loopStart = loopStart + 2;
        s.loopLength = loopLength;
    }
    return s;
}

// "saw8" gives amplitudes 1, 1/2 .. 1/8. "square5" gives 1, 0, 1/3, 0, 1/5, keeping odd harmonics
// only. Any other text is a comma-separated list, whose k-th entry is the level of harmonic k+1.
std::vector<double> HarmonicList(const std::string& harmonics, const std::string& where) {
    std::vector<double> h;
    if (harmonics.rfind("saw", 0) == 0 || harmonics.rfind("square", 0) == 0) {
        // Both prefixes start with 's', so the second letter tells them apart and decides how many
        // characters to skip before the count.
        const bool square = harmonics[1] == 'q';
        const int n = Decimal(harmonics.substr(square ? 6 : 3), where);
        for (int k = 1; k <= n; ++k) h.push_back(square && k % 2 == 0 ? 0.0 : 1.0 / k);
        return h;
    }
    std::istringstream in(harmonics);
    for (std::string part; std::getline(in, part, ',');) {
        try {
            h.push_back(std::stod(part));
        } catch (...) {
            Fail(where, "bad harmonic '" + part + "'");
        }
    }
    if (h.empty()) Fail(where, "no harmonics");
    return h;
}

// A pitched instrument. One cycle of the main voice spans `cycle` samples, so at
// the tracker's middle C (period 428) it sounds C of octave `base`.
Sample SynthTone(const std::string& name, const std::map<std::string, std::string>& kv, int volume) {
    // The base octave must be 2 .. 5.
    const int base = static_cast<int>(Number(kv, "base", 4, name));
    if (base < 2 || base > 5) Fail(name, "base must be 2 .. 5");
    // Base 4 gives 32 samples per cycle, base 3 gives 64, base 2 gives 128 and base 5 gives 16. At
    // period 428 (about 8287 Hz), 32 samples make about 259 Hz, the C of octave 4.
    const int cycle = base <= 4 ? 32 << (4 - base) : 32 >> (base - 4);
    const std::vector<double> harmonics = HarmonicList(kv.count("harmonics") ? kv.at("harmonics") : "1", name);
    // Attack and decay are written in cycles in the score and turned into samples here.
    const double attack = Number(kv, "attack", 0, name) * cycle;
    const double bright = Number(kv, "bright", 0, name);
    const double sustain = Number(kv, "sustain", 1, name);
    const int detune = static_cast<int>(Number(kv, "detune", 0, name));
    const bool loop = Number(kv, "loop", 1, name) != 0;
    const double decay = Number(kv, "decay", 100, name) * cycle;

    // With a chorus, three voices at N-1, N and N+1 cycles per N main cycles meet
    // again after N cycles, which is then the loop.
    std::vector<double> voices = {1.0};
    // Example: detune=4 gives speeds 1, 1.25 and 0.75. Over 4 main cycles these make 4, 5 and 3
    // whole cycles, so the wave returns to its start and loops without a seam. Detune of 0 or 1
    // keeps a single voice.
    if (detune > 1) voices = {1.0, (detune + 1.0) / detune, (detune - 1.0) / detune};
    const int loopLength = loop ? cycle * std::max(detune, 1) : 0;
    // The attack is rounded up to whole cycles so that the loop begins on a cycle boundary. For
    // example, attack 1.5 with cycle 32 gives 64 samples.
    const int attackLength = static_cast<int>(std::ceil(attack / cycle)) * cycle;
    // A looped tone is just attack plus loop. An unlooped one runs for four decay time constants:
    // with the default decay of 100 and cycle 32, that is 12800 samples.
    const int length = loop ? attackLength + loopLength : static_cast<int>(decay * 4);

    std::vector<double> wave(static_cast<std::size_t>(length));
    for (int t = 0; t < length; ++t) {
        // Falls from 1 to 0 across the attack and stays at 0 afterwards. It is squared below, so
        // the change is steepest at the start.
        const double onset = loop && t < attackLength ? 1.0 - static_cast<double>(t) / attackLength : 0.0;
        // Looped tones fall from full level to `sustain` during the attack. Unlooped tones decay
        // exponentially for their whole length.
        double envelope = loop ? sustain + (1.0 - sustain) * onset * onset : std::exp(-t / decay);
        envelope *= std::min(1.0, t / 12.0);  // a few samples of rise against a click
        double v = 0.0;
        for (std::size_t k = 0; k < harmonics.size(); ++k) {
            double level = harmonics[k];
            // During a looped attack, upper harmonics are boosted by up to 1+bright. When
            // unlooped, harmonic k+1 gets an extra decay that, combined with the envelope, gives
            // exp(-t*(k+1)/decay), so higher harmonics die away faster.
            if (k > 0) level *= loop ? 1.0 + bright * onset * onset : std::exp(-t * static_cast<double>(k) / decay);
            for (double f : voices) {
                // Harmonic k+1 of a voice with speed f completes (k+1)*f cycles every `cycle`
                // samples.
                v += level * std::sin(2.0 * std::numbers::pi * static_cast<double>(k + 1) * f * t / cycle);
            }
        }
        wave[static_cast<std::size_t>(t)] = envelope * v;
    }
    // The loop starts right after the attack. For unlooped tones loopLength is 0, so Quantise
    // ignores the start.
    return Quantise(name, wave, volume, attackLength, loopLength);
}

// Drums are made at the rate they play at: that of their tracker note.
Sample SynthDrum(const std::string& name, const std::string& kind, const std::map<std::string, std::string>& kv,
                 int volume, int note) {
    // The default note C-3 (index 24, period 214) gives about 16574 samples per second, so the
    // default 0.2 s makes about 3314 samples.
    const double rate = kPaulaClock / kPeriods[static_cast<std::size_t>(note)];
    const double length = Number(kv, "length", 0.2, name);
    const int n = static_cast<int>(length * rate);
    std::vector<double> wave(static_cast<std::size_t>(n));
    Noise noise;
    // Phase is accumulated instead of computed from t, so a falling pitch sweeps without jumps.
    // The two filter states carry between samples.
    double phase = 0.0, hp1 = 0.0, hp2 = 0.0, lastNoise = 0.0;
    const double noiseLevel = Number(kv, "noise", kind == "snare" ? 0.8 : 0.0, name);
    const double noiseLength = Number(kv, "noiselength", length, name);
    for (int i = 0; i < n; ++i) {
        const double t = i / rate;
        // Noise differenced twice keeps its hiss and loses its rumble.
        const double white = noise.Next();
        const double d1 = white - lastNoise;
        lastNoise = white;
        // The second difference of the noise, averaged with half of the previous value.
        hp2 = 0.5 * (d1 - hp1) + 0.5 * hp2;
        hp1 = d1;
        double v = 0.0;
        if (kind == "kick") {
            // The pitch glides from `start` (150 Hz) towards `end` (45 Hz) with a 35 ms time
            // constant. The body decays with a time constant of length/3.5.
            const double start = Number(kv, "start", 150, name), end = Number(kv, "end", 45, name);
            const double f = end + (start - end) * std::exp(-t / 0.035);
            phase += 2.0 * std::numbers::pi * f / rate;
            v = std::sin(phase) * std::exp(-t / (length / 3.5));
            v += 0.35 * white * std::exp(-t / 0.003);  // the beater's click
            v += noiseLevel * hp2 * std::exp(-t / (noiseLength / 4.0));
        } else if (kind == "snare") {
            const double tone = Number(kv, "tone", 190, name);
            // The tone starts at 1.5 times `tone` and settles to it within about 10 ms, giving the
            // drum's pitch drop.
            phase += 2.0 * std::numbers::pi * tone * (1.0 + 0.5 * std::exp(-t / 0.01)) / rate;
            v = 0.7 * std::sin(phase) * std::exp(-t / 0.045);
            // The noise defaults to 0.8 for snares. It mixes raw and filtered noise and decays
            // over a quarter of the length.
            v += noiseLevel * (0.6 * white + 0.4 * hp2) * std::exp(-t / (length / 4.0));
        } else {  // hat
            v = hp2 * std::exp(-t / (length / 4.0));
        }
        // A three-sample ramp at the start keeps the first sample from clicking.
        wave[static_cast<std::size_t>(i)] = v * std::min(1.0, i / 3.0);
    }
    return Quantise(name, wave, volume, 0, 0);
}

// ------------------------------------------------------------------ the score

struct Cell {
    // An index into kPeriods. -1 writes period 0, which retriggers nothing.
    int note = -1;    // 0 .. 35, or none
    // A 1-based instrument number; 0 leaves the channel's sample unchanged.
    int sample = 0;   // 1 .. 31, or none
    // -1 marks the slot as free for PutEffect and PutGlobal, and it is written as effect 0 with
    // parameter 0.
    int effect = -1;  // none
    int param = 0;
};

struct Token {
    // A note name, a drum letter, "r" for a rest, or "." / "-" for rows that only hold.
    std::string what;
    int rows = 0;
    std::string chord;
    // -1 means the instrument's or drum's own volume.
    int volume = -1;
    char tail = 0;  // '~' vibrato, '>' fade
    // Source location plus the token text, used in every error about this token.
    std::string where;
};

struct Track {
    std::string name;
    std::string instrument;  // or "drums"
    // Effect parameters used on the rows after a note ending in '~' (vibrato, effect 4) or '>'
    // (volume slide, effect A). The "vib=" and "fade=" keys override them in hex.
    int vibrato = 0x34;
    int fade = 0x02;
    std::vector<Token> tokens;
    // The sum of the tokens' row counts, checked against bar lines and the 64-row limit.
    int rows = 0;
};

struct Instrument {
    // Equal to the sample's position in Score::samples plus one.
    int number = 0;  // 1-based sample number
    // Used to map note names to tracker notes so that C of this octave lands on C-2.
    int baseOctave = 4;
    bool pitched = true;
    // The tracker note a drum always plays at; it is also the rate SynthDrum generated it for.
    int drumNote = 24;
    int volume = 64;
};

struct Drum {
    std::string instrument;
    // -1 keeps the instrument's volume.
    int volume = -1;
};

struct PatternDef {
    std::string name;
    std::array<std::string, kChannels> tracks;
    // Semitones added to each channel's notes; 0 unless a track name carries +N or -N.
    std::array<int, kChannels> transpose{};
    // 0 means the pattern sets no tempo or speed of its own.
    int tempo = 0;
    int speed = 0;
    std::string where;
};

struct Score {
    std::string title = "song";
    int speed = 6;
    int tempo = 125;
    // Rows per bar; each "|" in a track must fall on a multiple of it.
    int bar = 12;
    std::vector<Sample> samples;
    std::map<std::string, Instrument> instruments;
    std::map<std::string, Drum> drums;
    std::map<std::string, Track> tracks;
    std::vector<PatternDef> patterns;
    // Pattern names in play order; several "order" lines append to one list.
    std::vector<std::string> order;
};

// Marks are cut from the right, each taking everything after it, so they must appear in the order
// ':' '/' '@'. Example: "C4:8/maj@40~" gives tail '~', volume 40, chord "maj", 8 rows and note
// "C4". "C4@40:8" fails, because the volume text becomes "40:8".
Token ParseToken(const std::string& word, int lastRows, const std::string& where) {
    Token t;
    t.where = where + " '" + word + "'";
    std::string rest = word;
    if (!rest.empty() && (rest.back() == '~' || rest.back() == '>')) {
        t.tail = rest.back();
        rest.pop_back();
    }
    auto cut = [&](char mark) {
        const auto at = rest.find(mark);
        if (at == std::string::npos) return std::string();
        std::string part = rest.substr(at + 1);
        rest.erase(at);
        return part;
    };
    const std::string volume = cut('@');
    t.chord = cut('/');
    const std::string rows = cut(':');
    t.what = rest;
    // Without ":N", the token lasts as long as the one before it.
    t.rows = rows.empty() ? lastRows : Decimal(rows, t.where);
    t.volume = volume.empty() ? -1 : Decimal(volume, t.where);
    if (t.what.empty() || t.rows < 1) Fail(t.where, "bad token");
    if (t.volume > 64) Fail(t.where, "volume above 64");
    return t;
}

// These are arpeggio parameters for effect 0, where each hex digit is a semitone offset above the
// note: "maj" gives +4 and +7. Any other text is read as a hex byte.
int ChordParam(const std::string& chord, const std::string& where) {
    if (chord == "maj") return 0x47;
    if (chord == "min") return 0x37;
    if (chord == "7") return 0x4A;
    if (chord == "sus") return 0x57;
    return Hex(chord, where);
}

// Cuts off a comment: it starts with '#' at the start of a word; F#5 is a note.
void StripComment(std::string& line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        // A '#' starts a comment only at the start of the line or after whitespace, so "F#5" stays
        // and "C4 #lead" loses " #lead".
        if (line[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1])))) {
            line.erase(i);
            return;
        }
    }
}

// A line inside an open track: its tokens, and bar lines that must fall on a
// whole bar.
void ReadTrackLine(Track& track, const std::vector<std::string>& words, int bar, const std::string& where) {
    for (const auto& w : words) {
        if (w == "|") {
            // With bar 12, tokens of 4+4+4 rows pass a following "|", while 4+4 fails.
            if (track.rows % bar != 0) Fail(where, "bar line after " + std::to_string(track.rows) + " rows");
            continue;
        }
        // The first token of a track defaults to 4 rows. Later ones inherit from the previous
        // token, even across lines.
        const int lastRows = track.tokens.empty() ? 4 : track.tokens.back().rows;
        track.tokens.push_back(ParseToken(w, lastRows, where));
        track.rows += track.tokens.back().rows;
    }
}

// An instrument line; samples are numbered in the order of their definitions.
void ReadInstrument(Score& score, const std::vector<std::string>& words, const std::string& where) {
    if (words.size() < 3) Fail(where, "instrument <name> <kind> ...");
    const auto kv = KeyValues(words, 3, where);
    const std::string& name = words[1];
    const std::string& kind = words[2];
    if (score.instruments.count(name)) Fail(where, "instrument " + name + " defined twice");
    // 31 is the number of sample slots in the module header.
    if (score.samples.size() == 31) Fail(where, "more than 31 instruments");
    Instrument inst;
    // The sample is pushed in the same call, so number and sample index stay in step.
    inst.number = static_cast<int>(score.samples.size()) + 1;
    inst.volume = static_cast<int>(Number(kv, "volume", 64, where));
    if (inst.volume < 0 || inst.volume > 64) Fail(where, "volume must be 0 .. 64");
    if (kind == "tone") {
        // Reads the same key and default as SynthTone, which checks the 2 .. 5 range when it runs
        // on the next line.
        inst.baseOctave = static_cast<int>(Number(kv, "base", 4, where));
        score.samples.push_back(SynthTone(name, kv, inst.volume));
    } else if (kind == "kick" || kind == "snare" || kind == "hat") {
        inst.pitched = false;
        // Drums default to C-3 unless "note=" gives another tracker note.
        const auto note = ParseTrackerNote(kv.count("note") ? kv.at("note") : "C-3");
        if (!note) Fail(where, "bad tracker note");
        inst.drumNote = *note;
        score.samples.push_back(SynthDrum(name, kind, kv, inst.volume, inst.drumNote));
    } else {
        Fail(where, "unknown instrument kind " + kind);
    }
    score.instruments[name] = inst;
}

void ReadDrum(Score& score, const std::vector<std::string>& words, const std::string& where) {
    if (words.size() < 3 || words.size() > 4) Fail(where, "drum <letter> <instrument> [volume]");
    // The instrument must be defined on an earlier line. A letter given twice keeps its last
    // definition.
    if (!score.instruments.count(words[2])) Fail(where, "unknown instrument " + words[2]);
    score.drums[words[1]] = {words[2], words.size() == 4 ? Decimal(words[3], where) : -1};
}

// A track's first line; its tokens follow on the next lines, up to its "end".
Track& ReadTrackHeader(Score& score, const std::vector<std::string>& words, const std::string& where) {
    if (words.size() < 3) Fail(where, "track <name> <instrument> ...");
    if (score.tracks.count(words[1])) Fail(where, "track " + words[1] + " defined twice");
    // The instrument must come earlier in the file. Tracks themselves are looked up only in
    // Compile, so patterns may name tracks defined later.
    if (words[2] != "drums" && !score.instruments.count(words[2])) Fail(where, "unknown instrument " + words[2]);
    const auto kv = KeyValues(words, 3, where);
    // std::map keeps element references valid across insertions, so ReadScore can hold on to this
    // track while it reads its lines.
    Track& track = score.tracks[words[1]];
    track.name = words[1];
    track.instrument = words[2];
    if (kv.count("vib")) track.vibrato = Hex(kv.at("vib"), where);
    if (kv.count("fade")) track.fade = Hex(kv.at("fade"), where);
    return track;
}

// A pattern line; a track name may end in a transposition in semitones.
void ReadPattern(Score& score, const std::vector<std::string>& words, const std::string& where) {
    const auto colon = std::find(words.begin(), words.end(), ":");
    // Exactly four words must follow the ":", one track per channel.
    if (words.size() < 2 || colon == words.end() || words.end() - colon != kChannels + 1) {
        Fail(where, "pattern <name> [tempo=N] [speed=N] : <four tracks>");
    }
    PatternDef p;
    p.name = words[1];
    p.where = where;
    const auto kv = KeyValues(std::vector<std::string>(words.begin(), colon), 2, where);
    p.tempo = static_cast<int>(Number(kv, "tempo", 0, where));
    p.speed = static_cast<int>(Number(kv, "speed", 0, where));
    for (int c = 0; c < kChannels; ++c) {
        std::string name = *(colon + 1 + c);
        // "bass+12" becomes track "bass" moved up 12 semitones and "lead-5" becomes "lead" moved
        // down 5, so a track name cannot itself contain '+' or '-'.
        const auto shift = name.find_first_of("+-");
        if (shift != std::string::npos) {
            p.transpose[c] = Decimal(name.substr(shift), where);
            name.erase(shift);
        }
        p.tracks[c] = name;
    }
    score.patterns.push_back(p);
}

// A line outside any track. Gives the track a "track" line opens, else none.
Track* ReadDefinition(Score& score, const std::string& line, const std::vector<std::string>& words,
                      const std::string& where) {
    const std::string& key = words[0];
    if (key == "title") {
        // The title is taken from the raw line after "title ", so inner spaces are kept. The
        // comment has already been stripped.
        score.title = line.substr(line.find("title") + 6);
    } else if (key == "speed" || key == "tempo" || key == "bar") {
        if (words.size() != 2) Fail(where, key + " takes one number");
        (key == "speed" ? score.speed : key == "tempo" ? score.tempo : score.bar) = Decimal(words[1], where);
    } else if (key == "instrument") {
        ReadInstrument(score, words, where);
    } else if (key == "drum") {
        ReadDrum(score, words, where);
    } else if (key == "track") {
        return &ReadTrackHeader(score, words, where);
    } else if (key == "pattern") {
        ReadPattern(score, words, where);
    } else if (key == "order") {
        // Appends, so the order may be spread over several lines.
        score.order.insert(score.order.end(), words.begin() + 1, words.end());
    } else {
        Fail(where, "unknown line '" + key + "'");
    }
    return nullptr;
}

Score ReadScore(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) Fail(path.string(), "cannot read the score");
    Score score;
    Track* open = nullptr;
    int lineNumber = 0;
    // Works as a two-state reader: with no open track each line is a definition, and with one
    // open, lines are its tokens until a line starting with "end".
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        // Error locations read like "song.score:12", using 1-based line numbers.
        const std::string where = path.filename().string() + ":" + std::to_string(lineNumber);
        StripComment(line);
        const auto words = Split(line);
        if (words.empty()) continue;
        if (open == nullptr) {
            open = ReadDefinition(score, line, words, where);
        } else if (words[0] == "end") {
            open = nullptr;
        } else {
            ReadTrackLine(*open, words, score.bar, where);
        }
    }
    if (open) Fail(path.string(), "track " + open->name + " has no end");
    return score;
}

// ------------------------------------------------------------------ compiling patterns

void PutEffect(std::vector<Cell>& cells, int row, int effect, int param, const std::string& where) {
    Cell& cell = cells[static_cast<std::size_t>(row)];
    // One effect per cell. Writing the same effect and parameter again is allowed, but a chord and
    // a '~' or '>' tail on a token longer than one row collide and fail.
    if (cell.effect >= 0 && (cell.effect != effect || cell.param != param)) Fail(where, "two effects on one row");
    cell.effect = effect;
    cell.param = param;
}

std::vector<Cell> CompileTrack(const Score& score, const Track& track, int transpose) {
    // Cells start empty, so "." and "-" tokens just advance the row and leave earlier notes
    // sounding.
    std::vector<Cell> cells(static_cast<std::size_t>(track.rows));
    int row = 0;
    for (const Token& t : track.tokens) {
        const int end = row + t.rows;
        if (t.what == "r") {
            // A rest is volume 0 (effect C) on its first row.
            PutEffect(cells, row, 0xC, 0, t.where);
        } else if (t.what != "." && t.what != "-") {
            const Instrument* inst = nullptr;
            int note = 0;
            int volume = t.volume;
            if (track.instrument == "drums") {
                auto d = score.drums.find(t.what);
                if (d == score.drums.end()) Fail(t.where, "unknown drum");
                inst = &score.instruments.at(d->second.instrument);
                note = inst->drumNote;
                if (volume < 0) volume = d->second.volume;
            } else {
                inst = &score.instruments.at(track.instrument);
                const auto semitone = ParseNote(t.what);
                if (!semitone) Fail(t.where, "bad note");
                // Example with base 4: C4 (48) gives 48-48+12 = 12, C-2, where SynthTone's cycle
                // sounds C of octave 4. The accepted range is then C3 .. B5, after transposition.
                note = *semitone + transpose - inst->baseOctave * 12 + 12;
                if (note < 0 || note >= 36) Fail(t.where, "note outside the tracker's three octaves");
            }
            Cell& cell = cells[static_cast<std::size_t>(row)];
            cell.note = note;
            cell.sample = inst->number;
            // The sample's own volume applies when a note triggers, so an effect is written only
            // when the token's volume differs from it.
            if (volume >= 0 && volume != inst->volume) PutEffect(cells, row, 0xC, volume, t.where);
            if (!t.chord.empty()) {
                // The arpeggio repeats on every row of the note, since it only lasts one row in
                // the player.
                for (int r = row; r < end; ++r) PutEffect(cells, r, 0x0, ChordParam(t.chord, t.where), t.where);
            }
            if (t.tail) {
                // Vibrato or slide starts on the row after the note and runs to the token's last
                // row.
                for (int r = row + 1; r < end; ++r) {
                    PutEffect(cells, r, t.tail == '~' ? 0x4 : 0xA, t.tail == '~' ? track.vibrato : track.fade, t.where);
                }
            }
        }
        row = end;
    }
    return cells;
}

// Puts a global effect (speed, tempo, pattern break) into any free slot of the row.
void PutGlobal(std::array<std::vector<Cell>, kChannels>& channels, int row, int effect, int param,
               const std::string& where) {
    // Tries channels 3 down to 0 and takes the first cell without an effect.
    for (int c = kChannels - 1; c >= 0; --c) {
        Cell& cell = channels[static_cast<std::size_t>(c)][static_cast<std::size_t>(row)];
        if (cell.effect < 0) {
            cell.effect = effect;
            cell.param = param;
            return;
        }
    }
    Fail(where, "no free effect slot on row " + std::to_string(row));
}

struct Compiled {
    // Each pattern holds four channels of exactly 64 cells once Compile has padded them.
    std::vector<std::array<std::vector<Cell>, kChannels>> patterns;
    std::vector<int> order;
    double seconds = 0.0;
};

Compiled Compile(const Score& score) {
    Compiled out;
    std::map<std::string, int> index;
    for (const PatternDef& p : score.patterns) {
        if (index.count(p.name)) Fail(p.where, "pattern " + p.name + " defined twice");
        std::array<std::vector<Cell>, kChannels> channels;
        int rows = 0;
        for (int c = 0; c < kChannels; ++c) {
            auto t = score.tracks.find(p.tracks[c]);
            if (t == score.tracks.end()) Fail(p.where, "unknown track " + p.tracks[c]);
            channels[c] = CompileTrack(score, t->second, p.transpose[c]);
            // The pattern is as long as its longest track; shorter tracks are padded with empty
            // cells below.
            rows = std::max(rows, t->second.rows);
        }
        if (rows > kRowsPerPattern) Fail(p.where, "more than 64 rows");
        for (auto& ch : channels) ch.resize(kRowsPerPattern);
        if (p.speed > 0) PutGlobal(channels, 0, 0xF, p.speed, p.where);
        if (p.tempo > 0) PutGlobal(channels, 0, 0xF, p.tempo, p.where);
        // Shorter patterns end with a pattern break (D00) on their last row. A 48-row pattern
        // breaks at row 47.
        if (rows < kRowsPerPattern) PutGlobal(channels, rows - 1, 0xD, 0, p.where);
        // Index by definition order, which is also the pattern's number in the module.
        index[p.name] = static_cast<int>(out.patterns.size());
        out.patterns.push_back(std::move(channels));
    }
    if (score.order.empty() || score.order.size() > 128) Fail("order", "needs 1 .. 128 patterns");
    for (const auto& name : score.order) {
        if (!index.count(name)) Fail("order", "unknown pattern " + name);
        out.order.push_back(index.at(name));
    }
    // The first pattern sets the pace, so that every pass starts the same.
    auto& first = out.patterns[static_cast<std::size_t>(out.order[0])];
    // Speed and tempo share effect F, and the player reads values below 32 as speed. With the
    // defaults, row 0 of the first pattern gets F06 and F7D.
    PutGlobal(first, 0, 0xF, score.speed, "first pattern");
    PutGlobal(first, 0, 0xF, score.tempo, "first pattern");

    // Playing time, following speed and tempo changes row by row.
    int speed = score.speed, tempo = score.tempo;
    // Each row lasts `speed` ticks of 2.5/tempo seconds: speed 6 at tempo 125 gives 0.12 s per row
    // and 7.68 s for a full pattern. Changes on a row apply before it is counted, and a break ends
    // the pattern after its row.
    for (int p : out.order) {
        const auto& ch = out.patterns[static_cast<std::size_t>(p)];
        for (int r = 0; r < kRowsPerPattern; ++r) {
            bool broke = false;
            for (const auto& channel : ch) {
                const Cell& cell = channel[static_cast<std::size_t>(r)];
                if (cell.effect == 0xF && cell.param > 0) (cell.param < 32 ? speed : tempo) = cell.param;
                if (cell.effect == 0xD) broke = true;
            }
            out.seconds += speed * 2.5 / tempo;
            if (broke) break;
        }
    }
    return out;
}

// ------------------------------------------------------------------ the module file

void Put16(std::vector<std::uint8_t>& out, int v) {
    // Big-endian, as the module header stores its 16-bit fields.
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

void PutText(std::vector<std::uint8_t>& out, const std::string& s, std::size_t size) {
    // Truncates to `size` bytes or pads with zeros.
    for (std::size_t i = 0; i < size; ++i) out.push_back(i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
}

// Layout: a 20-byte title, then 31 sample headers of 30 bytes, the order count, a byte 0x7F, 128
// order bytes and "M.K." at offset 1080. Next come the patterns at 1024 bytes each, in definition
// order, then the sample data in sample order.
std::vector<std::uint8_t> WriteModule(const Score& score, const Compiled& song) {
    std::vector<std::uint8_t> out;
    PutText(out, score.title, 20);
    for (int i = 0; i < 31; ++i) {
        const Sample* s = i < static_cast<int>(score.samples.size()) ? &score.samples[static_cast<std::size_t>(i)]
                                                                     : nullptr;
        PutText(out, s ? s->name : std::string(), 22);
        Put16(out, s ? static_cast<int>(s->data.size() / 2) : 0);
        out.push_back(0);  // finetune
        out.push_back(static_cast<std::uint8_t>(s ? s->volume : 0));
        Put16(out, s && s->loopLength ? s->loopStart / 2 : 0);
        // Lengths and loop points are in words. Slots without a loop store start 0 and length 1.
        Put16(out, s && s->loopLength ? s->loopLength / 2 : 1);
    }
    out.push_back(static_cast<std::uint8_t>(song.order.size()));
    out.push_back(0x7F);
    for (int i = 0; i < 128; ++i) {
        out.push_back(static_cast<std::uint8_t>(
            i < static_cast<int>(song.order.size()) ? song.order[static_cast<std::size_t>(i)] : 0));
    }
    PutText(out, "M.K.", 4);
    for (const auto& pattern : song.patterns) {
        for (int r = 0; r < kRowsPerPattern; ++r) {
            for (const auto& channel : pattern) {
                const Cell& c = channel[static_cast<std::size_t>(r)];
                const int period = c.note >= 0 ? kPeriods[static_cast<std::size_t>(c.note)] : 0;
                // Example: C-2 (428 = 0x1AC) on sample 3 with no effect gives 01 AC 30 00. The
                // sample number's high nibble sits above the period and its low nibble sits above
                // the effect.
                out.push_back(static_cast<std::uint8_t>((c.sample & 0xF0) | ((period >> 8) & 0x0F)));
                out.push_back(static_cast<std::uint8_t>(period & 0xFF));
                out.push_back(static_cast<std::uint8_t>(((c.sample & 0x0F) << 4) | (c.effect >= 0 ? c.effect : 0)));
                out.push_back(static_cast<std::uint8_t>(c.effect >= 0 ? c.param : 0));
            }
        }
    }
    for (const Sample& s : score.samples) {
        // Signed samples are written as their two's-complement bytes.
        for (std::int8_t v : s.data) out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_song <output folder> <media folder>\n");
        return 2;
    }
    try {
        // The score is read from the media folder's "sources" subfolder; the module goes to the
        // output folder, which is created if needed.
        const std::filesystem::path scorePath = std::filesystem::path(argv[2]) / "sources" / "song.score";
        const Score score = ReadScore(scorePath);
        const Compiled song = Compile(score);
        const auto bytes = WriteModule(score, song);
        std::filesystem::create_directories(argv[1]);
        const auto outPath = std::filesystem::path(argv[1]) / "song.mod";
        std::ofstream out(outPath, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Checked after the write, so a failed open or a short write both end here.
        if (!out) Fail(outPath.string(), "cannot write");
        std::printf("make_song: %s, %zu bytes, %zu patterns, %zu orders, %.1f s per pass\n", outPath.string().c_str(),
                    bytes.size(), song.patterns.size(), song.order.size(), song.seconds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_song: %s\n", e.what());
        // Status 1 for any error in reading, compiling or writing; 2 is kept for wrong usage.
        return 1;
    }
    return 0;
}
