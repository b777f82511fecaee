// The checks of a greeting's texts: every kind of text no reader would see as
// written is refused with what it is and where; texts of every script pass.
#include <gtest/gtest.h>

#include "greeting/TextCheck.hpp"

namespace {

// Each message names the label and then the problem; invalid UTF-8 is placed by byte, counted from
// 1 (the overlong '/' at its lead byte 2), and every other problem by character, so "Hi\t" reports
// character 3. The limit of 20 is above every text here, so length never decides a case.
TEST(GreetingTextCheck, RefusesWhatNoReaderWouldSeeSayingWhatAndWhere) {
    const struct {
        const char* text;
        const char* problem;
    } cases[] = {
        {"", "--line 2: is empty"},
        {"   ", "--line 2: is blank"},
        {"Zo\xC3", "--line 2: invalid UTF-8 at byte 3"},
        {"a\xC0\xAF", "--line 2: invalid UTF-8 at byte 2"},     // an overlong '/'
        {"\xED\xA0\x80", "--line 2: invalid UTF-8 at byte 1"},  // a surrogate
        {"Hi\tAda", "--line 2: control character U+0009 at character 3"},
        {"Hi\nAda", "--line 2: control character U+000A at character 3"},
        {"Hi\xC2\x85", "--line 2: control character U+0085 at character 3"},
        {"ab\u202E"
         "cd",
         "--line 2: bidirectional control U+202E at character 3: the show orders the text by its letters; leave it out"},
        {"\u05D0\u200F",
         "--line 2: bidirectional control U+200F at character 2: the show orders the text by its "
         "letters; leave it out"},
        {"a\u200B"
         "b",
         "--line 2: invisible formatting character U+200B at character 2"},
        // A joiner steers the letters around it; alone or at a word's edge it is invisible.
        {"\u200D", "--line 2: invisible formatting character U+200D at character 1"},
        {"ab\u200C cd", "--line 2: invisible formatting character U+200C at character 3"},
        {"\u2764\uFE0F",
         "--line 2: variation selector U+FE0F after '\u2764' at character 2: the show draws one form "
         "of each character; leave it out"},
        {"\u0308", "--line 2: combining character U+0308 at character 1 has no letter to combine with"},
        {"Zo \u0301", "--line 2: combining character U+0301 at character 4 has no letter to combine with"},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckGreetingText("--line 2", c.text, 20), c.problem) << c.problem;
}

TEST(GreetingTextCheck, PassesEveryScriptInEitherDirectionWithItsMarksAndCountsCharactersNotBytes) {
    for (const char* text : {"Ada",  "Zoë",    "Zoe\u0308",   "Łukasz",        "Влада",
                             "Ζωή",  "Nguyễn", "Ørjan & Åse", "O'Neil-Smith!", "ǅemal",
                             "ليلى", "נועה",   "प्रिया",       "অনিক",          "สุขสันต์วันเกิด",
                             "李娜", "さくら", "지민",        "می\u200Cخواهم", "Hi \u0633\u0644\u0627\u0645!"}) {
        // An empty result means the text passes; the zero-width non-joiner inside the Persian word
        // passes, while the same character before a space is refused in the test above, so its
        // place within a word decides.
        EXPECT_EQ(CheckGreetingText("--name", text, 20), "") << text;
    }
    // Seven letters of two bytes each: seven characters, not fourteen.
    EXPECT_EQ(CheckGreetingText("--name", "ŁŁŁŁŁŁŁ", 6), "--name: has 7 characters, more than the 6 it may have");
}

TEST(GreetingTextCheck, AGreetingIsCheckedNameCaptionThenEachLine) {
    const GreetingLabels labels{"--name", "--caption", "--line"};
    Greeting good = GreetingFor("Ada");
    EXPECT_EQ(CheckGreeting(good, labels), "");
    EXPECT_EQ(CheckGreeting(DefaultGreeting(), labels), "");

    const struct {
        void (*change)(Greeting&);
        const char* problem;
    } cases[] = {
        {[](Greeting& g) { g.name = " "; }, "--name: is blank"},
        {[](Greeting& g) { g.name = std::string(41, 'A'); }, "--name: has 41 characters, more than the 40 it may have"},
        {[](Greeting& g) { g.caption = "Hi\r"; }, "--caption: control character U+000D at character 3"},
        {[](Greeting& g) { g.lines.clear(); }, "--line: a greeting has at least one line"},
        {[](Greeting& g) { g.lines.assign(9, "x"); }, "--line: 9 lines, more than the 8 a greeting may have"},
        {[](Greeting& g) { g.lines.push_back(""); }, "--line 3: is empty"},
        {[](Greeting& g) { g.lines[1] = std::string(161, 'x'); },
         "--line 2: has 161 characters, more than the 160 it may have"},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh copy of the passing greeting, so only its one change can
        // give the problem it expects.
        Greeting bad = good;
        c.change(bad);
        EXPECT_EQ(CheckGreeting(bad, labels), c.problem);
    }
}

// The text spans every UTF-8 length: 'A' is one byte, 'é' two, '€' three and the emoji four, so a
// round trip covers each lead-byte form.
TEST(Utf8, DecodesWhatItEncodes) {
    const std::u32string text = U"Aé€😀Ł";
    std::u32string decoded;
    std::size_t badByte = 0;
    ASSERT_TRUE(DecodeUtf8(EncodeUtf8(text), decoded, badByte));
    EXPECT_EQ(decoded, text);
    // Code points are written with at least four hex digits and more only when needed, as U+1F600
    // shows.
    EXPECT_EQ(CodePointName(U'\u0301'), "U+0301");
    EXPECT_EQ(CodePointName(U'\U0001F600'), "U+1F600");
}

}  // namespace
