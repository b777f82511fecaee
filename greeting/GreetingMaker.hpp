#pragma once
// Makes a greeting's folders: the show's program beside a media archive that
// holds the show's records with the greeting's own (greeting.xml, logo.bmp,
// the font for its text, and on request song.mod and shot.image), the
// show's web page with that archive, and one HTML file holding the show and
// that archive (greeting/OneFilePage.hpp). Everything is checked before anything is
// written, and everything is written under temporary names that become the
// final ones only once all of it is complete: on any failure nothing is left
// behind, and folders that existed are as they were.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "greeting/FaceSet.hpp"
#include "greeting/GreetingOptions.hpp"
#include "greeting/GreetingRecords.hpp"

// Limits of what a greeting takes in.
inline constexpr std::uintmax_t kMaxSongBytes = std::uintmax_t{16} << 20;
inline constexpr double kMaxSongSeconds = 600.0;
inline constexpr std::uintmax_t kMaxPictureBytes = std::uintmax_t{8} << 20;
inline constexpr int kMaxPictureSide = 600;  // the show's frame is 713 × 609

// The tick of the web page's preview still: four seconds in, the name burning
// in the logo beside the sliding picture.
inline constexpr int kPreviewTick = 240;

// The show's program, its recorder and its archive, as they lie beside
// quorvane-greeting; the libraries that go beside the show's program wherever
// it is placed; the folder of the show's web page (which holds the one-file
// page's template too), and the template of its index.html (PageHead.hpp),
// which the program carries; where the greeting's faces are.
struct ShowInstallation {
    std::filesystem::path show;
    std::filesystem::path recorder;
    std::filesystem::path archive;
    std::vector<std::filesystem::path> libraries;
    std::filesystem::path page;
    std::string pageTemplate;
    FaceSet::Locator faces;
};
// The programs and the archive in `folder`. On Linux the faces are in Debian's
// font folders, and the page in the folder's web/ where there is one (a build
// tree, where make web puts it), else in ../../share/quorvane/web (the package:
// programs in /usr/lib/quorvane, the page in /usr/share/quorvane/web). On
// Windows (the zip) the programs end in .exe, the DLLs beside them go with the
// show, the faces are in the folder's faces/ and the page only in its web/.
ShowInstallation InstallationIn(const std::filesystem::path& folder);

MakeResult MakeGreeting(const GreetingOptions& options, const ShowInstallation& installation);
