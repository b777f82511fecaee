/*
 * Runs the document checker over files and whole archives. RunCheck takes each path in turn: for a
 * .asdb or .zip file it reads every .xml and .v3d record except font descriptors, and for any
 * other path it reads the file whole. CheckRecord then sends each record to the model, greeting or
 * particle-document checker, and Print writes the findings through FormatFinding. Inside an
 * archive, the archive supplies the images unless the caller named an image source. NearestName
 * gives the checkers a case-blind closest match for their suggestions.
 */
#include "tools/xpview/Check.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include "greeting/GreetingRecord.hpp"
#include "platform/media/MediaArchive.hpp"
#include "platform/media/XmlReader.hpp"

namespace xpview {

namespace {

// Only ASCII A–Z are folded; other bytes, including those of UTF-8 sequences, compare as they are.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Levenshtein distance using a single row: row[j] is the cost for the current prefix of a against
// the first j characters of b, and diagonal carries the previous row's value at j − 1. Case is
// ignored, so "Rate" against "rate" gives 0 and "rat" against "rate" gives 1.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const std::size_t change = LowerAscii(a[i - 1]) == LowerAscii(b[j - 1]) ? 0 : 1;
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + change});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Only text is folded, so the suffix must be written in lower case, as every caller writes it;
// "a.XML" ends with ".xml".
bool EndsWith(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (LowerAscii(text[text.size() - suffix.size() + i]) != suffix[i]) return false;
    }
    return true;
}

std::string_view AsText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A record or file: a model when its name says .v3d, a greeting when its root is
// <greeting> (read as the show reads greeting.xml), otherwise a particle document.
std::vector<Finding> CheckRecord(std::string_view name, std::span<const std::uint8_t> bytes,
                                 const CheckOptions& options) {
    // The name decides before any parsing, so a .v3d record is never read as XML.
    if (EndsWith(name, ".v3d")) return CheckModelRecord(AsText(bytes));
    if (const std::unique_ptr<platform::XmlNode> root = platform::ParseXml(bytes);
        root != nullptr && root->Name() == "greeting") {
        Greeting greeting;
        std::string error;
        if (ReadGreetingRecord(bytes, greeting, error)) return {};
        return {Finding{1, 1, true, error}};
    }
    return CheckParticleDocument(bytes, options);
}

std::size_t Print(std::FILE* out, std::string_view name, const std::vector<Finding>& findings) {
    for (const Finding& f : findings) std::fprintf(out, "%s\n", FormatFinding(name, f).c_str());
    return findings.size();
}

}  // namespace

// On a tie the earlier candidate wins, because only a strictly smaller distance replaces best.
std::string_view NearestName(std::string_view name, std::span<const std::string_view> known) {
    std::string_view best;
    std::size_t bestDistance = 0;
    for (std::string_view candidate : known) {
        const std::size_t d = EditDistance(name, candidate);
        if (best.empty() || d < bestDistance) {
            best = candidate;
            bestDistance = d;
        }
    }
    return best;
}

// For example, name "a.xml" with a warning at 3:5 gives "a.xml:3:5: warning: " followed by the
// message.
std::string FormatFinding(std::string_view name, const Finding& f) {
    return std::string(name) + ":" + std::to_string(f.line) + ":" + std::to_string(f.column) +
           (f.error ? ": error: " : ": warning: ") + f.message;
}

int RunCheck(std::span<const std::filesystem::path> files, const CheckOptions& options, std::FILE* out) {
    std::size_t found = 0;
    bool unreadable = false;
    for (const std::filesystem::path& file : files) {
        const std::string name = file.string();
        // Archives are recognised by their name alone; any other path is read as a single record.
        if (EndsWith(name, ".asdb") || EndsWith(name, ".zip")) {
            // Every particle document and model record of the archive; the font
            // descriptor is the other kind of XML record and is left alone.
            platform::MediaArchive archive(file);
            if (!archive.EnsureOpen()) {
                std::fprintf(stderr, "xpview: cannot open the archive %s\n", name.c_str());
                unreadable = true;
                continue;
            }
            CheckOptions inArchive = options;
            // The copy leaves the caller's options unchanged for the files that follow.
            if (inArchive.images == nullptr) inArchive.images = &archive;
            for (const std::string& record : archive.RecordNames()) {
                if (!EndsWith(record, ".xml") && !EndsWith(record, ".v3d")) continue;
                std::vector<std::uint8_t> bytes;
                if (!archive.ReadRecord(record, bytes)) {
                    std::fprintf(stderr, "xpview: cannot read %s from the archive %s\n", record.c_str(), name.c_str());
                    unreadable = true;
                    continue;
                }
                if (EndsWith(record, ".xml")) {
                    const std::unique_ptr<platform::XmlNode> root = platform::ParseXml(bytes);
                    if (root != nullptr && root->Name() == "font") continue;
                }
                // Findings name the record as "archive|record", so each line says which archive it
                // came from.
                found += Print(out, name + "|" + record, CheckRecord(record, bytes, inArchive));
            }
            continue;
        }
        std::ifstream in(file, std::ios::binary);
        std::error_code error;
        // The regular-file test rejects folders, which an ifstream may still open.
        if (!in || !std::filesystem::is_regular_file(file, error)) {
            std::fprintf(stderr, "xpview: cannot read %s\n", name.c_str());
            unreadable = true;
            continue;
        }
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        found += Print(out, name, CheckRecord(name, bytes, options));
    }
    // A file that could not be read outweighs findings: the exit code is 2 even if other files had
    // findings.
    if (unreadable) return 2;
    return found == 0 ? 0 : 1;
}

}  // namespace xpview
