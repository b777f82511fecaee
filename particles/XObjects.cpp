#include "particles/XObjects.hpp"

#include <cmath>

double TXObject::AngleTo(double x, double y) {
    const Point2 d = Point2{static_cast<float>(x), static_cast<float>(y)} - Position;
    Angle = static_cast<float>(std::atan2(d.y, d.x));
    return Angle;
}
