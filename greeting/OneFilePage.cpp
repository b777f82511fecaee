/*
 * Builds one self-contained HTML file from the web page and later puts a greeting's archive into
 * it. MakeOneFileTemplate removes the link preview and fills the head from an empty PageHead. It
 * then writes each loaded stylesheet and script inline and puts FilesScript's base64 map of the
 * program files before the first script, with the archive's entry left as the placeholder.
 * CheckOneFileTemplate requires the placeholder exactly once. It runs as the template's last step
 * and again before FillOneFilePage splices the archive's base64 into that single place.
 */
#include "greeting/OneFilePage.hpp"

#include <algorithm>
#include <cctype>
#include <regex>
#include <span>

#include "greeting/Base64.hpp"
#include "greeting/PageHead.hpp"

namespace {

// The files of the show's program the page downloads, carried whole; the archive is the greeting's.
constexpr std::string_view kProgramFiles[] = {"quorvane.js", "quorvane.wasm"};
// The map's key for the archive, whose value stays the placeholder until FillOneFilePage replaces
// it.
constexpr std::string_view kArchiveName = "media.asdb";
// What would end an element written into the page before its end (a script's
// "<!--" would make the parser look for a "-->").
constexpr std::string_view kScriptEndings[] = {"</script", "<!--"};
constexpr std::string_view kStyleEndings[] = {"</style"};

// Case-insensitive, so "</SCRIPT" or "</Style" is refused like the lower-case form. Bytes pass
// through unsigned char because std::tolower is undefined for negative values other than EOF.
bool HoldsIgnoringCase(std::string_view text, std::string_view part) {
    const auto same = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    return std::search(text.begin(), text.end(), part.begin(), part.end(), same) != text.end();
}

// Counts occurrences that do not overlap, because each search resumes past the previous match:
// Count("aaaa", "aa") finds positions 0 and 2 and gives 2.
std::size_t Count(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// The script of the map web/page.js reads.
bool FilesScript(const PageFileReader& read, std::string& script, std::string& error) {
    // The first program file that cannot be read fails the whole script. The archive entry comes
    // last, without a trailing comma.
    script =
        "<script>\n"
        "// The show's program and the greeting's archive as base64, taken in place of downloads (page.js).\n"
        "var QuorvaneFiles = {\n";
    for (const std::string_view name : kProgramFiles) {
        std::string bytes;
        if (!read(std::string(name), bytes)) {
            error = "the show's program has no " + std::string(name);
            return false;
        }
        script += "  \"" + std::string(name) + "\": \"" + Base64(bytes, Base64Form::Standard) + "\",\n";
    }
    script += "  \"" + std::string(kArchiveName) + "\": \"" + std::string(kOneFileArchivePlaceholder) +
              "\"\n};\n</script>\n";
    return true;
}

}  // namespace

bool MakeOneFileTemplate(std::string_view pageTemplate, const PageFileReader& read, std::string& oneFile,
                         std::string& error) {
    // The head: no link preview, no caption.
    static const std::regex preview("\n<meta (property=\"og:|name=\"twitter:)[^\n>]*>");
    std::string page;
    // With no url, the page and image addresses and the caption come out empty. The preview's og:
    // and twitter: meta lines were already removed before the head is filled.
    if (!FillPageHead(std::regex_replace(std::string(pageTemplate), preview, ""), PageHead{}, page, error)) {
        return false;
    }

    // What the page loads from beside itself: each stylesheet and script is
    // written in; anything else would be missing from the file.
    static const std::regex loaded(R"re(<link rel="stylesheet" href="([^"]*)">|<script src="([^"]*)"></script>)re");
    // The inlined elements are removed first, so any src or href that remains and is not a data:
    // address is something the single file could not carry. The error names the first such value.
    static const std::regex elsewhere(R"re((src|href)="(?!data:)([^"]*)")re");
    const std::string rest = std::regex_replace(page, loaded, "");
    if (std::smatch other; std::regex_search(rest, other, elsewhere)) {
        error = "the page loads " + other[2].str() + ", which one file cannot carry";
        return false;
    }
    std::string out;
    bool mapped = false;
    std::size_t at = 0;
    // Walks the stylesheet and script elements in page order. The text between them is copied from
    // `at`, and each element is replaced by its file's contents.
    for (std::sregex_iterator match(page.begin(), page.end(), loaded), end; match != end; ++match) {
        // Group 2 matches only in the script alternative and group 1 only in the stylesheet
        // alternative.
        const bool script = (*match)[2].matched;
        const std::string name = (*match)[script ? 2 : 1].str();
        std::string text;
        if (!read(name, text)) {
            error = "the page's " + name + " is missing";
            return false;
        }
        const std::span<const std::string_view> endings = script ? std::span<const std::string_view>(kScriptEndings)
                                                                 : std::span<const std::string_view>(kStyleEndings);
        for (const std::string_view ending : endings) {
            if (HoldsIgnoringCase(text, ending)) {
                error = name + " holds \"" + std::string(ending) + "\", which would end its element in the page early";
                return false;
            }
        }
        // The added newline keeps the closing tag on a line of its own.
        if (!text.empty() && text.back() != '\n') text += '\n';
        out += page.substr(at, static_cast<std::size_t>(match->position()) - at);
        // The map goes in only once, before the first script, so it is defined before the page's
        // scripts run. A second copy would add a second placeholder and fail the final check.
        if (script && !mapped) {
            std::string files;
            if (!FilesScript(read, files, error)) return false;
            out += files;
            mapped = true;
        }
        out += script ? "<script>\n" + text + "</script>" : "<style>\n" + text + "</style>";
        at = static_cast<std::size_t>(match->position() + match->length());
    }
    if (!mapped) {
        error = "the page loads no script, so nothing would take the program from the file";
        return false;
    }
    out += page.substr(at);
    // The map adds one placeholder, so a count other than one here means an inlined file brought
    // its own.
    if (std::string unused; !CheckOneFileTemplate(out, unused)) {
        error = "the page's files hold the archive's placeholder " + std::string(kOneFileArchivePlaceholder) +
                " themselves";
        return false;
    }
    oneFile = std::move(out);
    return true;
}

bool CheckOneFileTemplate(std::string_view oneFileTemplate, std::string& error) {
    const std::size_t places = Count(oneFileTemplate, kOneFileArchivePlaceholder);
    if (places == 1) return true;
    error = std::string(places == 0 ? "holds no place for the archive" : "holds more than one place for the archive") +
            ": it is no one-file page's template";
    return false;
}

bool FillOneFilePage(std::string_view oneFileTemplate, std::string_view archive, std::string& page,
                     std::string& error) {
    if (!CheckOneFileTemplate(oneFileTemplate, error)) return false;
    // find cannot miss here, because the check above proved exactly one occurrence.
    const std::size_t at = oneFileTemplate.find(kOneFileArchivePlaceholder);
    const std::string base64 = Base64(archive, Base64Form::Standard);
    page.clear();
    // The placeholder's length is not subtracted, so the reservation is a little larger than the
    // result and one allocation suffices.
    page.reserve(oneFileTemplate.size() + base64.size());
    page.append(oneFileTemplate.substr(0, at)).append(base64);
    page.append(oneFileTemplate.substr(at + kOneFileArchivePlaceholder.size()));
    return true;
}
