#pragma once
// One piece of work run beside the calling thread: it starts when the object is
// made, and Wait() (or the destructor) returns once it has ended. Where the
// build has no threads (a web build without them) the work runs at once, inside
// the constructor, so callers are written the same way for both.
//
// The work must not let an exception escape; whatever it produces is read only
// after Wait().
#include <functional>

#include "platform/core/Target.hpp"

#ifdef QV_BACKGROUND_THREAD
#include <thread>
#endif

namespace platform {

class BackgroundWork {
public:
    explicit BackgroundWork(std::function<void()> work);
    ~BackgroundWork();
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    // Returns once the work has ended; at once when it already has.
    void Wait();

private:
#ifdef QV_BACKGROUND_THREAD
    std::thread thread_;
#endif
};

}  // namespace platform
