#pragma once
// The records that make a show's archive a greeting: greeting.xml, the logo
// (logo.bmp, the name lettered in capitals where its script has them) and the
// font of its scrolling text (font1.image, font1.xml), all laid out and
// rendered in the greeting's faces (GreetingFaces.hpp). quorvane-greeting puts
// them into the archive of the folder it makes; the web page's greeting
// renderer into the page's archive, for the greeting of a link.
#include <string>
#include <vector>

#include "greeting/Greeting.hpp"
#include "greeting/TextCheck.hpp"
#include "platform/media/ArchiveWriter.hpp"

class FaceSet;

// What became of a request: the exit status (0 done, 1 a file could not be
// read or written, 2 the greeting's texts are not valid), and one line saying
// what was done or what is wrong.
struct MakeResult {
    int status = 1;
    std::string message;
};
// The status of records that wait for slices of faces a face set of slices
// has asked for (FaceSet::InSlices): once they are there, make them again.
inline constexpr int kFacesPending = 3;

// The greeting with each of its texts in the canonical composition (NFC), as
// its checks and its drawing take them: "Zoë" typed as "e" and a combining
// diaeresis is the Zoë of one precomposed letter.
Greeting NormalizedGreeting(const Greeting& greeting);

// Appends the four records for `greeting`, whose texts are normalised and have
// passed CheckGreeting, to `records`. Status 2 when no face draws a character
// of the name or a line, or the name is too long for the logo, the message
// beginning with the text's label ("--line 2: character U+0B95 ..."); status 1
// when a face the text needs is missing from the machine or the font cannot
// be made; kFacesPending when slices the texts need have been asked for.
MakeResult MakeGreetingRecords(const Greeting& greeting, FaceSet& faces, const GreetingLabels& labels,
                               std::vector<platform::ArchiveEntry>& records);
