// The greeting as data: today's greeting, the rule that joins a greeting's
// lines into the one scrolling text, and the greeting a name alone gives.
#include <gtest/gtest.h>

#include "greeting/Greeting.hpp"

namespace {

TEST(GreetingJoin, TodaysLinesGiveTodaysScrollingText) {
    // The text the show has always scrolled, written out in full.
    const std::string today =
        "Happy   Birthday   Glimmerax   -   "
        "Launched   on   the   12th   of   May   2015   -   ten   years   young   today   -   "
        "From   a   small   idea   to   a   tool   that   people   use   every   day   all   over   the   world   -   "
        "Thank   you   all   for   watching   and   stay   tuned   for   something   new...";
    EXPECT_EQ(JoinGreetingLines(DefaultGreeting().lines), today);
}

TEST(GreetingJoin, WordsThreeBlanksApartLinesJoinedByADash) {
    const struct {
        std::vector<std::string> lines;
        const char* joined;
    } cases[] = {
        {{"Hi"}, "Hi"},
        {{"Hi Ada"}, "Hi   Ada"},
        // A run of blanks is one gap; blanks at the ends go.
        {{"  Hi     Ada  "}, "Hi   Ada"},
        {{"Hi", "Bye"}, "Hi   -   Bye"},
        {{"a b", "c", "d e f"}, "a   b   -   c   -   d   e   f"},
        // A dash written in a line is a word like any other.
        {{"2015 - ten years"}, "2015   -   ten   years"},
        {{"Zoë & Łukasz"}, "Zoë   &   Łukasz"},
        {{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(JoinGreetingLines(c.lines), c.joined) << c.joined;
}

TEST(GreetingForName, ANameAloneGivesABirthdayGreetingInTodaysColours) {
    const Greeting greeting = GreetingFor("Ada");
    EXPECT_EQ(greeting.name, "Ada");
    EXPECT_EQ(greeting.caption, "Happy Birthday Ada!");
    ASSERT_FALSE(greeting.lines.empty());
    EXPECT_EQ(greeting.lines.front(), "Happy Birthday Ada");
    EXPECT_EQ(greeting.top, DefaultGreeting().top);
    EXPECT_EQ(greeting.bottom, DefaultGreeting().bottom);
}

}  // namespace
