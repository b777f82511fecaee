#include "platform/media/MediaArchive.hpp"

#include <zip.h>

namespace platform {

MediaArchive::MediaArchive(std::filesystem::path fileName) : fileName_(std::move(fileName)) {}

MediaArchive::~MediaArchive() { Close(); }

void MediaArchive::SetFileName(std::filesystem::path fileName) {
    Close();
    fileName_ = std::move(fileName);
}

void MediaArchive::Close() {
    if (archive_ != nullptr) zip_discard(archive_);
    archive_ = nullptr;
    failed_ = false;
}

bool MediaArchive::EnsureOpen() {
    if (archive_ != nullptr) return true;
    if (failed_ || fileName_.empty()) return false;
    int error = 0;
    // No ZIP_CHECKCONS: the build packs media.asdb with `cmake -E tar --format=zip`,
    // whose streamed entries that check refuses; a damaged entry still fails its
    // CRC when it is read.
    // libzip takes file names as UTF-8 on every system, Windows included, whatever
    // the system's narrow encoding.
    const std::u8string name = fileName_.u8string();
    archive_ = zip_open(reinterpret_cast<const char*>(name.c_str()), ZIP_RDONLY, &error);
    failed_ = archive_ == nullptr;
    return archive_ != nullptr;
}

std::int32_t MediaArchive::FindRecord(std::string_view name) {
    if (!EnsureOpen()) return -1;
    const std::string key(name);
    const zip_int64_t index = zip_name_locate(archive_, key.c_str(), ZIP_FL_NOCASE);
    if (index < 0 || index > INT32_MAX) return -1;
    return static_cast<std::int32_t>(index);
}

bool MediaArchive::ReadRecord(std::string_view name, std::vector<std::uint8_t>& out) {
    out.clear();
    const std::int32_t index = FindRecord(name);
    if (index < 0) return false;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
        (stat.valid & ZIP_STAT_SIZE) == 0 || stat.size > (zip_uint64_t{1} << 31)) {
        return false;
    }
    zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
    if (file == nullptr) return false;
    std::vector<std::uint8_t> data(static_cast<std::size_t>(stat.size));
    zip_uint64_t done = 0;
    bool ok = true;
    while (done < stat.size) {
        const zip_int64_t got = zip_fread(file, data.data() + done, stat.size - done);
        if (got <= 0) {
            ok = false;
            break;
        }
        done += static_cast<zip_uint64_t>(got);
    }
    // A short or damaged entry shows up as a read error or a CRC error at close.
    if (zip_fclose(file) != 0) ok = false;
    if (!ok) return false;
    out = std::move(data);
    return true;
}

std::vector<std::string> MediaArchive::RecordNames() {
    std::vector<std::string> names;
    if (!EnsureOpen()) return names;
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        if (const char* n = zip_get_name(archive_, static_cast<zip_uint64_t>(i), 0)) names.emplace_back(n);
    }
    return names;
}

}  // namespace platform
