#pragma once
// What the web pages know of a greeting without the program: make.html
// writes links and bounds its fields with the greeting's limits and defaults.
// The web build writes them as a script beside the pages
// (tools/greeting_facts), so that the pages never repeat them.
#include <string>
#include <string_view>
#include <vector>

// A text made from a name (GreetingFor), as the pieces around the name: joined
// with the name between them they give the text for that name.
std::vector<std::string> PiecesAroundName(std::string_view text, std::string_view name);

// `utf8` as a JavaScript string literal in double quotes, ASCII only: quotes,
// backslashes, controls and every character beyond ASCII written as \uXXXX
// (two for a character beyond U+FFFF); each byte that is not valid UTF-8
// becomes U+FFFD.
std::string JavaScriptString(std::string_view utf8);

// The script: one global object, QuorvaneGreeting, holding maxLines,
// maxNameCharacters, maxCaptionCharacters and maxLineCharacters (characters
// are code points), captionAround and linesAround (the pieces around the name
// of GreetingFor's caption and of each of its lines), top and bottom
// ("#RRGGBB"), linkPrefix ("greeting=1."), and oneFileTemplate and
// oneFileArchive, the template make.html saves a greeting as one file from
// and the placeholder its archive takes (greeting/OneFilePage.hpp).
std::string PageFactsScript();
