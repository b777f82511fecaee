#pragma once
// A greeting the web page hands the show from its address (#greeting=..., see
// greeting/GreetingLink.hpp). Before the program starts, the page writes the
// address's fragment into greeting.link beside the program, with the
// greeting's face; at start-up the show checks the link as quorvane-greeting
// checks its options, renders the logo and the font with the face, and writes
// them over the records of its archive before anything reads it. So the
// greeting plays with the archive's music and pictures, and looks exactly as
// the same greeting made by quorvane-greeting.
#include <filesystem>
#include <string>

// What the page writes beside the program.
inline constexpr const char* kPageLinkFile = "greeting.link";
inline constexpr const char* kPageFaceFile = "DejaVuSans-Bold.ttf";

// When `folder` holds greeting.link: its greeting put into the folder's
// media.asdb. Empty when there is no link or its greeting is in place (or the
// archive cannot be used, which the show then reports as it does without a
// link); otherwise one line telling whoever opened the link what is wrong with
// it, for the show's message in place of the show.
std::string TakePageGreeting(const std::filesystem::path& folder);
