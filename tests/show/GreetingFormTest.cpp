// The form shows the greeting its archive holds: a greeting made by
// quorvane-greeting for a name beyond ASCII gives the window its caption, the
// logo its lettering (the burning emitters are the record's black pixels) and
// the scroller its text, in a font that has every glyph of it. Without the
// greeting's records the form shows today's greeting; a damaged one stops the
// start-up, named.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>

#include "greeting/Greeting.hpp"
#include "greeting/GreetingRecord.hpp"
#include "particles/XParticles.hpp"
#include "platform/core/Numeric.hpp"
#include "platform/graphics/Bitmap.hpp"
#include "platform/graphics/FontList.hpp"
#include "platform/media/MediaArchive.hpp"
#include "platform/system/ProgramFolder.hpp"
#include "platform/window/Application.hpp"
#include "platform/window/Window.hpp"
#include "show/LogoBitmap.hpp"
#include "show/Unit1.hpp"
#include "tests/support/Archive.hpp"
#include "tests/support/CaseNames.hpp"
#include "tests/support/Files.hpp"
#include "tests/support/Programs.hpp"

namespace {

namespace fs = std::filesystem;

// A form on a real hidden window of the design size, with its messages collected and a scratch
// folder for the archives the tests build; each test is skipped when no display can be opened.
struct GreetingForm : testing::Test {
    platform::Application app;
    platform::Window window;
    std::vector<std::string> messages;
    testsupport::ScratchFolder scratch;

    void SetUp() override {
        if (!window.Create(ShowClientSize, "")) GTEST_SKIP() << "no display: " << SDL_GetError();
    }
    // Both overloads build the form on the fixture's window with no sound output and no
    // read-ahead, pass the archive to read instead of the program folder's, and run FormCreate;
    // callers check DeviceFailed and MediaMissing themselves.
    std::unique_ptr<TForm1> Start(const fs::path& archive) { return Start(archive, app); }
    std::unique_ptr<TForm1> Start(const fs::path& archive, platform::Application& application) {
        auto form = std::make_unique<TForm1>(
            application, TFormOptions{&window, platform::AudioEngine::Output::None, nullptr, archive},
            [this](const std::string& text) { messages.push_back(text); });
        form->FormCreate();
        return form;
    }
    // The show's archive with some records left out or replaced.
    fs::path ArchiveWith(const std::string& name, const std::vector<testsupport::ArchiveRecord>& replaced,
                         const std::vector<std::string>& leftOut = {}) {
        // Replaced records are written first, then each of the show's remaining records in the
        // show's order, skipping any name that was replaced or left out; names match by exact
        // string equality.
        platform::MediaArchive show(platform::ProgramFolder() / "media.asdb");
        std::vector<testsupport::ArchiveRecord> records = replaced;
        for (const std::string& record : show.RecordNames()) {
            const auto same = [&](const auto& r) { return r == record; };
            const bool isReplaced = std::any_of(replaced.begin(), replaced.end(),
                                                [&](const auto& r) { return same(r.name); });
            if (isReplaced || std::any_of(leftOut.begin(), leftOut.end(), same)) continue;
            std::vector<std::uint8_t> bytes;
            // EXPECT rather than ASSERT because this helper returns a path; a failed read still
            // adds the record, with empty bytes.
            EXPECT_TRUE(show.ReadRecord(record, bytes));
            records.emplace_back(record, std::move(bytes));
        }
        // Each call writes scratch / name, so two calls with the same name give the later archive.
        EXPECT_TRUE(testsupport::WriteArchive(scratch / name, records));
        return scratch / name;
    }
};

// The logo's emitters the form should have made of a bitmap: each black pixel
// column by column, its row stretched by half again.
std::vector<IntPoint> ExpectedEmitters(const platform::Bitmap& bitmap) {
    // X is the outer loop, so the emitters come column by column, top to bottom in each column.
    // Rows round half to even: row 1 gives 1.5 and becomes 2, row 2 gives 3, row 3 gives 4.5 and
    // becomes 4.
    std::vector<IntPoint> emitters;
    for (std::int32_t x = 0; x < bitmap.Width(); ++x)
        for (std::int32_t y = 0; y < bitmap.Height(); ++y)
            if (bitmap.Pixel(x, y) == 0) emitters.push_back(IntPoint{x, RoundHalfEven(static_cast<double>(y) * 1.5)});
    return emitters;
}

// The greeting program runs in the scratch folder and writes greeting/media.asdb there; the name
// and lines hold characters beyond ASCII.
TEST_F(GreetingForm, AMadeGreetingGivesCaptionLetteringAndText) {
    platform::ChildSetup setup;
    setup.folder = scratch.Path();
    const testsupport::ProgramRun made = testsupport::RunProgram(
        testsupport::BuiltProgram("quorvane-greeting"),
        {"--name", "Łukasz", "--line", "Sto lat Łukasz", "--line", "Ζωή και Влада", "--colours", "FFD700,402000",
         "--out", "greeting"},
        scratch.Path(), setup);
    // On a non-zero exit the program's error output is shown.
    ASSERT_EQ(made.exitCode, 0) << made.errors;
    const fs::path archivePath = scratch / "greeting/media.asdb";

    const auto form = Start(archivePath);
    ASSERT_FALSE(form->DeviceFailed());
    // If the start-up failed, the first message explains why.
    ASSERT_FALSE(form->MediaMissing()) << (messages.empty() ? "" : messages.front());
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(window.Caption(), "Happy Birthday Łukasz!");
    // The expected text has every space widened to three and the lines joined by "   -   ".
    EXPECT_EQ(form->GreetingText, "Sto   lat   Łukasz   -   Ζωή   και   Влада");
    // Colours given as RRGGBB come back with 0xFF in the top byte.
    EXPECT_EQ(form->TextColours[0], 0xFFFFD700u);
    EXPECT_EQ(form->TextColours[1], 0xFF402000u);

    // The burning logo is the record's lettering.
    platform::MediaArchive archive(archivePath);
    std::vector<std::uint8_t> logoRecord;
    ASSERT_TRUE(archive.ReadRecord("logo.bmp", logoRecord));
    const std::unique_ptr<platform::Bitmap> logo = platform::Bitmap::FromBmp(logoRecord);
    ASSERT_NE(logo, nullptr);
    const std::vector<IntPoint> expected = ExpectedEmitters(*logo);
    // Over a thousand black pixels shows the record holds real lettering rather than a near-empty
    // bitmap.
    EXPECT_GT(expected.size(), 1000u);
    EXPECT_EQ(form->LogoSystem->Emitters(), expected);
    // The emitters also differ from the built-in logo's, so a form that ignored the record would
    // fail here.
    EXPECT_NE(form->LogoSystem->Emitters(), ExpectedEmitters(*platform::Bitmap::FromBmp(LogoBitmapBytes())));
    // An 84-row logo centred on the 609-row device: (609 - 84) / 2 = 525 / 2 = 262 in integer
    // division.
    EXPECT_EQ(form->LogoTop, (609 - 84) / 2);

    // Every character of the text has its glyph; the text is as wide as its glyphs.
    const platform::Font* font = form->Fonts()->FontAt(form->FontIndex);
    ASSERT_NE(font, nullptr);
    // Widened so each code point is looked up as a single glyph rather than byte by byte.
    const std::u32string text = platform::WidenText(form->GreetingText);
    std::int32_t width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const platform::FontGlyph* glyph = font->FindGlyph(text[i]);
        ASSERT_NE(glyph, nullptr) << static_cast<std::uint32_t>(text[i]);
        // Each glyph adds its advance plus the kerning with the glyph before it; the first has no
        // predecessor, so it adds no kerning.
        width += glyph->xadvance + (i > 0 ? font->Kerning(text[i - 1], text[i]) : 0);
    }
    EXPECT_EQ(font->MeasureText(text), width);
    EXPECT_GT(width, 600);
    // It scrolls from the right edge.
    form->ProcessEvent();
    EXPECT_EQ(form->ScrollPos.x, 713.0f - ShowTextScrollSpeed);
}

TEST_F(GreetingForm, WithoutTheGreetingsRecordsTodaysGreetingIsShown) {
    // Both greeting records are left out and nothing is replaced, so the form must fall back on
    // the built-in greeting and logo.
    const auto form = Start(ArchiveWith("bare.asdb", {}, {"greeting.xml", "logo.bmp"}));
    ASSERT_FALSE(form->MediaMissing());
    EXPECT_EQ(window.Caption(), "Happy Birthday Glimmerax!");
    EXPECT_EQ(form->GreetingText, JoinGreetingLines(DefaultGreeting().lines));
    EXPECT_EQ(form->LogoSystem->Emitters(), ExpectedEmitters(*platform::Bitmap::FromBmp(LogoBitmapBytes())));
}

// A greeting record that is there but cannot be used, and the record it is.
struct DamagedCase {
    const char* what;
    const char* record;
    std::vector<std::uint8_t> bytes;
    friend void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.what; }
};

// Copies the characters only, with no terminating zero.
std::vector<std::uint8_t> Text(std::string_view text) { return {text.begin(), text.end()}; }

struct DamagedGreeting : GreetingForm, testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedGreeting, StopsTheStartNamingTheRecord) {
    const DamagedCase& c = GetParam();
    const auto form = Start(ArchiveWith("damaged.asdb", {testsupport::ArchiveRecord(c.record, c.bytes)}));
    EXPECT_TRUE(form->MediaMissing());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(c.record), std::string::npos) << messages[0];
    // The message must name the damaged record and must not name the other greeting record.
    const char* other = std::string_view(c.record) == "logo.bmp" ? "greeting.xml" : "logo.bmp";
    EXPECT_EQ(messages[0].find(other), std::string::npos) << messages[0];
    // A damaged record ends the loop just as a failed device does.
    EXPECT_TRUE(app.Terminated());
}

// Two damaged greeting.xml records (no lines, unterminated XML) and two logo.bmp records: the
// first 100 bytes of the built-in bitmap, and text that starts with "BM" but is no bitmap.
INSTANTIATE_TEST_SUITE_P(Records, DamagedGreeting,
                         testing::Values(DamagedCase{"greeting without its lines", "greeting.xml",
                                                     Text("<greeting><caption text=\"Hi\"/></greeting>")},
                                         DamagedCase{"greeting cut short", "greeting.xml", Text("<greeting")},
                                         DamagedCase{"logo cut short", "logo.bmp",
                                                     std::vector<std::uint8_t>(LogoBitmapBytes().begin(),
                                                                               LogoBitmapBytes().begin() + 100)},
                                         DamagedCase{"logo not a bitmap", "logo.bmp", Text("BM not a bitmap")}),
                         testsupport::NameFromPrinted());

}  // namespace
