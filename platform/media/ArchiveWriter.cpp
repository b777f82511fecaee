#include "platform/media/ArchiveWriter.hpp"

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <system_error>

namespace platform {

namespace {

std::string PathText(const std::filesystem::path& file) {
    const std::u8string utf8 = file.u8string();
    return std::string(utf8.begin(), utf8.end());
}

// The archive libzip opened with `flags`, or none with `error` telling why.
zip_t* OpenArchive(const std::string& name, int flags, const char* verb, std::string& error) {
    int code = 0;
    zip_t* archive = zip_open(name.c_str(), flags, &code);
    if (archive == nullptr) {
        zip_error_t reason;
        zip_error_init_with_code(&reason, code);
        error = std::string("cannot ") + verb + " " + name + ": " + zip_error_strerror(&reason);
        zip_error_fini(&reason);
    }
    return archive;
}

// Writes each record over the one at the index `existing` gives (-1: added as a
// new one); the archive is written when it is closed. Empty, or why not.
template <typename Existing>
std::string PutRecords(zip_t* archive, const std::vector<ArchiveEntry>& records, Existing existing) {
    for (const ArchiveEntry& record : records) {
        // libzip takes the copy and frees it once written; an empty record needs none.
        void* copy = record.content.empty() ? nullptr : std::malloc(record.content.size());
        if (copy != nullptr) std::memcpy(copy, record.content.data(), record.content.size());
        zip_source_t* source = zip_source_buffer(archive, copy, record.content.size(), copy != nullptr ? 1 : 0);
        if (source == nullptr) {
            std::free(copy);
            return "out of memory for record " + record.name;
        }
        const zip_int64_t index = existing(record.name);
        const bool put = index >= 0 ? zip_file_replace(archive, static_cast<zip_uint64_t>(index), source, 0) == 0
                                    : zip_file_add(archive, record.name.c_str(), source,
                                                   ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) >= 0;
        if (!put) {
            zip_source_free(source);
            return "cannot add record " + record.name + ": " + zip_strerror(archive);
        }
    }
    return zip_close(archive) == 0 ? std::string() : std::string(zip_strerror(archive));
}

}  // namespace

bool WriteMediaArchive(const std::filesystem::path& file, const std::vector<ArchiveEntry>& records,
                       std::string& error) {
    const std::string name = PathText(file);
    zip_t* archive = OpenArchive(name, ZIP_CREATE | ZIP_TRUNCATE, "write", error);
    if (archive == nullptr) return false;
    const std::string why = PutRecords(archive, records, [](const std::string&) { return zip_int64_t{-1}; });
    if (why.empty()) return true;
    zip_discard(archive);
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    error = "cannot write " + name + ": " + why;
    return false;
}

bool ReplaceArchiveRecords(const std::filesystem::path& file, const std::vector<ArchiveEntry>& records,
                           std::string& error) {
    const std::string name = PathText(file);
    zip_t* archive = OpenArchive(name, 0, "open", error);
    if (archive == nullptr) return false;
    // libzip writes the new archive beside the old one and renames it into place once complete.
    const std::string why = PutRecords(archive, records, [archive](const std::string& record) {
        return zip_name_locate(archive, record.c_str(), ZIP_FL_NOCASE);
    });
    if (why.empty()) return true;
    zip_discard(archive);
    error = "cannot write " + name + ": " + why;
    return false;
}

}  // namespace platform
