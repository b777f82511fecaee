#include "greeting/GreetingOptions.hpp"

#include "greeting/GreetingRecord.hpp"
#include "greeting/PageHead.hpp"
#include "platform/system/CommandLine.hpp"

namespace {

const char* const kValueOptions[] = {"--name",    "--line", "--caption", "--colours", "--song",
                                     "--picture", "--out",  "--web",     "--url",     "--video"};

bool IsFlag(std::string_view name) { return name == "--help" || name == "-h" || name == "--version"; }

bool TakesValue(std::string_view name) {
    for (const char* option : kValueOptions)
        if (name == option) return true;
    return false;
}

}  // namespace

bool ParseGreetingOptions(const std::vector<std::string>& arguments, GreetingOptions& options, std::string& error) {
    options = GreetingOptions{};
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // Both "--name Ada" and "--name=Ada".
        platform::CommandOption option;
        if (!platform::ReadCommandOption(arguments, i, IsFlag, TakesValue, option, error)) return false;
        const std::string& name = option.name;
        const std::string& value = option.value;
        if (name == "--help" || name == "-h") {
            options.help = true;
            continue;
        }
        if (name == "--version") {
            options.version = true;
            continue;
        }
        if (name == "--name") {
            options.name = value;
        } else if (name == "--line") {
            options.lines.push_back(value);
        } else if (name == "--caption") {
            options.caption = value;
        } else if (name == "--colours") {
            const std::size_t comma = value.find(',');
            const std::optional<Colour> top = ParseColour(value.substr(0, comma));
            const std::optional<Colour> bottom = comma == std::string::npos ? std::nullopt
                                                                            : ParseColour(value.substr(comma + 1));
            if (!top || !bottom) {
                error = "--colours takes two colours TOP,BOTTOM as RRGGBB or #RRGGBB, not '" + value + "'";
                return false;
            }
            options.top = top;
            options.bottom = bottom;
        } else if (name == "--url") {
            if (!PagePublishable(value)) {
                error = "--url takes the address the page will be published at, http://... or https://..., not '" +
                        value + "'";
                return false;
            }
            options.url = value;
        } else if (value.empty()) {
            error = name + " needs a non-empty path";
            return false;
        } else if (name == "--song") {
            options.song = value;
        } else if (name == "--picture") {
            options.picture = value;
        } else if (name == "--out") {
            options.out = value;
        } else if (name == "--web") {
            options.web = value;
        } else {
            options.video = value;
        }
    }
    if (options.help || options.version) return true;
    if (!options.name) {
        error = "--name is missing: whom is the greeting for? (see --help)";
        return false;
    }
    if (options.out.empty() && options.web.empty()) {
        error = "--out or --web is missing: the folder to make (see --help)";
        return false;
    }
    if (!options.url.empty() && options.web.empty()) {
        error = "--url goes with --web: it is where the web page will be published";
        return false;
    }
    return true;
}

Greeting RequestedGreeting(const GreetingOptions& options) {
    // Blanks around the name are no part of it (the caption and the first line say it).
    const std::string given = options.name.value_or("");
    std::string_view name = given;
    const std::size_t first = name.find_first_not_of(' ');
    name = first == std::string_view::npos ? name : name.substr(first, name.find_last_not_of(' ') - first + 1);
    Greeting greeting = GreetingFor(name);
    if (!options.lines.empty()) greeting.lines = options.lines;
    if (options.caption) greeting.caption = *options.caption;
    if (options.top) greeting.top = *options.top;
    if (options.bottom) greeting.bottom = *options.bottom;
    return greeting;
}

std::string GreetingUsage() {
    return "Usage: quorvane-greeting --name NAME [--line TEXT]... [options] --out DIR\n"
           "       quorvane-greeting --name NAME [--line TEXT]... [options] --web DIR\n"
           "Makes the Quorvane show into a greeting for NAME: DIR receives the show's\n"
           "program and a media.asdb whose logo spells NAME and whose text scrolls the\n"
           "greeting's lines. Run DIR/quorvane to play it; send the folder to someone with\n"
           "the same system. With --web, DIR receives the show's web page playing the\n"
           "greeting, for any static web server.\n"
           "\n"
           "Options:\n"
           "  --name NAME        whom the greeting is for; the logo spells it in capitals\n"
           "  --line TEXT        a line of the scrolling greeting (repeat for more, at most " +
           std::to_string(kMaxLines) +
           ";\n"
           "                     default: \"Happy Birthday NAME\" and a wish)\n"
           "  --caption TEXT     the window's caption (default \"Happy Birthday NAME!\")\n"
           "  --colours TOP,BOTTOM  the text's colours at the top and bottom of its line,\n"
           "                     RRGGBB or #RRGGBB (default C742FE,360243)\n"
           "  --song FILE        a tracker module to play instead of the show's tune\n"
           "  --picture FILE     a PNG to slide across the start instead of the cake\n"
           "  --out DIR          the folder to make (or to update, when it exists)\n"
           "  --web DIR          the web page's folder to make (or to update), with a\n"
           "                     preview still for link previews\n"
           "  --url URL          where the web page will be published (https://...), for\n"
           "                     the absolute addresses link previews need\n"
           "  --video FILE       also record the first 30 seconds to FILE (MP4, through\n"
           "                     quorvane-record)\n"
           "  --version          show the version\n"
           "  -h, --help         show this text\n";
}

std::string GreetingVersion() { return std::string("quorvane-greeting ") + QV_VERSION; }
