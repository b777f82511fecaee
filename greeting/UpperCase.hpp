#pragma once
// Capital letters for the logo's lettering, the same on every system: a table
// of the simple upper-case mappings of Latin (Basic, Latin-1, Extended-A and
// -B, Extended Additional), Greek (with Greek Extended) and Cyrillic (with its
// supplement). Other characters stay as they are; so do those whose capital is
// more than one character (ß stays ß).
#include <string>
#include <string_view>

char32_t UpperCase(char32_t c);
std::u32string UpperCase(std::u32string_view text);
