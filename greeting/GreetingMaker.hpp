#pragma once
// Makes a greeting's folder: the show's program beside a media archive that
// holds the show's records with the greeting's own (greeting.xml, logo.bmp,
// the font for its text, and on request song.mod and shot.image). Everything
// is checked before anything is written, and everything is written under
// temporary names that become the final ones only once all of it is complete:
// on any failure nothing is left behind.
#include <cstdint>
#include <filesystem>
#include <string>

#include "greeting/GreetingOptions.hpp"

// Limits of what a greeting takes in.
inline constexpr std::uintmax_t kMaxSongBytes = std::uintmax_t{16} << 20;
inline constexpr double kMaxSongSeconds = 600.0;
inline constexpr std::uintmax_t kMaxPictureBytes = std::uintmax_t{8} << 20;
inline constexpr int kMaxPictureSide = 600;  // the show's frame is 713 × 609

// The show's program, its recorder and its archive, as they lie beside quorvane-greeting.
struct ShowInstallation {
    std::filesystem::path show;
    std::filesystem::path recorder;
    std::filesystem::path archive;
};
ShowInstallation InstallationIn(const std::filesystem::path& folder);

// What became of a request: the exit status (0 made, 1 a file could not be read
// or written, 2 the greeting's texts are not valid), and one line saying what
// was made or what is wrong.
struct MakeResult {
    int status = 1;
    std::string message;
};

MakeResult MakeGreeting(const GreetingOptions& options, const ShowInstallation& installation);
