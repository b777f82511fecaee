#pragma once
// A greeting as data: what makes the show a greeting for someone. The show
// reads it from the archive's greeting.xml (GreetingRecord); quorvane-greeting
// makes one from a name and a few lines. Everything else the show plays comes
// from the archive's other records.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Types.hpp"

struct Greeting {
    std::string caption;             // the window's caption and the page's title
    std::string name;                // what the logo spells, in capitals
    std::vector<std::string> lines;  // plain words; joined into the one scrolling text
    Colour top = 0;                  // the scrolling text's colour at the top of its line
    Colour bottom = 0;               // and at its bottom

    bool operator==(const Greeting&) const = default;
};

// The show's own greeting, for Glimmerax: what an archive without greeting.xml shows.
Greeting DefaultGreeting();

// What stands between two lines of the scrolling text.
inline constexpr std::string_view kGreetingLineGap = "   -   ";

// A line as it scrolls: its words three blanks apart (a run of blanks is one
// gap; blanks at either end are dropped).
std::string JoinGreetingWords(std::string_view line);
// The one scrolling text: the lines as they scroll, joined by kGreetingLineGap,
// nothing after the last.
std::string JoinGreetingLines(const std::vector<std::string>& lines);

// A greeting made from a name alone: "Happy Birthday <name>!" and two lines.
Greeting GreetingFor(std::string_view name);

// Limits of a greeting's texts, in characters (code points). The name's real
// limit is the logo's: the lettering refuses a name whose capitals would turn
// too small (Lettering.hpp); this one only bounds the work.
inline constexpr std::size_t kMaxNameCharacters = 40;
inline constexpr std::size_t kMaxCaptionCharacters = 100;
inline constexpr std::size_t kMaxLineCharacters = 160;
inline constexpr std::size_t kMaxLines = 8;
