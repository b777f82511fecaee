#pragma once
// What the Unicode standard says of characters, from the libraries made for
// it (utf8proc for normalisation, clusters and categories; HarfBuzz's tables
// for scripts), so that every program of the show that lays out text agrees
// on it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The canonical composition (NFC) of UTF-8 text: "e" + U+0308 becomes "ë", as
// the person who typed it sees it. Invalid UTF-8 comes back as it is.
std::string NormalizeNfc(std::string_view utf8);

// Where each extended grapheme cluster (what a reader takes for one character:
// a letter with its marks, a Hangul syllable of jamo) begins, then text.size().
std::vector<std::size_t> ClusterBounds(std::u32string_view text);

// The general category, in the coarse kinds the greeting's checks tell apart.
enum class CharacterKind : std::uint8_t {
    Letter,
    Mark,  // combining: drawn with the character before it
    Number,
    Punctuation,
    Symbol,
    Space,       // space separators
    Control,     // C0, C1, line and paragraph separators
    Format,      // invisible: direction controls, joiners, soft hyphen, tags
    Unassigned,  // no character yet, surrogates, private use
};
CharacterKind KindOf(char32_t c);

// Emoji and the pictographs of their kind (Extended_Pictographic).
bool IsPictographic(char32_t c);

// ISO 15924 script tags as HarfBuzz writes them (four letters, big-endian).
constexpr std::uint32_t ScriptTag(const char (&name)[5]) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(name[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(name[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(name[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(name[3]));
}
inline constexpr std::uint32_t kScriptCommon = ScriptTag("Zyyy");     // digits, punctuation, spaces
inline constexpr std::uint32_t kScriptInherited = ScriptTag("Zinh");  // marks that take their base's script

// The script a character belongs to (Unicode's Script property).
std::uint32_t ScriptOf(char32_t c);

}  // namespace platform
