#pragma once
// greeting.xml, the archive record of a greeting:
//
//   <greeting>
//     <caption text="Happy Birthday Ada!"/>
//     <logo text="Ada"/>
//     <colours top="#C742FE" bottom="#360243"/>
//     <line text="Happy Birthday Ada"/>
//     <line text="Wishing you a wonderful year ahead"/>
//   </greeting>
//
// Texts are attributes (UTF-8) and pass the same checks as the program's
// options (TextCheck.hpp); colours are #RRGGBB, opaque. Element names ignore
// letter case, as in every document of the show; attribute names do not.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "greeting/Greeting.hpp"

inline constexpr const char* kGreetingRecord = "greeting.xml";
// The logo the show's window carries, as a record: a BMP of the logo's frame.
inline constexpr const char* kLogoRecord = "logo.bmp";

// Reads the record; false, with `error` one line saying what is wrong
// ("greeting.xml: line 2: control character U+0009 at character 4"), when it is
// no well-formed greeting. `out` is left alone then.
[[nodiscard]] bool ReadGreetingRecord(std::span<const std::uint8_t> bytes, Greeting& out, std::string& error);

// The record's text for a greeting.
std::string WriteGreetingRecord(const Greeting& greeting);

// Text for an attribute in double quotes: &, <, > and " as entities.
std::string EscapeXmlAttribute(std::string_view text);

// "#RRGGBB" or "RRGGBB" (hexadecimal digits of either case) as an opaque
// colour; none for anything else.
std::optional<Colour> ParseColour(std::string_view text);
// "#RRGGBB", upper-case digits.
std::string ColourText(Colour colour);
