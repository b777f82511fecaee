// libFuzzer harness: the fragment of a page's address, read as the page's show
// reads a greeting link. What reads is a greeting that passed the checks; its
// own link reads back to the same greeting.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "greeting/GreetingLink.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view fragment(reinterpret_cast<const char*>(data), size);
    Greeting greeting;
    std::string error;
    if (!DecodeGreetingLink(fragment, greeting, error)) {
        if (error.empty() || error.find('\n') != std::string::npos) std::abort();  // one line, always
        return 0;
    }
    if (!CheckGreeting(greeting, GreetingLinkLabels()).empty()) std::abort();
    Greeting again;
    if (!DecodeGreetingLink(EncodeGreetingLink(greeting), again, error) || !(again == greeting)) std::abort();
    return 0;
}
