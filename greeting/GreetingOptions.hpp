#pragma once
// The command line of quorvane-greeting, the program that makes a greeting of
// the show for any name: a folder with the show's program and a media archive
// holding the greeting's records, the web page, or one HTML file.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "greeting/Greeting.hpp"

struct GreetingOptions {
    std::optional<std::string> name;
    std::vector<std::string> lines;  // in order; none: the lines GreetingFor gives
    std::optional<std::string> caption;
    std::optional<Colour> top, bottom;  // --colours TOP,BOTTOM
    std::filesystem::path song;         // a tracker module for song.mod
    std::filesystem::path picture;      // a PNG for shot.image
    std::filesystem::path out;          // the folder to make with the show's program
    std::filesystem::path web;          // the web page's folder to make
    std::filesystem::path html;         // the one HTML file to make, which plays the greeting from disk
    std::string url;                    // where the web page will be published; empty: not known
    std::filesystem::path video;        // an MP4 to record, when set
    bool portrait = false;              // the video for a phone's status: 720 × 1280, the caption above the show
    bool help = false;
    bool version = false;

    bool operator==(const GreetingOptions&) const = default;
};

// One option of the command line. Their table gives the parsing, the dispatch
// and --help, so an option is added in one place.
struct GreetingOption {
    std::string_view name;     // "--name"
    std::string_view alias{};  // "-h"; empty: none
    std::string_view value{};  // the value's placeholder in --help, "NAME"; empty: a flag, which takes none
    std::string_view help{};   // what it is, for --help
    // What --help adds in brackets (a limit, the default), made from the
    // greeting's own defaults and limits rather than copied; null: nothing.
    std::string (*note)() = nullptr;
    // Takes the option's value (empty for a flag) into `options`; false, with
    // `error` the words after the option's name, for a value it refuses. It has
    // no default: an option of the table without its own does not compile.
    struct Store {
        using Function = bool (*)(const std::string& value, GreetingOptions& options, std::string& error);
        constexpr Store(Function function) : take(function) {}
        Function take;
    } store;
};

// Every option, in the order --help lists them.
std::span<const GreetingOption> GreetingOptionTable();

// Reads the arguments after the program name. False, with a one-line `error`,
// for an unknown option, a missing or malformed value, a missing --name, or
// none of --out, --web and --html.
bool ParseGreetingOptions(const std::vector<std::string>& arguments, GreetingOptions& options, std::string& error);

// The greeting the options ask for: the name (without blanks around it) and its
// defaults where the options give nothing else.
Greeting RequestedGreeting(const GreetingOptions& options);

// The text of --help.
std::string GreetingUsage();
// The line --version prints.
std::string GreetingVersion();
