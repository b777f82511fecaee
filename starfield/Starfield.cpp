/*
 * Sets up, moves and draws the star field. The constructor places each star with two RandomInt
 * draws and deals layers 1, 2, 3 in turn. Move steps every star by a layer-scaled amount, and
 * Render plots each one as a white point.
 */
#include "starfield/Starfield.hpp"

#include "platform/core/Random.hpp"
#include "platform/core/Types.hpp"
#include "platform/graphics/Canvas.hpp"

void TStar::Advance(std::int32_t Speed, std::int32_t Width, std::int32_t Height) {
    // Wrapping int32 arithmetic: a runaway speed must not be undefined behaviour.
    auto add = [this](std::int32_t step) {
        X = static_cast<std::int32_t>(static_cast<std::uint32_t>(X) + static_cast<std::uint32_t>(step));
    };
    // Example: Speed 3 moves layers 1, 2 and 3 by 3, 6 and 12; a Layer outside 1 to 3 stays put.
    switch (Layer) {
        case 1: add(Speed); break;
        case 2: add(static_cast<std::int32_t>(static_cast<std::uint32_t>(Speed) * 2u)); break;
        case 3: add(static_cast<std::int32_t>(static_cast<std::uint32_t>(Speed) * 4u)); break;
        default: break;
    }
    // With Width 640, a star reaching 641 restarts at x 0, while one landing on 640 stays there
    // for that frame.
    if (X > Width) {
        X = 0;
        Y = RandomInt(Height);
    }
}

TStarField::TStarField(platform::Canvas& Canvas, std::int32_t StarCount, std::int32_t Width, std::int32_t Height)
    : StarCount(StarCount < 0 ? 0 : StarCount), Width(Width), Height(Height), Canvas(Canvas) {
    Stars.resize(static_cast<std::size_t>(this->StarCount));
    std::uint8_t layer = 1;
    for (std::int32_t i = 0; i < this->StarCount; ++i) {
        auto star = std::make_unique<TStar>();
        star->Layer = layer;
        star->X = RandomInt(this->Width);
        star->Y = RandomInt(this->Height);
        Stars[static_cast<std::size_t>(i)] = std::move(star);
        if (++layer > 3) layer = 1;
    }
}

TStarField::~TStarField() {
    for (auto& star : Stars) star.reset();
}

void TStarField::Move(std::int32_t Speed) {
    for (auto& star : Stars) star->Advance(Speed, Width, Height);
}

void TStarField::Render() {
    for (const auto& star : Stars) {
        std::uint8_t alpha;
        switch (star->Layer) {
            case 1: alpha = Layer1Alpha; break;
            case 2: alpha = Layer2Alpha; break;
            default: alpha = Layer3Alpha; break;
        }
        // Alpha goes in the top byte over white, so an alpha of 0x80 gives 0x80FFFFFF; any layer
        // other than 1 or 2 uses Layer3Alpha.
        const Colour colour = (static_cast<Colour>(alpha) << 24) | 0xFFFFFFu;
        Canvas.DrawPoint(Point2{static_cast<float>(star->X), static_cast<float>(star->Y)}, colour);
    }
}
