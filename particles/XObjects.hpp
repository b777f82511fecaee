#pragma once
// The positioned scene object that particle systems are built on.
#include "platform/core/Types.hpp"

class TXObject {
public:
    virtual ~TXObject() = default;

    // Advances the object by dt seconds.
    virtual void Update(float dt) = 0;
    // Turns the object toward (x, y): Angle := the direction from Position to the
    // point (both narrowed to float32 first); returns the new Angle. The design's;
    // nothing in the show calls it.
    virtual double AngleTo(double x, double y);

    Point2 Position{};   // screen pixels
    float Angle = 0.0f;  // radians
};
