// The document viewer and checker as a program: its command line, the checker's
// findings and exit statuses, headless runs that place and restart the system as
// the show does, and a windowed run that reloads the document when the file changes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/graphics/PngCodec.hpp"
#include "platform/system/ChildProcess.hpp"
#include "tests/support/Files.hpp"
#include "tests/support/Programs.hpp"
#include "tests/support/Xml.hpp"

namespace fs = std::filesystem;

namespace {

using testsupport::ReadFile;
using testsupport::SourcePath;

// A path as one word of an argument text (see testsupport::Words).
std::string Quoted(const fs::path& p) { return "\"" + p.string() + "\""; }

// Exit code, standard output and standard error of one xpview run. The exit code is -1 when the
// program could not be started or a signal ended it, as RunProgram reports it.
struct RunResult {
    int exit = -1;
    std::string out;
    std::string err;
};

// Runs xpview with the arguments from inside `folder`, so relative names resolve there.
RunResult RunXpview(const testsupport::ScratchFolder& folder, const std::string& arguments) {
    // The child's working folder is the scratch folder, so names such as "doc.xml" in the
    // arguments find the files the test wrote there. RunProgram also puts its output and error
    // logs in this folder and removes them afterwards.
    platform::ChildSetup setup;
    setup.folder = folder.Path();
    // The argument text is split by testsupport::Words, so a path with blanks must be wrapped in
    // Quoted. No time limit is passed, so a run that never ends holds the test until it ends.
    const testsupport::ProgramRun run = testsupport::RunProgram(testsupport::BuiltProgram("xpview"),
                                                                testsupport::Words(arguments), folder.Path(), setup);
    return RunResult{run.exitCode, run.output, run.errors};
}

// Substring search: findings and messages are matched by their telling part, not compared whole.
bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Checks the help text and the exit statuses of command-line errors. Help exits 0 and must name
// every option and key listed below.
TEST(Xpview, CommandLine) {
    testsupport::ScratchFolder folder;
    const RunResult help = RunXpview(folder, "--help");
    EXPECT_EQ(help.exit, 0);
    for (const char* option : {"usage: xpview", "--check", "--logo", "--emitters", "--scale", "--restart tick",
                               "--restart dead", "--restart once", "--stars", "--capacity", "--archive", "--seconds",
                               "--ticks", "--screenshot", "Space", "Right", "R restart", "F12", "capacity"}) {
        EXPECT_TRUE(Contains(help.out, option)) << option;
    }

    // One bad command line: the arguments, the exit status expected, and a part of standard error
    // expected.
    struct Case {
        const char* arguments;
        int exit;
        const char* message;
    };
    // Usage errors exit 2 and a file that does not exist exits 1. No a.xml or b.xml is written
    // into the folder, so those cases expect the option error to be reported whatever the file.
    const Case cases[] = {
        {"", 2, "usage: xpview"},
        {"missing.xml", 1, "no such file"},
        {"--seconds -1 a.xml", 2, "--seconds needs a positive number"},
        {"--restart sometimes a.xml", 2, "--restart takes tick, dead or once"},
        {"--scale 1 a.xml", 2, "--scale needs X,Y"},
        {"--frobnicate a.xml", 2, "unknown option --frobnicate"},
        {"a.xml b.xml", 2, "one document at a time"},
        {"--screenshot x.png a.xml", 2, "--screenshot needs --ticks"},
        {"--check", 2, "--check needs at least one file"},
    };
    // Each message is looked for in standard error, not in the output.
    for (const Case& c : cases) {
        const RunResult r = RunXpview(folder, c.arguments);
        EXPECT_EQ(r.exit, c.exit) << c.arguments;
        EXPECT_TRUE(Contains(r.err, c.message)) << c.arguments << ": " << r.err;
    }
}

// The shipped media must check without any finding. Findings are printed on standard output, so an
// empty output together with exit 0 means nothing was reported, not even a warning.
TEST(XpviewCheck, TheShowsOwnMediaPass) {
    testsupport::ScratchFolder folder;
    std::string files;
    for (const char* document : {"fire.xml", "zintratitle1.xml", "pc2.xml", "highparticles1.xml", "highparticles2.xml",
                                 "vectorparticles.xml"}) {
        files += " " + Quoted(SourcePath("media") / document);
    }
    // The model record is taken from the media records the build made, not from the source tree.
    files += " " + Quoted(testsupport::MediaRecordPath("gx.v3d"));
    const RunResult sources = RunXpview(folder, "--check" + files);
    EXPECT_EQ(sources.exit, 0) << sources.out << sources.err;
    EXPECT_EQ(sources.out, "");

    // The packed archive: every document and model record in it.
    const RunResult archive = RunXpview(folder, "--check " + Quoted(platform::ProgramFolder() / "media.asdb"));
    EXPECT_EQ(archive.exit, 0) << archive.out << archive.err;
    EXPECT_EQ(archive.out, "");
}

// Findings are checked as whole lines where the place matters and by their
// telling part elsewhere.
TEST(XpviewCheck, BrokenDocumentsAndModels) {
    // A failing record: a label for the failure messages, its text (used for models only), and the
    // parts of the output that must appear.
    struct Case {
        const char* name;
        const char* text;
        std::vector<const char*> expected;
    };
    // A complete <xsettings>, so the findings of a case come from the element it adds. Its 163
    // characters plus the 23 of "<xparticles><xsettings>" put the added element at column 187 and
    // its first attribute at column 197, the columns the expected findings name. Any change to
    // this text moves those columns.
    const std::string settings = R"(<system lifetime="1"/><texture pattern="0" drawfx="fxuadd"/>)"
                                 R"(<particle lifemin="1" lifemax="1" middle="0.5"/><color start="$FFFFFFFF"/>)"
                                 R"(<anim frameend="-1"/><scale/>)";
    const auto document = [&settings](const std::string& more) {
        return "<xparticles><xsettings>" + settings + more + "</xsettings></xparticles>";
    };
    // Each document is paired with its Case; the Case's own text stays empty, since the document
    // is the pair's first part.
    const std::vector<std::pair<std::string, Case>> cases = {
        {document(R"(<emission ratte="10"/>)"),
         {"misspelt attribute",
          "",
          {R"(:1:197: warning: unknown attribute "ratte" of <emission>: the reader ignores it; did you mean "rate"?)"}}},
        {document(R"(<emission Rate="10"/>)"),
         {"attribute in another case",
          "",
          {R"(unknown attribute "Rate")", R"(names are matched exactly: write "rate")"}}},
        {document(R"(<emision rate="10"/>)"),
         {"misspelt element",
          "",
          {R"(:1:187: warning: unknown element <emision> in <xsettings>)", R"(did you mean "emission"?)"}}},
        {document(R"(<emission rate="30.0"/>)"),
         {"fractional rate", "", {R"(rate="30.0" is not an integer: read as 0; it must be a whole number)"}}},
        {document(R"(<emission rate="6000"/>)"),
         {"rate beyond the pool",
          "",
          {"rate 6000 with a mean life of 1 s keeps about 6000 particles alive; the pool holds 5000"}}},
        {R"(<xparticles><xsettings><system lifetime="1"/><particle lifemin="-1" lifemax="1" middle="0.5"/><color start="$FFFFFFFF"/><scale/><texture/></xsettings></xparticles>)",
         {"negative life", "", {R"(:1:65: warning: negative life)"}}},
        {R"(<xparticles><xsettings><particle lifemin="1" lifemax="1" middle="0.5"/><color start="$FFFFFFFF"/><scale/><texture/><emission rate="10"/></xsettings></xparticles>)",
         {"rate without lifetime", "", {"rate 10 has no effect: lifetime is 0"}}},
        {R"(<xparticles><xsettings><color start="FF000000" mid="16711680" end="4294901760"/></xsettings></xparticles>)",
         {"colours",
          "",
          {R"(start="FF000000" is not a colour: read as $00000000 (transparent black); write hexadecimal with $ or 0x in front: $FF000000)",
           R"(mid="16711680" is a decimal colour, $00FF0000; for hexadecimal write $16711680)",
           R"(end="4294901760" is not a colour: read as $00000000 (transparent black); a colour with alpha 80 or more must be written in hexadecimal)",
           "no <particle>", "no <scale>", "no <texture>"}}},
        {R"(<xparticles><xsettings><color start="$FF8000" mid="#FF8000"/></xsettings></xparticles>)",
         {"colours without alpha",
          "",
          {R"(start="$FF8000" has no alpha digits: it is $00FF8000, fully transparent; colours are $AARRGGBB, so opaque is $FFFF8000)",
           R"(mid="#FF8000" is not a colour: read as $00000000 (transparent black); write $ in place of #)"}}},
        {document(R"(<emission rate="10" relative="1" spread="4,5"/>)"),
         {"boolean and float",
          "",
          {R"(relative="1" is not a boolean: read as false)",
           R"(spread="4,5" is not an angle: read as 0 degrees; the decimal separator is ".")"}}},
        {R"(<xparticles><xsettings><system lifetime="1"/><particle lifemin="1" lifemax="1" middle="0.5"/><color start="$FFFFFFFF"/><scale/><texture image="sparks.image" pattern="40" drawfx="fxadd"/><anim frameend="32"/></xsettings></xparticles>)",
         {"image and patterns",
          "",
          {R"(no image record "sparks.image" in media.asdb)",
           "pattern 40 is beyond particles.image, which has 32 patterns (0 .. 31)",
           "pattern 32 is beyond particles.image",
           R"(drawfx="fxadd" is not an effect word: read as fxublend (EffectBlend); did you mean "fxuadd"?)"}}},
        {R"(<xparticles><xsettings><system lifetime="1"/><particle lifemin="1" lifemax="1" middle="0.5"/><color start="$FFFFFFFF"/><scale/><texture pattern="5"/></xsettings></xparticles>)",
         {"pattern without frameend",
          "",
          {"pattern 5 without <anim frameend>: frameend is 0, so the pattern runs down from 5 to 0"}}},
        {document(R"(<color start="$FF000000"/>)"),
         {"second element", "", {"a second <color> in <xsettings>: only the first one is read"}}},
        {R"(<xparticles><emitters source="elsewhere.xml"><point x="1" y="a"/><pt/></emitters></xparticles>)",
         {"emitter list",
          "",
          {R"(source file "elsewhere.xml" does not exist)", R"(y="a" is not a float: read as 0)",
           R"(unknown element <pt> in <emitters>)"}}},
        {"<xparticles><xsettings>", {"not XML", "", {":1:23: error: not well-formed XML"}}},
        {"<particles/>", {"wrong root", "", {":1:1: error: the root element <particles> is not <xparticles>"}}},
        {"<xparticles/>", {"empty document", "", {"error: neither <xsettings> nor <emitters>"}}},
    };
    // One folder serves every case: doc.xml is overwritten before each run.
    testsupport::ScratchFolder folder;
    for (const auto& [text, c] : cases) {
        folder.Write("doc.xml", text);
        const RunResult r = RunXpview(folder, "--check doc.xml");
        // Every broken document must make the checker exit 1, whether its findings are warnings or
        // errors.
        EXPECT_EQ(r.exit, 1) << c.name;
        for (const char* finding : c.expected) EXPECT_TRUE(Contains(r.out, finding)) << c.name << ":\n" << r.out;
    }

    // Model records are "cnt: N" followed by "pnt: x,y,z,tag" lines. Column 6 is the first
    // character after "pnt: ", so "pnt: 1,2 ,3,0" puts the token "2 " at column 8.
    const std::vector<Case> models = {
        {"three fields",
         "cnt: 2\npnt: 1,2,3,0\npnt: 1,2,3\n",
         {"model.v3d:3:6: warning: point line with 3 fields, not the four x,y,z,tag: the point is read as (0, 0, 0)"}},
        {"blank after a number",
         "cnt: 2\r\npnt: 1,2,3,0\r\npnt: 1,2 ,3,0\r\n",
         {"model.v3d:3:8: error: '2 ' is not a valid integer value: the show stops reading the model here"}},
        {"negative count", "cnt: -1\n", {"model.v3d:1:6: error: Range check error: the point count is negative"}},
        {"count too large",
         "cnt: 12\npnt: 1,1,1,0\npnt: 1,1,1,0\n",
         {"error: List index out of bounds (3): the count line says 12 points, but only 2 point lines follow"}},
        {"short count line", "12\n", {"model.v3d:1:6: error: '' is not a valid integer value"}},
        {"lines beyond the count",
         "cnt: 1\npnt: $10,-x1F,0x0A,$FFFFFFFF\npnt: 1,1,1,0\n",
         {"model.v3d:3:1: warning: lines after line 2 are not read (the count line says 1 point)"}},
        {"empty", "", {"model.v3d:1:1: error: empty record"}},
    };
    // model.v3d is overwritten for each case, and each case must exit 1.
    for (const Case& c : models) {
        folder.Write("model.v3d", c.text);
        const RunResult r = RunXpview(folder, "--check model.v3d");
        EXPECT_EQ(r.exit, 1) << c.name;
        for (const char* finding : c.expected) EXPECT_TRUE(Contains(r.out, finding)) << c.name << ":\n" << r.out;
    }
    // A record with no final newline, extra blanks, a sign, and $ and x prefixes still passes with
    // exit 0.
    folder.Write("model.v3d", "cnt: 2\npnt: 1,2,3,0\npnt:  -1,+2, $3,x4");
    EXPECT_EQ(RunXpview(folder, "--check model.v3d").exit, 0);

    // A greeting record is read as the show reads greeting.xml.
    folder.Write("greeting.xml", R"(<greeting><caption text="Hi"/><logo text="Ada"/>)"
                                 R"(<colours top="#C742FE" bottom="purple"/><line text="Hi"/></greeting>)");
    const RunResult greeting = RunXpview(folder, "--check greeting.xml");
    EXPECT_EQ(greeting.exit, 1);
    // The output is compared whole here, so exactly this one finding may be printed.
    EXPECT_EQ(greeting.out,
              "greeting.xml:1:1: error: greeting.xml: <colours bottom> is 'purple', not a colour #RRGGBB\n");
    folder.Write("greeting.xml", R"(<greeting><caption text="Hi"/><logo text="Ada"/>)"
                                 R"(<colours top="#C742FE" bottom="#360243"/><line text="Hi"/></greeting>)");
    // Only the bottom colour differs from the record above, so that value alone decided the
    // failure.
    EXPECT_EQ(RunXpview(folder, "--check greeting.xml").exit, 0);
}

// Files that cannot be opened give exit 2, which takes precedence over the findings in the files
// that can be read.
TEST(XpviewCheck, CannotRun) {
    testsupport::ScratchFolder folder;
    // A document with nothing but an empty <emitters> passes the check.
    folder.Write("doc.xml", "<xparticles><emitters/></xparticles>");
    EXPECT_EQ(RunXpview(folder, "--check doc.xml").exit, 0);
    // The files that can be read are still checked.
    folder.Write("typo.xml", "<xparticles><emitters><pointt/></emitters></xparticles>");
    // Unlike the plain "missing.xml" command line, which exits 1, a missing file under --check
    // exits 2. The readable typo.xml is still checked and its warning printed.
    const RunResult missing = RunXpview(folder, "--check missing.xml typo.xml");
    EXPECT_EQ(missing.exit, 2);
    EXPECT_TRUE(Contains(missing.err, "cannot read missing.xml")) << missing.err;
    EXPECT_TRUE(Contains(missing.out, "typo.xml:1:23: warning: unknown element <pointt>")) << missing.out;
    // A missing archive also exits 2, before or beside any document findings.
    const RunResult archive = RunXpview(folder, "--check --archive nowhere.asdb doc.xml");
    EXPECT_EQ(archive.exit, 2);
    EXPECT_TRUE(Contains(archive.err, "cannot open the archive nowhere.asdb")) << archive.err;
}

// The count a headless run prints after its ticks.
int ParticlesAfterTicks(const std::string& out) {
    // Reads the number after the first "ticks: " in the output. -1 means the text is missing; atoi
    // gives 0 when no digits follow. For example, "...ticks: 300" gives 300.
    const std::size_t at = out.find("ticks: ");
    return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 7);
}

// Headless runs print where the emitters were placed. The logo's columns 12..687 shifted by 10
// give x 22..697. Its rows 5..78 stretched by 1.5 give 7.5..117, and shifted by 262 they give the
// printed 270..379.
TEST(XpviewHeadless, EmittersArePlacedAsTheShowPlacesTheLogo) {
    testsupport::ScratchFolder folder;
    const std::string fire = Quoted(SourcePath("media/fire.xml"));
    // The logo's black pixels lie in columns 12 to 687 and rows 5 to 78; the show
    // places the system at (10, 262) and stretches rows by 1.5.
    const RunResult logo = RunXpview(folder, "--logo --ticks 1 " + fire);
    EXPECT_EQ(logo.exit, 0) << logo.err;
    EXPECT_TRUE(Contains(logo.out, "emitters at x 22..697, y 270..379")) << logo.out;
    // Without the stretch, rows 5..78 plus 262 give y 267..340, and the columns stay 22..697.
    const RunResult unscaled = RunXpview(folder, "--logo --scale 1,1 --ticks 1 " + fire);
    EXPECT_TRUE(Contains(unscaled.out, "emitters at x 22..697, y 267..340")) << unscaled.out;

    // A bitmap of its own: 4 x 2 pixels, black at (1, 0) and (3, 1), white elsewhere.
    const std::uint8_t bmp[] = {
        'B',  'M', 70,  0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0,                    // file header
        40,   0,   0,   0, 4, 0, 0, 0, 2, 0, 0,  0, 1, 0, 1, 0, 0, 0, 0, 0,  // 4 x 2, 1 bit
        8,    0,   0,   0, 0, 0, 0, 0, 0, 0, 0,  0, 2, 0, 0, 0, 0, 0, 0, 0,  // 2 colours
        255,  255, 255, 0, 0, 0, 0, 0,                                       // white, black
        0x10, 0,   0,   0,                                                   // row 1 (bottom): x 3
        0x40, 0,   0,   0,                                                   // row 0 (top): x 1
    };
    // The bitmap's bytes are written as they are; std::string_view keeps any zero bytes in them.
    folder.Write("dots.bmp", std::string_view(reinterpret_cast<const char*>(bmp), sizeof bmp));
    // One emitter per black pixel: columns 1 and 3 plus the x shift of 10 give x 11..13, and rows
    // 0 and 1 give two adjacent y values.
    const RunResult dots = RunXpview(folder, "--emitters dots.bmp --scale 1,1 --ticks 1 " + fire);
    EXPECT_EQ(dots.exit, 0) << dots.err;
    EXPECT_TRUE(Contains(dots.out, "2 emitters at x 11..13, y 303..304")) << dots.out;
    // A file that is not a bitmap makes the run fail with exit 1.
    folder.Write("bad.bmp", "not a bitmap");
    EXPECT_EQ(RunXpview(folder, "--emitters bad.bmp --ticks 1 " + fire).exit, 1);
}

// Compares the particle counts left after 120 ticks under each restart mode.
TEST(XpviewHeadless, RestartModesAndFindingsOnLoad) {
    testsupport::ScratchFolder folder;
    // A tenth of a second of emission; every particle lives half a second.
    folder.Write("puff.xml", R"(<xparticles><xsettings><system lifetime="0.1"/><texture/><scale/>)"
                             R"(<color start="$FFFFFFFF"/><particle lifemin="0.5" lifemax="0.5" middle="0.5"/>)"
                             R"(<emission rate="600" spred="10"/></xsettings></xparticles>)");
    // At 600 particles a second for 0.1 s, one burst makes 60 particles, so a single burst whose
    // particles have all died leaves 0.
    const RunResult once = RunXpview(folder, "--restart once --ticks 120 puff.xml");
    const RunResult dead = RunXpview(folder, "--restart dead --ticks 120 puff.xml");
    const RunResult tick = RunXpview(folder, "--restart tick --ticks 120 puff.xml");
    EXPECT_EQ(ParticlesAfterTicks(once.out), 0) << once.out;
    // Restarting when the last particle dies keeps between 1 and one burst's 60 particles alive.
    EXPECT_GT(ParticlesAfterTicks(dead.out), 0) << dead.out;
    EXPECT_LE(ParticlesAfterTicks(dead.out), 60) << dead.out;
    // Started on every tick the emission never ends: 600 per second for half a second.
    EXPECT_NEAR(ParticlesAfterTicks(tick.out), 300, 10) << tick.out;
    // The default for one point is to restart once the last particle has died.
    EXPECT_EQ(ParticlesAfterTicks(RunXpview(folder, "--ticks 120 puff.xml").out), ParticlesAfterTicks(dead.out));
    // A pool smaller than the births keeps only what fits.
    EXPECT_EQ(ParticlesAfterTicks(RunXpview(folder, "--capacity 50 --restart tick --ticks 120 puff.xml").out), 50);
    // Loading prints what the checker finds.
    EXPECT_TRUE(Contains(once.out, R"(puff.xml:1:165: warning: unknown attribute "spred" of <emission>)")) << once.out;
}

// Checks a screenshot taken after 60 ticks of the burning logo, decoded back from the PNG.
TEST(XpviewHeadless, ScreenshotOfTheBurningLogo) {
    testsupport::ScratchFolder folder;
    const RunResult r = RunXpview(folder,
                                  "--logo --ticks 60 --screenshot logo.png " + Quoted(SourcePath("media/fire.xml")));
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    const std::string bytes = ReadFile(folder.Path() / "logo.png");
    platform::DecodedPng png;
    ASSERT_TRUE(platform::DecodePng(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), png));
    // The expected image size; the pixel loop below depends on this width and height.
    ASSERT_EQ(png.size, (IntSize{713, 609}));
    // Fire burns on the lettering (y 270 to 379) and rises a little above it; nothing
    // is drawn far from it.
    std::int64_t onLogo = 0;
    std::int64_t elsewhere = 0;
    for (std::int32_t y = 0; y < png.size.height; ++y) {
        for (std::int32_t x = 0; x < png.size.width; ++x) {
            // Pixels are RGBA, 4 bytes each, stored row by row.
            const std::uint8_t* p = &png.rgba[(static_cast<std::size_t>(y) * png.size.width + x) * 4];
            // Dark pixels, with R+G+B under 150, count as background and are skipped. Any brighter
            // pixel must be fully opaque.
            if (p[0] + p[1] + p[2] < 150) continue;
            EXPECT_EQ(p[3], 255);
            (y >= 230 && y < 400 && x >= 10 && x < 710 ? onLogo : elsewhere) += 1;
        }
    }
    // The band y 230..399, x 10..709 holds the emitters' rows 270..379 with 40 rows of room above
    // for rising fire. Every bright pixel must fall inside it, and more than 20000 must.
    EXPECT_GT(onLogo, 20000);
    EXPECT_EQ(elsewhere, 0);
}

// Needs an X or Wayland display, since this run opens a window.
TEST(Xpview, ReloadsTheDocumentWhenTheFileChanges) {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        GTEST_SKIP() << "needs a display";
    }
    testsupport::ScratchFolder folder;
    const auto document = folder.Write(
        "doc.xml", R"(<xparticles><xsettings><system lifetime="1"/><emission rate="100"/></xsettings></xparticles>)");
    const auto out = folder.Path() / "out.txt";
    platform::ChildProcess viewer;
    // The viewer's output is written to out.txt, where the test polls it for the lines it prints.
    ASSERT_TRUE(viewer.Start(testsupport::BuiltProgram("xpview"), {"--seconds", "3", document.string()}, out))
        << viewer.Error();

    // Change the file once the first version is on screen.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waits up to 60 s for the first version to be reported loaded before the file is changed.
    while (ReadFile(out).find("loaded") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Only the emission rate changes, so a "rate 250" line can only come from reloading the file.
    folder.Write("doc.xml",
                 R"(<xparticles><xsettings><system lifetime="1"/><emission rate="250"/></xsettings></xparticles>)");
    // Finish waits for the viewer to end. The test has no time limit of its own and relies on
    // "--seconds 3" to end the viewer.
    const int status = viewer.Finish();

    const std::string log = ReadFile(out);
    EXPECT_EQ(status, 0) << log;
    // Both rates in one log show the first version was loaded and the changed file was loaded
    // again.
    EXPECT_NE(log.find("rate 100"), std::string::npos) << log;
    EXPECT_NE(log.find("rate 250"), std::string::npos) << log;
}

}  // namespace
