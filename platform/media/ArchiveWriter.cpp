#include "platform/media/ArchiveWriter.hpp"

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <system_error>

namespace platform {

bool WriteMediaArchive(const std::filesystem::path& file, const std::vector<ArchiveEntry>& records,
                       std::string& error) {
    const std::u8string utf8 = file.u8string();
    const std::string name(utf8.begin(), utf8.end());
    int code = 0;
    zip_t* archive = zip_open(name.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr) {
        zip_error_t reason;
        zip_error_init_with_code(&reason, code);
        error = "cannot write " + name + ": " + zip_error_strerror(&reason);
        zip_error_fini(&reason);
        return false;
    }
    const auto fail = [&](const std::string& why) {
        zip_discard(archive);
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        error = "cannot write " + name + ": " + why;
        return false;
    };
    for (const ArchiveEntry& record : records) {
        // libzip takes the copy and frees it once written; an empty record needs none.
        void* copy = record.content.empty() ? nullptr : std::malloc(record.content.size());
        if (copy != nullptr) std::memcpy(copy, record.content.data(), record.content.size());
        zip_source_t* source = zip_source_buffer(archive, copy, record.content.size(), copy != nullptr ? 1 : 0);
        if (source == nullptr) {
            std::free(copy);
            return fail("out of memory for record " + record.name);
        }
        if (zip_file_add(archive, record.name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            return fail("cannot add record " + record.name + ": " + zip_strerror(archive));
        }
    }
    if (zip_close(archive) != 0) {
        const std::string why = zip_strerror(archive);
        return fail(why);
    }
    return true;
}

}  // namespace platform
