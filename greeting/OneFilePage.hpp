#pragma once
// A greeting as one HTML file that plays in any browser opened from disk,
// with no server and no network: the web page with its style and scripts
// written into it, and the show's program and archive carried in it as
// base64, in a script's map QuorvaneFiles (name → base64) that web/page.js
// takes in place of its downloads. The web build makes the template from
// the page (tools/one_file_page), with everything but the archive, whose
// place is one placeholder; quorvane-greeting --html and make.html's "Save
// as one file" fill it with a greeting's archive, one substitution each.
#include <functional>
#include <string>
#include <string_view>

// The template's name beside the page.
inline constexpr std::string_view kOneFileTemplate = "one-file.html";
// Where the archive's base64 goes: the one place of the template that holds it.
inline constexpr std::string_view kOneFileArchivePlaceholder = "@QV_ONE_FILE_ARCHIVE@";

// The bytes of a file of the page, by name ("page.js"); false where there is none.
using PageFileReader = std::function<bool(const std::string& name, std::string& bytes)>;

// The template, from the page's (web/index.html): its head without the link
// preview, which a file opened from disk has no use for, and without a
// caption (the show sets the title from the greeting it plays); each
// stylesheet and script the page loads written into it, and before the first
// script the map of the show's program (quorvane.js, quorvane.wasm) and the
// archive's placeholder. False, with `error`, for a file `read` does not
// have, a file whose text would end its element early ("</script" or "<!--"
// in a script, "</style" in a stylesheet), a page that loads anything else
// from beside it, or files that hold the placeholder themselves.
[[nodiscard]] bool MakeOneFileTemplate(std::string_view pageTemplate, const PageFileReader& read, std::string& oneFile,
                                       std::string& error);

// Whether `oneFileTemplate` holds the placeholder exactly once, as the
// page's template does; false, with `error`, for one that does not (no
// template of the page's, or a damaged one).
[[nodiscard]] bool CheckOneFileTemplate(std::string_view oneFileTemplate, std::string& error);

// A greeting's file: the template with the archive's base64 in the
// placeholder's place. False, with `error`, for a template CheckOneFileTemplate refuses.
[[nodiscard]] bool FillOneFilePage(std::string_view oneFileTemplate, std::string_view archive, std::string& page,
                                   std::string& error);
