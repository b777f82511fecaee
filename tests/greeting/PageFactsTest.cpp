// The greeting's facts as the web pages read them: texts written as
// JavaScript strings that any page encoding reads alike, and the defaults
// written as the pieces around the name.
#include <gtest/gtest.h>

#include "greeting/PageFacts.hpp"

namespace {

TEST(PageFacts, JavaScriptStringsAreAsciiAndReadBackAsTheText) {
    const struct {
        const char* text;
        const char* script;
    } cases[] = {
        {"Happy Birthday ", R"("Happy Birthday ")"},
        {"", R"("")"},
        {R"(say "hi" \o/)", R"("say \"hi\" \\o/")"},
        {"a\nb\tc\x7F", R"("a\u000Ab\u0009c\u007F")"},
        {"</script>", R"("</script>")"},
        {"Zoë", R"("Zo\u00EB")"},
        {"李娜", R"("\u674E\u5A1C")"},
        // Beyond U+FFFF: a surrogate pair, as JavaScript strings hold it.
        {"\xF0\x9F\x8E\x82", R"("\uD83C\uDF82")"},
        // Bytes that are no UTF-8 each become the replacement character.
        {"a\xFF"
         "b",
         R"("a\uFFFDb")"},
        {"\xC3", R"("\uFFFD")"},
        {"\xE2\x82"
         "x",
         R"("\uFFFD\uFFFDx")"},
    };
    for (const auto& c : cases) EXPECT_EQ(JavaScriptString(c.text), c.script) << c.script;
}

TEST(PageFacts, PiecesAroundTheNameJoinBackIntoTheText) {
    const struct {
        const char* text;
        const char* name;
        std::vector<std::string> pieces;
    } cases[] = {
        {"Happy Birthday \x01!", "\x01", {"Happy Birthday ", "!"}},
        {"Happy Birthday \x01", "\x01", {"Happy Birthday ", ""}},
        {"\x01", "\x01", {"", ""}},
        {"Wishing you a wonderful year ahead", "\x01", {"Wishing you a wonderful year ahead"}},
        {"\x01 and \x01", "\x01", {"", " and ", ""}},
        {"no name", "", {"no name"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PiecesAroundName(c.text, c.name), c.pieces) << c.text;
    }
}

}  // namespace
