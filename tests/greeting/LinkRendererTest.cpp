// The web page's greeting of a link, made as the page makes it: the slices of
// faces it asks for are cut as the page's build cuts them and given to it a
// round at a time, and the archive then holds exactly the records
// quorvane-greeting makes from the whole faces; what is wrong with a link, or
// an archive that cannot take the greeting, is the message.
#include <gtest/gtest.h>

#include <map>

#include "greeting/FaceSet.hpp"
#include "greeting/FaceSlices.hpp"
#include "greeting/GreetingLink.hpp"
#include "greeting/GreetingRecords.hpp"
#include "greeting/LinkRenderer.hpp"
#include "platform/text/FaceSubset.hpp"
#include "tests/support/Archive.hpp"
#include "tests/support/CaseNames.hpp"
#include "tests/support/Files.hpp"
#include "tests/support/Programs.hpp"

namespace {

namespace fs = std::filesystem;

// The slice file `name` as the page's build cuts it (tools/face_slices), into
// `folder`; false when no face has such a slice.
bool CutSlice(const std::string& name, const fs::path& folder) {
    static std::map<std::size_t, std::map<std::string, std::vector<char32_t>>> slicesOfFace;
    const FaceSet::Locator system = FaceSet::InSystemFolders();
    for (std::size_t face = 0; face < GreetingFaces().size(); ++face) {
        const FaceFile file = system(face, "all");
        auto& slices = slicesOfFace[face];
        if (slices.empty()) {
            for (const char32_t c : platform::FaceCharacters(file.path, file.index))
                if (const std::string slice = SliceOf(face, c); !slice.empty()) slices[slice].push_back(c);
        }
        for (const auto& [slice, characters] : slices) {
            if (SliceFileName(face, slice) != name) continue;
            if (slice == "all") return fs::copy_file(file.path, folder / name);
            std::vector<std::uint8_t> bytes;
            std::string error;
            EXPECT_TRUE(platform::SubsetFace(file.path, file.index, characters, SliceCutting(face), bytes, error))
                << error;
            return testsupport::WriteFile(folder / name, bytes);
        }
    }
    return false;
}

struct LinkCase {
    const char* what;
    Greeting greeting;
    friend void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.what; }
};

Greeting With(const char* name, std::vector<std::string> lines) {
    Greeting greeting = GreetingFor(name);
    greeting.lines = std::move(lines);
    return greeting;
}

const LinkCase kLinks[] = {
    {"Latin", GreetingFor("Zo\u00EB")},
    {"LatinTypedDecomposed", With("Zoe\u0308", {"Wszystkiego najlepszego", "Ζωή και Ψυχή"})},
    {"Arabic",
     With("\u0644\u064A\u0644\u0649", {"\u0639\u064A\u062F \u0645\u064A\u0644\u0627\u062F \u0633\u0639\u064A\u062F"})},
    {"Devanagari", With("\u092A\u094D\u0930\u093F\u092F\u093E",
                        {"\u091C\u0928\u094D\u092E\u0926\u093F\u0928 \u092E\u0941\u092C\u093E\u0930\u0915"})},
    {"Chinese", With("\u674E\u5A1C", {"\u751F\u65E5\u5FEB\u4E50", "\u795D\u4F60\u5E78\u798F",
                                      "\u8EAB\u4F53\u5065\u5EB7", "\u4E07\u4E8B\u5982\u610F"})},
    {"Japanese", With("\u3055\u304F\u3089", {"\u304A\u8A95\u751F\u65E5\u304A\u3081\u3067\u3068\u3046"})},
    {"Korean", With("\uC9C0\uBBFC", {"\uC0DD\uC77C \uCD95\uD558\uD574\uC694 \u91D1"})},
    {"Mixed", With("Adam", {"Happy birthday \u0639\u064A\u062F \u0645\u064A\u0644\u0627\u062F \u2605 \u674E"})},
};

// Renders the link in `folder` as the page does, cutting what it asks for; the
// rounds it took, or -1 when it did not end in a greeting.
int RenderAsThePage(const std::string& fragment, const fs::path& folder, LinkRendering& rendering) {
    fs::create_directories(folder / "faces");
    for (int round = 0; round < 6; ++round) {
        rendering = RenderGreetingLink(fragment, folder);
        if (rendering.status != kFacesPending) return rendering.status == 0 ? round : -1;
        EXPECT_FALSE(rendering.wanted.empty());
        for (const std::string& name : rendering.wanted)
            if (!CutSlice(name, folder / "faces")) testsupport::WriteFile(folder / "faces" / (name + ".absent"), "");
    }
    return -1;
}

class LinkRenderer : public testing::TestWithParam<LinkCase> {};

TEST_P(LinkRenderer, MakesFromSlicesTheRecordsTheProgramMakesFromWholeFaces) {
    const Greeting& greeting = GetParam().greeting;
    const testsupport::ScratchFolder scratch;
    fs::copy_file(platform::ProgramFolder() / "media.asdb", scratch / "media.asdb");
    LinkRendering rendering;
    const int rounds = RenderAsThePage(EncodeGreetingLink(greeting), scratch.Path(), rendering);
    ASSERT_GE(rounds, 1) << rendering.status << ": " << rendering.message;
    EXPECT_LE(rounds, 2) << "each round costs the page a download's wait";

    FaceSet faces(FaceSet::InSystemFolders());
    std::vector<platform::ArchiveEntry> expected;
    const MakeResult made = MakeGreetingRecords(NormalizedGreeting(greeting), faces, GreetingLinkLabels(), expected);
    ASSERT_EQ(made.status, 0) << made.message;
    const auto records = testsupport::ReadArchive(scratch / "media.asdb");
    for (const platform::ArchiveEntry& record : expected) {
        ASSERT_TRUE(records.contains(record.name)) << record.name;
        EXPECT_TRUE(records.at(record.name) == record.content) << record.name << " differs";
    }
}

INSTANTIATE_TEST_SUITE_P(Links, LinkRenderer, testing::ValuesIn(kLinks), testsupport::NameFromPrinted{});

TEST(LinkRendererFailures, EndInOneLineForWhoeverOpenedTheLink) {
    const testsupport::ScratchFolder scratch;
    fs::copy_file(platform::ProgramFolder() / "media.asdb", scratch / "media.asdb");
    LinkRendering rendering;
    // Not a greeting at all: nothing is asked for.
    rendering = RenderGreetingLink("greeting=1.@@@", scratch.Path());
    EXPECT_EQ(rendering.status, 2);
    EXPECT_EQ(rendering.message.rfind("The link's greeting is damaged", 0), 0u) << rendering.message;
    EXPECT_TRUE(rendering.wanted.empty());
    // A script the page has no slice of: named with its place, as the program names it.
    EXPECT_EQ(RenderAsThePage(EncodeGreetingLink(With("Ada", {"Hi \u0BA4\u0BAE"})), scratch.Path(), rendering), -1);
    EXPECT_EQ(rendering.status, 2);
    EXPECT_EQ(rendering.message,
              "The link's line 1: character U+0BA4 '\u0BA4' at character 4 is in none of the greeting's faces");
}

TEST(LinkRendererFailures, AnArchiveThatCannotTakeTheGreetingEndsInTheMessage) {
    const testsupport::ScratchFolder scratch;
    // Not an archive: before, the greeting was only logged and the archive's own played.
    ASSERT_TRUE(testsupport::WriteFile(scratch / "media.asdb", "not a zip"));
    LinkRendering rendering;
    EXPECT_EQ(RenderAsThePage(EncodeGreetingLink(GreetingFor("Ada")), scratch.Path(), rendering), -1);
    EXPECT_EQ(rendering.status, 1);
    EXPECT_EQ(rendering.message.rfind("The link's greeting cannot be played: ", 0), 0u) << rendering.message;
}

}  // namespace
