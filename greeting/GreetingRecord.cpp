/*
 * Reads and writes greeting.xml, the record of a greeting, and the #RRGGBB colour text it uses.
 * ReadGreetingRecord parses the bytes as XML and takes the caption, logo and both colours in that
 * order, stopping at the first one missing. It then collects every <line> child in document order
 * and runs CheckGreeting with labels that carry the record's name, so every message begins
 * "greeting.xml: ". WriteGreetingRecord emits the same elements, escaping texts with
 * EscapeXmlAttribute and writing colours with ColourText.
 */
#include "greeting/GreetingRecord.hpp"

#include <cstdio>
#include <memory>

#include "greeting/TextCheck.hpp"
#include "platform/media/XmlReader.hpp"

// The apostrophe is left as it is; every attribute this file writes is in double quotes.
std::string EscapeXmlAttribute(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

namespace {

// The text with its control characters shown as '?', for a message of one line.
std::string Printable(std::string text) {
    // Bytes from 0x80 up pass unchanged, so UTF-8 sequences survive; only C0 controls and DEL turn
    // into '?'.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return text;
}

// -1 for any other character, which ParseColour takes as a refusal.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<Colour> ParseColour(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    // After the optional '#' there must be exactly six digits, so "#FFF" or seven digits are
    // refused.
    if (text.size() != 6) return std::nullopt;
    // The alpha byte starts at FF, so every parsed colour is opaque.
    Colour colour = 0xFF000000u;
    for (std::size_t i = 0; i < 6; ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0) return std::nullopt;
        // Digit i lands at bit 4 × (5 − i): "C742FE" puts 'C' in bits 20 to 23 and 'E' in bits 0
        // to 3, giving 0xFFC742FE.
        colour |= static_cast<Colour>(digit) << (4 * (5 - i));
    }
    return colour;
}

std::string ColourText(Colour colour) {
    char text[8];
    // Alpha is masked off, so 0xFFC742FE prints "#C742FE"; the 8-byte buffer holds the '#', six
    // digits and the terminator.
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(colour & 0xFFFFFFu));
    return text;
}

bool ReadGreetingRecord(std::span<const std::uint8_t> bytes, Greeting& out, std::string& error) {
    const std::string prefix = std::string(kGreetingRecord) + ": ";
    const std::unique_ptr<platform::XmlNode> root = platform::ParseXml(bytes);
    if (!root) {
        error = prefix + "not well-formed XML";
        return false;
    }
    if (root->Name() != "greeting") {
        error = prefix + "the root element is <" + root->Name() + ">, not <greeting>";
        return false;
    }
    // A text attribute of a child element, or none after saying which is missing.
    const auto text = [&](const char* element, const char* attribute) -> const std::string* {
        const std::string* value = platform::ChildNode(root.get(), element) != nullptr
                                       ? platform::ChildNode(root.get(), element)->FindAttribute(attribute)
                                       : nullptr;
        if (value == nullptr) error = prefix + "<" + element + "> with a " + attribute + " attribute is missing";
        return value;
    };
    Greeting greeting;
    // Each lookup runs only if the one before it succeeded, so `error` names just the first
    // missing piece, and a non-null `bottom` means all four were found.
    const std::string* caption = text("caption", "text");
    const std::string* logo = caption != nullptr ? text("logo", "text") : nullptr;
    const std::string* top = logo != nullptr ? text("colours", "top") : nullptr;
    const std::string* bottom = top != nullptr ? text("colours", "bottom") : nullptr;
    if (bottom == nullptr) return false;
    greeting.caption = *caption;
    greeting.name = *logo;
    const auto colour = [&](const char* which, const std::string& value, Colour& into) {
        const std::optional<Colour> parsed = ParseColour(value);
        if (!parsed) error = prefix + "<colours " + which + "> is '" + Printable(value) + "', not a colour #RRGGBB";
        // `into` is filled even on failure, but it belongs to the local greeting, so `out` stays
        // untouched.
        into = parsed.value_or(0);
        return parsed.has_value();
    };
    if (!colour("top", *top, greeting.top) || !colour("bottom", *bottom, greeting.bottom)) return false;
    for (std::int32_t i = 0; i < root->ChildCount(); ++i) {
        const platform::XmlNode* child = root->ChildAt(i);
        // Only <line> children are counted, so the number in the message is the failing line's
        // place among the lines.
        if (child->Name() != "line") continue;
        const std::string* line = child->FindAttribute("text");
        if (line == nullptr) {
            error = prefix + "<line> " + std::to_string(greeting.lines.size() + 1) + " has no text attribute";
            return false;
        }
        greeting.lines.push_back(*line);
    }
    // An empty problem means the texts passed.
    if (std::string problem = CheckGreeting(greeting,
                                            GreetingLabels{prefix + "logo", prefix + "caption", prefix + "line"});
        !problem.empty()) {
        error = problem;
        return false;
    }
    // `out` is assigned only here, after every check has passed.
    out = std::move(greeting);
    return true;
}

std::string WriteGreetingRecord(const Greeting& greeting) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<greeting>\n";
    xml += "  <caption text=\"" + EscapeXmlAttribute(greeting.caption) + "\"/>\n";
    xml += "  <logo text=\"" + EscapeXmlAttribute(greeting.name) + "\"/>\n";
    xml += "  <colours top=\"" + ColourText(greeting.top) + "\" bottom=\"" + ColourText(greeting.bottom) + "\"/>\n";
    // Lines are written in order and read back in document order, so their order survives a round
    // trip.
    for (const std::string& line : greeting.lines) xml += "  <line text=\"" + EscapeXmlAttribute(line) + "\"/>\n";
    xml += "</greeting>\n";
    return xml;
}
