/*
 * Checks that a greeting's texts can be drawn in the face set, then builds its four archive
 * records. MakeGreetingRecords first lays out the name in capitals at kLetteringPixels and each
 * line at kGreetingFontPixels only to find undrawable characters or missing slices. Only when
 * nothing is pending does it letter the logo, lay out the joined text and build the font atlas in
 * DejaVu. The pixel size is state shared on `faces`, so each phase sets it before it lays out;
 * records are appended only at the end, so a failed or pending call leaves `records` as it was.
 */
#include "greeting/GreetingRecords.hpp"

#include "greeting/FaceSet.hpp"
#include "greeting/FontAtlas.hpp"
#include "greeting/GreetingRecord.hpp"
#include "greeting/Lettering.hpp"
#include "greeting/TextLayout.hpp"
#include "greeting/UpperCase.hpp"
#include "platform/graphics/TypeFace.hpp"
#include "platform/text/UnicodeText.hpp"

namespace {

std::u32string Wide(std::string_view utf8) {
    std::u32string wide;
    std::size_t badByte = 0;
    // Invalid UTF-8 gives an empty string rather than a partial one.
    if (!DecodeUtf8(utf8, wide, badByte)) wide.clear();
    return wide;
}

// What `failure` of laying out `text` means, after the text's label.
MakeResult Undrawable(const std::string& label, std::u32string_view text, const LayoutFailure& failure) {
    // The index counts code points of the text, so a failure at index 3 is reported as "at
    // character 4".
    const char32_t c = text[failure.character];
    const std::string where = CodePointName(c) + " '" + EncodeUtf8(std::u32string_view(&c, 1)) + "' at character " +
                              std::to_string(failure.character + 1);
    // A face that is known but missing from the machine is status 1, while a character no face has
    // is status 2, an invalid text.
    if (!failure.missingFace.empty())
        return MakeResult{1, label + ": character " + where + " needs " + failure.missingFace};
    if (platform::IsPictographic(c))
        return MakeResult{2, label + ": emoji " + where + ": the greeting's faces draw no emoji"};
    return MakeResult{2, label + ": character " + where + " is in none of the greeting's faces"};
}

}  // namespace

Greeting NormalizedGreeting(const Greeting& greeting) {
    Greeting normalized = greeting;
    normalized.caption = platform::NormalizeNfc(greeting.caption);
    normalized.name = platform::NormalizeNfc(greeting.name);
    for (std::string& line : normalized.lines) line = platform::NormalizeNfc(line);
    return normalized;
}

MakeResult MakeGreetingRecords(const Greeting& greeting, FaceSet& faces, const GreetingLabels& labels,
                               std::vector<platform::ArchiveEntry>& records) {
    // `lines` holds each line after JoinGreetingWords, for the final layout; `everything` gathers
    // the texts as typed, caption included, so CjkLanguageOf sees them all.
    const std::u32string name = Wide(greeting.name);
    std::u32string everything = name + Wide(greeting.caption);
    std::vector<std::u32string> lines;
    for (const std::string& line : greeting.lines) {
        lines.push_back(Wide(JoinGreetingWords(line)));
        everything += Wide(line);
    }
    const CjkLanguage cjk = CjkLanguageOf(everything);

    // Every character of each text as typed, in some face: a failure names its
    // place. The name first, as its checks come first. Slices of faces asked
    // for and not there yet are asked for by every text before the greeting
    // waits for them.
    bool pending = false;
    const std::u32string capitals = UpperCase(name);
    if (!faces.SetPixelSize(kLetteringPixels)) return MakeResult{1, "the greeting's faces cannot be sized"};
    TextLine lettering;
    LayoutFailure failure;
    if (!LayOutParagraph(faces, capitals, platform::ParagraphDirection(capitals, platform::TextDirection::LeftToRight),
                         cjk, lettering, failure)) {
        // Only a failure that is not pending returns at once; a pending one is remembered and the
        // lines are still checked.
        if (!failure.pending) return Undrawable(labels.name, capitals, failure);
        pending = true;
    }
    if (!faces.SetPixelSize(kGreetingFontPixels)) return MakeResult{1, "the greeting's faces cannot be sized"};
    TextLine line;
    for (std::size_t i = 0; i < greeting.lines.size(); ++i) {
        const std::u32string typed = Wide(greeting.lines[i]);
        if (!LayOutParagraph(faces, typed, platform::TextDirection::LeftToRight, cjk, line, failure)) {
            if (!failure.pending) return Undrawable(labels.line + " " + std::to_string(i + 1), typed, failure);
            pending = true;
        }
    }
    // The gap between lines, in DejaVu.
    if (greeting.lines.size() > 1 &&
        !LayOutParagraph(faces, Wide(kGreetingLineGap), platform::TextDirection::LeftToRight, cjk, line, failure)) {
        // The gap's own failure is never reported as undrawable; only its pending state counts.
        pending = pending || failure.pending;
    }
    // DejaVu's alphabets, which every greeting needs: the logo is measured
    // against GLIMMERAX in them, and the font takes its line from them.
    std::string error;
    // Asking for DejaVu's slot for a space shows whether its slice still has to arrive.
    if (faces.SlotFor(kDejaVuFace, U' ', error) == FaceSet::kPendingSlot) pending = true;
    // `records` is untouched; the caller makes the records again once the slices are there.
    if (pending) return MakeResult{kFacesPending, "slices of the greeting's faces are not there yet"};

    LogoPicture logo;
    LetteringFit fit;
    if (!LetterLogo(faces, lettering, logo, fit, error))
        return MakeResult{2, labels.name + ": '" + greeting.name + "' " + error};

    // Set again because LetterLogo leaves the faces at kLetteringPixels.
    if (!faces.SetPixelSize(kGreetingFontPixels)) return MakeResult{1, "the greeting's faces cannot be sized"};
    TextLine text;
    std::size_t failedLine = 0;
    if (!LayOutGreetingText(faces, lines, Wide(kGreetingLineGap), cjk, text, failure, failedLine)) {
        // failedLine counts from 0 and is reported from 1.
        return MakeResult{1, labels.line + " " + std::to_string(failedLine + 1) + ": cannot be laid out"};
    }
    const int dejaVu = faces.SlotFor(kDejaVuFace, U' ', error);
    // With nothing pending, a negative slot is a real error, and SlotFor has written it.
    if (dejaVu < 0) return MakeResult{1, error};
    const std::u32string joined = Wide(JoinGreetingLines(greeting.lines));
    FontAtlas atlas;
    // DrawnPerCharacter chooses between an atlas of the joined text's characters and one of the
    // shaped glyphs of `text`.
    const bool built = DrawnPerCharacter(faces, faces.Face(dejaVu), text, joined)
                           ? BuildFontAtlas(faces.Face(dejaVu), CharactersOf(joined), atlas, error)
                           : BuildShapedFontAtlas(faces, faces.Face(dejaVu), text, joined, atlas, error);
    if (!built) return MakeResult{1, "the greeting's font: " + error};

    // The record is written from the greeting as given, so it holds the texts in whatever form the
    // caller passed.
    const std::string record = WriteGreetingRecord(greeting);
    records.push_back({kGreetingRecord, std::vector<std::uint8_t>(record.begin(), record.end())});
    records.push_back({kLogoRecord, EncodeLogoBmp(logo)});
    records.push_back({"font1.image", std::move(atlas.image)});
    records.push_back({"font1.xml", std::vector<std::uint8_t>(atlas.descriptor.begin(), atlas.descriptor.end())});
    return MakeResult{0, {}};
}
