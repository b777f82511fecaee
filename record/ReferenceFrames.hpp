#pragma once
// Frames of chosen ticks kept as reference images (tests/reference/), so that a
// change that alters what the show looks like is caught. They are the device's
// back buffer (ShowBackBufferSize), before any scaling.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Types.hpp"
#include "show/ShowGeometry.hpp"

// The first frame; the logo at full strength; the logo fading; the main phase
// with a rocket climbing and the point model; a shell at its brightest, high on
// the right; a shell at its brightest by the frame's left edge.
inline constexpr std::array<std::int64_t, 6> ReferenceTicks{0, 120, 360, 795, 1098, 1888};

// "tick-000120.png".
std::string ReferenceFileName(std::int64_t tick);

// Plays the show from its start (as quorvane-record does) and returns the back
// buffer of each tick of `ticks` (ascending), RGBA rows top to bottom. Frames in
// between are built but not drawn. The media come from `mediaArchive`, or the
// archive beside the program when none is named. False, with `error`, when the
// show cannot start.
bool RenderReferenceFrames(const std::vector<std::int64_t>& ticks, std::vector<std::vector<std::uint8_t>>& frames,
                           std::string& error, const std::filesystem::path& mediaArchive = {});
