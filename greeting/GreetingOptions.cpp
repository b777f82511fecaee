/*
 * Turns quorvane-greeting's command-line words into GreetingOptions, a Greeting and help text, all
 * driven by the single table kOptions. Each entry's store function checks and keeps its value.
 * FindOption, IsFlag and TakesValue tell the shared command-line reader which names take a value,
 * and GreetingUsage prints every entry with its help and default note, wrapped to 80 columns.
 * ParseGreetingOptions fills the options from a blank start, then checks how they combine.
 * RequestedGreeting lays the given name, lines, caption and colours over GreetingFor's defaults.
 */
#include "greeting/GreetingOptions.hpp"

#include <algorithm>

#include "greeting/GreetingRecord.hpp"
#include "greeting/PageHead.hpp"
#include "platform/system/CommandLine.hpp"

namespace {

// Keeps any value, the empty one too. When the option is repeated, the last value wins.
template <std::optional<std::string> GreetingOptions::*field>
bool StoreText(const std::string& value, GreetingOptions& options, std::string&) {
    options.*field = value;
    return true;
}

// An empty value is refused with an error. Any other value is kept as a path read from UTF-8.
template <std::filesystem::path GreetingOptions::*field>
bool StorePath(const std::string& value, GreetingOptions& options, std::string& error) {
    if (value.empty()) {
        error = "needs a non-empty path";
        return false;
    }
    options.*field = platform::PathFromUtf8(value);
    return true;
}

// Flags take no value. Naming the flag once or several times sets the same true.
template <bool GreetingOptions::*field>
bool StoreFlag(const std::string&, GreetingOptions& options, std::string&) {
    options.*field = true;
    return true;
}

// Each --line adds one more line after those before it, so their order on the command line is the
// order they scroll.
bool StoreLine(const std::string& value, GreetingOptions& options, std::string&) {
    options.lines.push_back(value);
    return true;
}

// Splits at the first comma, so "C742FE,#102030" gives top "C742FE" and bottom "#102030". With no
// comma the bottom is missing and the whole value is refused. Both colours are stored only when
// both parse, so a bad value leaves any earlier --colours untouched.
bool StoreColours(const std::string& value, GreetingOptions& options, std::string& error) {
    const std::size_t comma = value.find(',');
    const std::optional<Colour> top = ParseColour(value.substr(0, comma));
    const std::optional<Colour> bottom = comma == std::string::npos ? std::nullopt
                                                                    : ParseColour(value.substr(comma + 1));
    if (!top || !bottom) {
        error = "takes two colours TOP,BOTTOM as RRGGBB or #RRGGBB, not '" + value + "'";
        return false;
    }
    options.top = top;
    options.bottom = bottom;
    return true;
}

bool StoreUrl(const std::string& value, GreetingOptions& options, std::string& error) {
    // PagePublishable may give a reason. It is added as ": it ..." only when it is not empty.
    if (std::string why; !PagePublishable(value, why)) {
        error = "takes the address the page will be published at, http://... or https://..., not '" + value + "'" +
                (why.empty() ? "" : ": it " + why);
        return false;
    }
    options.url = value;
    return true;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// "C742FE", as --colours takes it.
std::string Hex(Colour colour) { return ColourText(colour).substr(1); }

// Entries appear in the help in this order. An entry with no value text is a flag. The note
// lambdas build their defaults only when the help is printed.
constexpr GreetingOption kOptions[] = {
    {.name = "--name",
     .value = "NAME",
     .help = "whom the greeting is for; the logo spells it in capitals",
     .store = StoreText<&GreetingOptions::name>},
    {.name = "--line",
     .value = "TEXT",
     .help = "a line of the scrolling greeting; repeat it for more",
     .note =
         [] {
             // The default lines are those GreetingFor gives the placeholder name, joined as "a",
             // "b", ...
             std::string lines;
             for (const std::string& line : GreetingFor("NAME").lines)
                 lines += (lines.empty() ? "" : ", ") + Quoted(line);
             return "at most " + std::to_string(kMaxLines) + "; default " + lines;
         },
     .store = StoreLine},
    {.name = "--caption",
     .value = "TEXT",
     .help = "the window's caption",
     .note = [] { return "default " + Quoted(GreetingFor("NAME").caption); },
     .store = StoreText<&GreetingOptions::caption>},
    {.name = "--colours",
     .value = "TOP,BOTTOM",
     .help = "the text's colours at the top and bottom of its line, RRGGBB or #RRGGBB",
     .note = [] { return "default " + Hex(DefaultGreeting().top) + "," + Hex(DefaultGreeting().bottom); },
     .store = StoreColours},
    {.name = "--song",
     .value = "FILE",
     .help = "a tracker module to play instead of the show's tune",
     .store = StorePath<&GreetingOptions::song>},
    {.name = "--picture",
     .value = "FILE",
     .help = "a PNG to slide across the start instead of the cake",
     .store = StorePath<&GreetingOptions::picture>},
    {.name = "--out",
     .value = "DIR",
     .help = "the folder to make (or to update, when it exists)",
     .store = StorePath<&GreetingOptions::out>},
    {.name = "--web",
     .value = "DIR",
     .help = "the web page's folder to make (or to update), with a preview still for link previews",
     .store = StorePath<&GreetingOptions::web>},
    {.name = "--html",
     .value = "FILE",
     .help = "one HTML file holding the show and the greeting, which plays in a browser opened from disk, with no "
             "web server and no network: a file to send",
     .store = StorePath<&GreetingOptions::html>},
    {.name = "--url",
     .value = "URL",
     .help = "the address of the folder the web page will be published in (http:// or https://; no file name, "
             "query or fragment), for the absolute addresses link previews need",
     .store = StoreUrl},
    {.name = "--video",
     .value = "FILE",
     .help = "also record the first 30 seconds to FILE (MP4, through quorvane-record)",
     .store = StorePath<&GreetingOptions::video>},
    {.name = "--portrait",
     .help = "record the video upright, 720 x 1280, for a phone's status or story: the show in the middle, the "
             "caption above it",
     .store = StoreFlag<&GreetingOptions::portrait>},
    {.name = "--version", .help = "show the version", .store = StoreFlag<&GreetingOptions::version>},
    {.name = "--help", .alias = "-h", .help = "show this text", .store = StoreFlag<&GreetingOptions::help>},
};

// Matches either the name or the alias. Most entries have an empty alias, so an empty name would
// match the first of them; the check on the next lines returns null for it instead.
const GreetingOption* FindOption(std::string_view name) {
    const auto found = std::find_if(std::begin(kOptions), std::end(kOptions), [&](const GreetingOption& option) {
        return name == option.name || name == option.alias;
    });
    return found == std::end(kOptions) || name.empty() ? nullptr : found;
}

// An option is a flag when its value text is empty. Unknown names are neither flags nor options
// that take a value.
bool IsFlag(std::string_view name) {
    const GreetingOption* option = FindOption(name);
    return option != nullptr && option->value.empty();
}

bool TakesValue(std::string_view name) {
    const GreetingOption* option = FindOption(name);
    return option != nullptr && !option->value.empty();
}

// `text` broken into lines of at most kWidth columns, the first starting at
// column `at`, the others at kColumn.
constexpr std::size_t kWidth = 80, kColumn = 21;
// Runs of spaces collapse to one. The first word always stays on the first line, however long.
// Example: at 75, "hello world" puts "hello" at columns 75–80; "world" would need 80+1+5=86 > 80
// columns, so it moves to a new line indented 21 columns. The result always ends in a newline.
std::string Wrapped(std::string_view text, std::size_t at) {
    std::string out;
    std::size_t column = at;
    bool first = true;
    for (std::size_t p = text.find_first_not_of(' '); p != std::string_view::npos;) {
        const std::size_t end = std::min(text.find(' ', p), text.size());
        const std::string_view word = text.substr(p, end - p);
        if (!first && column + 1 + word.size() > kWidth) {
            out += "\n" + std::string(kColumn, ' ');
            column = kColumn;
        } else if (!first) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        first = false;
        p = text.find_first_not_of(' ', end);
    }
    return out + "\n";
}

}  // namespace

std::span<const GreetingOption> GreetingOptionTable() { return kOptions; }

bool ParseGreetingOptions(const std::vector<std::string>& arguments, GreetingOptions& options, std::string& error) {
    // The options are reset first, so values from an earlier parse never carry over.
    options = GreetingOptions{};
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // Both "--name Ada" and "--name=Ada".
        platform::CommandOption read;
        // IsFlag and TakesValue tell the reader whether to take the next word or the text after
        // "=" as the value. When it fails, the error it set is returned as it is.
        if (!platform::ReadCommandOption(arguments, i, IsFlag, TakesValue, read, error)) return false;
        const GreetingOption& option = *FindOption(read.name);
        if (!option.store.take(read.value, options, error)) {
            // Store errors leave out the option's name, so it is put in front, e.g. "--song needs
            // a non-empty path".
            error = std::string(option.name) + " " + error;
            return false;
        }
    }
    // --help and --version skip the checks below, so either works alone.
    if (options.help || options.version) return true;
    if (!options.name) {
        error = "--name is missing: whom is the greeting for? (see --help)";
        return false;
    }
    // At least one of the three outputs must be asked for. Several may be given together.
    if (options.out.empty() && options.web.empty() && options.html.empty()) {
        error = "--out, --web or --html is missing: what to make (see --help)";
        return false;
    }
    if (!options.url.empty() && options.web.empty()) {
        error = "--url goes with --web: it is where the web page will be published";
        return false;
    }
    if (options.portrait && options.video.empty()) {
        error = "--portrait goes with --video: it is the video's form";
        return false;
    }
    return true;
}

// Only spaces are trimmed: "  Ada " becomes "Ada". A name of spaces only has no first non-space,
// so it is passed on unchanged.
Greeting RequestedGreeting(const GreetingOptions& options) {
    // Blanks around the name are no part of it (the caption and the first line say it).
    const std::string given = options.name.value_or("");
    std::string_view name = given;
    const std::size_t first = name.find_first_not_of(' ');
    name = first == std::string_view::npos ? name : name.substr(first, name.find_last_not_of(' ') - first + 1);
    Greeting greeting = GreetingFor(name);
    // Given lines replace all the default lines rather than adding to them. Each colour is
    // replaced only when given.
    if (!options.lines.empty()) greeting.lines = options.lines;
    if (options.caption) greeting.caption = *options.caption;
    if (options.top) greeting.top = *options.top;
    if (options.bottom) greeting.bottom = *options.bottom;
    return greeting;
}

std::string GreetingUsage() {
    std::string usage =
        "Usage: quorvane-greeting --name NAME [--line TEXT]... [options] --out DIR\n"
        "       quorvane-greeting --name NAME [--line TEXT]... [options] --web DIR\n"
        "       quorvane-greeting --name NAME [--line TEXT]... [options] --html FILE\n"
        "Makes the Quorvane show into a greeting for NAME: DIR receives the show's\n"
        "program and a media.asdb whose logo spells NAME and whose text scrolls the\n"
        "greeting's lines. Run DIR/quorvane to play it; send the folder to someone with\n"
        "the same system. With --web, DIR receives the show's web page playing the\n"
        "greeting, for any static web server. With --html, FILE is one web page that\n"
        "holds the show and plays the greeting in a browser opened from disk.\n"
        "\n"
        "Options:\n";
    for (const GreetingOption& option : kOptions) {
        std::string head = "  ";
        if (!option.alias.empty()) head += std::string(option.alias) + ", ";
        head += option.name;
        if (!option.value.empty()) head += " " + std::string(option.value);
        // A head that leaves at least two spaces before column 21 is padded out to it; "  --name
        // NAME" (13) gets 8 spaces. "  --colours TOP,BOTTOM" is 22 long, so it gets just two
        // spaces, and its help starts at column 24.
        head += head.size() + 2 <= kColumn ? std::string(kColumn - head.size(), ' ') : "  ";
        std::string help(option.help);
        // The note, such as a default, is added in brackets after the help and wrapped with it.
        if (option.note != nullptr) help += " (" + option.note() + ")";
        usage += head + Wrapped(help, head.size());
    }
    return usage;
}

std::string GreetingVersion() { return std::string("quorvane-greeting ") + QV_VERSION; }
