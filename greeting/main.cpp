// quorvane-greeting: makes the show into a greeting for any name, in a folder
// that holds the show's program and its media archive.
#include <cstdio>
#include <string>
#include <vector>

#include "greeting/GreetingMaker.hpp"
#include "greeting/GreetingOptions.hpp"
#include "platform/window/Window.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    GreetingOptions options;
    std::string error;
    if (!ParseGreetingOptions(arguments, options, error)) {
        std::fprintf(stderr, "quorvane-greeting: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(GreetingUsage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s\n", GreetingVersion().c_str());
        return 0;
    }
    // The show, its recorder and its archive lie beside this program.
    const MakeResult result = MakeGreeting(options, InstallationIn(platform::ProgramFolder()));
    std::fprintf(result.status == 0 ? stdout : stderr, "quorvane-greeting: %s\n", result.message.c_str());
    return result.status;
}
