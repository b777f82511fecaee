#include "greeting/TextCheck.hpp"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <span>

#include "platform/graphics/Font.hpp"

namespace {

struct Range {
    char32_t first, last;
};

bool InRanges(char32_t c, std::span<const Range> ranges) {
    return std::any_of(ranges.begin(), ranges.end(), [c](const Range& r) { return c >= r.first && c <= r.last; });
}

// C0 and C1 controls, DEL, and the line and paragraph separators: the text is one line.
constexpr Range kControls[] = {{0x0000, 0x001F}, {0x007F, 0x009F}, {0x2028, 0x2029}};
// Characters that only steer the direction of writing.
constexpr Range kBidiControls[] = {{0x061C, 0x061C}, {0x200E, 0x200F}, {0x202A, 0x202E}, {0x2066, 0x2069}};
// Invisible formatting characters: nothing to draw, and a name that holds one
// is not what it looks like. The two joiners (U+200C, U+200D) are apart: inside
// a word they steer how its letters join, as Persian and the Indian scripts
// write them.
constexpr Range kInvisible[] = {{0x00AD, 0x00AD}, {0x180E, 0x180E}, {0x200B, 0x200B}, {0x2060, 0x2064},
                                {0x206A, 0x206F}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0xE0000, 0xE007F}};
constexpr Range kJoiners[] = {{0x200C, 0x200D}};
// Variation selectors: they ask for another form of the character before them
// (an emoji's colour, a variant ideograph), which the greeting's faces do not draw.
constexpr Range kVariationSelectors[] = {{0x180B, 0x180D}, {0xFE00, 0xFE0F}, {0xE0100, 0xE01EF}};
// Combining marks drawn over or under the character before them, of the blocks
// made of marks only; the marks of other scripts are checked by the faces.
constexpr Range kCombining[] = {{0x0300, 0x036F}, {0x0483, 0x0489}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
                                {0x20D0, 0x20FF}, {0x302A, 0x302F}, {0x3099, 0x309A}, {0xFE20, 0xFE2F}};

std::string Quoted(char32_t c) { return "'" + EncodeUtf8(std::u32string_view(&c, 1)) + "'"; }

std::string At(std::size_t index) { return " at character " + std::to_string(index + 1); }

}  // namespace

bool DecodeUtf8(std::string_view utf8, std::u32string& out, std::size_t& badByte) {
    out.clear();
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t code = 0;
        const std::size_t length = platform::DecodeUtf8Sequence(utf8, i, code);
        if (length == 0) {
            badByte = i + 1;
            return false;
        }
        out.push_back(code);
        i += length;
    }
    return true;
}

std::string EncodeUtf8(std::u32string_view text) {
    std::string out;
    for (const char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string CodePointName(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

std::string CheckGreetingText(std::string_view label, std::string_view text, std::size_t maxCharacters) {
    const std::string prefix = std::string(label) + ": ";
    std::u32string characters;
    std::size_t badByte = 0;
    if (!DecodeUtf8(text, characters, badByte)) return prefix + "invalid UTF-8 at byte " + std::to_string(badByte);
    if (characters.empty()) return prefix + "is empty";
    if (characters.size() > maxCharacters) {
        return prefix + "has " + std::to_string(characters.size()) + " characters, more than the " +
               std::to_string(maxCharacters) + " it may have";
    }
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const char32_t c = characters[i];
        const std::string code = CodePointName(c);
        if (InRanges(c, kControls)) return prefix + "control character " + code + At(i);
        if (InRanges(c, kBidiControls)) {
            return prefix + "bidirectional control " + code + At(i) +
                   ": the show orders the text by its letters; leave it out";
        }
        const bool inWord = i > 0 && i + 1 < characters.size() && characters[i - 1] != U' ' &&
                            characters[i + 1] != U' ';
        if (InRanges(c, kInvisible) || (InRanges(c, kJoiners) && !inWord)) {
            return prefix + "invisible formatting character " + code + At(i);
        }
        if (InRanges(c, kVariationSelectors)) {
            const std::string after = i > 0 ? " after " + Quoted(characters[i - 1]) : "";
            return prefix + "variation selector " + code + after + At(i) +
                   ": the show draws one form of each character; leave it out";
        }
        if (InRanges(c, kCombining) && (i == 0 || characters[i - 1] == U' ')) {
            return prefix + "combining character " + code + At(i) + " has no letter to combine with";
        }
    }
    if (characters.find_first_not_of(U' ') == std::u32string::npos) return prefix + "is blank";
    return {};
}

std::string CheckGreeting(const Greeting& greeting, const GreetingLabels& labels) {
    if (std::string problem = CheckGreetingText(labels.name, greeting.name, kMaxNameCharacters); !problem.empty()) {
        return problem;
    }
    if (std::string problem = CheckGreetingText(labels.caption, greeting.caption, kMaxCaptionCharacters);
        !problem.empty()) {
        return problem;
    }
    if (greeting.lines.empty()) return labels.line + ": a greeting has at least one line";
    if (greeting.lines.size() > kMaxLines) {
        return labels.line + ": " + std::to_string(greeting.lines.size()) + " lines, more than the " +
               std::to_string(kMaxLines) + " a greeting may have";
    }
    for (std::size_t i = 0; i < greeting.lines.size(); ++i) {
        const std::string label = labels.line + " " + std::to_string(i + 1);
        if (std::string problem = CheckGreetingText(label, greeting.lines[i], kMaxLineCharacters); !problem.empty()) {
            return problem;
        }
    }
    return {};
}
