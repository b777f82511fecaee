#pragma once
// The star field behind every frame: single-pixel stars in three depth layers
// that drift to the right at 1, 2 and 4 times the step, each layer drawn with
// its own alpha. A star past the right edge returns at the left on a new row.
// Positions come from the shared RandomInt sequence, so every run looks alike.
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class Canvas;
}

class TStar {
public:
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::uint8_t Layer = 1;  // 1, 2 or 3

    // Moves by Speed × (1, 2, 4) for layers 1, 2, 3; past Width (strictly) the
    // star goes to x 0 on a new random row. The overshoot is dropped.
    void Advance(std::int32_t Speed, std::int32_t Width, std::int32_t Height);
};

class TStarField {
public:
    // Draws x then y for each star, in index order; star i is in layer i mod 3 + 1.
    // A negative count makes an empty field. The canvas is not owned.
    TStarField(platform::Canvas& Canvas, std::int32_t StarCount, std::int32_t Width, std::int32_t Height);
    virtual ~TStarField();
    TStarField(const TStarField&) = delete;
    TStarField& operator=(const TStarField&) = delete;

    void Move(std::int32_t Speed);
    // One DrawPoint per star, in index order: white at its layer's alpha.
    void Render();

    // Fixed at construction; a later change of the device size does not reach the field.
    const std::int32_t StarCount;
    const std::int32_t Width;   // range of new x, and the edge past which a star wraps
    const std::int32_t Height;  // range of y
    platform::Canvas& Canvas;

    // The stars by index, for the tests.
    const TStar& Star(std::int32_t index) const { return *Stars[static_cast<std::size_t>(index)]; }
    TStar& Star(std::int32_t index) { return *Stars[static_cast<std::size_t>(index)]; }

    // Set by the owner after construction; 0 leaves the stars invisible.
    std::uint8_t Layer1Alpha = 0;
    std::uint8_t Layer2Alpha = 0;
    std::uint8_t Layer3Alpha = 0;

private:
    std::vector<std::unique_ptr<TStar>> Stars;  // in creation order; owned
};
