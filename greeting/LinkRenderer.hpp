#pragma once
// The greeting of a link (#greeting=..., GreetingLink.hpp) as the web page
// makes it, in its greeting renderer (a program of its own that the page
// fetches only for a link): the link checked as quorvane-greeting checks its
// options, its records laid out and rendered from the slices of the
// greeting's faces that the page fetches (FaceSlices.hpp), and written over
// those of the page's archive, which the page then plays. The records are
// those quorvane-greeting makes for the same greeting.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// What became of a link.
struct LinkRendering {
    // 0: the archive holds the link's greeting; 1: the archive cannot take it;
    // 2: the link holds no valid greeting; kFacesPending: slices are wanted.
    int status = 0;
    std::string message;              // for 1 and 2: one line for whoever opened the link
    std::vector<std::string> wanted;  // for kFacesPending: files to put into faces/
};

// Renders the link's greeting into `folder`/media.asdb, with the slices in
// `folder`/faces (a slice the page could not fetch there as "<name>.absent").
// Wanting slices, it writes nothing: the page fetches them and asks again.
LinkRendering RenderGreetingLink(std::string_view fragment, const std::filesystem::path& folder);
