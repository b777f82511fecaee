#pragma once
// Checks of a greeting's texts, shared by quorvane-greeting, the reader of
// greeting.xml and the page: each finds the first thing no reader would see
// as written and says what and where in one line, "<label>: <problem>", such
// as "--line 2: control character U+0009 at character 5". Characters of every
// script pass here, in either direction, with their marks; whether a face draws
// them is checked as the text is laid out (GreetingRecords.hpp). Texts are
// checked in their canonical composition (NFC).
#include <cstddef>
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
// character (a joiner only outside a word) or bidirectional control, a
// variation selector, a combining mark with no letter before it.
std::string CheckGreetingText(std::string_view label, std::string_view text, std::size_t maxCharacters);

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
