// quorvane-greeting as its users run it: a greeting made for a name with
// letters beyond ASCII holds the show's records with its own, beside the show's
// program; every bad input is refused with one line, its exit status, and
// nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "greeting/Base64.hpp"
#include "greeting/FontAtlas.hpp"
#include "greeting/Greeting.hpp"
#include "greeting/GreetingRecord.hpp"
#include "greeting/OneFilePage.hpp"
#include "greeting/TextCheck.hpp"
#include "platform/audio/ModuleLength.hpp"
#include "platform/graphics/Bitmap.hpp"
#include "platform/graphics/PngCodec.hpp"
#include "platform/media/XmlReader.hpp"
#include "tests/support/Archive.hpp"
#include "tests/support/Files.hpp"
#include "tests/support/Programs.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::ScratchFolder;

// Runs the program in `scratch`; its output goes through a folder of its own.
testsupport::ProgramRun RunGreeting(const ScratchFolder& scratch, const std::vector<std::string>& arguments) {
    // The child runs with scratch as its working folder, so relative paths in the arguments, such
    // as notes.txt, out or greeting/, are read and written there.
    platform::ChildSetup setup;
    setup.folder = scratch.Path();
    // The logs go to a folder apart from scratch, so Tree(scratch) sees only what the program
    // itself writes.
    const ScratchFolder logs;
    return testsupport::RunProgram(testsupport::BuiltProgram("quorvane-greeting"), arguments, logs.Path(), setup);
}

// Everything below a folder, as relative paths.
std::set<std::string> Tree(const fs::path& folder) {
    // Folders are entries of their own, so a new empty folder counts as something written.
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        names.insert(fs::relative(entry.path(), folder).string());
    }
    return names;
}

// A four-channel module with no samples whose one pattern, played five times at
// speed 31 and 32 beats a minute (2.4 s a row), lasts about 13 minutes.
std::string LongModule() {
    // 950 bytes: a 20-byte title and 31 sample headers of 30 bytes, all zero, so every sample is
    // empty.
    std::string mod(20 + 31 * 30, '\0');
    // Five entries of the order table are played, each of them pattern 0 since the table is all
    // zero.
    mod += static_cast<char>(5);    // song length
    mod += static_cast<char>(127);  // restart
    std::string orders(128, '\0');
    mod += orders;
    // The signature of a four-channel module, at byte 20 + 930 + 1 + 1 + 128 = 1080.
    mod += "M.K.";
    // One pattern of 64 rows, 4 channels and 4 bytes a note: 1024 bytes.
    std::string pattern(64 * 4 * 4, '\0');
    // Effect F with a value below 32 sets the ticks a row; 32 or more, as on channel 2, sets the
    // tempo. At 32 beats a minute a tick lasts 2.5 / 32 = 0.078 s, so a row of 31 ticks is 2.42 s,
    // a pattern about 155 s and five of them about 775 s.
    pattern[2] = 0x0F, pattern[3] = 0x1F;  // channel 1, row 0: speed 31
    pattern[6] = 0x0F, pattern[7] = 0x20;  // channel 2, row 0: 32 beats a minute
    return mod + pattern;
}

// A PNG of the given size in which every colour and alpha byte is 200.
std::vector<std::uint8_t> Png(IntSize size) {
    // Multiplied as size_t: 700 x 20 x 4 gives 56000 bytes.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4,
                                   200);
    std::vector<std::uint8_t> png;
    EXPECT_TRUE(platform::EncodePng(png, size, rgba));
    return png;
}

struct BadInput {
    const char* what;
    std::vector<std::string> arguments;  // "--out out" is added unless the case is about it
    int status;
    std::string message;  // the one line, after "quorvane-greeting: "; a trailing '*' matches any rest
    // Lets gtest name a failing case by its what instead of printing its bytes.
    friend void PrintTo(const BadInput& c, std::ostream* out) { *out << c.what; }
};

// Each case runs in a fresh scratch folder holding the same inputs, and must exit with its status,
// print nothing to standard output, write its one line to the error stream and leave the folder's
// tree as it was.
TEST(GreetingProgram, EveryBadInputIsRefusedWithOneLineItsStatusAndNothingWritten) {
    const std::string longModule = LongModule();
    double seconds = 0.0;
    // The module is first shown to be one ModuleLength can measure and longer than ten minutes, so
    // the 'song too long' case is refused for its length and not for being unreadable.
    ASSERT_TRUE(
        platform::ModuleLength({reinterpret_cast<const std::uint8_t*>(longModule.data()), longModule.size()}, seconds));
    ASSERT_GT(seconds, 600.0);

    // In these cases status 2 goes with what the command line itself gets wrong, 1 with files that
    // cannot be read, used or written.
    const BadInput cases[] = {
        {"no name", {}, 2, "--name is missing: whom is the greeting for? (see --help)"},
        {"unknown option", {"--name", "Ada", "--colour", "FF0000,000000"}, 2, "unknown option '--colour' (see --help)"},
        {"no value", {"--name", "Ada", "--out", "out", "--line"}, 2, "--line needs a value (see --help)"},
        {"empty name", {"--name", ""}, 2, "--name: is empty"},
        {"blank name", {"--name", "   "}, 2, "--name: is blank"},
        {"control character", {"--name", "Ada\x01"}, 2, "--name: control character U+0001 at character 4"},
        {"invalid UTF-8", {"--name", "Zo\xC3"}, 2, "--name: invalid UTF-8 at byte 3"},
        {"bidi control",
         {"--name", "Ada", "--caption",
          "Hi \xE2\x80\x8F"
          "Ada"},
         2,
         "--caption: bidirectional control U+200F at character 4: the show orders the text by its letters; leave it "
         "out"},
        {"mark without letter",
         {"--name", "Ada", "--line", "Hello", "--line", "\xCC\x81Zoe"},
         2,
         "--line 2: combining character U+0301 at character 1 has no letter to combine with"},
        {"line in no face",
         {"--name", "Ada", "--line", "Hi \xE0\xAE\xA4\xE0\xAE\xAE"},
         2,
         "--line 1: character U+0BA4 '\xE0\xAE\xA4' at character 4 is in none of the greeting's faces"},
        {"emoji in the name",
         {"--name", "Ada\xF0\x9F\x8E\x82"},
         2,
         "--name: emoji U+1F382 '\xF0\x9F\x8E\x82' at character 4: the greeting's faces draw no emoji"},
        {"name too long",
         {"--name", "Maximilian Bartholomew"},
         2,
         "--name: 'Maximilian Bartholomew' is too long for the logo: its letters would be *"},
        {"too many lines",
         {"--name", "Ada", "--line", "1", "--line", "2", "--line", "3", "--line", "4",
          "--line", "5",   "--line", "6", "--line", "7", "--line", "8", "--line", "9"},
         2,
         "--line: 9 lines, more than the 8 a greeting may have"},
        {"bad colours",
         {"--name", "Ada", "--colours", "purple,black"},
         2,
         "--colours takes two colours TOP,BOTTOM as RRGGBB or #RRGGBB, not 'purple,black'"},
        {"one colour",
         {"--name", "Ada", "--colours", "#C742FE"},
         2,
         "--colours takes two colours TOP,BOTTOM as RRGGBB or #RRGGBB, not '#C742FE'"},
        {"song missing",
         {"--name", "Ada", "--song", "missing.mod"},
         1,
         "--song: cannot read missing.mod: no such file"},
        {"song not a module",
         {"--name", "Ada", "--song", "notes.txt"},
         1,
         "--song: notes.txt is no tracker module libopenmpt can play"},
        {"song too long", {"--name", "Ada", "--song", "long.mod"}, 1, "--song: long.mod plays *"},
        {"song too large",
         {"--name", "Ada", "--song", "large.mod"},
         1,
         "--song: large.mod is larger than the 16 MiB a song may have"},
        {"picture not a PNG",
         {"--name", "Ada", "--picture", "notes.txt"},
         1,
         "--picture: notes.txt is not a PNG image"},
        {"picture too large",
         {"--name", "Ada", "--picture", "wide.png"},
         1,
         "--picture: wide.png is 700 x 20 pixels, larger than the 600 x 600 the show's frame takes"},
        {"no out", {"--name", "Ada"}, 2, "--out, --web or --html is missing: what to make (see --help)"},
        {"url without web",
         {"--name", "Ada", "--url", "https://example.org/ada/"},
         2,
         "--url goes with --web: it is where the web page will be published"},
        {"url names a file",
         {"--name", "Ada", "--web", "page", "--url", "https://example.org/ada/index.html"},
         2,
         "--url takes the address the page will be published at, http://... or https://..., not "
         "'https://example.org/ada/index.html': it names the file index.html: give the page's folder, "
         "https://example.org/ada/"},
        {"url not an address",
         {"--name", "Ada", "--web", "page", "--url", "example.org/ada"},
         2,
         "--url takes the address the page will be published at, http://... or https://..., not 'example.org/ada'"},
        {"out in a missing folder", {"--name", "Ada", "--out", "missing/out"}, 1, "--out: missing does not exist"},
        {"out is a file", {"--name", "Ada", "--out", "notes.txt"}, 1, "--out: notes.txt is not a folder"},
        {"out below a file", {"--name", "Ada", "--out", "notes.txt/out"}, 1, "--out: notes.txt is not a folder"},
        {"video into a missing folder",
         {"--name", "Ada", "--video", "missing/greeting.mp4"},
         1,
         "--video: the recording failed: *"},
    };
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.what);
        const ScratchFolder scratch;
        scratch.Write("notes.txt", "not a song, not a picture");
        scratch.Write("long.mod", longModule);
        // Written only for the case that names it: 16 MiB plus one byte, 16777217 bytes, one past
        // the limit.
        if (std::string(c.what) == "song too large") {
            ASSERT_TRUE(testsupport::WriteFile(scratch / "large.mod", std::string((std::size_t{16} << 20) + 1, 'x')));
        }
        // 700 x 20 pixels: wider than the frame's 600 though far below its height, so the width
        // alone causes the refusal.
        ASSERT_TRUE(testsupport::WriteFile(scratch / "wide.png", Png(IntSize{700, 20})));
        // Taken after the inputs are written, so the comparison after the run catches only what
        // the program writes, such as an out folder.
        const std::set<std::string> before = Tree(scratch.Path());

        std::vector<std::string> arguments = c.arguments;
        // Only separate arguments are looked for: a case written --out=x or --web=x would get
        // --out out added as well.
        const bool namesItsOut = std::find(arguments.begin(), arguments.end(), "--out") != arguments.end() ||
                                 std::find(arguments.begin(), arguments.end(), "--web") != arguments.end();
        // Even 'no name' gets --out out, so its refusal comes from the missing name and not from
        // the missing output.
        if (!namesItsOut && std::string(c.what) != "no out") arguments.insert(arguments.end(), {"--out", "out"});
        const testsupport::ProgramRun run = RunGreeting(scratch, arguments);
        EXPECT_EQ(run.exitCode, c.status) << run.errors;
        EXPECT_EQ(run.output, "");
        const std::string prefix = "quorvane-greeting: ";
        // A trailing '*' leaves the end of the message open: only the part before it must begin
        // the error stream.
        if (c.message.back() == '*') {
            // rfind from position 0 can match only at the start, so it returns 0 exactly when the
            // errors begin with the text.
            EXPECT_EQ(run.errors.rfind(prefix + c.message.substr(0, c.message.size() - 1), 0), 0u) << run.errors;
        } else {
            EXPECT_EQ(run.errors, prefix + c.message + "\n");
        }
        // Whatever follows a star, the error stream holds exactly one line feed.
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << "one line: " << run.errors;
        // Nothing added or removed anywhere below scratch, not even an empty folder.
        EXPECT_EQ(Tree(scratch.Path()), before) << "something was written";
    }
}

// Runs the program with a name and lines beyond ASCII, two colours, a song and a picture, then
// checks the folder, its copy of the show and each record of its archive.
TEST(GreetingProgram, MakesAFolderWithTheShowAndAnArchiveHoldingTheGreeting) {
    const ScratchFolder scratch;
    ASSERT_TRUE(testsupport::WriteFile(scratch / "cake.png", Png(IntSize{64, 48})));
    const fs::path song = testsupport::MediaRecordPath("song.mod");
    const testsupport::ProgramRun run = RunGreeting(
        scratch, {"--name", "Łukasz", "--line", "Wszystkiego   najlepszego  Łukasz", "--line", "Ζωή και Влада",
                  "--caption", "Sto lat, Łukasz!", "--colours", "#00ff7f,102030", "--song", song.string(), "--picture",
                  "cake.png", "--out", "greeting/"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    // Only the hint on standard output is looked for, not its whole text.
    EXPECT_NE(run.output.find("run greeting/quorvane to play the greeting"), std::string::npos) << run.output;
    // Nothing but the folder, which holds the show and its archive.
    EXPECT_EQ(Tree(scratch.Path()),
              (std::set<std::string>{"cake.png", "greeting", "greeting/media.asdb", "greeting/quorvane"}));
    // The folder's show is the built quorvane program, byte for byte.
    EXPECT_EQ(testsupport::ReadFile(scratch / "greeting/quorvane"),
              testsupport::ReadFile(testsupport::BuiltProgram("quorvane")));

    // Both archives are read as maps from record name to bytes.
    const auto made = testsupport::ReadArchive(scratch / "greeting/media.asdb");
    const auto show = testsupport::ReadArchive(platform::ProgramFolder() / "media.asdb");
    // Every record of the show is there; those of the greeting replace the show's.
    for (const auto& [name, bytes] : show) {
        ASSERT_TRUE(made.contains(name)) << name;
        const bool replaced = name == "greeting.xml" || name == "logo.bmp" || name == "font1.image" ||
                              name == "font1.xml" || name == "shot.image";
        EXPECT_EQ(made.at(name) == bytes, !replaced) << name;
    }
    // The same count as well, so the greeting adds no record beside the show's.
    EXPECT_EQ(made.size(), show.size());
    // song.mod is not among the replaced, so with the check above the file given to --song must
    // have the very bytes of the show's own song.mod record.
    EXPECT_EQ(made.at("song.mod"), testsupport::ReadBytes(song));

    Greeting greeting;
    std::string error;
    ASSERT_TRUE(ReadGreetingRecord(made.at("greeting.xml"), greeting, error)) << error;
    EXPECT_EQ(greeting.name, "Łukasz");
    EXPECT_EQ(greeting.caption, "Sto lat, Łukasz!");
    EXPECT_EQ(greeting.lines, (std::vector<std::string>{"Wszystkiego   najlepszego  Łukasz", "Ζωή και Влада"}));
    // Every run of blanks becomes three and the lines are joined by '   -   ': 'najlepszego
    // Łukasz' gains a blank, the three after 'Wszystkiego' stay three, and each single blank of
    // 'Ζωή και Влада' becomes three.
    EXPECT_EQ(JoinGreetingLines(greeting.lines), "Wszystkiego   najlepszego   Łukasz   -   Ζωή   και   Влада");
    EXPECT_EQ(greeting.top, 0xFF00FF7Fu);
    EXPECT_EQ(greeting.bottom, 0xFF102030u);

    // The font holds exactly the characters of the scrolling text.
    const std::vector<std::uint8_t>& descriptor = made.at("font1.xml");
    // The font's descriptor is XML whose chars element holds one child per character.
    const std::unique_ptr<platform::XmlNode> root = platform::ParseXml(descriptor);
    ASSERT_NE(root, nullptr);
    std::u32string listed;
    const platform::XmlNode* chars = platform::ChildNode(root.get(), "chars");
    for (std::int32_t i = 0; i < platform::ChildCount(chars); ++i) {
        // Each child's id attribute is read as a decimal code point.
        listed += static_cast<char32_t>(std::stoul(platform::AttributeText(platform::ChildAt(chars, i), "id")));
    }
    std::u32string text;
    std::size_t badByte = 0;
    ASSERT_TRUE(DecodeUtf8(JoinGreetingLines(greeting.lines), text, badByte));
    // Compared as strings, so the font must list the characters CharactersOf gives for the joined
    // text, in the same order and with none more.
    EXPECT_EQ(listed, CharactersOf(text));

    const std::unique_ptr<platform::Bitmap> logo = platform::Bitmap::FromBmp(made.at("logo.bmp"));
    ASSERT_NE(logo, nullptr);
    // The logo drawn for the name Łukasz is 697 by 84 pixels.
    EXPECT_EQ(logo->Width(), 697);
    EXPECT_EQ(logo->Height(), 84);
    platform::DecodedPng picture;
    ASSERT_TRUE(platform::DecodePng(made.at("shot.image"), picture));
    EXPECT_EQ(picture.size, (IntSize{64, 48}));
    // The 64 x 48 picture is kept at its own size.
    EXPECT_EQ(picture.patternSize, (IntSize{64, 48}));
}

// (The blanks around the second name are no part of it.)
TEST(GreetingProgram, MakingIntoAnExistingFolderReplacesTheGreetingAndLeavesTheRest) {
    const ScratchFolder scratch;
    // A first greeting for Ada, then a file of the user's own inside its folder.
    ASSERT_EQ(RunGreeting(scratch, {"--name", "Ada", "--out", "greeting"}).exitCode, 0);
    scratch.Write("greeting/note.txt", "for Ada");
    // The second name has blanks around it, which the record drops.
    const testsupport::ProgramRun again = RunGreeting(scratch, {"--name", "  Zoë ", "--out", "greeting"});
    ASSERT_EQ(again.exitCode, 0) << again.errors;
    // The note is kept and nothing appears beyond the folder's two files.
    EXPECT_EQ(Tree(scratch.Path()),
              (std::set<std::string>{"greeting", "greeting/media.asdb", "greeting/quorvane", "greeting/note.txt"}));
    Greeting greeting;
    std::string error;
    ASSERT_TRUE(ReadGreetingRecord(testsupport::ReadArchive(scratch / "greeting/media.asdb").at("greeting.xml"),
                                   greeting, error));
    EXPECT_EQ(greeting.name, "Zoë");
    // The caption is made again for the new name rather than kept from Ada's greeting.
    EXPECT_EQ(greeting.caption, "Happy Birthday Zoë!");
}

// The show's programs, archive and web page, installed in `root` as a build tree
// has them (all in bin/, the page in bin/web/) or as the package has them
// (lib/quorvane/ and share/quorvane/web/). The page's files are stand-ins; the
// one-file page's template is one around its placeholder.
struct Installed {
    // programs holds the executables and media.asdb; page holds the web page's files.
    fs::path programs, page;
};
// Install's one-file template is these two around kOneFileArchivePlaceholder; CarriedArchive cuts
// them off again to find what replaced the placeholder.
const std::string kOneFileBefore = "<p>the page's one-file.html: \"", kOneFileAfter = "\"</p>\n";
Installed Install(const fs::path& root, bool asPackage) {
    // Build tree: programs in root/bin and the page in root/bin/web; package: root/lib/quorvane
    // and root/share/quorvane/web.
    Installed at{root / (asPackage ? "lib/quorvane" : "bin"), root / (asPackage ? "share/quorvane/web" : "bin/web")};
    fs::create_directories(at.programs);
    fs::create_directories(at.page);
    // The built programs and the show's archive are copied from the program folder, so the runs
    // below use the real quorvane-greeting and quorvane-record from inside each layout.
    for (const char* name : {"quorvane-greeting", "quorvane-record", "quorvane", "media.asdb"}) {
        fs::copy_file(platform::ProgramFolder() / name, at.programs / name);
    }
    fs::create_directories(at.page / "faces");
    for (const char* name :
         {"quorvane.wasm", "quorvane.js", "page.js", "make.html", "greeting-render.js", "index.html", "media.asdb",
          "preview.png", "faces/DejaVuSans-Bold.0.a.ttf", "faces/NotoSansArabic-Bold.ttf"}) {
        // Each page file holds "the page's " and its own name, so a copy that came over unchanged
        // can be told apart from a file the program made.
        EXPECT_TRUE(testsupport::WriteFile(at.page / name, std::string("the page's ") + name));
    }
    EXPECT_TRUE(testsupport::WriteFile(at.page / "one-file.html",
                                       kOneFileBefore + std::string(kOneFileArchivePlaceholder) + kOneFileAfter));
    return at;
}

// As RunGreeting, but the program run is the copy inside the layout, started in folder.
testsupport::ProgramRun RunInstalled(const Installed& at, const fs::path& folder,
                                     const std::vector<std::string>& arguments) {
    platform::ChildSetup setup;
    setup.folder = folder;
    const ScratchFolder logs;
    return testsupport::RunProgram(at.programs / "quorvane-greeting", arguments, logs.Path(), setup);
}

// In each layout a page is made for Zoë with an address, then again for Ada without one, into the
// same folder.
TEST(GreetingProgram, WebMakesThePageOfTheGreetingWithItsArchiveItsHeadAndItsStill) {
    for (const bool asPackage : {false, true}) {
        SCOPED_TRACE(asPackage ? "package" : "build tree");
        const ScratchFolder scratch;
        const Installed installed = Install(scratch / "installed", asPackage);
        const testsupport::ProgramRun run = RunInstalled(
            installed, scratch.Path(),
            {"--name", "Zoë", "--line", "Sto lat", "--web", "zoe-page", "--url", "https://example.org/zoe"});
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(run.output,
                  "quorvane-greeting: made the web page zoe-page/index.html: put the folder zoe-page on a web server "
                  "to play the greeting\n");

        // The page's own files as installed; the page, its archive and its still the greeting's.
        const fs::path page = scratch / "zoe-page";
        // Twelve entries, the faces folder among them, and no more.
        EXPECT_EQ(Tree(page),
                  (std::set<std::string>{"faces", "faces/DejaVuSans-Bold.0.a.ttf", "faces/NotoSansArabic-Bold.ttf",
                                         "greeting-render.js", "index.html", "make.html", "media.asdb", "one-file.html",
                                         "page.js", "preview.png", "quorvane.js", "quorvane.wasm"}));
        // These seven must come over unchanged; index.html, media.asdb and preview.png are checked
        // below as the greeting's own.
        for (const char* name : {"faces/DejaVuSans-Bold.0.a.ttf", "faces/NotoSansArabic-Bold.ttf", "greeting-render.js",
                                 "make.html", "page.js", "quorvane.js", "quorvane.wasm"}) {
            EXPECT_EQ(testsupport::ReadFile(page / name), std::string("the page's ") + name);
        }
        const auto records = testsupport::ReadArchive(page / "media.asdb");
        Greeting greeting;
        std::string error;
        ASSERT_TRUE(ReadGreetingRecord(records.at("greeting.xml"), greeting, error)) << error;
        EXPECT_EQ(greeting.caption, "Happy Birthday Zoë!");
        EXPECT_EQ(greeting.lines, std::vector<std::string>{"Sto lat"});
        // The page's archive has as many records as the show's, so the greeting added none.
        EXPECT_EQ(records.size(), testsupport::ReadArchive(platform::ProgramFolder() / "media.asdb").size());

        // The still is the recorder's frame of the preview's tick.
        const ScratchFolder frames;
        platform::ChildSetup setup;
        // The copied recorder plays the page's archive from tick 240 for 0.02 s and writes its
        // frames into frames/f; preview.png must equal frame 240 byte for byte.
        ASSERT_EQ(testsupport::RunProgram(installed.programs / "quorvane-record",
                                          {"--media", (page / "media.asdb").string(), "--start", "240", "--seconds",
                                           "0.02", "--frames", (frames / "f").string()},
                                          frames.Path(), setup)
                      .exitCode,
                  0);
        EXPECT_EQ(testsupport::ReadFile(page / "preview.png"), testsupport::ReadFile(frames / "f/frame-000240.png"));

        const std::string head = testsupport::ReadFile(page / "index.html");
        // The address was given without a trailing slash; og:url gets one, and og:image is that
        // folder followed by preview.png.
        for (const char* expected :
             {"<title>Happy Birthday Zoë!</title>", "<meta property=\"og:title\" content=\"Happy Birthday Zoë!\">",
              "<meta property=\"og:url\" content=\"https://example.org/zoe/\">",
              "<meta property=\"og:image\" content=\"https://example.org/zoe/preview.png\">",
              "<meta property=\"og:image:width\" content=\"810\">",
              "<meta property=\"og:image:height\" content=\"610\">"}) {
            EXPECT_NE(head.find(expected), std::string::npos) << expected << " is not in\n" << head;
        }
        // No text beginning @QV_ may be left in the head.
        EXPECT_EQ(head.find("@QV_"), std::string::npos) << head;

        // Made again into the same folder: the page's files replaced, others left alone.
        testsupport::WriteFile(page / "note.txt", "for Zoë");
        // Same folder, another name, and no --url this time.
        const testsupport::ProgramRun again = RunInstalled(installed, scratch.Path(),
                                                           {"--name", "Ada", "--web", "zoe-page"});
        ASSERT_EQ(again.exitCode, 0) << again.errors;
        EXPECT_TRUE(Tree(page).contains("note.txt"));
        // 13: the twelve entries checked above plus note.txt, so no file was added.
        EXPECT_EQ(Tree(page).size(), 13u);
        const std::string adaHead = testsupport::ReadFile(page / "index.html");
        EXPECT_NE(adaHead.find("<title>Happy Birthday Ada!</title>"), std::string::npos);
        // Without --url the image is named relative to the page and no og:url is written.
        EXPECT_NE(adaHead.find("<meta property=\"og:image\" content=\"preview.png\">"), std::string::npos) << adaHead;
        EXPECT_EQ(adaHead.find("og:url"), std::string::npos) << "an og:url without an address";
    }
}

// The archive a file made from Install's template carries; empty, with a
// failure, where the file is not that template filled.
std::string CarriedArchive(const fs::path& file) {
    // The made file must be the template with nothing but the placeholder filled.
    const std::string page = testsupport::ReadFile(file);
    // The length of the template's text around the placeholder.
    const std::size_t around = kOneFileBefore.size() + kOneFileAfter.size();
    // The size check keeps the substr below from underflowing: a file that is just kOneFileBefore
    // followed by "</p>" and a line feed shares its one quote between start and end, passes both
    // other checks, yet is one byte shorter than around.
    if (page.size() < around || !page.starts_with(kOneFileBefore) || !page.ends_with(kOneFileAfter)) {
        ADD_FAILURE() << file << " is not the template filled: " << page.substr(0, 200);
        return {};
    }
    std::string bytes;
    std::size_t badAt = 0;
    // The placeholder is replaced by the archive in standard base64; on a failure badAt is
    // printed.
    EXPECT_TRUE(
        FromBase64(page.substr(kOneFileBefore.size(), page.size() - around), Base64Form::Standard, bytes, badAt))
        << "not base64 at " << badAt;
    return bytes;
}

// The name in an archive's greeting.xml; with a missing or unreadable record the failure is
// reported and a default Greeting's name is returned.
std::string GreetingName(const std::map<std::string, std::vector<std::uint8_t>>& records) {
    Greeting greeting;
    std::string error;
    EXPECT_TRUE(records.contains("greeting.xml") && ReadGreetingRecord(records.at("greeting.xml"), greeting, error))
        << error;
    return greeting.name;
}

// The one file must carry the archive of the page --web makes for the same greeting, and a rerun
// must replace only that file.
TEST(GreetingProgram, HtmlMakesOneFileCarryingTheArchiveOfTheGreetingsWebPage) {
    const std::vector<std::string> zoe{"--name", "Zoë", "--line", "Sto lat", "--colours", "ffd700,1e90ff"};
    // Prepends Zoë's arguments to those of one run.
    const auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), zoe.begin(), zoe.end());
        return more;
    };
    for (const bool asPackage : {false, true}) {
        SCOPED_TRACE(asPackage ? "package" : "build tree");
        const ScratchFolder scratch;
        const Installed installed = Install(scratch / "installed", asPackage);
        // Everything below scratch before the run, the installed layout included.
        std::set<std::string> expected = Tree(scratch.Path());
        const testsupport::ProgramRun run = RunInstalled(installed, scratch.Path(), with({"--html", "zoe.html"}));
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(run.output,
                  "quorvane-greeting: made zoe.html, one file that plays the greeting in a browser opened from disk: "
                  "open it, or send it\n");
        // The file and nothing else: the archive it was made from is gone.
        expected.insert("zoe.html");
        // Only zoe.html is new: no archive or page folder is left beside it.
        EXPECT_EQ(Tree(scratch.Path()), expected);
        // The carried archive is written to disk so ReadArchive can read it.
        ASSERT_TRUE(testsupport::WriteFile(scratch / "carried.asdb", CarriedArchive(scratch / "zoe.html")));
        const auto carried = testsupport::ReadArchive(scratch / "carried.asdb");
        EXPECT_EQ(GreetingName(carried), "Zoë");
        // The package layout stops here; the comparisons with --web and --out run once, in the
        // build tree.
        if (asPackage) continue;

        // Its records are those of the page --web makes for the greeting.
        ASSERT_EQ(RunInstalled(installed, scratch.Path(), with({"--web", "zoe-page"})).exitCode, 0);
        const auto page = testsupport::ReadArchive(scratch / "zoe-page/media.asdb");
        EXPECT_EQ(carried.size(), page.size());
        // Record by record, names and bytes, not the archive file's bytes.
        EXPECT_TRUE(carried == page) << "the file's archive is not the page's";

        // Made with a folder at once: the very bytes of the folder's archive.
        const testsupport::ProgramRun both = RunInstalled(installed, scratch.Path(),
                                                          with({"--out", "zoe", "--html", "both.html"}));
        ASSERT_EQ(both.exitCode, 0) << both.errors;
        // Here the whole carried archive is compared byte for byte with the folder's media.asdb
        // file.
        EXPECT_EQ(CarriedArchive(scratch / "both.html"), testsupport::ReadFile(scratch / "zoe/media.asdb"));

        // Made again for another name: the file replaced, nothing else left.
        const std::set<std::string> names = Tree(scratch.Path());
        // Ada's file replaces Zoë's; the names below scratch, carried.asdb among them, stay the
        // same.
        ASSERT_EQ(RunInstalled(installed, scratch.Path(), {"--name", "Ada", "--html", "zoe.html"}).exitCode, 0);
        EXPECT_EQ(Tree(scratch.Path()), names);
        ASSERT_TRUE(testsupport::WriteFile(scratch / "carried.asdb", CarriedArchive(scratch / "zoe.html")));
        EXPECT_EQ(GreetingName(testsupport::ReadArchive(scratch / "carried.asdb")), "Ada");
    }
}

// Each case starts from a fresh build-tree install, may damage the page, and must fail with its
// status and line and change nothing below scratch.
TEST(GreetingProgram, WebAndHtmlRefuseWhatTheyCannotMakeAndWriteNothing) {
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        // Null where the page stays as installed.
        void (*damage)(const fs::path& page);  // what becomes of the installed page first
        int status;
        std::string message;  // PAGE: the installed page's folder
    } cases[] = {
        {"web in a missing folder", {"--web", "missing/page"}, nullptr, 1, "--web: missing does not exist"},
        {"web is out",
         {"--out", "same", "--web", "same/"},
         nullptr,
         2,
         "--web: the page needs a folder of its own, not --out's same"},
        {"no page installed",
         {"--web", "page"},
         [](const fs::path& page) { fs::remove_all(page); },
         1,
         "--web: the show's web page is missing: there is no *"},
        // A file of the page that is a link to a file gone.
        {"a link to nothing in the page",
         {"--web", "page"},
         [](const fs::path& page) {
             fs::remove(page / "make.html");
             fs::create_symlink("../doc/make.html", page / "make.html");
         },
         1,
         "--web: the show's web page is incomplete: PAGE/make.html is a link to ../doc/make.html, which does not "
         "exist"},
        {"html in a missing folder", {"--html", "missing/zoe.html"}, nullptr, 1, "--html: missing does not exist"},
        {"html below a file", {"--html", "notes.txt/zoe.html"}, nullptr, 1, "--html: notes.txt is not a folder"},
        {"html is a folder", {"--html", "installed"}, nullptr, 1, "--html: installed is a folder, not a file"},
        {"no one-file template",
         {"--html", "zoe.html"},
         [](const fs::path& page) { fs::remove(page / "one-file.html"); },
         1,
         "--html: the one-file page's template is missing: there is no PAGE/one-file.html"},
        {"a template with no place for the archive",
         {"--html", "zoe.html"},
         [](const fs::path& page) { testsupport::WriteFile(page / "one-file.html", "<p>the page's index.html</p>"); },
         1,
         "--html: PAGE/one-file.html holds no place for the archive: it is no one-file page's template"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScratchFolder scratch;
        const Installed installed = Install(scratch / "installed", false);
        scratch.Write("notes.txt", "not a folder");
        // Taken before the damage: fs::canonical throws for a path that no longer exists, as after
        // remove_all.
        const std::string page = fs::canonical(installed.page).string();
        if (c.damage != nullptr) c.damage(installed.page);
        // Taken after the damage, so the damage itself does not count as written.
        const std::set<std::string> before = Tree(scratch.Path());
        std::vector<std::string> arguments{"--name", "Ada"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const testsupport::ProgramRun run = RunInstalled(installed, scratch.Path(), arguments);
        EXPECT_EQ(run.exitCode, c.status) << run.errors;
        std::string expected = "quorvane-greeting: " + c.message;
        // Only the first PAGE is replaced; each message holds at most one.
        if (const std::size_t at = expected.find("PAGE"); at != std::string::npos) expected.replace(at, 4, page);
        // As in the bad-input test, a trailing '*' leaves the rest of the line open.
        if (expected.back() == '*') {
            EXPECT_EQ(run.errors.rfind(expected.substr(0, expected.size() - 1), 0), 0u) << run.errors;
        } else {
            EXPECT_EQ(run.errors, expected + "\n");
        }
        EXPECT_EQ(Tree(scratch.Path()), before) << "something was written";
    }
}

// Every file below a folder with its bytes, and its folders.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    // Folders get a mark instead of bytes, so a folder and a file at the same path compare
    // different.
    std::map<std::string, std::string> contents;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        contents[fs::relative(entry.path(), folder).string()] = entry.is_directory()
                                                                    ? "(a folder)"
                                                                    : testsupport::ReadFile(entry.path());
    }
    return contents;
}

// Both folders and the one file are put in place together: when a file
// cannot take its place, what already had is taken back.
TEST(GreetingProgram, AFileThatCannotTakeItsPlaceLeavesBothExistingFoldersAsTheyWere) {
    // Each case makes all three outputs for Ada, puts a nonempty folder where one file of a folder
    // was, then asks for all three again for Zoë.
    const struct {
        const char* inTheWay;  // a folder where the file is to go
        std::string message;
    } cases[] = {
        {"zoe/quorvane", "--out: cannot put zoe/quorvane in place: Is a directory"},
        {"zoe-page/index.html", "--web: cannot put zoe-page/index.html in place: Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inTheWay);
        const ScratchFolder scratch;
        const Installed installed = Install(scratch / "installed", false);
        const std::vector<std::string> ada{"--name", "Ada", "--out", "zoe", "--web", "zoe-page", "--html", "zoe.html"};
        ASSERT_EQ(RunInstalled(installed, scratch.Path(), ada).exitCode, 0);
        // The made file is removed and a folder with a file inside takes its path.
        fs::remove(scratch / c.inTheWay);
        fs::create_directories(scratch / c.inTheWay / "kept");
        scratch.Write(std::string(c.inTheWay) + "/kept/note.txt", "in the way");
        const std::set<std::string> names = Tree(scratch.Path());
        // Both folders' files with their bytes, and the one file, as they were before the failing
        // run.
        const auto out = Contents(scratch / "zoe"), page = Contents(scratch / "zoe-page");
        const std::string file = testsupport::ReadFile(scratch / "zoe.html");

        const testsupport::ProgramRun run = RunInstalled(
            installed, scratch.Path(),
            {"--name", "Zoë", "--line", "Sto lat", "--out", "zoe", "--web", "zoe-page", "--url",
             "https://example.org/zoe/", "--html", "zoe.html"});
        // The failure is one line carrying the system's error text, here 'Is a directory'.
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.errors, "quorvane-greeting: " + c.message + "\n");
        // Both folders and the file must be as before, whichever of them was put in place before
        // the failure.
        EXPECT_EQ(Tree(scratch.Path()), names);
        EXPECT_TRUE(Contents(scratch / "zoe") == out) << "--out's folder changed";
        EXPECT_TRUE(Contents(scratch / "zoe-page") == page) << "--web's folder changed";
        EXPECT_TRUE(testsupport::ReadFile(scratch / "zoe.html") == file) << "--html's file changed";
    }
}

// Help and version print to standard output and exit with 0.
TEST(GreetingProgram, HelpAndVersion) {
    const ScratchFolder scratch;
    const testsupport::ProgramRun help = RunGreeting(scratch, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("--name NAME"), std::string::npos);
    const testsupport::ProgramRun version = RunGreeting(scratch, {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // The version printed is the QV_VERSION the build defines.
    EXPECT_EQ(version.output, std::string("quorvane-greeting ") + QV_VERSION + "\n");
}

}  // namespace
