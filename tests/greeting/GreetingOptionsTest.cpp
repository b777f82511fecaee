// quorvane-greeting's command line, read from its table of options: every
// option takes its value, written "--name Ada" or "--name=Ada", into a place of
// its own, and refuses what it cannot take in one line. (The program's test
// runs the rest of the refusals.)
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "greeting/GreetingOptions.hpp"

namespace {

// Every parse starts with these, so the command line is whole and each case below changes one
// field against it; the --video here is also what lets --portrait be taken.
const std::vector<std::string> kBase{"--name", "Base", "--web", "page", "--video", "base.mp4"};

// Prepends kBase, so a case's own option comes after the base's; for --name, --web and --video the
// later value replaces the earlier one, as the expected Zoë, zoe-page and zoe.mp4 show.
GreetingOptions Parsed(std::vector<std::string> arguments, std::string& error) {
    arguments.insert(arguments.begin(), kBase.begin(), kBase.end());
    GreetingOptions options;
    // EXPECT rather than ASSERT, since a fatal assertion cannot return a value: a refused parse is
    // reported and whatever was filled in is still returned.
    EXPECT_TRUE(ParseGreetingOptions(arguments, options, error)) << error;
    return options;
}

TEST(GreetingOptions, EveryOptionTakesItsValueWrittenEitherWay) {
    const struct {
        const char* option;
        const char* value;  // null: a flag
        // Applied to a copy of the base parse, it sets exactly the fields the option should
        // change; the parse must then equal that copy, so an option that also touched another
        // field fails.
        std::function<void(GreetingOptions&)> expect;
    } cases[] = {
        {"--name", "Zoë", [](GreetingOptions& o) { o.name = "Zoë"; }},
        {"--name", "", [](GreetingOptions& o) { o.name = ""; }},  // refused later, as a greeting's text
        {"--line", "Sto lat", [](GreetingOptions& o) { o.lines = {"Sto lat"}; }},
        {"--caption", "Hi, Zoë!", [](GreetingOptions& o) { o.caption = "Hi, Zoë!"; }},
        {"--colours", "#00ff7f,102030",
         [](GreetingOptions& o) {
             // Written #00ff7f and 102030: the '#' is optional, hex digits are read in either case
             // and the colour comes out fully opaque, so 00ff7f becomes 0xFF00FF7F.
             o.top = 0xFF00FF7F;
             o.bottom = 0xFF102030;
         }},
        {"--song", "tune.mod", [](GreetingOptions& o) { o.song = "tune.mod"; }},
        {"--picture", "cake.png", [](GreetingOptions& o) { o.picture = "cake.png"; }},
        {"--out", "zoe", [](GreetingOptions& o) { o.out = "zoe"; }},
        {"--web", "zoe-page", [](GreetingOptions& o) { o.web = "zoe-page"; }},
        {"--html", "zoe.html", [](GreetingOptions& o) { o.html = "zoe.html"; }},
        {"--url", "https://example.org/zoe", [](GreetingOptions& o) { o.url = "https://example.org/zoe"; }},
        {"--video", "zoe.mp4", [](GreetingOptions& o) { o.video = "zoe.mp4"; }},
        {"--portrait", nullptr, [](GreetingOptions& o) { o.portrait = true; }},
        {"--version", nullptr, [](GreetingOptions& o) { o.version = true; }},
        {"--help", nullptr, [](GreetingOptions& o) { o.help = true; }},
        {"-h", nullptr, [](GreetingOptions& o) { o.help = true; }},
    };
    std::string error;
    const GreetingOptions base = Parsed({}, error);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        GreetingOptions expected = base;
        c.expect(expected);
        // A case that leaves the base unchanged would pass even if the option were ignored; an
        // empty --name still differs from Base.
        ASSERT_NE(expected, base);
        // Flags take no value, so only the bare form is parsed; the '=' form is tried only for
        // options with values.
        if (c.value == nullptr) {
            EXPECT_EQ(Parsed({c.option}, error), expected);
            continue;
        }
        EXPECT_EQ(Parsed({c.option, c.value}, error), expected);
        EXPECT_EQ(Parsed({std::string(c.option) + "=" + c.value}, error), expected);
    }
    // An option added to the table is added here too.
    for (const GreetingOption& option : GreetingOptionTable()) {
        // A table entry may have a name and an alias, such as --help and -h; an empty one is
        // skipped, and every other must be the option of some case.
        for (const std::string_view name : {option.name, option.alias}) {
            if (name.empty()) continue;
            // c.option is compared with the string_view by its characters, not by pointer.
            EXPECT_TRUE(
                std::any_of(std::begin(cases), std::end(cases), [&](const auto& c) { return c.option == name; }))
                << name << " has no case here";
        }
    }
}

TEST(GreetingOptions, RefusesWhatItCannotTakeInOneLine) {
    const struct {
        std::vector<std::string> arguments;
        const char* error;
    } cases[] = {
        {{"--name", "Ada", "--out", "zoe", "Zoë"}, "unexpected argument 'Zoë' (see --help)"},
        {{"--name", "Ada", "--out", "zoe", "--song="}, "--song needs a non-empty path"},
        {{"--name", "Ada", "--out", "zoe", "--picture", ""}, "--picture needs a non-empty path"},
        {{"--name", "Ada", "--out", ""}, "--out needs a non-empty path"},
        {{"--name", "Ada", "--web="}, "--web needs a non-empty path"},
        {{"--name", "Ada", "--html="}, "--html needs a non-empty path"},
        {{"--name", "Ada"}, "--out, --web or --html is missing: what to make (see --help)"},
        {{"--name", "Ada", "--out", "zoe", "--video="}, "--video needs a non-empty path"},
        {{"--name", "Ada", "--web", "page", "--url", "https://example.org/ada/index.html"},
         "--url takes the address the page will be published at, http://... or https://..., not "
         "'https://example.org/ada/index.html': it names the file index.html: give the page's folder, "
         "https://example.org/ada/"},
        {{"--name", "Ada", "--out", "zoe", "--portrait"}, "--portrait goes with --video: it is the video's form"},
        {{"--name", "Ada", "--web", "page", "--url=ftp://example.org/ada/"},
         "--url takes the address the page will be published at, http://... or https://..., not "
         "'ftp://example.org/ada/'"},
    };
    // Only the refusal and its exact message are checked; what the parse left in options is not.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        GreetingOptions options;
        std::string error;
        EXPECT_FALSE(ParseGreetingOptions(c.arguments, options, error));
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
