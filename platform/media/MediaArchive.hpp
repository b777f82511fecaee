#pragma once
// The media archive: a ZIP file whose records are read whole into memory by name.
// Record names are matched ignoring the case of ASCII letters. A missing or
// corrupt archive makes every read fail; a failed read never leaves partial data.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace platform {

class MediaArchive {
public:
    MediaArchive() = default;
    explicit MediaArchive(std::filesystem::path fileName);
    ~MediaArchive();
    MediaArchive(const MediaArchive&) = delete;
    MediaArchive& operator=(const MediaArchive&) = delete;

    // Changing the name closes the archive; the next use opens the new file. Test
    // fixtures point an archive that objects under test hold at each file they write.
    void SetFileName(std::filesystem::path fileName);
    const std::filesystem::path& FileName() const { return fileName_; }

    // Reads the record index on first use; false when the file cannot be used.
    [[nodiscard]] bool EnsureOpen();
    // Index of the record, or -1.
    std::int32_t FindRecord(std::string_view name);
    // The record's whole content into `out`; on failure `out` is empty and
    // Error() tells why. The size an entry declares is not trusted: memory grows
    // with the data the entry really yields, up to kMaxRecordSize.
    [[nodiscard]] bool ReadRecord(std::string_view name, std::vector<std::uint8_t>& out);
    std::vector<std::string> RecordNames();

    // Why the last failed EnsureOpen, FindRecord or ReadRecord failed.
    const std::string& Error() const { return error_; }

    // The largest record read: far above any record of the show (the largest is
    // under 100 KB), far below what a damaged or hostile archive could ask for.
    static constexpr std::uint64_t kMaxRecordSize = std::uint64_t{64} << 20;

private:
    void Close();

    std::filesystem::path fileName_;
    zip* archive_ = nullptr;
    bool failed_ = false;  // opening was tried and failed; not retried
    std::string error_;
};

}  // namespace platform
