// What the text libraries say of characters, as the greeting's layout relies
// on it: NFC composes what a keyboard decomposed, clusters hold a letter with
// its marks, kinds and scripts are Unicode's; and the bidirectional algorithm's
// paragraph direction, levels and the visual order of runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/Bidi.hpp"
#include "platform/text/UnicodeText.hpp"

namespace {

using platform::CharacterKind;
using platform::ScriptTag;
using platform::TextDirection;

TEST(UnicodeText, NormalisesToTheCanonicalComposition) {
    const struct {
        const char* typed;
        const char* normalised;
    } cases[] = {
        {"Zoe\u0308", "Zo\u00EB"},              // a macOS file name's Zoë
        {"Nguye\u0302\u0303n", "Nguy\u1EC5n"},  // two marks on one letter
        {"e\u0323\u0302", "\u1EC7"},            // marks in either order
        {"e\u0302\u0323", "\u1EC7"},
        {"\u1100\u1161", "\uAC00"},        // Hangul jamo into a syllable
        {"j\u0301", "j\u0301"},            // no precomposed form: left as typed
        {"\u0915\u093C", "\u0915\u093C"},  // composition-excluded: stays decomposed
        {"Zo\xC3", "Zo\xC3"},              // invalid UTF-8 comes back as it is
    };
    for (const auto& c : cases) EXPECT_EQ(platform::NormalizeNfc(c.typed), c.normalised) << c.typed;
}

TEST(UnicodeText, ClustersHoldALetterWithItsMarks) {
    const struct {
        std::u32string text;
        std::vector<std::size_t> bounds;
    } cases[] = {
        {U"", {0}},
        {U"ab", {0, 1, 2}},
        {U"e\u0308x", {0, 2, 3}},
        {U"\u0915\u093F\u0924", {0, 2, 3}},  // कित: the vowel sign stays with क
        {U"\u0E2A\u0E38\u0E02", {0, 2, 3}},  // สุข: the vowel below stays with ส
        {U"\u1100\u1161\u11A8", {0, 3}},     // one syllable of three jamo
    };
    for (const auto& c : cases) EXPECT_EQ(platform::ClusterBounds(c.text), c.bounds) << c.text.size();
}

TEST(UnicodeText, KindsAndScriptsAreUnicodes) {
    const struct {
        char32_t c;
        CharacterKind kind;
        std::uint32_t script;
    } cases[] = {
        {U'A', CharacterKind::Letter, ScriptTag("Latn")},
        {U'7', CharacterKind::Number, platform::kScriptCommon},
        {U' ', CharacterKind::Space, platform::kScriptCommon},
        {U'-', CharacterKind::Punctuation, platform::kScriptCommon},
        {U'\u0301', CharacterKind::Mark, platform::kScriptInherited},
        {U'\u0644', CharacterKind::Letter, ScriptTag("Arab")},
        {U'\u05D0', CharacterKind::Letter, ScriptTag("Hebr")},
        {U'\u093F', CharacterKind::Mark, ScriptTag("Deva")},
        {U'\u0E38', CharacterKind::Mark, ScriptTag("Thai")},
        {U'\u4E2D', CharacterKind::Letter, ScriptTag("Hani")},
        {U'\u3055', CharacterKind::Letter, ScriptTag("Hira")},
        {U'\uC9C0', CharacterKind::Letter, ScriptTag("Hang")},
        {U'\u200D', CharacterKind::Format, platform::kScriptInherited},
        {U'\t', CharacterKind::Control, platform::kScriptCommon},
        {U'\U000E0001', CharacterKind::Format, platform::kScriptCommon},
        {U'\U0001F600', CharacterKind::Symbol, platform::kScriptCommon},
        {U'\uE000', CharacterKind::Unassigned, ScriptTag("Zzzz")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::KindOf(c.c), c.kind) << std::hex << static_cast<unsigned>(c.c);
        EXPECT_EQ(platform::ScriptOf(c.c), c.script) << std::hex << static_cast<unsigned>(c.c);
    }
    EXPECT_TRUE(platform::IsPictographic(U'\U0001F600'));
    EXPECT_TRUE(platform::IsPictographic(U'\u2764'));
    EXPECT_FALSE(platform::IsPictographic(U'A'));
    EXPECT_FALSE(platform::IsPictographic(U'\u4E2D'));
}

TEST(Bidi, AParagraphRunsTheWayItsFirstLetterSays) {
    const struct {
        std::u32string text;
        TextDirection direction;
    } cases[] = {
        {U"Ada", TextDirection::LeftToRight},
        {U"\u05E0\u05D5\u05E2\u05D4", TextDirection::RightToLeft},
        {U"12 \u0644\u064A\u0644\u0649 and Ada", TextDirection::RightToLeft},  // digits are weak
        {U"Ada \u0644\u064A\u0644\u0649", TextDirection::LeftToRight},
        {U"123 !", TextDirection::RightToLeft},  // no letter: the fallback
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::ParagraphDirection(c.text, TextDirection::RightToLeft), c.direction) << c.text.size();
    }
}

TEST(Bidi, LevelsOfMixedText) {
    // Latin in a Hebrew paragraph is embedded one level up; the Hebrew letters stay at 1.
    const std::vector<std::uint8_t> levels = platform::EmbeddingLevels(U"\u05D0\u05D1 ab \u05D2",
                                                                       TextDirection::RightToLeft);
    EXPECT_EQ(levels, (std::vector<std::uint8_t>{1, 1, 1, 2, 2, 1, 1}));
    // Brackets pair (rule N0): around Latin after Latin they are Latin's; after a
    // Hebrew letter, the paragraph's.
    const std::vector<std::uint8_t> afterLatin = platform::EmbeddingLevels(U"\u05D0 ab (cd) \u05D1",
                                                                           TextDirection::RightToLeft);
    EXPECT_EQ(afterLatin[5], 2);
    EXPECT_EQ(afterLatin[8], 2);
    const std::vector<std::uint8_t> afterHebrew = platform::EmbeddingLevels(U"\u05D0 (ab) \u05D1",
                                                                            TextDirection::RightToLeft);
    EXPECT_EQ(afterHebrew[2], 1);
    EXPECT_EQ(afterHebrew[5], 1);
}

TEST(Bidi, RunsAreShownReversedFromTheHighestLevelDown) {
    const struct {
        std::vector<std::uint8_t> levels;
        std::vector<std::size_t> order;
    } cases[] = {
        {{}, {}},
        {{0, 0, 0}, {0, 1, 2}},
        {{1, 1, 1}, {2, 1, 0}},
        {{0, 1, 1, 0}, {0, 2, 1, 3}},
        {{1, 2, 1}, {2, 1, 0}},  // Latin inside Arabic keeps its own order
        {{1, 2, 2, 1}, {3, 1, 2, 0}},
        {{0, 1, 2, 1, 0}, {0, 3, 2, 1, 4}},
        {{2, 2, 0}, {0, 1, 2}},  // turned at level 2 and back at level 1
        {{3, 1}, {1, 0}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(platform::VisualOrder(cases[i].levels), cases[i].order) << i;
    }
}

}  // namespace
