#pragma once
// The records that make a show's archive a greeting: greeting.xml, the logo
// (logo.bmp, the name lettered in capitals) and the font of exactly the
// characters of its text (font1.image, font1.xml), all rendered with the
// greeting's face. quorvane-greeting puts them into the archive of the folder
// it makes; the web page into its own archive, for the greeting of a link.
#include <string>
#include <vector>

#include "greeting/Greeting.hpp"
#include "greeting/TextCheck.hpp"
#include "platform/media/ArchiveWriter.hpp"

namespace platform {
class TypeFace;
}

// What became of a request: the exit status (0 done, 1 a file could not be
// read or written, 2 the greeting's texts are not valid), and one line saying
// what was done or what is wrong.
struct MakeResult {
    int status = 1;
    std::string message;
};

// Appends the four records for `greeting`, whose texts have passed
// CheckGreeting, to `records`. Status 2 when the face lacks a character of the
// name or a line, or the name is too long for the logo, the message beginning
// with the text's label ("--line 2: character U+4E2D ..."); status 1 when the
// font cannot be made.
MakeResult MakeGreetingRecords(const Greeting& greeting, platform::TypeFace& face, const GreetingLabels& labels,
                               std::vector<platform::ArchiveEntry>& records);
