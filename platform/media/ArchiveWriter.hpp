#pragma once
// Writes a media archive: a ZIP file of named records, deflated, names in
// UTF-8, as MediaArchive reads them.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

struct ArchiveEntry {
    std::string name;
    std::vector<std::uint8_t> content;
};

// Creates or replaces `file` holding `records` in their order. False, with
// `error` telling why in one line, when it cannot be written whole; a file
// that was begun is then removed.
[[nodiscard]] bool WriteMediaArchive(const std::filesystem::path& file, const std::vector<ArchiveEntry>& records,
                                     std::string& error);

}  // namespace platform
