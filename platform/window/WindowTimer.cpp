#include "platform/window/WindowTimer.hpp"

namespace platform {

void WindowTimer::SetInterval(std::uint32_t ms) {
    interval_ = ms;
    started_ = false;
}

void WindowTimer::SetEnabled(bool enabled) {
    if (enabled != enabled_) started_ = false;
    enabled_ = enabled;
}

bool WindowTimer::Poll(std::uint64_t nowMs) {
    if (!enabled_ || interval_ == 0) return false;
    if (!started_) {
        started_ = true;
        due_ = nowMs + interval_;
        return false;
    }
    if (nowMs < due_) return false;
    // The next due time on the timer's own grid strictly after now.
    due_ += (nowMs - due_) / interval_ * interval_ + interval_;
    if (handler_) handler_();
    return true;
}

}  // namespace platform
