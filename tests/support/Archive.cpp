// Archives written by the tests with libzip.
#include "tests/support/Archive.hpp"

#include <zip.h>

#include <cstdlib>
#include <cstring>

namespace testsupport {

bool WriteArchive(const std::filesystem::path& file, const std::vector<ArchiveRecord>& records) {
    int error = 0;
    zip_t* archive = zip_open(file.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) return false;
    for (const ArchiveRecord& record : records) {
        // libzip takes the copy and frees it once written; an empty record needs none.
        void* copy = record.content.empty() ? nullptr : std::malloc(record.content.size());
        if (copy != nullptr) std::memcpy(copy, record.content.data(), record.content.size());
        zip_source_t* source = zip_source_buffer(archive, copy, record.content.size(), copy != nullptr ? 1 : 0);
        if (source == nullptr ||
            zip_file_add(archive, record.name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            if (source != nullptr)
                zip_source_free(source);
            else
                std::free(copy);
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

}  // namespace testsupport
