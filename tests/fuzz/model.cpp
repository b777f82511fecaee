// libFuzzer harness: vector model records. A malformed record raises one of the
// record reader's own errors; anything else escaping is a finding.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vector/VectorParticles.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        ParseModelRecord(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const EConvertError&) {
    } catch (const ERangeError&) {
    } catch (const EListError&) {
    }
    return 0;
}
