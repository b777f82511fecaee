#include "platform/media/MediaArchive.hpp"

#include <zip.h>

#include <algorithm>

namespace platform {

namespace {

std::string PathText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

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
    if (failed_ || fileName_.empty()) {
        if (fileName_.empty()) error_ = "no archive file named";
        return false;
    }
    int error = 0;
    // No ZIP_CHECKCONS: the build packs media.asdb with `cmake -E tar --format=zip`,
    // whose streamed entries that check refuses; a damaged entry still fails its
    // CRC when it is read.
    // libzip takes file names as UTF-8 on every system, Windows included, whatever
    // the system's narrow encoding.
    const std::u8string name = fileName_.u8string();
    archive_ = zip_open(reinterpret_cast<const char*>(name.c_str()), ZIP_RDONLY, &error);
    failed_ = archive_ == nullptr;
    if (failed_) {
        zip_error_t reason;
        zip_error_init_with_code(&reason, error);
        error_ = "cannot open " + PathText(fileName_) + ": " + zip_error_strerror(&reason);
        zip_error_fini(&reason);
    }
    return archive_ != nullptr;
}

std::int32_t MediaArchive::FindRecord(std::string_view name) {
    if (!EnsureOpen()) return -1;
    const std::string key(name);
    const zip_int64_t index = zip_name_locate(archive_, key.c_str(), ZIP_FL_NOCASE);
    if (index < 0 || index > INT32_MAX) {
        error_ = "no record " + key + " in " + PathText(fileName_);
        return -1;
    }
    return static_cast<std::int32_t>(index);
}

bool MediaArchive::ReadRecord(std::string_view name, std::vector<std::uint8_t>& out) {
    out.clear();
    const std::int32_t index = FindRecord(name);
    if (index < 0) return false;
    const std::string record(name);
    const auto fail = [&](const std::string& why) {
        error_ = "cannot read record " + record + ": " + why;
        return false;
    };
    const std::string tooLarge = "it is larger than the " + std::to_string(kMaxRecordSize >> 20) +
                                 " MiB one record may have";

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0) {
        return fail(zip_strerror(archive_));
    }
    // The declared size is what the entry claims, not what it holds: it may refuse
    // the record early and size the first piece of the buffer, nothing more.
    const bool declared = (stat.valid & ZIP_STAT_SIZE) != 0;
    if (declared && stat.size > kMaxRecordSize) {
        return fail(tooLarge + " (it declares " + std::to_string(stat.size) + " bytes)");
    }

    zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
    if (file == nullptr) return fail(zip_strerror(archive_));
    constexpr std::uint64_t kFirstPiece = 64 << 10;
    std::vector<std::uint8_t> data(static_cast<std::size_t>(declared ? std::min(stat.size, kFirstPiece) : kFirstPiece));
    std::size_t done = 0;
    std::string why;
    for (;;) {
        if (done == data.size()) {
            // Full: at the declared size a one-byte read tells the end from more data.
            if (declared && done == stat.size) {
                std::uint8_t probe = 0;
                const zip_int64_t more = zip_fread(file, &probe, 1);
                if (more < 0) why = zip_file_strerror(file);
                if (more > 0) why = "it holds more than the " + std::to_string(stat.size) + " bytes it declares";
                break;
            }
            if (data.size() >= kMaxRecordSize) {
                why = tooLarge;
                break;
            }
            const auto grown = static_cast<std::size_t>(std::min<std::uint64_t>(2 * data.size() + 1, kMaxRecordSize));
            data.reserve(grown);
            data.resize(grown);
        }
        const zip_int64_t got = zip_fread(file, data.data() + done, data.size() - done);
        if (got < 0) {
            why = zip_file_strerror(file);
            break;
        }
        if (got == 0) {
            if (declared && done != stat.size) {
                why = "it ends after " + std::to_string(done) + " of the " + std::to_string(stat.size) +
                      " bytes it declares";
            }
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    // A damaged entry that decompresses shows up as a CRC error at close.
    if (zip_fclose(file) != 0 && why.empty()) why = "its data is damaged (CRC error)";
    if (!why.empty()) return fail(why);
    data.resize(done);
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
