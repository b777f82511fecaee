#pragma once
// A window timer: fires its handler on the main thread, between frames, once its
// interval has passed. Like a message-queue timer it keeps its own rhythm: the due
// times lie whole intervals apart from the start, however late the loop looks. It
// never catches up either: the firings a long frame missed merge into one, and the
// next is due at the first multiple of the interval after that frame.
#include <cstdint>
#include <functional>

namespace platform {

class WindowTimer {
public:
    using Handler = std::function<void()>;

    void SetInterval(std::uint32_t ms);
    // Interval and Enabled are read by the tests only (the peak meter's settings).
    std::uint32_t Interval() const { return interval_; }
    // Enabling (or a new interval while enabled) starts the interval afresh at the
    // next poll.
    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }
    void SetHandler(Handler handler) { handler_ = std::move(handler); }

    // Called by the loop with the current time in ms; fires the handler when due.
    // Returns whether it fired. An interval of 0 never fires.
    bool Poll(std::uint64_t nowMs);

private:
    std::uint32_t interval_ = 1000;
    bool enabled_ = false;
    bool started_ = false;
    std::uint64_t due_ = 0;
    Handler handler_;
};

}  // namespace platform
