#include "platform/audio/ModuleLength.hpp"

#include <libopenmpt/libopenmpt.hpp>

#include <cmath>
#include <ostream>

namespace platform {

bool ModuleLength(std::span<const std::uint8_t> data, double& seconds) {
    if (data.empty()) return false;
    // A stream without a buffer swallows libopenmpt's load warnings.
    std::ostream silent(nullptr);
    try {
        const openmpt::module module(data.data(), data.size(), silent);
        seconds = module.get_duration_seconds();
    } catch (...) {
        return false;
    }
    return std::isfinite(seconds) && seconds >= 0.0;
}

}  // namespace platform
