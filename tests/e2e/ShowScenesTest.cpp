// The real show, looked at as a viewer would: the burning logo early on, the
// point model and the fireworks later, the greeting in both; and a show whose
// media archive lacks what it needs refuses to start, saying what is missing.
#include <gtest/gtest.h>

#include "platform/graphics/PngCodec.hpp"
#include "platform/media/MediaArchive.hpp"
#include "show/ShowGeometry.hpp"
#include "tests/e2e/ShowPictures.hpp"
#include "tests/e2e/ShowProcess.hpp"
#include "tests/support/Archive.hpp"
#include "tests/support/Files.hpp"

namespace {

using namespace e2e;

constexpr int kWidth = ShowClientSize.width;
constexpr int kHeight = ShowClientSize.height;

using ShowScenes = DisplayTest;

TEST_F(ShowScenes, LogoBurnsFirstThenTheModelSpinsAmongFireworksWhileTheGreetingScrolls) {
    ShowProcess show({}, {});
    ASSERT_GT(show.Pid(), 0);
    const std::optional<Window> window = FindShowWindow(display, show.Pid(), 10s);
    ASSERT_TRUE(window) << "no window of the show appeared";
    const auto shownAt = Clock::now();

    std::this_thread::sleep_until(shownAt + 2s);
    const std::vector<std::uint8_t> early = Grab(display, *window, kWidth, kHeight);
    std::this_thread::sleep_until(shownAt + 12s);
    const std::vector<std::uint8_t> late = Grab(display, *window, kWidth, kHeight);
    ASSERT_EQ(early.size(), static_cast<std::size_t>(kWidth) * kHeight * 4);
    ASSERT_EQ(late.size(), early.size());
    EXPECT_TRUE(platform::EncodePng(platform::ProgramFolder() / "e2e-show-2s.png", IntSize{kWidth, kHeight}, early));
    EXPECT_TRUE(platform::EncodePng(platform::ProgramFolder() / "e2e-show-12s.png", IntSize{kWidth, kHeight}, late));

    ExpectBurningLogo(early);

    // The greeting along the bottom (its line is at y 555 of the frame) in both.
    EXPECT_GT(Count(early, 0, 540, kWidth, 605, Purple), 500);
    EXPECT_GT(Count(late, 0, 540, kWidth, 605, Purple), 500);

    // Twelve seconds in, the main phase: the model glows gold around (306, 329) of the frame.
    EXPECT_GT(Count(late, 348 - 160, 330 - 160, 348 + 160, 330 + 160, Gold), 300);

    EXPECT_FALSE(show.Poll()) << "the show ended by itself";
    SendClose(display, *window);
    const std::optional<int> status = show.WaitFor(2s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
}

// A copy of the show in a folder of its own, with an archive of the given records.
class ShowCopy {
public:
    explicit ShowCopy(const std::string& name) : folder_(), own_(folder_ / name) {
        fs::create_directories(own_);
        fs::copy_file(platform::ProgramFolder() / "quorvane", Program());
    }

    fs::path Program() const { return own_ / "quorvane"; }
    fs::path Archive() const { return own_ / "media.asdb"; }
    fs::path Folder() const { return own_; }

    // The show's own archive without the named record, or with its bytes cut to
    // the first half when `cut` is set.
    bool WriteArchiveWithout(const std::string& left_out, bool cut = false) const {
        platform::MediaArchive source(platform::ProgramFolder() / "media.asdb");
        std::vector<ArchiveRecord> records;
        for (const std::string& name : source.RecordNames()) {
            if (name == left_out && !cut) continue;
            std::vector<std::uint8_t> bytes;
            if (!source.ReadRecord(name, bytes)) return false;
            if (name == left_out) bytes.resize(bytes.size() / 2);
            records.emplace_back(name, std::move(bytes));
        }
        return WriteArchive(Archive(), records);
    }

private:
    ScratchFolder folder_;
    fs::path own_;
};

TEST_F(ShowScenes, MissingMediaStopsTheStartWithOneMessageNamingWhatIsMissing) {
    struct Case {
        const char* name;
        const char* leftOut;  // null: no archive at all
        bool cut;             // the record is there, but only its first half
        std::vector<std::string> mentioned;
    } cases[] = {
        {"no-shot", "shot.image", false, {"shot.image"}},
        // Decoded (and found broken) on the start-up's worker first.
        {"cut-shot", "shot.image", true, {"shot.image"}},
        {"no-font", "font1.xml", false, {"font1.xml"}},
        {"no-archive", nullptr, false, {"missing or unreadable", "particles.image", "shot.image"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowCopy copy(c.name);
        if (c.leftOut != nullptr) {
            ASSERT_TRUE(copy.WriteArchiveWithout(c.leftOut, c.cut));
        }
        const fs::path errors = copy.Folder() / "stderr.txt";
        ShowProcess show({}, errors, copy.Program());
        ASSERT_GT(show.Pid(), 0);
        const std::optional<int> status = WaitClosingMessages(show, 20s);
        ASSERT_TRUE(status) << "the show did not end";
        EXPECT_GT(*status, 0) << "not a failure exit";

        const std::string text = ReadFile(errors);
        EXPECT_NE(text.find(copy.Archive().string()), std::string::npos) << text;
        for (const std::string& word : c.mentioned)
            EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
        if (c.leftOut != nullptr) {
            // Only what is missing is named.
            for (const char* present : {"particles.image", "font1.image", "shot.image", "font1.xml"}) {
                if (std::string(present) != c.leftOut) {
                    EXPECT_EQ(text.find(present), std::string::npos) << present;
                }
            }
        }
    }
}

}  // namespace
