#pragma once
// Checks of a greeting's texts, shared by quorvane-greeting, the reader of
// greeting.xml and the page: each finds the first thing the show cannot draw
// as written and says what and where in one line, "<label>: <problem>", such
// as "--line 2: combining character U+0301 after 'e' at character 5: write
// the letter precomposed". The show draws one line left to right, one glyph
// per character, so it refuses right-to-left writing and combining marks
// instead of drawing them wrongly.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "greeting/Greeting.hpp"

// Decodes UTF-8 strictly (no overlong forms, surrogates or values beyond
// U+10FFFF); false with `badByte` the 1-based position of the first byte that
// does not belong to a valid sequence.
[[nodiscard]] bool DecodeUtf8(std::string_view utf8, std::u32string& out, std::size_t& badByte);
std::string EncodeUtf8(std::u32string_view text);

// "U+0301", "U+1F600".
std::string CodePointName(char32_t c);

// The first problem of one text, or empty: invalid UTF-8, empty or blank, more
// than `maxCharacters` characters, a control character, an invisible formatting
// or bidirectional control character, a right-to-left letter, a combining mark.
std::string CheckGreetingText(std::string_view label, std::string_view text, std::size_t maxCharacters);

// The first character of `text` that `drawn` says the face lacks, as
// "<label>: character U+4E2D '中' at character 7 is not in <faceName>"; empty
// when the face draws them all.
std::string CheckCharactersDrawn(std::string_view label, std::u32string_view text,
                                 const std::function<bool(char32_t)>& drawn, std::string_view faceName);

// What each text of a greeting is called in messages: "--name", "--caption",
// "--line" (then " 2") for the program; the record and the page name them their way.
struct GreetingLabels {
    std::string name = "name";
    std::string caption = "caption";
    std::string line = "line";
};

// The first problem of a greeting's texts, in the order name, caption, lines
// (at least one, at most kMaxLines), or empty. Colours are always valid.
std::string CheckGreeting(const Greeting& greeting, const GreetingLabels& labels);
