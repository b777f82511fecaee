#pragma once
// The show's fixed geometry and timing, the placement of its star field and
// model, and the heap it starts with. The show, the recorder, the reference
// images, the tools, the benchmarks and the tests take these numbers from here;
// platform/ is handed them (the fixed clock checks its own rate against them).
#include <cstddef>
#include <cstdint>

#include "platform/core/Types.hpp"

// The window's client area as designed; a recorded frame is scaled to it.
inline constexpr IntSize ShowClientSize{810, 610};
// The device's back buffer, which every frame is drawn into before it is
// stretched over the client area; reference images have this size.
inline constexpr IntSize ShowBackBufferSize{713, 609};
// The show advances by ticks, 60 a second, each moving the particles by 1/60 s.
inline constexpr int ShowTicksPerSecond = 60;
inline constexpr float ShowTickStep = 1.0f / static_cast<float>(ShowTicksPerSecond);
// The star field: this many stars over the back buffer, its three layers
// (slow to fast) drawn at these alphas.
inline constexpr std::int32_t ShowStarCount = 400;
inline constexpr std::uint8_t ShowStarLayer1Alpha = 128;
inline constexpr std::uint8_t ShowStarLayer2Alpha = 192;
inline constexpr std::uint8_t ShowStarLayer3Alpha = 255;
// The point model: seen from this distance, drawn this far from the panel's
// centre, and turned by this many radians about each axis every main-phase tick.
inline constexpr double ShowModelDistance = 35.0;
inline constexpr std::int32_t ShowModelOffsetX = -50;
inline constexpr std::int32_t ShowModelOffsetY = 25;
inline constexpr double ShowModelTurnStep = 0.02;
// The peak meter's timer period.
inline constexpr int MeterIntervalMs = 16;
// The heap the show's programs set aside on large pages as they start: the
// start-up's allocations, the GL driver's included, come to about 27 MB.
inline constexpr std::size_t ShowHeapBytes = std::size_t{48} << 20;
