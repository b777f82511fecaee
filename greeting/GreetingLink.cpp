/*
 * Writes and reads the greeting link's fragment. EncodeGreetingLink packs the colours, line count,
 * name, caption and lines into fields that each end in a line feed, then writes them as base64url
 * after the key and version. DecodeGreetingLink finds the key, checks the version and size,
 * decodes, splits the fields and checks the head. It then rebuilds the greeting through
 * RequestedGreeting and CheckGreeting, as for command-line options.
 */
#include "greeting/GreetingLink.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "greeting/Base64.hpp"
#include "greeting/GreetingOptions.hpp"
#include "greeting/GreetingRecord.hpp"

namespace {

constexpr std::string_view kDamaged = "The link's greeting is damaged: ";

// A character of the link as a message shows it.
std::string Shown(char c) {
    // Printable ASCII other than the blank is quoted; blanks, control bytes and bytes from 0x7F up
    // are shown in hex, so a message never carries a raw control byte.
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7F) return std::string("'") + c + "'";
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(byte));
    return text;
}

// The bytes of base64url text; the bits beyond the last whole byte are dropped.
bool FromBase64Url(std::string_view text, std::string& out, std::string& error) {
    std::size_t badAt = 0;
    if (FromBase64(text, Base64Form::Url, out, badAt)) return true;
    // badAt counts from zero, so one is added: a bad first character is reported as character 1.
    error = std::string(kDamaged) + "character " + std::to_string(badAt + 1) + " of its data is " + Shown(text[badAt]) +
            ", which a greeting link never holds";
    return false;
}

// The fragment's value for the key, or none.
std::optional<std::string_view> GreetingValue(std::string_view fragment) {
    if (!fragment.empty() && fragment.front() == '#') fragment.remove_prefix(1);
    while (!fragment.empty()) {
        const std::size_t end = fragment.find('&');
        const std::string_view part = fragment.substr(0, end);
        // The key is matched as a prefix of each part, so the first part that begins with it wins,
        // and the rest of that part, up to the next '&', is the value.
        if (part.substr(0, kGreetingLinkKey.size()) == kGreetingLinkKey) return part.substr(kGreetingLinkKey.size());
        if (end == std::string_view::npos) break;
        fragment.remove_prefix(end + 1);
    }
    return std::nullopt;
}

bool AllDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

GreetingLabels GreetingLinkLabels() {
    return GreetingLabels{"The link's name", "The link's caption", "The link's line"};
}

std::string EncodeGreetingLink(const Greeting& greeting) {
    const Greeting defaults = GreetingFor(greeting.name);
    // When the lines equal GreetingFor's for the same name, the count is written as 0 and no lines
    // follow; a default caption is likewise written as an empty field.
    const bool defaultLines = greeting.lines == defaults.lines;
    // Dropping ColourText's first character leaves six characters per colour; the decoder accepts
    // only a head of exactly 13 characters.
    std::string text = ColourText(greeting.top).substr(1) + ColourText(greeting.bottom).substr(1) +
                       std::to_string(defaultLines ? 0 : greeting.lines.size()) + "\n";
    text += greeting.name + "\n";
    text += (greeting.caption == defaults.caption ? std::string() : greeting.caption) + "\n";
    if (!defaultLines)
        for (const std::string& line : greeting.lines) text += line + "\n";
    return std::string(kGreetingLinkKey) + std::string(kGreetingLinkVersion) + "." + Base64(text, Base64Form::Url);
}

bool DecodeGreetingLink(std::string_view fragment, Greeting& out, std::string& error,
                        Greeting (*normalize)(const Greeting&)) {
    const std::optional<std::string_view> value = GreetingValue(fragment);
    if (!value) {
        error = "The page's address holds no greeting (#" + std::string(kGreetingLinkKey) + "...)";
        return false;
    }
    const std::size_t dot = value->find('.');
    const std::string_view version = value->substr(0, dot);
    // Fails both with no dot and with a version that is empty or not all digits: "1abc" and ".abc"
    // are both refused here.
    if (dot == std::string_view::npos || !AllDigits(version)) {
        error = std::string(kDamaged) + "it does not begin with its version (" + std::string(kGreetingLinkKey) +
                std::string(kGreetingLinkVersion) + ".)";
        return false;
    }
    if (version != kGreetingLinkVersion) {
        error = "The link's greeting has version " + std::string(version.substr(0, 9)) +
                ", which this page cannot read";
        return false;
    }
    const std::string_view data = value->substr(dot + 1);
    // The size is capped before decoding, so oversized data is refused without that work.
    if (data.size() > kMaxGreetingLinkData) {
        error = std::string(kDamaged) + "its " + std::to_string(data.size()) +
                " characters are more than any greeting needs";
        return false;
    }
    std::string text;
    if (!FromBase64Url(data, text, error)) return false;

    // The fields, each up to its line feed.
    std::vector<std::string_view> fields;
    std::string_view rest = text;
    // Only text up to the last line feed becomes fields; anything after it stays in rest and is
    // refused below as trailing data.
    for (std::size_t end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
        fields.push_back(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    const std::string cutShort = "The link's greeting is cut short: open the whole link as it was sent";
    if (fields.empty()) {
        error = cutShort;
        return false;
    }
    const std::string_view head = fields[0];
    const std::optional<Colour> top = ParseColour(head.substr(0, 6));
    const std::optional<Colour> bottom = head.size() >= 12 ? ParseColour(head.substr(6, 6)) : std::nullopt;
    // The head holds two six-character colours and one digit, so a link can name at most nine
    // lines.
    if (head.size() != 13 || !top || !bottom || !AllDigits(head.substr(12))) {
        error = std::string(kDamaged) + "it does not begin with its two colours and its number of lines";
        return false;
    }
    const std::size_t lines = static_cast<std::size_t>(head[12] - '0');
    // The name and caption fields plus n lines make 3 + n fields: with a count of 2, four fields
    // means the link was cut short, and six means it is damaged.
    if (fields.size() < 3 + lines) {
        error = cutShort;
        return false;
    }
    if (fields.size() > 3 + lines || !rest.empty()) {
        error = std::string(kDamaged) + "it goes on after its " + std::to_string(lines) + " lines";
        return false;
    }

    // As quorvane-greeting takes its options: the same defaults, the same checks.
    GreetingOptions options;
    options.name = std::string(fields[1]);
    // An empty caption field leaves options.caption unset, not set to an empty string.
    if (!fields[2].empty()) options.caption = std::string(fields[2]);
    for (std::size_t i = 0; i < lines; ++i) options.lines.emplace_back(fields[3 + i]);
    options.top = top;
    options.bottom = bottom;
    Greeting greeting = RequestedGreeting(options);
    if (normalize != nullptr) greeting = normalize(greeting);
    if (std::string problem = CheckGreeting(greeting, GreetingLinkLabels()); !problem.empty()) {
        error = problem;
        return false;
    }
    // out is written only here, after every check has passed, so any failure leaves it untouched.
    out = std::move(greeting);
    return true;
}
