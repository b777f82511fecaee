// The XML reader: the element tree, missing elements, texts that do not parse,
// deep nesting without recursion, large documents, and loading from files and
// archive records (files larger than a record refused).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/Archive.hpp"
#include "tests/support/Files.hpp"
#include "tests/support/Xml.hpp"
#include "platform/media/MediaArchive.hpp"
#include "platform/media/XmlReader.hpp"

using platform::AttributeText;
using platform::ChildAt;
using platform::ChildCount;
using platform::ChildNode;
using platform::XmlNode;
using testsupport::Xml;

namespace {

// Attribute names keep their case, while element names are lower-cased. The comments and the
// processing instruction, before the root and inside it, add no nodes, and the loose text is
// dropped.
TEST(XmlReader, BuildsTheElementTree) {
    const auto root = Xml(
        "<?xml version=\"1.0\"?>\n<!-- a comment first -->\n"
        "<XParticles Version=\"2\" version=\"3\">text is dropped"
        "  <XSettings><System uid=\"a &amp; b\"/></XSettings>"
        "  <!-- comment --><?pi ignored?>"
        "  <Point x=\"1\"/><point x=\"2\"/><EMITTERS/>"
        "</XParticles>");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Name(), "xparticles");

    // Attribute names are exact; entities are expanded.
    EXPECT_EQ(AttributeText(root.get(), "Version"), "2");
    EXPECT_EQ(AttributeText(root.get(), "version"), "3");
    // "VERSION" matches neither "Version" nor "version", so a missing attribute reads as an empty
    // string rather than a null.
    EXPECT_EQ(AttributeText(root.get(), "VERSION"), "");
    EXPECT_EQ(AttributeText(ChildNode(ChildNode(root.get(), "xsettings"), "system"), "uid"), "a & b");

    // Child elements only, in document order, names lower-cased.
    ASSERT_EQ(ChildCount(root.get()), 4);
    const char* names[] = {"xsettings", "point", "point", "emitters"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ChildAt(root.get(), i)->Name(), names[i]) << i;
    // Index 4 is one past the last of the four children. Both it and a negative index give null
    // rather than reading out of range.
    EXPECT_EQ(ChildAt(root.get(), 4), nullptr);
    EXPECT_EQ(ChildAt(root.get(), -1), nullptr);

    // First match wins, and the look-up ignores case.
    EXPECT_EQ(AttributeText(ChildNode(root.get(), "point"), "x"), "1");
    // The case-blind look-up returns the very node ChildAt gives, not a copy of it.
    EXPECT_EQ(ChildNode(root.get(), "Emitters"), ChildAt(root.get(), 3));
    EXPECT_EQ(ChildNode(root.get(), "missing"), nullptr);
}

// Each accessor accepts null, so calls can be chained through missing elements without checks.
TEST(XmlReader, NoElementGivesNoneOrEmptyEverywhere) {
    EXPECT_EQ(ChildNode(nullptr, "x"), nullptr);
    EXPECT_EQ(AttributeText(nullptr, "x"), "");
    EXPECT_EQ(ChildCount(nullptr), 0);
    EXPECT_EQ(ChildAt(nullptr, 0), nullptr);
}

TEST(XmlReader, TextsThatDoNotParseGiveNoRoot) {
    // The texts cover nothing to parse, a prolog or comment with no element, tags that are
    // mismatched or never closed, a repeated attribute, and bytes that are not valid text.
    const char* texts[] = {
        "",           "   ", "plain text",       "<!-- only a comment -->", "<?xml version=\"1.0\"?>",
        "<a><b></a>", "<a",  "<a x=\"1\" x=2/>", "\xff\xfe<\x00",
    };
    for (const char* text : texts) EXPECT_EQ(Xml(text), nullptr) << text;
}

TEST(XmlReader, DeepNestingLoadsAndFreesWithoutRecursion) {
    // Deep enough that a recursive walk or a recursive destructor overflows the stack.
    constexpr int depth = 300000;
    std::string text;
    // Each level costs 7 characters, "<a>" plus "</a>". That is 2,100,000 in all, so 8 per level
    // leaves spare room.
    text.reserve(depth * 8);
    for (int i = 0; i < depth; ++i) text += "<a>";
    for (int i = 0; i < depth; ++i) text += "</a>";
    auto root = Xml(text);
    ASSERT_NE(root, nullptr);
    int levels = 1;
    // The root counts as level 1. Following each single child down stops at the innermost "a",
    // which has none, so levels reaches 300000.
    for (const XmlNode* node = root.get(); ChildCount(node) == 1; node = ChildAt(node, 0)) ++levels;
    EXPECT_EQ(levels, depth);
    // Resetting here destroys the tree inside the test. A destructor that recursed would crash
    // this test rather than go unseen.
    root.reset();
}

TEST(XmlReader, TenMegabyteDocumentLoads) {
    std::string text = "<xparticles><emitters>";
    const std::string point = "<point x=\"12.5\" y=\"-3\"/>";
    while (text.size() < 10u * 1024u * 1024u) text += point;
    text += "</emitters></xparticles>";
    const auto root = Xml(text);
    ASSERT_NE(root, nullptr);
    const XmlNode* emitters = ChildNode(root.get(), "emitters");
    // Each point is 24 characters. Filling 10 MiB (10,485,760 bytes) after the 22-character prefix
    // takes 436,906 of them, well over 400,000.
    EXPECT_GT(ChildCount(emitters), 400000);
    // Reading the last child's "y" shows the document was parsed through to its end.
    EXPECT_EQ(AttributeText(ChildAt(emitters, ChildCount(emitters) - 1), "y"), "-3");
}

class XmlSourcesTest : public ::testing::Test {
protected:
    // Each test gets its own scratch folder to write files into.
    testsupport::ScratchFolder folder_;
};

TEST_F(XmlSourcesTest, LoadsFromFilesAndArchiveRecords) {
    const auto file = folder_.Write("doc.xml", "<Root a=\"1\"/>");
    const auto fromFile = platform::LoadXmlFromFile(file);
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(fromFile->Name(), "root");

    const auto archivePath = folder_.Path() / "media.asdb";
    ASSERT_TRUE(testsupport::WriteArchive(archivePath, {{"good.xml", "<root b=\"2\"/>"}, {"bad.xml", "<root"}}));

    platform::MediaArchive archive(archivePath);
    // The record was stored as "good.xml", so the archive's look-up ignores the case of the name.
    const auto record = platform::LoadXmlFromArchive("GOOD.xml", archive);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(AttributeText(record.get(), "b"), "2");
    // A record that is present but not well-formed gives null, just as a missing one does.
    EXPECT_EQ(platform::LoadXmlFromArchive("bad.xml", archive), nullptr);
    EXPECT_EQ(platform::LoadXmlFromArchive("missing.xml", archive), nullptr);

    // Opening an archive at a path with no file does not fail outright; loads from it give null.
    platform::MediaArchive absent(folder_.Path() / "absent.asdb");
    EXPECT_EQ(platform::LoadXmlFromArchive("good.xml", absent), nullptr);
    EXPECT_EQ(platform::LoadXmlFromFile(folder_.Path() / "missing.xml"), nullptr);
    EXPECT_EQ(platform::LoadXmlFromFile(folder_.Path()), nullptr);  // a folder
}

TEST_F(XmlSourcesTest, FilesLargerThanARecordAreRefused) {
    // Well-formed, all blanks after the root: refused for its size alone.
    const auto file = folder_.Path() / "large.xml";
    {
        // The stream closes when its block ends, so the file's size is final before it is
        // measured.
        std::ofstream out(file, std::ios::binary);
        out << "<root/>";
        const std::string blanks(1 << 20, ' ');
        for (int i = 0; i < 64; ++i) out << blanks;
    }
    ASSERT_GT(std::filesystem::file_size(file), platform::MediaArchive::kMaxRecordSize);
    EXPECT_EQ(platform::LoadXmlFromFile(file), nullptr);
    // Cut to exactly the record limit, the file still holds "<root/>" and blanks. It loads, so the
    // size limit is inclusive.
    std::filesystem::resize_file(file, platform::MediaArchive::kMaxRecordSize);
    EXPECT_NE(platform::LoadXmlFromFile(file), nullptr);
}

}  // namespace
