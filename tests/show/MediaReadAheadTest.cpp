// TMediaReadAhead, the worker that decodes the media while the GL context is made:
// it hands over exactly what the show would decode itself, and leaves to the main
// thread what it did not make, so that bad or missing records fail the same way.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioDecoder.hpp"
#include "platform/audio/AudioEngine.hpp"
#include "platform/graphics/PngCodec.hpp"
#include "platform/media/MediaArchive.hpp"
#include "platform/system/ProgramFolder.hpp"
#include "show/MediaReadAhead.hpp"
#include "tests/support/Archive.hpp"
#include "tests/support/Files.hpp"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Record(const fs::path& archiveFile, const char* name) {
    platform::MediaArchive archive(archiveFile);
    Bytes bytes;
    EXPECT_TRUE(archive.ReadRecord(name, bytes)) << name;
    return bytes;
}

// The frames a decoder gives first; a handed-over decoder must start where a
// fresh one does.
std::vector<float> FirstFrames(platform::AudioDecoder& decoder) {
    std::vector<float> frames(2 * 2048);
    frames.resize(2 * decoder.Read(frames.data(), 2048));
    return frames;
}

void ExpectSameDecode(TMediaReadAhead& ahead, const Bytes& bytes, const std::string& what) {
    platform::DecodedPng expected;
    const bool decodes = platform::DecodePng(bytes, expected);
    platform::DecodedPng handed;
    ASSERT_EQ(ahead.DecodeImage(bytes, handed), decodes) << what;
    if (!decodes) return;
    EXPECT_EQ(handed.size, expected.size) << what;
    EXPECT_EQ(handed.patternSize, expected.patternSize) << what;
    EXPECT_EQ(handed.rgba, expected.rgba) << what;
}

Bytes SmallPng() {
    const std::vector<std::uint8_t> rgba{255, 0, 0, 255, 0, 255, 0, 128, 0, 0,  255, 0,
                                         1,   2, 3, 4,   5, 6,   7, 8,   9, 10, 11,  12};
    Bytes png;
    EXPECT_TRUE(platform::EncodePng(png, IntSize{3, 2}, rgba));
    return png;
}

TEST(MediaReadAhead, HandsOverExactlyWhatTheShowWouldDecodeItself) {
    const fs::path archive = platform::ProgramFolder() / "media.asdb";
    TMediaReadAhead ahead(archive);
    // Each record the worker decoded, asked for twice: the form decodes shot.image
    // once to check it and once to add it.
    for (const char* name : TMediaReadAhead::ImageRecords) {
        const Bytes bytes = Record(archive, name);
        ExpectSameDecode(ahead, bytes, name);
        ExpectSameDecode(ahead, bytes, std::string(name) + " again");
    }

    const Bytes song = Record(archive, TMediaReadAhead::ModuleRecord);
    const auto reference = platform::OpenDecoderFromMemory(song.data(), song.size(),
                                                           platform::AudioEngine::kSampleRate);
    ASSERT_NE(reference, nullptr);
    const std::vector<float> expected = FirstFrames(*reference);
    ASSERT_FALSE(expected.empty());
    // The worker's decoder once, then one opened here; both from the start.
    for (int take = 0; take < 2; ++take) {
        const auto module = ahead.OpenModule(song.data(), song.size(), platform::AudioEngine::kSampleRate);
        ASSERT_NE(module, nullptr) << take;
        EXPECT_TRUE(module->IsModule());
        EXPECT_EQ(FirstFrames(*module), expected) << take;
    }
}

TEST(MediaReadAhead, WhatTheWorkerDidNotMakeFromTheseBytesIsMadeHere) {
    const fs::path archive = platform::ProgramFolder() / "media.asdb";
    TMediaReadAhead ahead(archive);
    const Bytes shot = Record(archive, "shot.image");
    Bytes changedShot = shot;
    changedShot[changedShot.size() / 2] ^= 0xFF;  // inside the pixel data: its checksum fails
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"another image", SmallPng()},
        {"a damaged copy of a record", changedShot},
        {"a shortened record", Bytes(shot.begin(), shot.begin() + static_cast<std::ptrdiff_t>(shot.size() / 2))},
        {"no image at all", Bytes{'n', 'o', 't'}},
        {"nothing", Bytes{}},
    };
    for (const Case& c : cases) ExpectSameDecode(ahead, c.bytes, c.what);

    // A module at another rate, and bytes that are no module, are opened here.
    const Bytes song = Record(archive, TMediaReadAhead::ModuleRecord);
    const auto slower = ahead.OpenModule(song.data(), song.size(), 22050);
    const auto reference = platform::OpenDecoderFromMemory(song.data(), song.size(), 22050);
    ASSERT_NE(slower, nullptr);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(FirstFrames(*slower), FirstFrames(*reference));
    const Bytes noise(4096, 0x5A);
    EXPECT_EQ(ahead.OpenModule(noise.data(), noise.size(), platform::AudioEngine::kSampleRate), nullptr);
    EXPECT_EQ(ahead.OpenModule(nullptr, 0, platform::AudioEngine::kSampleRate), nullptr);
}

// Archives the worker cannot fully use: it leaves the work to the main thread,
// which then meets the same failures the show reports without a worker.
TEST(MediaReadAhead, BadAndMissingRecordsAndArchivesGiveTheSameResults) {
    const testsupport::ScratchFolder scratch;
    const fs::path folder = scratch.Path();
    const fs::path damaged = folder / "damaged.asdb";
    const Bytes good = SmallPng();
    const Bytes garbage(300, 0xA5);
    // No PNG, a good image, no module; shot.image is missing.
    ASSERT_TRUE(testsupport::WriteArchive(
        damaged, {{"particles.image", garbage}, {"font1.image", good}, {"song.mod", garbage}}));
    const fs::path notAnArchive = folder / "plain.asdb";
    ASSERT_TRUE(testsupport::WriteFile(notAnArchive, garbage));
    for (const fs::path& archive : {damaged, notAnArchive, folder / "absent.asdb"}) {
        SCOPED_TRACE(archive.filename().string());
        TMediaReadAhead ahead(archive);
        ExpectSameDecode(ahead, garbage, "garbage");
        ExpectSameDecode(ahead, good, "a good image");
        EXPECT_EQ(ahead.OpenModule(garbage.data(), garbage.size(), platform::AudioEngine::kSampleRate), nullptr);
    }
}

}  // namespace
