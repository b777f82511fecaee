#pragma once
// Writes media archives: ZIP files of named records, deflated, names in UTF-8,
// as MediaArchive reads them; whole, or some records of an existing one.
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
// that was begun is then removed. The tests write their archives with it.
[[nodiscard]] bool WriteMediaArchive(const std::filesystem::path& file, const std::vector<ArchiveEntry>& records,
                                     std::string& error);

// Puts `records` into the existing archive `file`: each replaces the record of
// the same name (ASCII letters compared without regard to case, as MediaArchive
// looks them up) or is added after the others. The other records are copied as
// they are, not compressed again. False, with `error` telling why in one line,
// when the archive cannot be read or written; it is then left as it was.
[[nodiscard]] bool ReplaceArchiveRecords(const std::filesystem::path& file, const std::vector<ArchiveEntry>& records,
                                         std::string& error);

}  // namespace platform
