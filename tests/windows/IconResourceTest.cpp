// The icon Explorer and the task bar show for the Windows programs: the icon
// resource in quorvane.exe and quorvane-record.exe of the zip, read from the PE
// file's resource table (the icon group first, as Explorer takes it, then each
// icon it names), against the pictures the build drew (media/tools/make_icon).
// Needs the zip only, not Wine; skipped without it, unless
// QV_REQUIRE_WINDOWS_TEST is set (CI).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/MediaArchive.hpp"
#include "tests/support/Files.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::MediaRecordPath;
using testsupport::ReadBytes;

fs::path WindowsZip() {
    if (const char* zip = std::getenv("QV_WINDOWS_ZIP")) return zip;
    return fs::path(QV_SOURCE_DIR) / "build-windows" / "quorvane-windows.zip";
}

constexpr std::uint32_t kIcon = 3;        // RT_ICON
constexpr std::uint32_t kIconGroup = 14;  // RT_GROUP_ICON

// The resources of a PE file (a Windows program), by type and then by number;
// each the bytes of its first language.
class PeResources {
public:
    explicit PeResources(std::vector<std::uint8_t> file) : file_(std::move(file)) { Read(); }

    const std::string& Error() const { return error_; }
    std::map<std::uint32_t, std::vector<std::uint8_t>> OfType(std::uint32_t type) const {
        const auto found = resources_.find(type);
        return found != resources_.end() ? found->second : std::map<std::uint32_t, std::vector<std::uint8_t>>{};
    }

private:
    std::uint32_t U16(std::size_t at) const { return at + 2 <= file_.size() ? file_[at] | file_[at + 1] << 8 : 0; }
    std::uint32_t U32(std::size_t at) const { return U16(at) | U16(at + 2) << 16; }

    // The file offset of a relative virtual address, through the section table.
    std::optional<std::size_t> Offset(std::uint32_t rva) const {
        for (std::size_t s = 0; s < sectionCount_; ++s) {
            const std::size_t section = sections_ + s * 40;
            const std::uint32_t start = U32(section + 12), size = std::max(U32(section + 8), U32(section + 16));
            if (rva >= start && rva < start + size) return U32(section + 20) + (rva - start);
        }
        return std::nullopt;
    }

    void Read() {
        const std::size_t pe = U32(0x3C);
        if (U16(0) != 0x5A4D || U32(pe) != 0x4550) {  // "MZ", "PE\0\0"
            error_ = "not a PE file";
            return;
        }
        const std::size_t coff = pe + 4, optional = coff + 20;
        sectionCount_ = U16(coff + 2);
        sections_ = optional + U16(coff + 16);
        // The data directories follow the optional header's fields: 96 bytes of
        // them in PE32, 112 in PE32+; the resource table is the third directory.
        const std::size_t directories = optional + (U16(optional) == 0x20B ? 112 : 96);
        const std::optional<std::size_t> root = Offset(U32(directories + 2 * 8));
        if (!root || U32(directories + 2 * 8 + 4) == 0) {
            error_ = "no resource table";
            return;
        }
        root_ = *root;
        for (const auto& [type, typeDirectory] : Entries(root_)) {
            for (const auto& [number, nameDirectory] : Entries(typeDirectory)) {
                const std::vector<std::pair<std::uint32_t, std::size_t>> languages = Entries(nameDirectory);
                if (languages.empty()) continue;
                const std::size_t data = languages.front().second;  // a data entry: address and size
                const std::optional<std::size_t> bytes = Offset(U32(data));
                const std::uint32_t size = U32(data + 4);
                if (!bytes || *bytes + size > file_.size()) continue;
                resources_[type][number].assign(file_.begin() + static_cast<std::ptrdiff_t>(*bytes),
                                                file_.begin() + static_cast<std::ptrdiff_t>(*bytes + size));
            }
        }
    }

    // The entries of a resource directory: (id, offset of what it points to).
    std::vector<std::pair<std::uint32_t, std::size_t>> Entries(std::size_t directory) const {
        std::vector<std::pair<std::uint32_t, std::size_t>> entries;
        const std::size_t count = U16(directory + 12) + U16(directory + 14);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t entry = directory + 16 + i * 8;
            entries.emplace_back(U32(entry), root_ + (U32(entry + 4) & 0x7FFFFFFF));
        }
        return entries;
    }

    std::vector<std::uint8_t> file_;
    std::string error_;
    std::size_t sectionCount_ = 0, sections_ = 0, root_ = 0;
    std::map<std::uint32_t, std::map<std::uint32_t, std::vector<std::uint8_t>>> resources_;
};

TEST(WindowsPrograms, CarryTheShowsIconForExplorerAndTheTaskBar) {
    const fs::path zip = WindowsZip();
    if (!fs::exists(zip)) {
        const std::string missing = zip.string() + " is missing: make windows builds it";
        if (std::getenv("QV_REQUIRE_WINDOWS_TEST") != nullptr) FAIL() << missing;
        GTEST_SKIP() << missing;
    }
    platform::MediaArchive archive(zip);
    for (const char* program : {"quorvane/quorvane.exe", "quorvane/quorvane-record.exe"}) {
        SCOPED_TRACE(program);
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(archive.ReadRecord(program, bytes)) << archive.Error();
        const PeResources resources(std::move(bytes));
        ASSERT_EQ(resources.Error(), "");

        // One group: reserved 0, type 1 (icons), then 14-byte entries of which the
        // last two bytes are the number of the icon resource.
        const auto groups = resources.OfType(kIconGroup);
        ASSERT_EQ(groups.size(), 1u) << "no icon group, or more than the program's own";
        const std::vector<std::uint8_t>& group = groups.begin()->second;
        ASSERT_GE(group.size(), 6u);
        EXPECT_EQ(group[2], 1);
        const std::size_t count = group[4] | group[5] << 8;
        ASSERT_EQ(group.size(), 6 + 14 * count);
        const auto icons = resources.OfType(kIcon);
        std::vector<int> sides;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* entry = &group[6 + 14 * i];
            const int side = entry[0] == 0 ? 256 : entry[0];
            sides.push_back(side);
            SCOPED_TRACE(side);
            const auto icon = icons.find(static_cast<std::uint32_t>(entry[12] | entry[13] << 8));
            ASSERT_NE(icon, icons.end()) << "the group names an icon the program lacks";
            EXPECT_EQ(icon->second.size(), entry[8] | entry[9] << 8 | entry[10] << 16 | entry[11] << 24);
            // Each picture is the build's drawing at that size, as a PNG.
            EXPECT_EQ(icon->second, ReadBytes(MediaRecordPath("quorvane-" + std::to_string(side) + ".png")));
        }
        EXPECT_EQ(sides, (std::vector<int>{16, 32, 48, 256}));
    }
}

}  // namespace
