// Archives written by the tests, as the greeting program writes them.
#include "tests/support/Archive.hpp"

#include "platform/media/ArchiveWriter.hpp"

namespace testsupport {

bool WriteArchive(const std::filesystem::path& file, const std::vector<ArchiveRecord>& records) {
    std::vector<platform::ArchiveEntry> entries;
    entries.reserve(records.size());
    for (const ArchiveRecord& record : records) entries.push_back(platform::ArchiveEntry{record.name, record.content});
    std::string error;
    return platform::WriteMediaArchive(file, entries, error);
}

}  // namespace testsupport
