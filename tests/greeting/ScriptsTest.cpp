// Greetings in every script, made by quorvane-greeting and shown by the
// recorder: the logo's lettering has the ink of an independent rendering of
// the same capitals in the same face (HarfBuzz's hb-view, drawn with cairo),
// and not that of the letters in the wrong order; the text scrolls the way its
// first line reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "greeting/GreetingFaces.hpp"
#include "greeting/Lettering.hpp"
#include "greeting/TextCheck.hpp"
#include "greeting/UpperCase.hpp"
#include "platform/graphics/Bitmap.hpp"
#include "platform/graphics/PngCodec.hpp"
#include "tests/support/Archive.hpp"
#include "tests/support/CaseNames.hpp"
#include "tests/support/Files.hpp"
#include "tests/support/Programs.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::RunProgram;

struct ScriptGreeting {
    const char* what;
    const char* name;
    const char* line;
    const char* face;  // the face file the name is drawn in, and its index in it
    int faceIndex;
    bool rightToLeft;  // its first line reads from the right
    friend void PrintTo(const ScriptGreeting& c, std::ostream* out) { *out << c.what; }
};

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kNoto = "/usr/share/fonts/truetype/noto/";
constexpr const char* kCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc";

const ScriptGreeting kGreetings[] = {
    {"LatinTypedDecomposed", "Zoe\u0308", "Wszystkiego najlepszego", kDejaVu, 0, false},
    {"Vietnamese", "Nguye\u0302\u0303n", "Chu\u0301c mu\u031B\u0300ng sinh nha\u0323\u0302t", kDejaVu, 0, false},
    {"Arabic", "\u0644\u064A\u0644\u0649", "\u0639\u064A\u062F \u0645\u064A\u0644\u0627\u062F \u0633\u0639\u064A\u062F",
     "NotoSansArabic-Bold.ttf", 0, true},
    {"Hebrew", "\u05E0\u05D5\u05E2\u05D4", "\u05D9\u05D5\u05DD \u05D4\u05D5\u05DC\u05D3\u05EA \u05E9\u05DE\u05D7",
     "NotoSansHebrew-Bold.ttf", 0, true},
    {"Devanagari", "\u092A\u094D\u0930\u093F\u092F\u093E",
     "\u091C\u0928\u094D\u092E\u0926\u093F\u0928 \u092E\u0941\u092C\u093E\u0930\u0915", "NotoSansDevanagari-Bold.ttf",
     0, false},
    {"Thai", "\u0E2A\u0E21\u0E0A\u0E32\u0E22",
     "\u0E2A\u0E38\u0E02\u0E2A\u0E31\u0E19\u0E15\u0E4C\u0E27\u0E31\u0E19\u0E40\u0E01\u0E34\u0E14",
     "NotoSansThai-Bold.ttf", 0, false},
    {"Chinese", "\u674E\u5A1C", "\u751F\u65E5\u5FEB\u4E50", kCjk, 2, false},
    {"Japanese", "\u3055\u304F\u3089", "\u304A\u8A95\u751F\u65E5\u304A\u3081\u3067\u3068\u3046", kCjk, 0, false},
    {"Korean", "\uC9C0\uBBFC", "\uC0DD\uC77C \uCD95\uD558\uD574\uC694", kCjk, 1, false},
    {"LatinAndArabicInOneLine", "Adam",
     "Happy birthday \u0639\u064A\u062F \u0645\u064A\u0644\u0627\u062F \u0633\u0639\u064A\u062F", kDejaVu, 0, false},
};

fs::path FaceFile(const ScriptGreeting& g) {
    const fs::path face = g.face;
    return face.is_absolute() ? face : fs::path(kNoto) / face;
}

// A one-bit picture: true where there is ink.
struct Ink {
    int width = 0, height = 0;
    std::vector<bool> on;
    bool At(int x, int y) const {
        return on[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

struct Box {
    int x0, y0, x1, y1;  // both ends included
};

Box InkBox(const Ink& ink) {
    Box box{ink.width, ink.height, -1, -1};
    for (int y = 0; y < ink.height; ++y)
        for (int x = 0; x < ink.width; ++x)
            if (ink.At(x, y))
                box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)};
    return box;
}

// How much of the two pictures' ink lies in the same places once each ink box
// is scaled onto the other: shared ink over all ink (1 for the same shapes).
double InkOverlap(const Ink& logo, const Ink& rendered) {
    const Box a = InkBox(logo), b = InkBox(rendered);
    if (a.x1 < 0 || b.x1 < 0) return 0.0;
    int shared = 0, either = 0;
    for (int y = a.y0; y <= a.y1; ++y)
        for (int x = a.x0; x <= a.x1; ++x) {
            // The rendering's area under this logo pixel: ink where at least half of it is.
            const double fx0 = b.x0 + (x - a.x0) * double(b.x1 - b.x0 + 1) / (a.x1 - a.x0 + 1);
            const double fx1 = b.x0 + (x - a.x0 + 1) * double(b.x1 - b.x0 + 1) / (a.x1 - a.x0 + 1);
            const double fy0 = b.y0 + (y - a.y0) * double(b.y1 - b.y0 + 1) / (a.y1 - a.y0 + 1);
            const double fy1 = b.y0 + (y - a.y0 + 1) * double(b.y1 - b.y0 + 1) / (a.y1 - a.y0 + 1);
            int inked = 0, all = 0;
            for (int ry = static_cast<int>(fy0); ry < std::max(static_cast<int>(fy1), static_cast<int>(fy0) + 1); ++ry)
                for (int rx = static_cast<int>(fx0); rx < std::max(static_cast<int>(fx1), static_cast<int>(fx0) + 1);
                     ++rx) {
                    inked += rendered.At(std::min(rx, b.x1), std::min(ry, b.y1)) ? 1 : 0;
                    ++all;
                }
            const bool there = 2 * inked >= all;
            shared += logo.At(x, y) && there ? 1 : 0;
            either += logo.At(x, y) || there ? 1 : 0;
        }
    return either == 0 ? 0.0 : static_cast<double>(shared) / either;
}

// The text drawn by hb-view in the face at the lettering's size, black on white.
Ink RenderedByHbView(const ScriptGreeting& g, const std::string& text, const fs::path& folder) {
    const fs::path png = folder / "hb-view.png";
    const testsupport::ProgramRun run = RunProgram(
        "/usr/bin/hb-view",
        {"--font-file=" + FaceFile(g).string(), "--face-index=" + std::to_string(g.faceIndex),
         "--font-size=" + std::to_string(kLetteringPixels), "--margin=40", "--output-format=png",
         "--output-file=" + png.string(), "--text=" + text},
        folder);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    platform::DecodedPng picture;
    EXPECT_TRUE(platform::DecodePng(testsupport::ReadBytes(png), picture));
    Ink ink{picture.size.width, picture.size.height, {}};
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4) ink.on.push_back(picture.rgba[i] < 128);
    return ink;
}

Ink LogoOf(const fs::path& archive) {
    const auto records = testsupport::ReadArchive(archive);
    const std::unique_ptr<platform::Bitmap> logo = platform::Bitmap::FromBmp(records.at("logo.bmp"));
    Ink ink{kLogoSize.width, kLogoSize.height, {}};
    for (int y = 0; y < kLogoSize.height; ++y)
        for (int x = 0; x < kLogoSize.width; ++x) ink.on.push_back(logo->Pixel(x, y) == 0);
    return ink;
}

// Where the scrolling text is: its colours, purple to dark purple, in the band along the bottom.
bool TextColoured(const std::uint8_t* p) { return p[0] > 30 && p[2] > 40 && p[1] < p[2]; }

// How far the text along the bottom moved between two frames, in pixels, right positive.
int TextMovement(const platform::DecodedPng& before, const platform::DecodedPng& after) {
    const int width = before.size.width, top = 540, bottom = 605;
    const auto text = [&](const platform::DecodedPng& frame, int x, int y) {
        return x >= 0 && x < width &&
               TextColoured(&frame.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                         static_cast<std::size_t>(x)) *
                                        4]);
    };
    int best = 0;
    long bestScore = -1;
    for (int dx = -150; dx <= 150; ++dx) {
        long score = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < width; ++x) score += text(before, x, y) && text(after, x + dx, y) ? 1 : 0;
        if (score > bestScore) {
            bestScore = score;
            best = dx;
        }
    }
    return best;
}

class Scripts : public testing::TestWithParam<ScriptGreeting> {};

TEST_P(Scripts, TheLogoHasTheInkOfTheNameAndTheTextScrollsAsItReads) {
    const ScriptGreeting& g = GetParam();
    const testsupport::ScratchFolder scratch;
    platform::ChildSetup setup;
    setup.folder = scratch.Path();
    setup.environment = {"SDL_AUDIODRIVER=dummy"};
    const testsupport::ProgramRun made = RunProgram(testsupport::BuiltProgram("quorvane-greeting"),
                                                    {"--name", g.name, "--line", g.line, "--out", "made"},
                                                    scratch.Path(), setup);
    ASSERT_EQ(made.exitCode, 0) << made.errors;
    const fs::path archive = scratch / "made" / "media.asdb";

    // The lettering against hb-view's rendering of the same capitals, and of them reversed.
    std::u32string name;
    std::size_t badByte = 0;
    ASSERT_TRUE(DecodeUtf8(g.name, name, badByte));
    const std::u32string capitals = UpperCase(name);
    std::u32string reversed(capitals.rbegin(), capitals.rend());
    const Ink logo = LogoOf(archive);
    const double same = InkOverlap(logo, RenderedByHbView(g, EncodeUtf8(capitals), scratch.Path()));
    EXPECT_GE(same, 0.8) << "the lettering is not the name as hb-view draws it";
    if (capitals.size() > 1) {
        const double wrong = InkOverlap(logo, RenderedByHbView(g, EncodeUtf8(reversed), scratch.Path()));
        EXPECT_LT(wrong, same - 0.1) << "the comparison cannot tell the name from its letters reversed";
    }

    // Shown: two frames half a second apart, the text moved the way it reads.
    const testsupport::ProgramRun recorded = RunProgram(
        testsupport::BuiltProgram("quorvane-record"),
        {"--media", archive.string(), "--start", "120", "--seconds", "0.6", "--frames", "frames"}, scratch.Path(),
        setup);
    ASSERT_EQ(recorded.exitCode, 0) << recorded.errors;
    platform::DecodedPng before, after;
    ASSERT_TRUE(platform::DecodePng(testsupport::ReadBytes(scratch / "frames" / "frame-000120.png"), before));
    ASSERT_TRUE(platform::DecodePng(testsupport::ReadBytes(scratch / "frames" / "frame-000150.png"), after));
    // 30 ticks of 2 pixels, in the window's scale (810 for the back buffer's 713).
    const int moved = TextMovement(before, after);
    const int expected = (g.rightToLeft ? 1 : -1) * 60 * 810 / 713;
    EXPECT_NEAR(moved, expected, 3) << "moved " << moved;
}

INSTANTIATE_TEST_SUITE_P(Greetings, Scripts, testing::ValuesIn(kGreetings), testsupport::NameFromPrinted{});

}  // namespace
