/*
 * Builds a small zip archive per test with libzip and checks MediaArchive against it. It checks
 * lookups and reads of records in any letter case. It checks that truncated, garbage, missing and
 * directory paths fail every call and clear the output. It also checks that damaging one record's
 * bytes fails only that record. SetUp writes the archive in a temporary folder and TearDown
 * removes the folder.
 */
#include <gtest/gtest.h>

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/media/MediaArchive.hpp"

namespace fs = std::filesystem;
using platform::MediaArchive;

namespace {

class MediaArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random seed and test name keep each test's folder apart from the others.
        dir_ = fs::temp_directory_path() / ("qv-archive-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        path_ = dir_ / "media.asdb";
        int error = 0;
        zip_t* z = zip_open(path_.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(z, nullptr);
        Add(z, "fire.xml", std::string(2000, 'x'));  // long enough to be deflated
        // A mixed-case name, so lookups in other cases must still find it.
        Add(z, "Song.MOD", "module");
        ASSERT_EQ(zip_close(z), 0);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static void Add(zip_t* z, const char* name, const std::string& content) {
        char* copy = static_cast<char*>(malloc(content.size()));
        memcpy(copy, content.data(), content.size());
        // The copy is made with malloc and freep is 1, so libzip frees it with the source.
        zip_source_t* src = zip_source_buffer(z, copy, content.size(), 1);
        ASSERT_GE(zip_file_add(z, name, src, ZIP_FL_OVERWRITE), 0);
    }

    fs::path dir_;
    fs::path path_;
};

TEST_F(MediaArchiveTest, FindsRecordsInAnyLetterCase) {
    MediaArchive archive(path_);
    ASSERT_TRUE(archive.EnsureOpen());
    for (const char* name : {"fire.xml", "FIRE.XML", "Fire.Xml", "song.mod", "SONG.mod"}) {
        EXPECT_GE(archive.FindRecord(name), 0) << name;
    }
    EXPECT_EQ(archive.FindRecord("missing.xml"), -1);
    // An empty name matches no record.
    EXPECT_EQ(archive.FindRecord(""), -1);

    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(archive.ReadRecord("SONG.MOD", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "module");
    ASSERT_TRUE(archive.ReadRecord("fire.XML", bytes));
    EXPECT_EQ(bytes.size(), 2000u);
}

TEST_F(MediaArchiveTest, UnusableArchivesFailEveryReadCleanly) {
    // A truncated copy, a file of garbage and a missing file.
    std::vector<char> whole(fs::file_size(path_));
    std::ifstream(path_, std::ios::binary).read(whole.data(), static_cast<std::streamsize>(whole.size()));
    const fs::path truncated = dir_ / "truncated.asdb";
    std::ofstream(truncated, std::ios::binary).write(whole.data(), static_cast<std::streamsize>(whole.size() / 2));
    const fs::path garbage = dir_ / "garbage.asdb";
    std::ofstream(garbage, std::ios::binary) << "this is not a zip archive at all";

    // dir_ is included as a path that is a directory, not a file.
    for (const fs::path& p : {truncated, garbage, dir_ / "missing.asdb", dir_}) {
        MediaArchive archive(p);
        EXPECT_FALSE(archive.EnsureOpen()) << p;
        EXPECT_EQ(archive.FindRecord("fire.xml"), -1) << p;
        std::vector<std::uint8_t> bytes{1, 2, 3};
        EXPECT_FALSE(archive.ReadRecord("fire.xml", bytes)) << p;
        // A failed read empties the vector even though it held 1, 2, 3 before.
        EXPECT_TRUE(bytes.empty()) << p;
    }
}

TEST_F(MediaArchiveTest, DamagedRecordGivesNoPartialData) {
    // Flip bytes inside the deflated data of fire.xml: the central directory stays intact.
    std::vector<char> whole(fs::file_size(path_));
    std::ifstream(path_, std::ios::binary).read(whole.data(), static_cast<std::streamsize>(whole.size()));
    const std::string marker = "fire.xml";
    const auto at = std::search(whole.begin(), whole.end(), marker.begin(), marker.end());
    ASSERT_NE(at, whole.end());
    const std::size_t dataStart = static_cast<std::size_t>(at - whole.begin()) + marker.size();
    // XORs with 0x5a the ten bytes starting two past the first occurrence of the name, stopping at
    // the end of the file.
    for (std::size_t i = dataStart + 2; i < dataStart + 12 && i < whole.size(); ++i) whole[i] ^= 0x5a;
    const fs::path damaged = dir_ / "damaged.asdb";
    std::ofstream(damaged, std::ios::binary).write(whole.data(), static_cast<std::streamsize>(whole.size()));

    MediaArchive archive(damaged);
    std::vector<std::uint8_t> bytes{1};
    EXPECT_FALSE(archive.ReadRecord("fire.xml", bytes));
    EXPECT_TRUE(bytes.empty());
    // After the failed read, the other record still reads, all six bytes of it.
    ASSERT_TRUE(archive.ReadRecord("song.mod", bytes));
    EXPECT_EQ(bytes.size(), 6u);
}

}  // namespace
