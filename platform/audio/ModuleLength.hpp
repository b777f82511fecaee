#pragma once
// How long a tracker module plays once through, for checking a song before it
// goes into a media archive.
#include <cstdint>
#include <span>

namespace platform {

// The module's length in seconds (its first pass, without repeats); false when
// libopenmpt cannot open the data as a module.
[[nodiscard]] bool ModuleLength(std::span<const std::uint8_t> data, double& seconds);

}  // namespace platform
