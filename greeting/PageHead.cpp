/*
 * Fills the web page's head template for a greeting and decides whether an address can serve as
 * the page's published folder. FillPageHead checks the url with PagePublishable, makes it a folder
 * address ending in "/", and builds the page and image addresses from it. It then replaces every
 * @QV_...@ placeholder in one left-to-right pass with its HTML-escaped value. Meta lines whose
 * content came out empty are removed last, so a page with no known address carries no half-filled
 * preview tags.
 */
#include "greeting/PageHead.hpp"

#include <algorithm>
#include <iterator>
#include <regex>
#include <utility>

namespace {

// Each run of CR, LF and tab becomes one blank, so "a\r\n\tb" gives "a b". The five characters
// that could end or break a quoted attribute are written as entities.
std::string Escaped(std::string_view value) {
    std::string out;
    bool inBreak = false;
    for (const char c : value) {
        const bool breaking = c == '\r' || c == '\n' || c == '\t';
        if (breaking) {
            if (!inBreak) out += ' ';
            inBreak = true;
            continue;
        }
        inBreak = false;
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

bool PagePublishable(std::string_view url, std::string& why) {
    why.clear();
    // The pattern needs a scheme, a non-empty host up to the first /, ? or #, and an optional rest
    // with no blanks. Anything else returns false with `why` left empty.
    static const std::regex address(R"(^https?://[^/?# \t\r\n]+([/?#][^ \t\r\n]*)?$)");
    if (!std::regex_match(url.begin(), url.end(), address)) return false;
    // After a match the first "//" is the scheme's, so `host` indexes the host's first character.
    const std::size_t host = url.find("//") + 2;
    const std::size_t query = url.find_first_of("?#", host);
    const std::string_view location = url.substr(0, query);
    // Without a "/" after the host there is no path, so there is no last part that could name a
    // file.
    const std::size_t slash = location.find('/', host) == std::string_view::npos ? std::string_view::npos
                                                                                 : location.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? std::string_view() : location.substr(slash + 1);
    const bool file = last.find('.') != std::string_view::npos;
    // A query or fragment is reported before a file name.
    if (query != std::string_view::npos) {
        why = std::string(url[query] == '?' ? "has a query (" : "has a fragment (") + std::string(url.substr(query)) +
              ")";
    } else if (file) {
        why = "names the file " + std::string(last);
    } else {
        return true;
    }
    std::string folder(file ? location.substr(0, slash + 1) : location);
    if (folder.back() != '/') folder += '/';
    why += ": give the page's folder, " + folder;
    return false;
}

bool FillPageHead(std::string_view pageTemplate, const PageHead& head, std::string& page, std::string& error) {
    std::string pageUrl, imageUrl = head.image;
    if (!head.url.empty()) {
        if (std::string why; !PagePublishable(head.url, why)) {
            error = "'" + head.url + "' " + (why.empty() ? "is not an http:// or https:// address" : why);
            return false;
        }
        // The folder the page lies in: the page and its image are found below it.
        pageUrl = head.url.back() == '/' ? head.url : head.url + "/";
        imageUrl = pageUrl + head.image;
    }
    const std::pair<std::string_view, std::string> values[] = {
        {"CAPTION", head.caption},
        {"DESCRIPTION", std::string(kPageDescription)},
        {"PAGE_URL", pageUrl},
        {"IMAGE_URL", imageUrl},
        {"IMAGE_WIDTH", std::to_string(head.imageSize.width)},
        {"IMAGE_HEIGHT", std::to_string(head.imageSize.height)},
        {"IMAGE_ALT", "A still of the show: " + head.caption},
    };

    // One pass over the template, so that no value is read as a placeholder.
    std::string filled;
    const std::string_view open = "@QV_";
    std::size_t at = 0;
    // Each @QV_ is paired with the next "@". The escaped value is appended, and scanning resumes
    // after that "@" in the template, so a value that holds @QV_ is never read as a placeholder.
    for (std::size_t p = pageTemplate.find(open); p != std::string_view::npos; p = pageTemplate.find(open, at)) {
        filled += pageTemplate.substr(at, p - at);
        const std::size_t end = pageTemplate.find('@', p + open.size());
        const std::string_view name = end == std::string_view::npos
                                          ? std::string_view()
                                          : pageTemplate.substr(p + open.size(), end - p - open.size());
        const auto value = std::find_if(std::begin(values), std::end(values),
                                        [&](const auto& v) { return v.first == name; });
        if (value == std::end(values)) {
            // An unknown name fails here, as does a @QV_ with no closing "@". Without a closing
            // "@" the error quotes twelve characters from the placeholder's start.
            error = "the page's template has a placeholder this program does not know: " +
                    std::string(pageTemplate.substr(p, end == std::string_view::npos ? 12 : end + 1 - p));
            return false;
        }
        filled += Escaped(value->second);
        at = end + 1;
    }
    filled += pageTemplate.substr(at);

    // A <meta> line whose content came out empty goes, with the line break before it.
    static const std::regex emptyMeta("\n<meta [^\n>]*content=\"\"[^\n>]*>");
    page = std::regex_replace(filled, emptyMeta, "");
    return true;
}
