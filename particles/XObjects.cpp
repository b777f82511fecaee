/*
 * Sets and returns a TXObject's Angle toward a point from its Position.
 */
#include "particles/XObjects.hpp"

#include "platform/core/Trig.hpp"

double TXObject::AngleTo(double x, double y) {
    const Point2 d = Point2{static_cast<float>(x), static_cast<float>(y)} - Position;
    Angle = ArcTan2(d.y, d.x);
    return Angle;
}
