// The authors' reference (docs/media-formats.md) against the reader's own table:
// every element has its section, every attribute its row there with the right
// kind and the right default for a missing attribute.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "particles/XDocumentKeys.hpp"

namespace {

std::vector<std::string> ReferenceLines() {
    std::ifstream in(std::filesystem::path(QV_SOURCE_DIR) / "docs" / "media-formats.md");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The lines of the section headed "#### `path`", up to the next heading.
std::vector<std::string> Section(const std::vector<std::string>& lines, std::string_view path) {
    const std::string heading = "#### `" + std::string(path) + "`";
    std::vector<std::string> section;
    bool inside = false;
    for (const std::string& line : lines) {
        if (line.starts_with("#")) {
            if (inside) break;
            inside = line == heading;
            continue;
        }
        if (inside) section.push_back(line);
    }
    return section;
}

// How the reference writes a key's default when the attribute is missing.
std::string DefaultText(const XDocumentKey& key) {
    switch (key.kind) {
        case XValueKind::Text: return "empty";
        case XValueKind::Boolean: return key.fallback != 0.0 ? "true" : "false";
        case XValueKind::EffectWord: return "`fxublend`";
        case XValueKind::Colour: {
            char hex[16];
            std::snprintf(hex, sizeof hex, "`$%08X`", static_cast<unsigned>(key.fallback));
            return hex;
        }
        default: {
            char number[32];
            std::snprintf(number, sizeof number, "%g", key.fallback);
            return number;
        }
    }
}

TEST(DocumentReference, EveryElementAndAttributeTheReaderKnowsIsDescribed) {
    const std::vector<std::string> lines = ReferenceLines();
    ASSERT_FALSE(lines.empty()) << "docs/media-formats.md is missing";

    EXPECT_FALSE(Section(lines, XDocumentRoot).empty());
    for (std::string_view element : XDocumentElements()) {
        EXPECT_FALSE(Section(lines, element).empty()) << "no section for " << element;
    }
    for (const XDocumentKey& key : XDocumentKeys()) {
        const std::string row = "| `" + std::string(key.attribute) + "` | " + std::string(XValueKindName(key.kind)) +
                                " | " + DefaultText(key) + " |";
        bool found = false;
        for (const std::string& line : Section(lines, key.element)) found = found || line.starts_with(row);
        EXPECT_TRUE(found) << key.element << ": no row starting " << row;
    }
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    for (std::string_view word : XDrawEffectWords()) {
        EXPECT_NE(all.find("| `" + std::string(word) + "`"), std::string::npos) << word;
    }
}

}  // namespace
