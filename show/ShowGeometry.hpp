#pragma once
// The show's fixed geometry and timing. The show, the recorder, the reference
// images, the tools and the tests take these numbers from here; platform/ is
// handed them (the fixed clock checks its own rate against them).
#include "platform/core/Types.hpp"

// The window's client area as designed; a recorded frame is scaled to it.
inline constexpr IntSize ShowClientSize{810, 610};
// The device's back buffer, which every frame is drawn into before it is
// stretched over the client area; reference images have this size.
inline constexpr IntSize ShowBackBufferSize{713, 609};
// The show advances by ticks, 60 a second, each moving the particles by 1/60 s.
inline constexpr int ShowTicksPerSecond = 60;
inline constexpr float ShowTickStep = 1.0f / static_cast<float>(ShowTicksPerSecond);
// The peak meter's timer period.
inline constexpr int MeterIntervalMs = 16;
