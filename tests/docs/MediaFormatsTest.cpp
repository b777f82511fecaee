// The authors' reference of the records (docs/media-formats.md) against the
// records the build makes: its table of the archive's records, which names each
// record of media.asdb; the size, pattern size and pattern count it states for
// particles.image, and its table of patterns, which covers every pattern once.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/PngCodec.hpp"
#include "platform/system/ProgramFolder.hpp"
#include "tests/support/Archive.hpp"
#include "tests/support/Files.hpp"

namespace {

// The lines of the section under the heading `heading`, up to the next heading.
std::vector<std::string> Section(const std::string& text, const std::string& heading) {
    std::istringstream in(text);
    std::vector<std::string> section;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("#")) {
            if (inside) break;
            inside = line == heading;
        } else if (inside) {
            section.push_back(line);
        }
    }
    return section;
}

// The first match of `pattern` in the text, as its whole-number groups; empty when none.
std::vector<int> FirstNumbers(const std::string& text, const std::regex& pattern) {
    std::smatch match;
    if (!std::regex_search(text, match, pattern)) return {};
    std::vector<int> numbers;
    for (std::size_t i = 1; i < match.size(); ++i) numbers.push_back(std::stoi(match[i].str()));
    return numbers;
}

TEST(MediaFormats, TheArchivesTableNamesEveryRecordTheBuildPacks) {
    const std::string reference = testsupport::ReadFile(testsupport::SourcePath("docs/media-formats.md"));
    const std::vector<std::string> section = Section(reference, "## The archive (`media.asdb`)");
    ASSERT_FALSE(section.empty()) << "docs/media-formats.md has no section \"The archive\"";
    // The table's first column: "| `fire.xml`, `pc2.xml` |".
    std::set<std::string> listed;
    const std::regex name("`([^`]+)`");
    for (const std::string& line : section) {
        if (!line.starts_with("| `")) continue;
        const std::string first = line.substr(0, line.find('|', 1));
        for (auto it = std::sregex_iterator(first.begin(), first.end(), name); it != std::sregex_iterator(); ++it) {
            listed.insert((*it)[1].str());
        }
    }
    std::set<std::string> packed;
    for (const auto& [record, bytes] : testsupport::ReadArchive(platform::ProgramFolder() / "media.asdb")) {
        packed.insert(record);
    }
    for (const std::string& record : packed) EXPECT_TRUE(listed.contains(record)) << record << " is not in the table";
    for (const std::string& record : listed) EXPECT_TRUE(packed.contains(record)) << record << " is not in the archive";
}

TEST(MediaFormats, ParticleImageIsDescribedAsTheBuildMakesIt) {
    const std::string reference = testsupport::ReadFile(testsupport::SourcePath("docs/media-formats.md"));
    const std::vector<std::string> section = Section(reference, "### The show's particle image");
    ASSERT_FALSE(section.empty()) << "docs/media-formats.md has no section \"The show's particle image\"";

    // The prose as one line, since a sentence may break anywhere.
    std::string prose;
    for (const std::string& line : section) prose += line + " ";

    platform::DecodedPng png;
    ASSERT_TRUE(platform::DecodePng(testsupport::ReadBytes(testsupport::MediaRecordPath("particles.image")), png));
    const int patterns = (png.size.width / png.patternSize.width) * (png.size.height / png.patternSize.height);

    const std::vector<int> size = FirstNumbers(prose, std::regex(R"((\d+)\s+×\s+(\d+)\s+pixels)"));
    ASSERT_EQ(size.size(), 2u) << "no \"W × H pixels\" in the section";
    EXPECT_EQ(size[0], png.size.width);
    EXPECT_EQ(size[1], png.size.height);
    const std::vector<int> patternSize = FirstNumbers(prose, std::regex(R"(`pattern-size`\s+`(\d+)x(\d+)`)"));
    ASSERT_EQ(patternSize.size(), 2u) << "no \"`pattern-size` `WxH`\" in the section";
    EXPECT_EQ(patternSize[0], png.patternSize.width);
    EXPECT_EQ(patternSize[1], png.patternSize.height);
    const std::vector<int> count = FirstNumbers(prose, std::regex(R"((\d+)\s+(?:[a-z]+\s+)?patterns)"));
    ASSERT_EQ(count.size(), 1u) << "no \"N patterns\" in the section";
    EXPECT_EQ(count[0], patterns);

    // The table's first column: "| 5 |" or "| 8 … 15 |".
    std::vector<std::pair<int, int>> rows;
    const std::regex row(R"(^\| (\d+)(?: … (\d+))? \|)");
    for (const std::string& line : section) {
        std::smatch match;
        if (!std::regex_search(line, match, row)) continue;
        const int first = std::stoi(match[1].str());
        rows.emplace_back(first, match[2].matched ? std::stoi(match[2].str()) : first);
    }
    std::sort(rows.begin(), rows.end());
    int next = 0;
    for (const auto& [first, last] : rows) {
        EXPECT_EQ(first, next) << "the table of patterns skips or repeats pattern " << next;
        next = last + 1;
    }
    EXPECT_EQ(next, patterns) << "the table of patterns ends before the image does, or after";
}

}  // namespace
