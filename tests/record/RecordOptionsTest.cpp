// The recorder's command line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "record/RecordOptions.hpp"
#include "tests/support/CaseNames.hpp"

namespace {

// A case is printed, and named, by its command line; no arguments print "none".
void PrintArguments(const std::vector<std::string>& arguments, std::ostream* os) {
    if (arguments.empty()) *os << "none";
    // A space goes before every argument but the first, so {"--seconds", "2.5"} prints as
    // "--seconds 2.5".
    for (std::size_t i = 0; i < arguments.size(); ++i) *os << (i == 0 ? "" : " ") << arguments[i];
}

// What one accepted command line should read as; the defaults it expects when an option is absent
// are 30 seconds, output "quorvane.mp4", no frames folder, start 0 and no help.
struct GoodCase {
    std::vector<std::string> arguments;
    double seconds;
    std::string output;
    std::string frames;
    std::int64_t start;
    bool help;
    // Googletest finds this friend by argument-dependent lookup when it prints the parameter, so
    // the command line stands in for the structure's fields.
    friend void PrintTo(const GoodCase& c, std::ostream* os) { PrintArguments(c.arguments, os); }
};

class GoodOptions : public testing::TestWithParam<GoodCase> {};

TEST_P(GoodOptions, AreRead) {
    const GoodCase& c = GetParam();
    TRecordOptions options;
    std::string error;
    // ASSERT rather than EXPECT, so that a refused line stops before its fields are compared; the
    // parser's message is streamed to show why.
    ASSERT_TRUE(ParseRecordOptions(c.arguments, options, error)) << error;
    EXPECT_EQ(options.Seconds, c.seconds);
    // Output and Frames are paths, compared through string(); an unset Frames reads as the empty
    // string.
    EXPECT_EQ(options.Output.string(), c.output);
    EXPECT_EQ(options.Frames.string(), c.frames);
    EXPECT_EQ(options.Start, c.start);
    EXPECT_EQ(options.Help, c.help);
}

// The cases cover both "--name value" and "--name=value", a number in exponent form (".5e1" is 5),
// the longest length allowed (3600, where 3600.5 is refused below), and help, which still reads
// the options after it: "--help --seconds 1" gives 1 second.
INSTANTIATE_TEST_SUITE_P(
    Cases, GoodOptions,
    testing::Values(GoodCase{{}, 30.0, "quorvane.mp4", "", 0, false},
                    GoodCase{{"--seconds", "2.5", "--output", "out/a.mp4"}, 2.5, "out/a.mp4", "", 0, false},
                    GoodCase{{"--seconds=4", "--start=120"}, 4.0, "quorvane.mp4", "", 120, false},
                    GoodCase{{"--frames", "shots", "--start", "0"}, 30.0, "quorvane.mp4", "shots", 0, false},
                    GoodCase{{"--seconds", "3600"}, 3600.0, "quorvane.mp4", "", 0, false},
                    GoodCase{{"--seconds", ".5e1"}, 5.0, "quorvane.mp4", "", 0, false},
                    GoodCase{{"-h"}, 30.0, "quorvane.mp4", "", 0, true},
                    GoodCase{{"--help", "--seconds", "1"}, 1.0, "quorvane.mp4", "", 0, true}),
    testsupport::NameFromPrinted());

struct BadCase {
    std::vector<std::string> arguments;
    std::string errorPart;  // a piece the one-line message must contain
    friend void PrintTo(const BadCase& c, std::ostream* os) { PrintArguments(c.arguments, os); }
};

class BadOptions : public testing::TestWithParam<BadCase> {};

TEST_P(BadOptions, AreRefusedWithOneLine) {
    const BadCase& c = GetParam();
    TRecordOptions options;
    std::string error;
    EXPECT_FALSE(ParseRecordOptions(c.arguments, options, error));
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    // The message itself holds no line break at all; the line end is left to whoever prints it.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// A length must be a plain number above 0 and at most 3600: a sign, a trailing unit, nan, inf, an
// unfinished exponent and values beyond a double's range are each refused with the text quoted
// back. At 60 frames a second one frame is about 0.0167 s, so 0.001 s is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadOptions,
    testing::Values(BadCase{{"--seconds", "-1"}, "more than 0"}, BadCase{{"--seconds", "0"}, "more than 0"},
                    BadCase{{"--seconds", "1e9"}, "at most 3600"}, BadCase{{"--seconds", "3600.5"}, "at most"},
                    BadCase{{"--seconds", "ten"}, "not 'ten'"}, BadCase{{"--seconds", "5s"}, "not '5s'"},
                    BadCase{{"--seconds", "nan"}, "not 'nan'"}, BadCase{{"--seconds", "inf"}, "not 'inf'"},
                    BadCase{{"--seconds", "+2"}, "not '+2'"}, BadCase{{"--seconds", "1e400"}, "not '1e400'"},
                    BadCase{{"--seconds", "1e-400"}, "not '1e-400'"}, BadCase{{"--seconds", "2e"}, "not '2e'"},
                    BadCase{{"--seconds", "0.001"}, "shorter than one frame"}, BadCase{{"--seconds"}, "needs a value"},
                    BadCase{{"--start", "-5"}, "between 0 and"}, BadCase{{"--start", "1.5"}, "whole number"},
                    BadCase{{"--start", "999999999"}, "between 0"}, BadCase{{"--output", ""}, "non-empty"},
                    BadCase{{"--media", ""}, "non-empty"}, BadCase{{"--media"}, "needs a value"},
                    BadCase{{"--verbose"}, "unknown option '--verbose'"}, BadCase{{"extra.mp4"}, "unexpected argument"},
                    BadCase{{"--output", "a.mp4", "--frames", "dir"}, "exclude each other"},
                    BadCase{{"--fade", "-1"}, "between 0 and 3600"}, BadCase{{"--fade", "soon"}, "not 'soon'"},
                    BadCase{{"--fade", "4000"}, "between 0 and 3600"}, BadCase{{"--fade"}, "needs a value"}),
    testsupport::NameFromPrinted());

TEST(RecordOptions, VersionIsAskedForAnywhereOnTheLine) {
    const struct {
        std::vector<std::string> arguments;
        bool version;
    } cases[] = {{{"--version"}, true}, {{"--seconds", "2", "--version"}, true}, {{"--seconds", "2"}, false}};
    // --version is looked for over the whole line, whether it comes first or after another option.
    for (const auto& c : cases) {
        TRecordOptions options;
        std::string error;
        ASSERT_TRUE(ParseRecordOptions(c.arguments, options, error)) << error;
        EXPECT_EQ(options.Version, c.version) << c.arguments.back();
    }
}

TEST(RecordOptions, MediaNamesTheArchivePlayed) {
    TRecordOptions options;
    std::string error;
    ASSERT_TRUE(ParseRecordOptions({"--seconds", "1"}, options, error)) << error;
    EXPECT_TRUE(options.Media.empty()) << "the archive beside the program";
    // The same options object is parsed into a second time, and Media then holds the path as
    // given, unresolved.
    ASSERT_TRUE(ParseRecordOptions({"--media", "zoe/media.asdb"}, options, error)) << error;
    EXPECT_EQ(options.Media, std::filesystem::path("zoe/media.asdb"));
}

// A video shows every other tick and ends with a fade; PNG frames are every
// tick, unfaded unless asked; the length is kept, in whole frames of each.
TEST(RecordOptions, VideoAndFramesDifferInStepLengthAndFade) {
    // step is ticks per recorded frame and ticks the total ticks recorded; fade is in seconds.
    const struct {
        std::vector<std::string> arguments;
        int step;
        std::int64_t ticks;
        double fade;
        bool portrait;
    } cases[] = {
        {{}, 2, 1800, 2.0, false},
        {{"--frames", "shots"}, 1, 1800, 0.0, false},
        {{"--seconds", "0.05"}, 2, 4, 2.0, false},  // three ticks: the video's frames are two ticks long
        {{"--seconds", "0.05", "--frames", "shots"}, 1, 3, 0.0, false},
        {{"--fade", "0"}, 2, 1800, 0.0, false},
        {{"--fade=3.5", "--frames", "shots"}, 1, 1800, 3.5, false},
        {{"--portrait", "--seconds", "10"}, 2, 600, 2.0, true},
        {{"--portrait", "--frames", "shots", "--seconds", "1"}, 1, 60, 0.0, true},
    };
    // Each case is traced by its printed command line, so the empty one shows as "none".
    for (const auto& c : cases) {
        std::ostringstream name;
        PrintArguments(c.arguments, &name);
        SCOPED_TRACE(name.str());
        TRecordOptions options;
        std::string error;
        ASSERT_TRUE(ParseRecordOptions(c.arguments, options, error)) << error;
        EXPECT_EQ(RecordTickStep(options), c.step);
        // For 0.05 s: 0.05 × 60 is 3 ticks; the video, two ticks a frame, needs whole frames and
        // rounds up to 4 ticks, while PNG frames keep 3.
        EXPECT_EQ(RecordTickCount(options), c.ticks);
        EXPECT_EQ(RecordFadeSeconds(options), c.fade);
        EXPECT_EQ(options.Portrait, c.portrait);
    }
}

// 60 frames a second: 30 s gives 1800 and 0.5 s gives 30; a length under one frame still gives one
// frame, not zero.
TEST(RecordFrameCount, RoundsToWholeFrames) {
    EXPECT_EQ(RecordFrameCount(30.0), 1800);
    EXPECT_EQ(RecordFrameCount(0.5), 30);
    EXPECT_EQ(RecordFrameCount(0.01), 1);  // 0.6 frames
}

TEST(RecordOptions, StartUpTraceIsOffUnlessAskedFor) {
    // Both values are run so that the default off and the flag's on are each checked, with
    // --seconds still read beside the flag.
    for (const bool asked : {false, true}) {
        TRecordOptions options;
        std::string error;
        const std::vector<std::string> arguments = asked ? std::vector<std::string>{"--seconds", "1", "--trace-startup"}
                                                         : std::vector<std::string>{"--seconds", "1"};
        ASSERT_TRUE(ParseRecordOptions(arguments, options, error)) << error;
        EXPECT_EQ(options.TraceStartup, asked);
        EXPECT_EQ(options.Seconds, 1.0);
    }
}

TEST(RecordUsage, NamesEveryOption) {
    const std::string usage = RecordUsage();
    // Only a substring search, so any wording or layout of the usage text passes as long as each
    // option name appears.
    for (const char* option : {"--seconds", "--output", "--portrait", "--fade", "--frames", "--start", "--version",
                               "--trace-startup", "--help"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

}  // namespace
