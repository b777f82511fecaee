#pragma once
// Files for the tests: reading and writing whole files, the tree's own files,
// and a scratch folder of its own for each test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace testsupport {

// The whole file; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file) {
    const std::string text = ReadFile(file);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Creates or replaces `file`; false when it cannot be written whole.
inline bool WriteFile(const std::filesystem::path& file, std::string_view content) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return static_cast<bool>(out.flush());
}
inline bool WriteFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    return WriteFile(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// A file of the source tree, of tests/fixtures, or of the media records the build made.
inline std::filesystem::path SourcePath(std::string_view name) { return std::filesystem::path(QV_SOURCE_DIR) / name; }
inline std::filesystem::path FixturePath(std::string_view name) {
    return std::filesystem::path(QV_TEST_FIXTURES) / name;
}
inline std::filesystem::path MediaRecordPath(std::string_view name) {
    return std::filesystem::path(QV_MEDIA_STAGE) / name;
}

// A folder of its own for the running test, empty at the start and removed
// afterwards. Its name holds the test's name, the process id (which keeps apart
// two builds of the tree testing at the same time) and a serial number (which
// keeps apart two folders of one test).
class ScratchFolder {
public:
    ScratchFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        static std::atomic<int> serial{0};
        std::string name = std::string("qv-") + info->test_suite_name() + "-" + info->name() + "-" +
                           std::to_string(::getpid()) + "-" + std::to_string(serial++);
        for (char& c : name) {
            if (c == '/') c = '_';  // parametrized tests have slashes in their names
        }
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
    // Writes `content` into the file `name` of the folder and gives its path.
    std::filesystem::path Write(std::string_view name, std::string_view content) const {
        const std::filesystem::path file = path_ / name;
        WriteFile(file, content);
        return file;
    }

private:
    std::filesystem::path path_;
};

}  // namespace testsupport
