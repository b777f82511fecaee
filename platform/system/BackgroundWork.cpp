#include "platform/system/BackgroundWork.hpp"

#include "platform/core/Target.hpp"

#include <system_error>

namespace platform {

BackgroundWork::BackgroundWork(std::function<void()> work) {
#ifdef QV_BACKGROUND_THREAD
    try {
        // A copy: when no thread can be made, `work` is still whole for the fallback.
        thread_ = std::thread(work);
    } catch (const std::system_error&) {
        // No thread to be had (the system's limit): the work is done here instead.
        if (work) work();
    }
#else
    if (work) work();
#endif
}

BackgroundWork::~BackgroundWork() { Wait(); }

void BackgroundWork::Wait() {
#ifdef QV_BACKGROUND_THREAD
    if (thread_.joinable()) thread_.join();
#endif
}

}  // namespace platform
