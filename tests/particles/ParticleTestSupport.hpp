#pragma once
// Helpers shared by the particle tests: XML from text, scratch folders and files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/media/XmlReader.hpp"

namespace qvtest {

inline std::unique_ptr<platform::XmlNode> Xml(std::string_view text) {
    return platform::ParseXml(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

inline std::filesystem::path FixturePath(std::string_view name) {
    return std::filesystem::path(QV_TEST_FIXTURES) / "particles" / name;
}

// A folder of its own for each test, removed afterwards. The process id keeps
// two runs of the same test apart (other builds of the tree test beside this one).
class ScratchFolder {
public:
    ScratchFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::temp_directory_path() / (std::string("qv-particles-") + info->test_suite_name() +
                                                          "-" + info->name() + "-" + std::to_string(::getpid()));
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
    std::filesystem::path Write(std::string_view name, std::string_view content) const {
        const std::filesystem::path file = path_ / name;
        std::ofstream(file, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
        return file;
    }

private:
    std::filesystem::path path_;
};

}  // namespace qvtest
