#pragma once
// Media archives made and read by the tests: a zip of named records, as the
// build packs media.asdb.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

struct ArchiveRecord {
    ArchiveRecord(std::string recordName, std::string_view text)
        : name(std::move(recordName)), content(text.begin(), text.end()) {}
    ArchiveRecord(std::string recordName, std::vector<std::uint8_t> bytes)
        : name(std::move(recordName)), content(std::move(bytes)) {}

    std::string name;
    std::vector<std::uint8_t> content;
};

// Writes `file` (created or replaced) holding `records` in their order,
// deflated as the build packs them, names in UTF-8. False when it cannot be written.
[[nodiscard]] bool WriteArchive(const std::filesystem::path& file, const std::vector<ArchiveRecord>& records);

// Every record of the archive `file`, by name, read as the show reads them; a
// record that cannot be read fails the test.
std::map<std::string, std::vector<std::uint8_t>> ReadArchive(const std::filesystem::path& file);

}  // namespace testsupport
