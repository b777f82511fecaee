#pragma once
// The show's fixed geometry and timing, every number of its scene (where each
// object sits, how far it moves and how fast it fades each tick), and the heap
// it starts with. The show, the recorder, the reference images, the tools, the
// benchmarks and the tests take these numbers from here; platform/ is handed
// them (the fixed clock checks its own rate against them).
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
// Every frame is drawn over a back buffer cleared to this colour (black).
inline constexpr Colour ShowClearColour = 0x00000000;
// Frames are drawn as fast as the device allows, but no more often than this a second.
inline constexpr std::int32_t ShowMaxFrameRate = 4000;
// The peak meter's timer period.
inline constexpr int MeterIntervalMs = 16;

// The star field: this many stars over the back buffer, its three layers
// (slow to fast) drawn at these alphas, the slowest moving this many pixels a
// tick (the others twice and four times as far).
inline constexpr std::int32_t ShowStarCount = 400;
inline constexpr std::uint8_t ShowStarLayer1Alpha = 128;
inline constexpr std::uint8_t ShowStarLayer2Alpha = 192;
inline constexpr std::uint8_t ShowStarLayer3Alpha = 255;
inline constexpr std::int32_t ShowStarSpeed = 1;

// Every particle system of the scene has this pool.
inline constexpr std::int32_t ShowSystemCapacity = 5000;

// The logo phase: the logo burns at full alpha for this many ticks, then loses
// this much alpha a tick; the main phase begins on the tick its alpha falls below 0.
inline constexpr std::int32_t ShowLogoPhaseTicks = 300;
inline constexpr std::int32_t ShowLogoAlpha = 255;
inline constexpr std::int32_t ShowLogoFadeStep = 2;
// The logo burns on its bitmap's pixels of this colour (black), from this left
// edge, its emitters spread by this factor (half as tall again).
inline constexpr std::int32_t ShowLogoEmitterColour = 0;
inline constexpr float ShowLogoLeft = 10.0f;
inline constexpr Point2 ShowLogoEmitterScale{1.0f, 1.5f};
// The title flare is started once, at this point.
inline constexpr Point2 ShowTitlePosition{380.0f, 270.0f};
// The picture starts turned by this many radians; until it has crossed the
// frame it slides right by this many pixels and turns by this many radians a
// tick. It is drawn additively, in this colour (white at half alpha).
inline constexpr float ShowPictureAngle = 1.0f;
inline constexpr float ShowPictureSlideSpeed = 4.0f;
inline constexpr float ShowPictureTurnStep = 0.02f;
inline constexpr Colour ShowPictureColour = 0x80FFFFFF;

// The main phase's fountain fades in by this much alpha a tick, up to this alpha.
inline constexpr std::int32_t ShowBounceFadeStep = 2;
inline constexpr std::int32_t ShowBounceAlphaMax = 120;
// Fireworks: a rocket climbs this many pixels a tick from the bottom edge and
// bursts on the first tick its y is below this height.
inline constexpr float ShowRocketClimbSpeed = 4.0f;
inline constexpr float ShowBurstHeight = 150.0f;
// The point model: seen from this distance, drawn this far from the panel's
// centre, and turned by this many radians about each axis every main-phase
// tick; it fades in by this much alpha a tick, up to this alpha.
inline constexpr double ShowModelDistance = 35.0;
inline constexpr std::int32_t ShowModelOffsetX = -50;
inline constexpr std::int32_t ShowModelOffsetY = 25;
inline constexpr double ShowModelTurnStep = 0.02;
inline constexpr std::int32_t ShowModelFadeStep = 1;
inline constexpr std::int32_t ShowModelAlphaMax = 255;

// The greeting: its top this many pixels above the panel's bottom, drawn at
// this opacity, moving this many pixels a tick (leftwards: a direction
// multiplies the speed).
inline constexpr std::int32_t ShowTextAboveBottom = 54;
inline constexpr float ShowTextOpacity = 0.75f;
inline constexpr float ShowTextScrollSpeed = 2.0f;

// The heap the show's programs set aside on large pages as they start: the
// start-up's allocations, the GL driver's included, come to about 27 MB.
inline constexpr std::size_t ShowHeapBytes = std::size_t{48} << 20;
