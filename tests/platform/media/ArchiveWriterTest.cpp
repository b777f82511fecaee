// platform::ReplaceArchiveRecords: records of an existing archive replaced
// whatever the letter case of their names, new ones added, the rest kept; an
// archive that cannot be used is left as it was, and the failure says why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/media/ArchiveWriter.hpp"
#include "platform/media/MediaArchive.hpp"
#include "tests/support/Archive.hpp"
#include "tests/support/Files.hpp"

namespace {

namespace fs = std::filesystem;

// Copies the text's characters into a byte vector, the form the replacement records are given in.
std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Opens the archive afresh for each read; a failed read is reported as a test failure naming the
// record and the archive's error.
std::string Record(const fs::path& file, std::string_view name) {
    platform::MediaArchive archive(file);
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(archive.ReadRecord(name, bytes)) << name << ": " << archive.Error();
    return std::string(bytes.begin(), bytes.end());
}

TEST(ReplaceArchiveRecords, ReplacesRecordsOfAnyLetterCaseAddsNewOnesAndKeepsTheRest) {
    const testsupport::ScratchFolder scratch;
    const fs::path file = scratch / "media.asdb";
    const std::string fire(5000, 'f');
    // Logo.BMP is stored in mixed case so the lower-case replacement below shows that names match
    // whatever their letter case, and song.mod starts empty.
    ASSERT_TRUE(testsupport::WriteArchive(file, {{"fire.xml", fire}, {"Logo.BMP", "old logo"}, {"song.mod", ""}}));

    std::string error;
    ASSERT_TRUE(platform::ReplaceArchiveRecords(
        file, {{"logo.bmp", Bytes("new logo")}, {"greeting.xml", Bytes("<greeting/>")}, {"song.mod", Bytes("mod")}},
        error))
        << error;
    EXPECT_EQ(error, "");

    platform::MediaArchive archive(file);
    // Replacing a record keeps its place and its stored spelling Logo.BMP, while the new
    // greeting.xml is added after the existing records.
    EXPECT_EQ(archive.RecordNames(), (std::vector<std::string>{"fire.xml", "Logo.BMP", "song.mod", "greeting.xml"}));
    EXPECT_EQ(Record(file, "fire.xml"), fire);
    EXPECT_EQ(Record(file, "logo.bmp"), "new logo");
    EXPECT_EQ(Record(file, "greeting.xml"), "<greeting/>");
    EXPECT_EQ(Record(file, "song.mod"), "mod");
}

TEST(ReplaceArchiveRecords, AnArchiveThatCannotBeUsedIsLeftAsItWas) {
    const testsupport::ScratchFolder scratch;
    const fs::path garbage = scratch.Write("garbage.asdb", "this is not a zip archive");
    const fs::path missing = scratch / "missing.asdb";
    for (const fs::path& file : {garbage, missing}) {
        SCOPED_TRACE(file.filename().string());
        std::string error;
        EXPECT_FALSE(platform::ReplaceArchiveRecords(file, {{"logo.bmp", Bytes("logo")}}, error));
        // rfind at position 0 returning 0 means the error begins with "cannot open <path>: ",
        // whatever reason follows.
        EXPECT_EQ(error.rfind("cannot open " + file.string() + ": ", 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
    // The unusable file keeps its bytes, and no archive is created where none existed.
    EXPECT_EQ(testsupport::ReadFile(garbage), "this is not a zip archive");
    EXPECT_FALSE(fs::exists(missing));
}

}  // namespace
