// Archives written and read by the tests: written as the greeting program writes them, read as the show reads them.
#include "tests/support/Archive.hpp"

#include <gtest/gtest.h>

#include "platform/media/ArchiveWriter.hpp"
#include "platform/media/MediaArchive.hpp"

namespace testsupport {

bool WriteArchive(const std::filesystem::path& file, const std::vector<ArchiveRecord>& records) {
    std::vector<platform::ArchiveEntry> entries;
    entries.reserve(records.size());
    for (const ArchiveRecord& record : records) entries.push_back(platform::ArchiveEntry{record.name, record.content});
    std::string error;
    return platform::WriteMediaArchive(file, entries, error);
}

std::map<std::string, std::vector<std::uint8_t>> ReadArchive(const std::filesystem::path& file) {
    platform::MediaArchive archive(file);
    std::map<std::string, std::vector<std::uint8_t>> records;
    for (const std::string& name : archive.RecordNames()) {
        EXPECT_TRUE(archive.ReadRecord(name, records[name])) << archive.Error();
    }
    return records;
}

}  // namespace testsupport
