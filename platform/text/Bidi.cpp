/*
 * Wraps FriBidi for paragraphs held as UTF-32. ParagraphDirection and EmbeddingLevels first
 * classify every character with fribidi_get_bidi_types, then resolve the direction or the levels
 * from those types. VisualOrder needs no text: it reorders run indices by their levels alone.
 */
#include "platform/text/Bidi.hpp"

#include <fribidi.h>

#include <algorithm>
#include <numeric>

namespace platform {

namespace {

std::vector<FriBidiCharType> CharacterTypes(std::u32string_view text) {
    std::vector<FriBidiCharType> types(text.size());
    static_assert(sizeof(FriBidiChar) == sizeof(char32_t));
    // FriBidiChar is a 32-bit code point, so the char32_t data is passed as it is; the assert
    // above stops a build where the sizes differ.
    fribidi_get_bidi_types(reinterpret_cast<const FriBidiChar*>(text.data()), static_cast<FriBidiStrIndex>(text.size()),
                           types.data());
    return types;
}

}  // namespace

TextDirection ParagraphDirection(std::u32string_view text, TextDirection fallback) {
    const std::vector<FriBidiCharType> types = CharacterTypes(text);
    // With no strong character FriBidi returns a neutral type rather than RTL or LTR, so "123 !"
    // gives back `fallback` unchanged.
    const FriBidiParType direction = fribidi_get_par_direction(types.data(),
                                                               static_cast<FriBidiStrIndex>(types.size()));
    if (direction == FRIBIDI_PAR_RTL) return TextDirection::RightToLeft;
    if (direction == FRIBIDI_PAR_LTR) return TextDirection::LeftToRight;
    return fallback;
}

std::vector<std::uint8_t> EmbeddingLevels(std::u32string_view text, TextDirection direction) {
    // Filled with the paragraph's base level (0 or 1), which is what comes back for empty text or
    // when FriBidi fails.
    std::vector<std::uint8_t> levels(text.size(), direction == TextDirection::RightToLeft ? 1 : 0);
    if (text.empty()) return levels;
    const std::vector<FriBidiCharType> types = CharacterTypes(text);
    // Brackets pair up (rule N0): "(abc)" in Arabic text keeps its parentheses around abc.
    std::vector<FriBidiBracketType> brackets(text.size());
    fribidi_get_bracket_types(reinterpret_cast<const FriBidiChar*>(text.data()),
                              static_cast<FriBidiStrIndex>(text.size()), types.data(), brackets.data());
    // An explicit LTR or RTL rather than an automatic choice, so the levels follow `direction`
    // even when the text's first strong character points the other way.
    FriBidiParType paragraph = direction == TextDirection::RightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    std::vector<FriBidiLevel> resolved(text.size());
    // FriBidi returns the highest level plus one, or 0 on failure.
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), static_cast<FriBidiStrIndex>(text.size()),
                                            &paragraph, resolved.data()) == 0) {
        return levels;
    }
    std::transform(resolved.begin(), resolved.end(), levels.begin(),
                   [](FriBidiLevel level) { return static_cast<std::uint8_t>(level); });
    return levels;
}

std::vector<std::size_t> VisualOrder(std::span<const std::uint8_t> runLevels) {
    std::vector<std::size_t> order(runLevels.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (runLevels.empty()) return order;
    const auto [lowest, highest] = std::minmax_element(runLevels.begin(), runLevels.end());
    // The lowest odd level on the line, counting levels between those present.
    const int lowestOdd = *lowest % 2 == 1 ? *lowest : *lowest + 1;
    for (int level = *highest; level >= lowestOdd; --level) {
        for (std::size_t i = 0; i < order.size();) {
            if (runLevels[order[i]] < level) {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < order.size() && runLevels[order[end]] >= level) ++end;
            std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i),
                         order.begin() + static_cast<std::ptrdiff_t>(end));
            i = end;
        }
    }
    return order;
}

}  // namespace platform
