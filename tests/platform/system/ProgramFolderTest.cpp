// platform::ProgramFolder: the folder of the running program, as the system tells it.
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "platform/system/ProgramFolder.hpp"

namespace {

TEST(ProgramFolder, IsTheFolderOfThisProgram) {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    ASSERT_FALSE(error);
    const auto folder = platform::ProgramFolder();
    EXPECT_TRUE(std::filesystem::equivalent(folder, self.parent_path(), error)) << folder;
    EXPECT_EQ(folder.filename(), self.parent_path().filename()) << "no trailing separator";
}

}  // namespace
