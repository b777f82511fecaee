/*
 * Writes the JavaScript that hands the program's greeting limits, defaults and link format to the
 * web pages. PageFactsScript gets the default greeting from GreetingFor for a marker name that no
 * valid greeting can contain. It splits the caption and each line at that marker, so a page can
 * put any name back in between the pieces. Every text value goes through JavaScriptString, which
 * yields literals made only of ASCII. The placeholder's "@" is escaped because this script is also
 * carried inside the one-file template.
 */
#include "greeting/PageFacts.hpp"

#include <cstdio>
#include <utility>

#include "greeting/Greeting.hpp"
#include "greeting/GreetingLink.hpp"
#include "greeting/GreetingRecord.hpp"
#include "greeting/OneFilePage.hpp"
#include "greeting/TextCheck.hpp"

namespace {

// A name no greeting can have (the checks refuse control characters), so that
// it is found only where GreetingFor put it.
constexpr std::string_view kMarker = "\x01";

std::string Escape(unsigned unit) {
    char text[8];
    std::snprintf(text, sizeof text, "\\u%04X", unit);
    return text;
}

// A JavaScript array literal of quoted strings: {"a", "b"} becomes ["a", "b"].
std::string Array(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i > 0 ? ", " : "") + JavaScriptString(items[i]);
    return out + "]";
}

// The one-file template's placeholder, its "@" written escaped: the template
// carries this script too, and holds the placeholder itself only once.
std::string OneFileArchivePlaceholder() {
    std::string text = JavaScriptString(kOneFileArchivePlaceholder);
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at))
        text.replace(at, 1, "\\u0040");
    return text;
}

}  // namespace

std::vector<std::string> PiecesAroundName(std::string_view text, std::string_view name) {
    std::vector<std::string> pieces;
    // Cuts at each occurrence from left to right, so n occurrences give n + 1 pieces: "Hi X, X!"
    // with name "X" gives "Hi ", ", " and "!". An empty name gives the whole text as a single
    // piece.
    for (std::size_t at = text.find(name); !name.empty() && at != std::string_view::npos; at = text.find(name)) {
        pieces.emplace_back(text.substr(0, at));
        text.remove_prefix(at + name.size());
    }
    pieces.emplace_back(text);
    return pieces;
}

std::string JavaScriptString(std::string_view utf8) {
    std::u32string characters;
    while (!utf8.empty()) {
        // One character at a time, so that a bad byte costs only itself.
        const auto lead = static_cast<unsigned char>(utf8.front());
        // The length is judged from the lead byte alone. When the sequence is cut short or does
        // not decode, only the lead byte is dropped and decoding resumes at the next byte.
        const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::u32string one;
        std::size_t badByte = 0;
        if (length <= utf8.size() && DecodeUtf8(utf8.substr(0, length), one, badByte)) {
            characters += one;
            utf8.remove_prefix(length);
        } else {
            characters += U'\uFFFD';
            utf8.remove_prefix(1);
        }
    }
    std::string out = "\"";
    for (const char32_t c : characters) {
        if (c == U'"' || c == U'\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else if (c <= 0xFFFF) {
            out += Escape(static_cast<unsigned>(c));
        } else {
            // A character beyond U+FFFF becomes a UTF-16 surrogate pair: U+1F600 gives offset
            // 0xF600, so the high unit is 0xD800 + 0x3D = 0xD83D and the low unit is 0xDC00 +
            // 0x200 = 0xDE00.
            const unsigned offset = static_cast<unsigned>(c) - 0x10000;
            out += Escape(0xD800 + (offset >> 10)) + Escape(0xDC00 + (offset & 0x3FF));
        }
    }
    return out + "\"";
}

std::string PageFactsScript() {
    // The marker stands in for the name, so its positions show where a real name lands in each
    // default text.
    const Greeting defaults = GreetingFor(kMarker);
    std::string lines = "[";
    for (std::size_t i = 0; i < defaults.lines.size(); ++i) {
        lines += (i > 0 ? ", " : "") + Array(PiecesAroundName(defaults.lines[i], kMarker));
    }
    lines += "]";
    const std::pair<std::string_view, std::string> facts[] = {
        {"maxLines", std::to_string(kMaxLines)},
        {"maxNameCharacters", std::to_string(kMaxNameCharacters)},
        {"maxCaptionCharacters", std::to_string(kMaxCaptionCharacters)},
        {"maxLineCharacters", std::to_string(kMaxLineCharacters)},
        {"captionAround", Array(PiecesAroundName(defaults.caption, kMarker))},
        {"linesAround", lines},
        {"top", JavaScriptString(ColourText(defaults.top))},
        {"bottom", JavaScriptString(ColourText(defaults.bottom))},
        {"linkPrefix", JavaScriptString(std::string(kGreetingLinkKey) + std::string(kGreetingLinkVersion) + ".")},
        {"oneFileTemplate", JavaScriptString(kOneFileTemplate)},
        {"oneFileArchive", OneFileArchivePlaceholder()},
    };
    std::string script =
        "// The greeting's limits and defaults and the link's format, written by the\n"
        "// build from the program's own (greeting/PageFacts.hpp): make.html reads them.\n"
        "var QuorvaneGreeting = Object.freeze({\n";
    // Each value is already a JavaScript literal (a number, an array or a quoted string) and is
    // written as is. A comma after the last property is valid in an object literal.
    for (const auto& [name, value] : facts) {
        script += "  " + std::string(name) + ": " + value + ",\n";
    }
    return script + "});\n";
}
