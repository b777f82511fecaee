// The greeting of a link (#greeting=1.<data>): what it carries comes back as
// written, defaults are left out of it and filled in again as quorvane-greeting
// fills them, it ends where chat apps end links, and every damaged, shortened,
// foreign or undrawable greeting is refused with one line that says why.
#include <gtest/gtest.h>

#include <cctype>

#include "greeting/GreetingLink.hpp"

namespace {

// A link's <data> made by hand: base64url of the text, no padding.
std::string Data(std::string_view text) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 3) {
        std::uint32_t chunk = 0;
        const std::size_t n = std::min<std::size_t>(3, text.size() - i);
        for (std::size_t j = 0; j < 3; ++j)
            chunk = (chunk << 8) | (j < n ? static_cast<unsigned char>(text[i + j]) : 0u);
        for (std::size_t j = 0; j < n + 1; ++j) out += alphabet[(chunk >> (18 - 6 * j)) & 0x3F];
    }
    return out;
}

std::string Link(std::string_view text) { return "greeting=1." + Data(text); }

Greeting Made(std::string name, std::string caption, std::vector<std::string> lines, Colour top, Colour bottom) {
    Greeting g;
    g.name = std::move(name);
    g.caption = std::move(caption);
    g.lines = std::move(lines);
    g.top = top;
    g.bottom = bottom;
    return g;
}

TEST(GreetingLink, TheDefaultsOfANameAreLeftOutAndTheLinkEndsInALetterOrDigit) {
    // Colours C742FE and 360243, no lines of its own, the name, no caption of its own.
    EXPECT_EQ(EncodeGreetingLink(GreetingFor("Zoë")), Link("C742FE3602430\nZoë\n\n"));
    EXPECT_EQ(EncodeGreetingLink(GreetingFor("Zoë")), "greeting=1.Qzc0MkZFMzYwMjQzMApab8OrCgo");

    const std::string longLine(160, 'x');
    const Greeting greetings[] = {
        GreetingFor("Zoë"),
        Made("Łukasz", "Sto lat, Łukasz!", {"Wszystkiego   najlepszego", "Ζωή και Влада"}, 0xFF00FF7F, 0xFF102030),
        Made("Ada", "Happy Birthday Ada!", {"One line only"}, 0xFFC742FE, 0xFF360243),
        Made("Иван", "С днём рождения!", std::vector<std::string>(8, longLine), 0xFFFFFFFF, 0xFF000000),
        Made("x", "y", {"z"}, 0xFF000000, 0xFF000001),
    };
    for (const Greeting& greeting : greetings) {
        SCOPED_TRACE(greeting.name);
        const std::string link = EncodeGreetingLink(greeting);
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(link.back()))) << link;
        Greeting decoded;
        std::string error;
        ASSERT_TRUE(DecodeGreetingLink(link, decoded, error)) << error;
        EXPECT_EQ(decoded, greeting);
        // As the page hands it over: the whole fragment, "#" and other parts too.
        ASSERT_TRUE(DecodeGreetingLink("#tick=3&" + link + "&x", decoded, error)) << error;
        EXPECT_EQ(decoded, greeting);
    }
}

TEST(GreetingLink, FillsInWhatItLeavesOutAsQuorvaneGreetingDoes) {
    Greeting decoded;
    std::string error;
    // Blanks around the name go; the caption and lines are then the defaults for the name.
    ASSERT_TRUE(DecodeGreetingLink(Link("00FF001122330\n  Ada \n\n"), decoded, error)) << error;
    Greeting expected = GreetingFor("Ada");
    expected.top = 0xFF00FF00;
    expected.bottom = 0xFF112233;
    EXPECT_EQ(decoded, expected);
}

TEST(GreetingLink, RefusesWhatItCannotReadOrTheShowCannotDrawWithOneLine) {
    const struct {
        std::string fragment;
        std::string problem;
    } cases[] = {
        {"tick=3", "The page's address holds no greeting (#greeting=...)"},
        {"greeting=" + Data("C742FE3602430\nZoë\n\n"),
         "The link's greeting is damaged: it does not begin with its version (greeting=1.)"},
        {"greeting=2." + Data("C742FE3602430\nZoë\n\n"),
         "The link's greeting has version 2, which this page cannot read"},
        {"greeting=1.Qzc0M%20kZF",
         "The link's greeting is damaged: character 6 of its data is '%', which a greeting link never holds"},
        {"greeting=1.Qzc0M+kZF",
         "The link's greeting is damaged: character 6 of its data is '+', which a greeting link never holds"},
        {"greeting=1." + std::string(8193, 'A'),
         "The link's greeting is damaged: its 8193 characters are more than any greeting needs"},
        // Cut anywhere, even right after a line feed, a link is incomplete.
        {"greeting=1.", "The link's greeting is cut short: open the whole link as it was sent"},
        {Link("C742FE3602432\nZoë\n\nSto lat\n"),
         "The link's greeting is cut short: open the whole link as it was sent"},
        {Link("C742FE3602432\nZoë\n\nSto lat\nWszys"),
         "The link's greeting is cut short: open the whole link as it was sent"},
        {Link("C742FE3602432\nZoë\n\nSto lat\nWszystkiego najlepszego\nmore"),
         "The link's greeting is damaged: it goes on after its 2 lines"},
        {Link("C742FE3602431\nZoë\n\nSto lat\nWszystkiego najlepszego\n"),
         "The link's greeting is damaged: it goes on after its 1 lines"},
        {Link("C742FE360243\nZoë\n\n"),
         "The link's greeting is damaged: it does not begin with its two colours and its number of lines"},
        {Link("C742FG3602430\nZoë\n\n"),
         "The link's greeting is damaged: it does not begin with its two colours and its number of lines"},
        {Link("C742FE360243x\nZoë\n\n"),
         "The link's greeting is damaged: it does not begin with its two colours and its number of lines"},
        // The checks of quorvane-greeting, with the link's words.
        {Link("C742FE3602430\n   \n\n"), "The link's name: is blank"},
        {Link("C742FE3602431\nZoë\n\n\xCC\x81Zoe\n"),
         "The link's line 1: combining character U+0301 at character 1 has no letter to combine with"},
        {Link("C742FE3602430\nZoë\nHi\tZoë\n"), "The link's caption: control character U+0009 at character 3"},
        {Link("C742FE3602432\nZoë\n\nSto lat\n\xE2\x80\x8E\xD7\xA9\xD7\x9C\n"),
         "The link's line 2: bidirectional control U+200E at character 1: the show orders the text by its letters; "
         "leave it out"},
        {Link("C742FE3602439\nZoë\n\n1\n2\n3\n4\n5\n6\n7\n8\n9\n"),
         "The link's line: 9 lines, more than the 8 a greeting may have"},
        {Link("C742FE3602430\nZo\xC3\n\n"), "The link's name: invalid UTF-8 at byte 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fragment);
        Greeting decoded = GreetingFor("untouched");
        std::string error;
        EXPECT_FALSE(DecodeGreetingLink(c.fragment, decoded, error));
        EXPECT_EQ(error, c.problem);
        EXPECT_EQ(decoded, GreetingFor("untouched"));
    }
}

}  // namespace
