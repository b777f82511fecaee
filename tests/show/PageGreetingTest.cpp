// The greeting of the page's address, as the show takes it at start-up: its
// records in the archive are byte for byte those quorvane-greeting makes for
// the same texts, the archive's others stay; a link the show cannot play leaves
// the archive alone and gives the one line the page shows in its place.
#include <gtest/gtest.h>

#include <map>

#include "greeting/Greeting.hpp"
#include "greeting/GreetingLink.hpp"
#include "show/PageGreeting.hpp"
#include "tests/support/Archive.hpp"
#include "tests/support/Files.hpp"
#include "tests/support/Programs.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::ScratchFolder;

// The program's folder as the page fills it: the show's archive, the face and
// the address's fragment.
struct PageFolder {
    ScratchFolder scratch;
    explicit PageFolder(const std::string& fragment) {
        fs::copy_file(platform::ProgramFolder() / "media.asdb", scratch / "media.asdb");
        fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", scratch / kPageFaceFile);
        EXPECT_TRUE(testsupport::WriteFile(scratch / kPageLinkFile, fragment));
    }
};

TEST(PageGreeting, TheLinksGreetingGoesIntoTheArchiveAsQuorvaneGreetingMakesIt) {
    Greeting greeting = GreetingFor("Zoë");
    greeting.lines = {"Sto lat, Zoë", "Всего наилучшего", "Χρόνια πολλά"};
    greeting.top = 0xFF40E0D0;
    const PageFolder page("#" + EncodeGreetingLink(greeting));
    EXPECT_EQ(TakePageGreeting(page.scratch.Path()), "");

    const ScratchFolder made;
    platform::ChildSetup setup;
    setup.folder = made.Path();
    const testsupport::ProgramRun run = testsupport::RunProgram(
        testsupport::BuiltProgram("quorvane-greeting"),
        {"--name", "Zoë", "--line", greeting.lines[0], "--line", greeting.lines[1], "--line", greeting.lines[2],
         "--colours", "40E0D0,360243", "--out", "zoe"},
        made.Path(), setup);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(testsupport::ReadArchive(page.scratch / "media.asdb"), testsupport::ReadArchive(made / "zoe/media.asdb"));
}

TEST(PageGreeting, WithoutALinkTheArchiveStaysAsItIs) {
    const ScratchFolder folder;
    fs::copy_file(platform::ProgramFolder() / "media.asdb", folder / "media.asdb");
    EXPECT_EQ(TakePageGreeting(folder.Path()), "");
    EXPECT_EQ(testsupport::ReadFile(folder / "media.asdb"),
              testsupport::ReadFile(platform::ProgramFolder() / "media.asdb"));
}

TEST(PageGreeting, ALinkTheShowCannotPlayLeavesTheArchiveAndSaysWhy) {
    Greeting tooLong = GreetingFor("Maximilian Bartholomew");
    Greeting chinese = GreetingFor("Ada");
    chinese.lines = {"Hi \xE4\xB8\xAD"};
    const struct {
        const char* what;
        std::string fragment;
        bool withoutFace;
        std::string problem;  // a trailing '*' matches any rest
    } cases[] = {
        {"cut short", "greeting=1.Qzc0MkZFMzYwMjQzMApab8Or", false,
         "The link's greeting is cut short: open the whole link as it was sent"},
        {"name too long", EncodeGreetingLink(tooLong), false,
         "The link's name: 'Maximilian Bartholomew' is too long for the logo: its letters would be *"},
        {"character not in the face", EncodeGreetingLink(chinese), false,
         "The link's line 1: character U+4E2D '中' at character 4 is not in DejaVu Sans Bold"},
        {"no face", EncodeGreetingLink(GreetingFor("Ada")), true,
         "The link's greeting cannot be drawn: the page could not load its face (cannot open the font face *"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PageFolder page(c.fragment);
        if (c.withoutFace) fs::remove(page.scratch / kPageFaceFile);
        const std::string problem = TakePageGreeting(page.scratch.Path());
        if (c.problem.back() == '*') {
            EXPECT_EQ(problem.rfind(c.problem.substr(0, c.problem.size() - 1), 0), 0u) << problem;
        } else {
            EXPECT_EQ(problem, c.problem);
        }
        EXPECT_EQ(problem.find('\n'), std::string::npos);
        EXPECT_EQ(testsupport::ReadFile(page.scratch / "media.asdb"),
                  testsupport::ReadFile(platform::ProgramFolder() / "media.asdb"));
    }
}

}  // namespace
