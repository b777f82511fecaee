// greeting.xml: what the writer writes the reader reads back; the default
// archive's record is today's greeting; a damaged record is refused with one
// line saying what is wrong; colours are #RRGGBB.
#include <gtest/gtest.h>

#include "greeting/GreetingRecord.hpp"
#include "platform/media/MediaArchive.hpp"
#include "tests/support/Files.hpp"

namespace {

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Round-trips both the default greeting and one built to be awkward: XML's special characters (&,
// ", <, ') in the name and lines, letters from several scripts, and both colours set explicitly.
TEST(GreetingRecord, WhatIsWrittenReadsBackTheSame) {
    Greeting odd = GreetingFor("Zoë & \"Łukasz\" <3");
    odd.lines = {"Ζωή, Влада & Łukasz", "100% <fun> 'n' \"games\""};
    odd.top = 0xFF00FF7F;
    odd.bottom = 0xFF000000;
    for (const Greeting& greeting : {DefaultGreeting(), odd}) {
        Greeting read;
        std::string error;
        // The written record is a temporary string. It lives until the end of this full
        // expression, so the span that Bytes makes over it stays valid while ReadGreetingRecord
        // runs.
        ASSERT_TRUE(ReadGreetingRecord(Bytes(WriteGreetingRecord(greeting)), read, error)) << error;
        EXPECT_EQ(read, greeting);
    }
}

TEST(GreetingRecord, TheShowsArchiveHoldsTodaysGreeting) {
    // The native build's archive, which the web build's tests read too.
    platform::MediaArchive archive(std::filesystem::path(QV_MEDIA_STAGE).parent_path() / "bin" / "media.asdb");
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(archive.ReadRecord(kGreetingRecord, bytes)) << archive.Error();
    Greeting read;
    std::string error;
    ASSERT_TRUE(ReadGreetingRecord(bytes, read, error)) << error;
    EXPECT_EQ(read, DefaultGreeting());
}

TEST(GreetingRecord, ADamagedRecordIsRefusedWithWhatIsWrong) {
    const std::string good = WriteGreetingRecord(GreetingFor("Ada"));
    // Copies the good record and replaces the first occurrence of `what`. Each case's `what` must
    // appear in the record written for Ada, because std::string::replace throws when find returns
    // npos.
    const auto replaced = [&](const std::string& what, const std::string& with) {
        std::string text = good;
        text.replace(text.find(what), what.size(), with);
        return text;
    };
    // Each case pairs a damaged record with the exact one-line error expected. The cases run from
    // no XML at all, through a wrong root, missing elements and attributes, and bad colours, to
    // bad characters whose position is reported.
    const struct {
        std::string record;
        const char* error;
    } cases[] = {
        {"", "greeting.xml: not well-formed XML"},
        {good.substr(0, good.size() / 2), "greeting.xml: not well-formed XML"},
        {"<font/>", "greeting.xml: the root element is <font>, not <greeting>"},
        {replaced("<caption text", "<caption words"), "greeting.xml: <caption> with a text attribute is missing"},
        {replaced("  <logo text=\"Ada\"/>\n", ""), "greeting.xml: <logo> with a text attribute is missing"},
        {replaced(" bottom=\"#360243\"", ""), "greeting.xml: <colours> with a bottom attribute is missing"},
        {replaced("#C742FE", "purple"), "greeting.xml: <colours top> is 'purple', not a colour #RRGGBB"},
        {replaced("#360243", "#3602"), "greeting.xml: <colours bottom> is '#3602', not a colour #RRGGBB"},
        {replaced("<line text=\"Wishing", "<line words=\"Wishing"), "greeting.xml: <line> 2 has no text attribute"},
        {replaced("<line text=\"Happy Birthday Ada\"/>\n  <line text=\"Wishing you a wonderful year ahead\"/>", ""),
         "greeting.xml: line: a greeting has at least one line"},
        {replaced("<logo text=\"Ada\"", "<logo text=\"\""), "greeting.xml: logo: is empty"},
        {replaced("Birthday Ada!", "Birthday Ada&#9;"),
         "greeting.xml: caption: control character U+0009 at character 19"},
        {replaced("wonderful", "wonderful \xCC\x81"),
         "greeting.xml: line 2: combining character U+0301 at character 25 has no letter to combine with"},
    };
    for (const auto& c : cases) {
        // Starting from the default greeting lets the check below show that a refused record
        // leaves `read` untouched.
        Greeting read = DefaultGreeting();
        std::string error;
        EXPECT_FALSE(ReadGreetingRecord(Bytes(c.record), read, error)) << c.error;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(read, DefaultGreeting()) << "a refused record leaves the greeting alone";
    }
}

TEST(GreetingRecord, ColoursAreSixHexadecimalDigitsWithOrWithoutAHash) {
    // The six digits give the low three bytes, and the top byte comes back as 0xFF. Lowercase and
    // a missing hash are accepted.
    EXPECT_EQ(ParseColour("#C742FE"), 0xFFC742FEu);
    EXPECT_EQ(ParseColour("c742fe"), 0xFFC742FEu);
    EXPECT_EQ(ParseColour("#000000"), 0xFF000000u);
    // Refused: empty input, a lone hash, five or seven digits, non-hex digits, other prefixes, and
    // trailing blanks.
    for (const char* bad : {"", "#", "C742F", "C742FE0", "#GG0000", "$FFC742FE", "0xC742FE", "#C742FE "}) {
        EXPECT_FALSE(ParseColour(bad).has_value()) << bad;
    }
    // ColourText drops the top byte and writes uppercase digits after a hash.
    EXPECT_EQ(ColourText(0xFFC742FE), "#C742FE");
}

}  // namespace
