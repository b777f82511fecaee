// The checks of a greeting's texts: every kind of text the show cannot draw as
// written is refused with what it is and where; texts it can draw pass.
#include <gtest/gtest.h>

#include "greeting/TextCheck.hpp"

namespace {

TEST(GreetingTextCheck, RefusesWhatTheShowCannotDrawSayingWhatAndWhere) {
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
        {"ab\xE2\x80\xAE"
         "cd",
         "--line 2: bidirectional control U+202E at character 3: the show writes left to right only"},
        {"a\xE2\x80\x8B"
         "b",
         "--line 2: invisible formatting character U+200B at character 2"},
        {"\xD7\x90\xD7\x93",
         "--line 2: right-to-left character U+05D0 'א' at character 1: the show writes left to right only"},
        {"Hi \xD8\xB3",
         "--line 2: right-to-left character U+0633 'س' at character 4: the show writes left to right only"},
        {"Zoe\xCC\x81", "--line 2: combining character U+0301 after 'e' at character 4: write the letter precomposed"},
        {"\xCC\x88", "--line 2: combining character U+0308 at character 1: write the letter precomposed"},
        {"\xD0\xB8\xD2\x83",
         "--line 2: combining character U+0483 after 'и' at character 2: write the letter precomposed"},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckGreetingText("--line 2", c.text, 20), c.problem) << c.problem;
}

TEST(GreetingTextCheck, PassesLatinGreekCyrillicAndPunctuationAndCountsCharactersNotBytes) {
    for (const char* text :
         {"Ada", "Zoë", "Łukasz", "Влада", "Ζωή", "Nguyễn", "Ørjan & Åse", "O'Neil-Smith!", "ǅemal"}) {
        EXPECT_EQ(CheckGreetingText("--name", text, 20), "") << text;
    }
    // Seven letters of two bytes each: seven characters, not fourteen.
    EXPECT_EQ(CheckGreetingText("--name", "ŁŁŁŁŁŁŁ", 6), "--name: has 7 characters, more than the 6 it may have");
}

TEST(GreetingTextCheck, NamesTheFirstCharacterTheFaceLacks) {
    const auto latinOnly = [](char32_t c) { return c < 0x250; };
    EXPECT_EQ(CheckCharactersDrawn("--line 1", U"Hi Zoë", latinOnly, "Face"), "");
    EXPECT_EQ(CheckCharactersDrawn("--line 1", U"Hi 中文", latinOnly, "Face"),
              "--line 1: character U+4E2D '中' at character 4 is not in Face");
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
        Greeting bad = good;
        c.change(bad);
        EXPECT_EQ(CheckGreeting(bad, labels), c.problem);
    }
}

TEST(Utf8, DecodesWhatItEncodes) {
    const std::u32string text = U"Aé€😀Ł";
    std::u32string decoded;
    std::size_t badByte = 0;
    ASSERT_TRUE(DecodeUtf8(EncodeUtf8(text), decoded, badByte));
    EXPECT_EQ(decoded, text);
    EXPECT_EQ(CodePointName(U'\u0301'), "U+0301");
    EXPECT_EQ(CodePointName(U'\U0001F600'), "U+1F600");
}

}  // namespace
