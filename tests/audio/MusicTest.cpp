// The music's calls on the audio system, in order, and how it copes with bad
// songs. The system runs without a device so nothing depends on the machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "audio/Music.hpp"
#include "platform/media/MediaArchive.hpp"
#include "tests/support/Archive.hpp"
#include "tests/support/AudioTestData.hpp"
#include "tests/support/Files.hpp"

using platform::AudioCall;
using platform::AudioEngine;
using platform::AudioOp;

namespace {

class MusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Output::None lets the engine run with no device. A fatal failure in SetUp stops gtest
        // from running the test body, so every test may assume AudioSystem is set.
        music_.OpenAudio(AudioEngine::Output::None);
        ASSERT_TRUE(music_.AudioSystem);
    }

    // An archive holding `record` as song.mod (none when null).
    platform::MediaArchive& Archive(const std::vector<std::uint8_t>* record) {
        // An archive needs one record at least; the other is what the test is about.
        std::vector<testsupport::ArchiveRecord> records{{"other.xml", "<x/>"}};
        // The archive always holds other.xml. song.mod is added only for a non-null record, so a
        // null argument gives an archive that lacks the song record entirely.
        if (record != nullptr) records.emplace_back("song.mod", *record);
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions returning void and this one returns a reference.
        EXPECT_TRUE(testsupport::WriteArchive(folder_ / "media.asdb", records));
        // Every call writes the same media.asdb path, so a second call replaces the archive that
        // archive_ points at.
        archive_.SetFileName(folder_ / "media.asdb");
        return archive_;
    }

    // Starts the test module from a freshly written archive and fails the test at once if no
    // channel came of it.
    void StartTinyModule() {
        const auto module = audiotest::TinyModule();
        music_.StartModule(Archive(&module));
        ASSERT_TRUE(music_.SongChannel);
    }

    std::filesystem::path WavFile() {
        const auto path = folder_ / "song.wav";
        testsupport::WriteFile(path, audiotest::FloatWav(audiotest::Sine(440.0, 0.5, 48000), 1, 48000));
        return path;
    }

    // From here on the audio system appends each call to calls_. Tests attach the journal after
    // their setup, so expectations cover only the operation under test.
    void Journal() { music_.AudioSystem->SetJournal(&calls_); }

    // The sequence SetEqualizer is expected to produce for one band: deactivate (last field 0),
    // write the gain factor, then reactivate (last field 1).
    std::vector<AudioCall> SetEqualizerCalls(std::size_t band, float factor) const {
        const auto id = music_.BandDsp[band].id;
        return {{AudioOp::SetActive, id, 0, 0.0f},
                {AudioOp::SetParameter, id, platform::EqGain, factor},
                {AudioOp::SetActive, id, 0, 1.0f}};
    }
    // Stopping a song: stop the channel, detach each band in table order, and release the sound
    // last.
    std::vector<AudioCall> StopCalls(std::uint32_t channel, std::uint32_t sound) const {
        std::vector<AudioCall> calls = {{AudioOp::Stop, channel}};
        for (const auto& band : music_.BandDsp) calls.push_back({AudioOp::RemoveEffect, band.id});
        calls.push_back({AudioOp::ReleaseSound, sound});
        return calls;
    }

    // The comparison is ordered, so the bands must be attached in BandDsp order as well as all
    // present.
    bool BandsAttachedTo(platform::ChannelHandle channel) const {
        const std::vector<platform::EffectHandle> bands(music_.BandDsp.begin(), music_.BandDsp.end());
        return music_.AudioSystem->ChannelEffects(channel) == bands;
    }

    testsupport::ScratchFolder folder_;
    platform::MediaArchive archive_;
    std::vector<AudioCall> calls_;  // outlives the music, which records into it until it closes
    TMusic music_;
};

// Ten bands, each with its BandCentre frequency, a bandwidth of 1, a flat gain factor of 1, and
// active. No song exists yet, so none is attached to a channel.
TEST_F(MusicTest, OpenAudioMakesTenFlatOctaveBandsAttachedToNothing) {
    EXPECT_TRUE(music_.AudioSystem->IsInitialised());
    EXPECT_FALSE(music_.SongChannel);
    EXPECT_FALSE(music_.SongSound);
    for (std::size_t i = 0; i < 10; ++i) {
        float centre = 0, width = 0, gain = 0;
        ASSERT_TRUE(music_.AudioSystem->GetParameter(music_.BandDsp[i], platform::EqCentre, centre));
        music_.AudioSystem->GetParameter(music_.BandDsp[i], platform::EqBandwidth, width);
        music_.AudioSystem->GetParameter(music_.BandDsp[i], platform::EqGain, gain);
        EXPECT_EQ(centre, BandCentre[i]);
        EXPECT_EQ(width, 1.0f);
        EXPECT_EQ(gain, 1.0f);
        EXPECT_TRUE(music_.AudioSystem->IsActive(music_.BandDsp[i]));
    }
    // 31 then 62 pins the first band and the doubling to the next.
    EXPECT_EQ(BandCentre[0], 31.0f);
    EXPECT_EQ(BandCentre[1], 62.0f);
}

TEST_F(MusicTest, StartModuleAttachesAndSetsEachBandInTurn) {
    // Before StartModule, SetEqualizer only stores the gain; StartModule's set calls then write -6
    // dB to band 4.
    music_.SetEqualizer(4, -6);  // a gain given before the start is applied by it
    Journal();
    const auto module = audiotest::TinyModule();
    music_.StartModule(Archive(&module));

    ASSERT_TRUE(music_.SongSound);
    ASSERT_TRUE(music_.SongChannel);
    // Expected order: create the stream (third field 0), play it, then for each band attach it and
    // run its set sequence. Band 4 gets the -6 dB factor and the others get 1.
    std::vector<AudioCall> expected = {{AudioOp::CreateStream, music_.SongSound.id, 0},
                                       {AudioOp::PlaySound, music_.SongSound.id, music_.SongChannel.id}};
    for (std::size_t i = 0; i < 10; ++i) {
        expected.push_back({AudioOp::AddEffect, music_.SongChannel.id, music_.BandDsp[i].id});
        const auto set = SetEqualizerCalls(i, i == 4 ? DecibelsToFactor(-6) : 1.0f);
        expected.insert(expected.end(), set.begin(), set.end());
    }
    EXPECT_EQ(calls_, expected);
    EXPECT_TRUE(BandsAttachedTo(music_.SongChannel));
    EXPECT_TRUE(music_.ModuleStarted);
    EXPECT_TRUE(music_.AudioSystem->IsPlaying(music_.SongChannel));
}

TEST_F(MusicTest, SecondStartModuleDoesNothing) {
    StartTinyModule();
    const auto channel = music_.SongChannel;
    Journal();
    // archive_ still holds the song, yet the second call records no calls and keeps the first
    // channel.
    music_.StartModule(archive_);
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(music_.SongChannel, channel);
}

TEST_F(MusicTest, StopSongStopsDetachesAndReleases) {
    StartTinyModule();
    const auto channel = music_.SongChannel;
    const auto sound = music_.SongSound;
    Journal();
    music_.StopSong();

    EXPECT_EQ(calls_, StopCalls(channel.id, sound.id));
    EXPECT_FALSE(music_.SongChannel);
    EXPECT_FALSE(music_.SongSound);
    EXPECT_FALSE(music_.AudioSystem->IsPlaying(channel));
    EXPECT_EQ(music_.AudioSystem->SoundCount(), 0u);
    // The bands live on for the next song.
    float gain = 0;
    // The parameter read still succeeds after the stop, which shows only the sound was released.
    EXPECT_TRUE(music_.AudioSystem->GetParameter(music_.BandDsp[0], platform::EqGain, gain));
}

TEST_F(MusicTest, StopSongWithNothingPlayingDoesNothing) {
    Journal();
    // With no song, StopSong makes no calls at all.
    music_.StopSong();
    EXPECT_TRUE(calls_.empty());
}

TEST_F(MusicTest, PlaySongWhileTheModulePlaysMovesTheBandsWithTheirGains) {
    StartTinyModule();
    music_.SetEqualizer(2, 5);
    const auto oldChannel = music_.SongChannel;
    const auto oldSound = music_.SongSound;
    Journal();
    // Replacing a playing module stops and releases it, sets a 16384 stream buffer, and creates a
    // stream with third field 1. The bands are then attached with no set calls, so band 2 keeps
    // its 5 dB.
    music_.PlaySong(WavFile());

    ASSERT_TRUE(music_.SongChannel);
    ASSERT_NE(music_.SongChannel, oldChannel);
    std::vector<AudioCall> expected = StopCalls(oldChannel.id, oldSound.id);
    expected.push_back({AudioOp::SetStreamBufferSize, 0, 0, 16384.0f});
    expected.push_back({AudioOp::CreateStream, music_.SongSound.id, 1});
    expected.push_back({AudioOp::PlaySound, music_.SongSound.id, music_.SongChannel.id});
    for (const auto& band : music_.BandDsp) expected.push_back({AudioOp::AddEffect, music_.SongChannel.id, band.id});
    EXPECT_EQ(calls_, expected);
    EXPECT_TRUE(BandsAttachedTo(music_.SongChannel));
    EXPECT_EQ(music_.AudioSystem->StreamBufferSize(), 16384u);
    float gain = 0;
    music_.AudioSystem->GetParameter(music_.BandDsp[2], platform::EqGain, gain);
    EXPECT_EQ(gain, DecibelsToFactor(5));
    EXPECT_EQ(music_.BandGain[2], 5);
}

TEST_F(MusicTest, SetEqualizerSwitchesTheBandOffSetsItAndOn) {
    struct Case {
        int index;
        int db;
        float factor;
    };
    // The factors match 10^(dB/20). For example, -6 dB gives 10^-0.3 ≈ 0.501187, and 20 dB gives
    // 10.
    for (const Case c : {Case{3, 0, 1.0f}, Case{0, -6, 0.50118723f}, Case{9, 20, 10.0f}}) {
        // The journal is cleared and reattached for each case, so each case compares only its own
        // three calls.
        calls_.clear();
        Journal();
        music_.SetEqualizer(c.index, c.db);
        EXPECT_EQ(calls_, SetEqualizerCalls(static_cast<std::size_t>(c.index), c.factor)) << c.db;
        EXPECT_EQ(music_.BandGain[static_cast<std::size_t>(c.index)], c.db);
        float gain = 0;
        music_.AudioSystem->GetParameter(music_.BandDsp[static_cast<std::size_t>(c.index)], platform::EqGain, gain);
        // FLOAT_EQ allows a few ULPs, since the factor is computed rather than copied.
        EXPECT_FLOAT_EQ(gain, c.factor);
    }
    // Indices outside the ten bands are ignored rather than written past the table.
    calls_.clear();
    // The journal from the last case is still attached, so any call made here would show up in
    // calls_.
    music_.SetEqualizer(10, 3);
    music_.SetEqualizer(-1, 3);
    EXPECT_TRUE(calls_.empty());
}

TEST_F(MusicTest, CloseAudioReleasesBandsThenClosesTheSystem) {
    StartTinyModule();
    Journal();
    const auto bands = music_.BandDsp;
    // Although a module is playing, only one release per band and then the close are recorded.
    // Afterwards AudioSystem is null and no channel remains.
    music_.CloseAudio();
    std::vector<AudioCall> expected;
    for (const auto& band : bands) expected.push_back({AudioOp::ReleaseEffect, band.id});
    expected.push_back({AudioOp::Close, 0});
    EXPECT_EQ(calls_, expected);
    EXPECT_FALSE(music_.AudioSystem);
    EXPECT_FALSE(music_.SongChannel);
}

// OpenAudio is never called. Every operation must still return quietly, while StartModule still
// marks the module started and SetEqualizer still stores the gain.
TEST(MusicWithoutSystem, EveryOperationIsHarmlessBeforeOpenAudio) {
    TMusic music;
    music.CloseAudio();
    music.StopSong();
    music.PlaySong("/nonexistent/song.ogg");
    music.SetEqualizer(1, 6);
    platform::MediaArchive archive("/nonexistent/media.asdb");
    music.StartModule(archive);
    EXPECT_FALSE(music.AudioSystem);
    EXPECT_FALSE(music.SongChannel);
    EXPECT_TRUE(music.ModuleStarted);
    EXPECT_EQ(music.BandGain[1], 6);
}

// A song record that cannot be played leaves the show silent and running.
struct BadRecord {
    const char* name;
    friend void PrintTo(const BadRecord& c, std::ostream* os) { *os << c.name; }
    // present false leaves song.mod out of the archive, which differs from a present record with
    // no bytes.
    bool present;
    std::vector<std::uint8_t> bytes;
};

class BadModuleTest : public MusicTest, public ::testing::WithParamInterface<BadRecord> {};

TEST_P(BadModuleTest, LeavesTheMusicSilentAndRunning) {
    const BadRecord& r = GetParam();
    // The bad record must not throw; the module counts as started with no sound, channel or
    // playing voice.
    music_.StartModule(Archive(r.present ? &r.bytes : nullptr));
    EXPECT_TRUE(music_.ModuleStarted);
    EXPECT_FALSE(music_.SongSound);
    EXPECT_FALSE(music_.SongChannel);
    EXPECT_EQ(music_.AudioSystem->PlayingCount(), 0u);

    // Two floats per frame for 1024 frames. They are prefilled with 1.0, so a render that wrote
    // nothing fails the zero check.
    std::vector<float> out(2048, 1.0f);
    ASSERT_TRUE(music_.AudioSystem->RenderOffline(out.data(), 1024));
    for (float v : out) ASSERT_EQ(v, 0.0f);
    // Still running: a song from disk plays through the bands.
    music_.PlaySong(WavFile());
    EXPECT_TRUE(music_.AudioSystem->IsPlaying(music_.SongChannel));
    EXPECT_TRUE(BandsAttachedTo(music_.SongChannel));
}

// Takes the bytes by value; resize cuts them down, or pads with zeros when size exceeds their
// length.
std::vector<std::uint8_t> Truncated(std::vector<std::uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// The name lambda turns each case's name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(Records, BadModuleTest,
                         ::testing::Values(BadRecord{"missing", false, {}}, BadRecord{"empty", true, {}},
                                           BadRecord{"text", true, std::vector<std::uint8_t>(2000, 'x')},
                                           BadRecord{"cut_in_the_header", true,
                                                     Truncated(audiotest::TinyModule(), 600)},
                                           BadRecord{"zeros", true, std::vector<std::uint8_t>(4096, 0)}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file that cannot be played stops what played and leaves silence.
class BadSongFileTest : public MusicTest, public ::testing::WithParamInterface<const char*> {};

// For "missing" nothing is written at the path; "directory" makes a folder where the file should
// be.
TEST_P(BadSongFileTest, LeavesTheMusicSilent) {
    const std::string kind = GetParam();
    std::filesystem::path path = folder_ / "song";
    if (kind == "directory") std::filesystem::create_directories(path);
    if (kind == "empty") testsupport::WriteFile(path, std::string_view{});
    if (kind == "text") testsupport::WriteFile(path, std::vector<std::uint8_t>(300, 'a'));
    if (kind == "cut_wav") {
        // Only the first 30 bytes of a valid WAV are written.
        testsupport::WriteFile(path, Truncated(audiotest::FloatWav(audiotest::Sine(440, 0.5, 4800), 1, 48000), 30));
    }
    // The module starts after the file exists, and the journal only after that, so the count below
    // sees only PlaySong's calls.
    StartTinyModule();
    Journal();
    music_.PlaySong(path);
    // One try to open the file, and playing on does not try again.
    std::vector<float> out(2048, 1.0f);
    ASSERT_TRUE(music_.AudioSystem->RenderOffline(out.data(), 1024));
    for (float v : out) ASSERT_EQ(v, 0.0f);
    // Exactly one stream creation is expected, even after rendering 1024 frames.
    EXPECT_EQ(
        std::count_if(calls_.begin(), calls_.end(), [](const AudioCall& c) { return c.op == AudioOp::CreateStream; }),
        1);
    EXPECT_FALSE(music_.SongSound);
    EXPECT_FALSE(music_.SongChannel);
    EXPECT_EQ(music_.AudioSystem->PlayingCount(), 0u);
    EXPECT_EQ(music_.AudioSystem->SoundCount(), 0u);
    // The bands were taken from the module and wait, unattached, for the next song.
    music_.PlaySong(WavFile());
    // The next good song gets all ten bands attached, in order.
    EXPECT_TRUE(BandsAttachedTo(music_.SongChannel));
}

// Each kind is a test suffix, run against a playing module.
INSTANTIATE_TEST_SUITE_P(Files, BadSongFileTest, ::testing::Values("missing", "directory", "empty", "text", "cut_wav"));

}  // namespace
