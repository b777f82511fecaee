/*
 * Holds the fixed table of faces and chooses among them. FaceOfScript maps an ISO 15924 tag to an
 * index into kFaces, using a CJK language for Han, kana, Hangul and Bopomofo. CjkLanguageOf picks
 * that language from a greeting's characters. The index constants must follow the rows of kFaces,
 * with row 0 being kDejaVuFace.
 */
#include "greeting/GreetingFaces.hpp"

#include "greeting/HanCharacterSets.hpp"
#include "platform/text/UnicodeText.hpp"

namespace {

using platform::ScriptTag;

constexpr const char* kNotoFolder = "/usr/share/fonts/truetype/noto";
constexpr const char* kCjkFolder = "/usr/share/fonts/opentype/noto";
constexpr const char* kCjkFile = "NotoSansCJK-Bold.ttc";

// Indices into kFaces.
enum : std::size_t {
    kArabic = 1,
    kHebrew,
    kDevanagari,
    kBengali,
    kThai,
    kJapanese,
    kKorean,
    kSimplified,
    kTraditional
};

constexpr GreetingFace kFaces[] = {
    {"DejaVu Sans Bold", "DejaVuSans-Bold.ttf", "/usr/share/fonts/truetype/dejavu", "fonts-dejavu-core", 0, true, "",
     FaceSlicing::ByScriptAndBlock},
    {"Noto Sans Arabic Bold", "NotoSansArabic-Bold.ttf", kNotoFolder, "fonts-noto-core", 0, false, "",
     FaceSlicing::Whole},
    {"Noto Sans Hebrew Bold", "NotoSansHebrew-Bold.ttf", kNotoFolder, "fonts-noto-core", 0, false, "",
     FaceSlicing::Whole},
    {"Noto Sans Devanagari Bold", "NotoSansDevanagari-Bold.ttf", kNotoFolder, "fonts-noto-core", 0, false, "",
     FaceSlicing::Whole},
    {"Noto Sans Bengali Bold", "NotoSansBengali-Bold.ttf", kNotoFolder, "fonts-noto-core", 0, false, "",
     FaceSlicing::Whole},
    {"Noto Sans Thai Bold", "NotoSansThai-Bold.ttf", kNotoFolder, "fonts-noto-core", 0, false, "", FaceSlicing::Whole},
    // The collection's faces, in its order.
    {"Noto Sans CJK JP Bold", kCjkFile, kCjkFolder, "fonts-noto-cjk", 0, false, "", FaceSlicing::BySixteen},
    {"Noto Sans CJK KR Bold", kCjkFile, kCjkFolder, "fonts-noto-cjk", 1, false, "", FaceSlicing::BySixteen},
    {"Noto Sans CJK SC Bold", kCjkFile, kCjkFolder, "fonts-noto-cjk", 2, false, "", FaceSlicing::BySixteen},
    {"Noto Sans CJK TC Bold", kCjkFile, kCjkFolder, "fonts-noto-cjk", 3, false, "", FaceSlicing::BySixteen},
};

bool IsCjkScript(std::uint32_t script) {
    return script == ScriptTag("Hani") || script == ScriptTag("Hira") || script == ScriptTag("Kana") ||
           script == ScriptTag("Hang") || script == ScriptTag("Bopo");
}

}  // namespace

std::span<const GreetingFace> GreetingFaces() { return kFaces; }

// The tests run in order; any script not tested here, Latin or Cyrillic for example, gets
// kDejaVuFace.
std::size_t FaceOfScript(std::uint32_t script, CjkLanguage language) {
    if (script == ScriptTag("Arab")) return kArabic;
    if (script == ScriptTag("Hebr")) return kHebrew;
    if (script == ScriptTag("Deva")) return kDevanagari;
    if (script == ScriptTag("Beng")) return kBengali;
    if (script == ScriptTag("Thai")) return kThai;
    if (IsCjkScript(script)) {
        switch (language) {
            case CjkLanguage::Japanese: return kJapanese;
            // Hanja are the traditional characters: a Korean greeting takes them from the traditional face.
            case CjkLanguage::Korean: return script == ScriptTag("Hang") ? kKorean : kTraditional;
            case CjkLanguage::SimplifiedChinese: return kSimplified;
            case CjkLanguage::TraditionalChinese: return kTraditional;
        }
    }
    return kDejaVuFace;
}

// Every character is scanned once. The order of the returns puts kana before Hangul and both
// before the Han test, so a text with both kana and Hangul counts as Japanese, and an empty or
// Latin-only text counts as simplified Chinese.
CjkLanguage CjkLanguageOf(std::u32string_view text) {
    bool kana = false, hangul = false, traditional = false;
    for (const char32_t c : text) {
        const std::uint32_t script = platform::ScriptOf(c);
        kana = kana || script == ScriptTag("Hira") || script == ScriptTag("Kana");
        hangul = hangul || script == ScriptTag("Hang");
        // A character counts as traditional only if Big5 has it and GB2312 does not; one such
        // character anywhere switches the whole text.
        traditional = traditional || (!InGb2312(c) && InBig5(c));
    }
    if (kana) return CjkLanguage::Japanese;
    if (hangul) return CjkLanguage::Korean;
    return traditional ? CjkLanguage::TraditionalChinese : CjkLanguage::SimplifiedChinese;
}

// Uses the same set of scripts as IsCjkScript, so every script that picks a CJK face is shaped
// alone.
bool ShapedAlone(std::uint32_t script) { return IsCjkScript(script); }
