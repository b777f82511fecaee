#pragma once
// A rectangular area of the window that receives the rendered frames. Objects
// that read its client size (the vector engine, the peak meter) hold a reference
// to it and read the size afresh every time.
#include <cstdint>

namespace platform {

class Panel {
public:
    Panel(std::int32_t width, std::int32_t height) : width_(width), height_(height) {}

    std::int32_t ClientWidth() const { return width_; }
    std::int32_t ClientHeight() const { return height_; }
    void SetSize(std::int32_t width, std::int32_t height) {
        width_ = width;
        height_ = height;
    }

private:
    std::int32_t width_;
    std::int32_t height_;
};

}  // namespace platform
