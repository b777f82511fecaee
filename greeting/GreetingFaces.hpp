#pragma once
// The faces a greeting is drawn with, and which face draws what. DejaVu Sans
// Bold comes first, as it always has; for the scripts it lacks, or that have a
// face made for them, a Noto face of that script:
//
//   Arabic, Hebrew, Devanagari, Bengali, Thai   Noto Sans <script> Bold
//   Han, kana, Hangul                           Noto Sans CJK Bold, in the
//                                               greeting's CJK language (a
//                                               Korean greeting's Hanja in the
//                                               traditional Chinese face)
//
// A cluster (a letter with its marks) of such a script is drawn with its
// script's face where that face has all of it, else with DejaVu, else with the
// first of the others that has it; a cluster of any other script (Latin, Greek,
// Cyrillic, digits, punctuation) with DejaVu first. The CJK language is told
// from the greeting's texts together (CjkLanguageOf). Faces are found in
// Debian's font folders (fonts-dejavu-core, fonts-noto-core, fonts-noto-cjk),
// or, where a greeting is made away from them (the web page, the Windows
// program), in folders of the program's own (FaceSet.hpp).
#include <cstdint>
#include <span>
#include <string_view>

enum class CjkLanguage : std::uint8_t { Japanese, Korean, SimplifiedChinese, TraditionalChinese };

// How a face is cut into slices for the web page (FaceSlices.hpp).
enum class FaceSlicing : std::uint8_t {
    // Its alphabets in one slice, the rest by blocks of 256 characters; its
    // glyphs keep their numbers in every slice, so that its kerning table and
    // its font by character come out as from the whole face.
    ByScriptAndBlock,
    Whole,      // small enough to fetch whole
    BySixteen,  // a large face, by sixteen characters
};

struct GreetingFace {
    const char* name;     // "Noto Sans Arabic Bold", as messages name it
    const char* file;     // "NotoSansArabic-Bold.ttf"
    const char* folder;   // where Debian installs it
    const char* package;  // the Debian package that has it
    int index;            // of the face in a collection
    // Hinted as its makers meant (DejaVu), or drawn from its outlines as they
    // are (the Noto faces): then a face cut into slices for the web page draws
    // exactly as the whole face.
    bool hinted;
    // BCP 47, for the shaper's choice of local forms; "" for none. The CJK
    // collection's faces need none: each maps its characters to its region's forms.
    const char* language;
    FaceSlicing slicing;
};

// The faces, DejaVu first. Their order is the order of falling back.
std::span<const GreetingFace> GreetingFaces();
inline constexpr std::size_t kDejaVuFace = 0;

// The greeting's face for a cluster of `script` (an ISO 15924 tag), first in
// the order of falling back: its script's face, or DejaVu for every other script.
std::size_t FaceOfScript(std::uint32_t script, CjkLanguage language);

// The CJK language of a greeting's texts, from their characters: Japanese
// where they hold kana, Korean where they hold Hangul, traditional Chinese where
// they hold a Han character that GB2312 lacks and Big5 has, simplified Chinese
// otherwise.
CjkLanguage CjkLanguageOf(std::u32string_view text);

// Whether a cluster of this script is shaped on its own: Han, kana and Hangul,
// whose characters do not join, so that a face cut into slices shapes them as
// the whole face does.
bool ShapedAlone(std::uint32_t script);
