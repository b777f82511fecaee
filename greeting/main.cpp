// quorvane-greeting: makes the show into a greeting for any name, in a folder
// that holds the show's program and its media archive, or in the show's web page.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "greeting/GreetingMaker.hpp"
#include "greeting/GreetingOptions.hpp"
#include "platform/system/ProgramFolder.hpp"
#include "platform/system/CommandLine.hpp"

// The web page's index.html as a template (web/index.html), compiled in by the build.
extern const std::uint8_t kPageTemplateData[];
extern const std::size_t kPageTemplateSize;

int main(int argc, char** argv) {
    const std::vector<std::string> arguments = platform::CommandArguments(argc, argv);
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
    // The show, its recorder, its archive and its web page lie beside this program.
    ShowInstallation installation = InstallationIn(platform::ProgramFolder());
    installation.pageTemplate.assign(reinterpret_cast<const char*>(kPageTemplateData), kPageTemplateSize);
    const MakeResult result = MakeGreeting(options, installation);
    std::fprintf(result.status == 0 ? stdout : stderr, "quorvane-greeting: %s\n", result.message.c_str());
    return result.status;
}
