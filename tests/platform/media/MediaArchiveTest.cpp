// platform::MediaArchive: records found in any letter case, unusable archives and
// damaged records failing every read cleanly, sizes declared by headers not
// trusted, and failures that say why.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/media/MediaArchive.hpp"
#include "tests/support/AllocationProbe.hpp"
#include "tests/support/Archive.hpp"
#include "tests/support/Crc32.hpp"
#include "tests/support/Files.hpp"

namespace fs = std::filesystem;
using platform::MediaArchive;

namespace {

class MediaArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // fire.xml is long enough to be deflated.
        ASSERT_TRUE(testsupport::WriteArchive(path_, {{"fire.xml", std::string(2000, 'x')}, {"Song.MOD", "module"}}));
    }

    testsupport::ScratchFolder scratch_;
    const fs::path dir_ = scratch_.Path();
    const fs::path path_ = dir_ / "media.asdb";
};

TEST_F(MediaArchiveTest, FindsRecordsInAnyLetterCase) {
    MediaArchive archive(path_);
    ASSERT_TRUE(archive.EnsureOpen());
    for (const char* name : {"fire.xml", "FIRE.XML", "Fire.Xml", "song.mod", "SONG.mod"}) {
        EXPECT_GE(archive.FindRecord(name), 0) << name;
    }
    EXPECT_EQ(archive.FindRecord("missing.xml"), -1);
    EXPECT_EQ(archive.FindRecord(""), -1);

    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(archive.ReadRecord("SONG.MOD", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "module");
    ASSERT_TRUE(archive.ReadRecord("fire.XML", bytes));
    EXPECT_EQ(bytes.size(), 2000u);
}

TEST_F(MediaArchiveTest, UnusableArchivesFailEveryReadCleanly) {
    // A truncated copy, a file of garbage and a missing file.
    const std::string whole = testsupport::ReadFile(path_);
    const fs::path truncated = scratch_.Write("truncated.asdb", std::string_view(whole).substr(0, whole.size() / 2));
    const fs::path garbage = scratch_.Write("garbage.asdb", "this is not a zip archive at all");

    for (const fs::path& p : {truncated, garbage, dir_ / "missing.asdb", dir_}) {
        MediaArchive archive(p);
        EXPECT_FALSE(archive.EnsureOpen()) << p;
        EXPECT_EQ(archive.FindRecord("fire.xml"), -1) << p;
        std::vector<std::uint8_t> bytes{1, 2, 3};
        EXPECT_FALSE(archive.ReadRecord("fire.xml", bytes)) << p;
        EXPECT_TRUE(bytes.empty()) << p;
    }
}

TEST_F(MediaArchiveTest, DamagedRecordGivesNoPartialData) {
    // Flip bytes inside the deflated data of fire.xml: the central directory stays intact.
    std::string whole = testsupport::ReadFile(path_);
    const std::string marker = "fire.xml";
    const auto at = std::search(whole.begin(), whole.end(), marker.begin(), marker.end());
    ASSERT_NE(at, whole.end());
    const std::size_t dataStart = static_cast<std::size_t>(at - whole.begin()) + marker.size();
    for (std::size_t i = dataStart + 2; i < dataStart + 12 && i < whole.size(); ++i) whole[i] ^= 0x5a;
    const fs::path damaged = scratch_.Write("damaged.asdb", whole);

    MediaArchive archive(damaged);
    std::vector<std::uint8_t> bytes{1};
    EXPECT_FALSE(archive.ReadRecord("fire.xml", bytes));
    EXPECT_TRUE(bytes.empty());
    ASSERT_TRUE(archive.ReadRecord("song.mod", bytes));
    EXPECT_EQ(bytes.size(), 6u);
}

// ---- Archives whose headers claim what their data does not hold ------------

void Put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A one-entry ZIP archive written byte by byte, so that its headers may declare
// any uncompressed size. The entry is deflated: one stored deflate block holding
// `content`, with the CRC of `content`.
std::string CraftedZip(const std::string& name, const std::string& content, std::uint32_t declaredSize) {
    std::string data = "\x01";  // final block, stored
    Put16(data, static_cast<std::uint32_t>(content.size()));
    Put16(data, static_cast<std::uint32_t>(~content.size() & 0xFFFF));
    data += content;

    const auto header = [&](std::string& out, bool central) {
        Put32(out, central ? 0x02014b50u : 0x04034b50u);
        if (central) Put16(out, 20);  // made by
        Put16(out, 20);               // version needed
        Put16(out, 0);                // flags
        Put16(out, 8);                // deflated
        Put32(out, 0);                // time and date
        Put32(out, Crc32(content));
        Put32(out, static_cast<std::uint32_t>(data.size()));
        Put32(out, declaredSize);
        Put16(out, static_cast<std::uint32_t>(name.size()));
        Put16(out, 0);  // extra field
        if (central) {
            Put16(out, 0);  // comment
            Put16(out, 0);  // disk
            Put16(out, 0);  // internal attributes
            Put32(out, 0);  // external attributes
            Put32(out, 0);  // offset of the local header
        }
        out += name;
    };
    std::string zip;
    header(zip, false);
    zip += data;
    const auto directoryAt = static_cast<std::uint32_t>(zip.size());
    std::string directory;
    header(directory, true);
    zip += directory;
    Put32(zip, 0x06054b50u);
    Put16(zip, 0);
    Put16(zip, 0);
    Put16(zip, 1);
    Put16(zip, 1);
    Put32(zip, static_cast<std::uint32_t>(directory.size()));
    Put32(zip, directoryAt);
    Put16(zip, 0);
    return zip;
}

TEST_F(MediaArchiveTest, DeclaredSizesAreNotTrusted) {
    // The error text names what the read saw: a refusal from the declared size
    // alone, or the bytes really decompressed. Neither that nor the largest block
    // asked for depends on how much memory the machine lets a test take.
    struct Case {
        const char* what;
        std::uint32_t declared;
        const char* error;  // empty: the read succeeds
    };
    const Case cases[] = {
        {"honest", 5, ""},
        {"1 GB declared", 1000000000u, "larger than the 64 MiB one record may have (it declares 1000000000 bytes)"},
        {"2 GiB declared", 0x80000000u, "larger than the 64 MiB one record may have"},
        {"4 GiB - 2 declared", 0xFFFFFFFEu, "larger than the 64 MiB one record may have"},  // all ones means ZIP64
        {"just past the limit", (64u << 20) + 1, "larger than the 64 MiB one record may have"},
        {"48 MiB declared, 5 bytes held", 48u << 20, "ends after 5 of the 50331648 bytes it declares"},
        {"fewer declared than held", 3, "holds more than the 3 bytes it declares"},
        {"nothing declared, 5 held", 0, "holds more than the 0 bytes it declares"},
    };
    ASSERT_TRUE(allocation_probe::Watches());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = scratch_.Write("crafted.asdb", CraftedZip("gx.v3d", "hello", c.declared));
        MediaArchive archive(file);
        std::vector<std::uint8_t> bytes{1, 2, 3};
        bool read = false;
        const std::size_t largest = allocation_probe::LargestBlock([&] { read = archive.ReadRecord("gx.v3d", bytes); });
        EXPECT_LT(largest, std::size_t{1} << 20) << "room made for a size the entry only declares";
        if (*c.error == '\0') {
            ASSERT_TRUE(read) << archive.Error();
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hello");
            continue;
        }
        EXPECT_FALSE(read);
        EXPECT_TRUE(bytes.empty());
        EXPECT_NE(archive.Error().find("cannot read record gx.v3d: "), std::string::npos) << archive.Error();
        EXPECT_NE(archive.Error().find(c.error), std::string::npos) << archive.Error();
    }
}

TEST_F(MediaArchiveTest, FailuresSayWhy) {
    MediaArchive archive(path_);
    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(archive.ReadRecord("missing.xml", bytes));
    EXPECT_EQ(archive.Error(), "no record missing.xml in " + path_.string());
    MediaArchive absent(dir_ / "absent.asdb");
    EXPECT_FALSE(absent.ReadRecord("fire.xml", bytes));
    EXPECT_EQ(absent.Error().rfind("cannot open " + (dir_ / "absent.asdb").string() + ": ", 0), 0u) << absent.Error();
}

}  // namespace
