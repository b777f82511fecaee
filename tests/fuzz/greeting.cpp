// libFuzzer harness: greeting.xml records, read as the show reads them, and a
// record that reads is written and read back to the same greeting.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "greeting/GreetingRecord.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Greeting greeting;
    std::string error;
    if (!ReadGreetingRecord({data, size}, greeting, error)) {
        if (error.empty() || error.find('\n') != std::string::npos) std::abort();  // one line, always
        return 0;
    }
    const std::string written = WriteGreetingRecord(greeting);
    Greeting again;
    if (!ReadGreetingRecord({reinterpret_cast<const std::uint8_t*>(written.data()), written.size()}, again, error) ||
        !(again == greeting)) {
        std::abort();
    }
    JoinGreetingLines(greeting.lines);
    return 0;
}
