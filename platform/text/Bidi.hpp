#pragma once
// The order of writing of bidirectional text (Unicode's algorithm, through
// FriBidi): which way a paragraph runs, the embedding level of each of its
// characters, and the order in which runs of levels are shown.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace platform {

enum class TextDirection : std::uint8_t { LeftToRight, RightToLeft };

// The direction of a paragraph as its first strongly directional character
// sets it (a letter of Hebrew or Arabic: right to left; of Latin: left to
// right); `fallback` when it has none (digits and punctuation only).
TextDirection ParagraphDirection(std::u32string_view text, TextDirection fallback);

// The embedding level of each character of a paragraph written in `direction`:
// even levels run left to right, odd ones right to left.
std::vector<std::uint8_t> EmbeddingLevels(std::u32string_view text, TextDirection direction);

// The order, left to right on the line, in which runs of the given levels
// (in logical order) are shown: from the highest level down to the lowest odd
// one, every maximal sequence of runs at that level or above is reversed.
std::vector<std::size_t> VisualOrder(std::span<const std::uint8_t> runLevels);

}  // namespace platform
