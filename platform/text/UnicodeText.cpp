/*
 * Thin wrappers that ask utf8proc and HarfBuzz about Unicode text: NFC of UTF-8, grapheme-cluster
 * bounds over UTF-32, a coarse kind from the general category, the Extended_Pictographic test and
 * the Script property. The calls are independent; only ClusterBounds keeps state, and only over
 * one string.
 */
#include "platform/text/UnicodeText.hpp"

#include <hb.h>
#include <utf8proc.h>

#include <cstdlib>

namespace platform {

std::string NormalizeNfc(std::string_view utf8) {
    utf8proc_uint8_t* mapped = nullptr;
    // utf8proc_map allocates the result with malloc and returns its length, or a negative code on
    // error, hence the std::free below.
    const utf8proc_ssize_t length = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                                                 static_cast<utf8proc_ssize_t>(utf8.size()), &mapped,
                                                 static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    // Only invalid UTF-8 fails, which the text's checks report as such.
    if (length < 0) return std::string(utf8);
    std::string out(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(length));
    std::free(mapped);
    return out;
}

std::vector<std::size_t> ClusterBounds(std::u32string_view text) {
    std::vector<std::size_t> bounds;
    // Carries rules that span more than two characters (regional-indicator pairs, emoji sequences)
    // from one pair to the next; it starts at 0 for each string.
    utf8proc_int32_t state = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The first character always opens a cluster. "e", U+0308, "x" gives {0, 2, 3}.
        if (i == 0 || utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(text[i - 1]),
                                                       static_cast<utf8proc_int32_t>(text[i]), &state)) {
            bounds.push_back(i);
        }
    }
    // The closing bound lets cluster k span bounds[k] to bounds[k+1]; empty text gives just {0}.
    bounds.push_back(text.size());
    return bounds;
}

CharacterKind KindOf(char32_t c) {
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
        case UTF8PROC_CATEGORY_LU:
        case UTF8PROC_CATEGORY_LL:
        case UTF8PROC_CATEGORY_LT:
        case UTF8PROC_CATEGORY_LM:
        case UTF8PROC_CATEGORY_LO: return CharacterKind::Letter;
        case UTF8PROC_CATEGORY_MN:
        case UTF8PROC_CATEGORY_MC:
        case UTF8PROC_CATEGORY_ME: return CharacterKind::Mark;
        case UTF8PROC_CATEGORY_ND:
        case UTF8PROC_CATEGORY_NL:
        case UTF8PROC_CATEGORY_NO: return CharacterKind::Number;
        case UTF8PROC_CATEGORY_PC:
        case UTF8PROC_CATEGORY_PD:
        case UTF8PROC_CATEGORY_PS:
        case UTF8PROC_CATEGORY_PE:
        case UTF8PROC_CATEGORY_PI:
        case UTF8PROC_CATEGORY_PF:
        case UTF8PROC_CATEGORY_PO: return CharacterKind::Punctuation;
        case UTF8PROC_CATEGORY_SM:
        case UTF8PROC_CATEGORY_SC:
        case UTF8PROC_CATEGORY_SK:
        case UTF8PROC_CATEGORY_SO: return CharacterKind::Symbol;
        case UTF8PROC_CATEGORY_ZS: return CharacterKind::Space;
        case UTF8PROC_CATEGORY_ZL:
        case UTF8PROC_CATEGORY_ZP:
        case UTF8PROC_CATEGORY_CC: return CharacterKind::Control;
        case UTF8PROC_CATEGORY_CF: return CharacterKind::Format;
        // Cn, Co and Cs, none of which is listed above, land here.
        default: return CharacterKind::Unassigned;
    }
}

bool IsPictographic(char32_t c) {
    const utf8proc_property_t* property = utf8proc_get_property(static_cast<utf8proc_int32_t>(c));
    // boundclass is the grapheme-break class, and Extended_Pictographic is one of its values.
    return property->boundclass == UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC;
}

std::uint32_t ScriptOf(char32_t c) {
    // HarfBuzz's script value is already the four-letter tag packed big-endian, so it compares
    // directly with ScriptTag values such as kScriptCommon.
    return static_cast<std::uint32_t>(
        hb_unicode_script(hb_unicode_funcs_get_default(), static_cast<hb_codepoint_t>(c)));
}

}  // namespace platform
