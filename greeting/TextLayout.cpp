#include "greeting/TextLayout.hpp"

#include <algorithm>

#include "greeting/FaceSet.hpp"
#include "platform/graphics/TypeFace.hpp"
#include "platform/text/UnicodeText.hpp"

namespace {

using platform::ScriptTag;
using platform::TextDirection;

struct Cluster {
    std::size_t begin = 0, end = 0;
    std::uint8_t level = 0;
    std::uint32_t script = 0;
    int slot = -1;
};

// A run shaped at once: clusters of one face file, script and level.
struct ShapingRun {
    std::size_t begin = 0, end = 0;
    std::uint8_t level = 0;
    std::uint32_t script = 0;
    int slot = 0;
};

bool Weak(std::uint32_t script) { return script == platform::kScriptCommon || script == platform::kScriptInherited; }

// Each cluster's script: that of its first character of a script of its own;
// digits, punctuation and spaces take the script of the cluster before them
// (at the start, of the first one after them that has one).
void ResolveScripts(std::u32string_view text, std::vector<Cluster>& clusters) {
    std::uint32_t previous = platform::kScriptCommon;
    for (Cluster& cluster : clusters) {
        cluster.script = platform::kScriptCommon;
        for (std::size_t i = cluster.begin; i < cluster.end; ++i) {
            const std::uint32_t script = platform::ScriptOf(text[i]);
            if (!Weak(script)) {
                cluster.script = script;
                break;
            }
        }
        if (Weak(cluster.script)) cluster.script = previous;
        previous = cluster.script;
    }
    std::uint32_t next = platform::kScriptCommon;
    for (auto it = clusters.rbegin(); it != clusters.rend(); ++it) {
        if (Weak(it->script)) it->script = next;
        next = it->script;
    }
}

// Whether the slot's slice draws every character of the cluster; the invisible
// ones (joiners) are the shaper's to handle.
bool Draws(const FaceSet& faces, int slot, std::u32string_view text, const Cluster& cluster) {
    for (std::size_t i = cluster.begin; i < cluster.end; ++i) {
        if (platform::KindOf(text[i]) == platform::CharacterKind::Format) continue;
        if (!faces.InSlice(slot, text[i]) || !faces.Face(slot).HasGlyph(text[i])) return false;
    }
    return true;
}

enum class Choice { Drawn, Pending, Undrawable };

// The first face, in the order of falling back for the cluster's script, that
// draws it: the script's own face, DejaVu, then (for a cluster of no script of
// its own) the others. A face missing from the machine is passed over; if the
// script's own is missing and no other face draws the cluster, the failure
// says so. A slice asked for and not there yet ends the search: which face
// draws the cluster is known once it is there.
Choice ChooseFace(FaceSet& faces, std::u32string_view text, CjkLanguage cjk, Cluster& cluster, LayoutFailure& failure) {
    const std::size_t first = FaceOfScript(cluster.script, cjk);
    std::vector<std::size_t> order{first};
    if (first != kDejaVuFace) order.push_back(kDejaVuFace);
    // A face made for another script never draws a letter DejaVu lacks; digits,
    // punctuation and signs may be anywhere.
    if (Weak(cluster.script)) {
        for (std::size_t face = 1; face < GreetingFaces().size(); ++face)
            if (face != first) order.push_back(face);
    }
    std::string missingFirst;
    for (const std::size_t face : order) {
        std::string missing;
        const int slot = faces.SlotFor(face, text[cluster.begin], missing);
        if (slot == FaceSet::kPendingSlot) return Choice::Pending;
        if (slot >= 0 && Draws(faces, slot, text, cluster)) {
            cluster.slot = slot;
            return Choice::Drawn;
        }
        if (face == first) missingFirst = missing;
    }
    // The character to name: the first of the cluster that no face has on its own.
    failure.character = cluster.begin;
    failure.missingFace = missingFirst;
    for (std::size_t i = cluster.begin; i < cluster.end; ++i) {
        if (platform::KindOf(text[i]) == platform::CharacterKind::Format) continue;
        const bool drawn = std::any_of(order.begin(), order.end(), [&](std::size_t face) {
            std::string ignored;
            const int slot = faces.SlotFor(face, text[i], ignored);
            return slot >= 0 && faces.Face(slot).HasGlyph(text[i]);
        });
        if (!drawn) {
            failure.character = i;
            break;
        }
    }
    return Choice::Undrawable;
}

std::vector<ShapingRun> ShapingRuns(const std::vector<Cluster>& clusters) {
    std::vector<ShapingRun> runs;
    for (const Cluster& cluster : clusters) {
        const bool joins = !runs.empty() && runs.back().level == cluster.level && runs.back().slot == cluster.slot &&
                           runs.back().script == cluster.script && !ShapedAlone(cluster.script) &&
                           runs.back().end == cluster.begin;
        if (joins) {
            runs.back().end = cluster.end;
        } else {
            runs.push_back(ShapingRun{cluster.begin, cluster.end, cluster.level, cluster.script, cluster.slot});
        }
    }
    return runs;
}

// Latin, Greek and Cyrillic are set without the optional ligatures (fi, fl), as
// the show has always set them; every other script gets its face's full shaping.
bool WithLigatures(std::uint32_t script) {
    return script != ScriptTag("Latn") && script != ScriptTag("Grek") && script != ScriptTag("Cyrl") && !Weak(script);
}

// Appends `glyphs` shaped in the face of `slot` at the pen. Each glyph moves the
// pen by its own advance and by what the run adds, each rounded to whole
// pixels: so a run with kerning places its glyphs exactly where the face's
// advances and kerning pairs, added one after another, put them.
void Place(const std::vector<platform::ShapedGlyph>& glyphs, int slot, TextLine& line, std::int32_t& pen) {
    for (const platform::ShapedGlyph& shaped : glyphs) {
        PlacedGlyph placed;
        placed.slot = slot;
        placed.glyph = shaped.glyph;
        placed.cluster = shaped.cluster;
        placed.x = pen + RoundPixels(shaped.xOffset);
        placed.y = -RoundPixels(shaped.yOffset);
        line.glyphs.push_back(placed);
        pen += RoundPixels(shaped.nominal) + RoundPixels(shaped.advance - shaped.nominal);
    }
}

}  // namespace

bool LayOutParagraph(FaceSet& faces, std::u32string_view text, TextDirection direction, CjkLanguage cjk, TextLine& out,
                     LayoutFailure& failure) {
    out = TextLine{};
    out.direction = direction;
    const std::vector<std::uint8_t> levels = platform::EmbeddingLevels(text, direction);
    const std::vector<std::size_t> bounds = platform::ClusterBounds(text);
    std::vector<Cluster> clusters;
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i)
        clusters.push_back(Cluster{bounds[i], bounds[i + 1], levels[bounds[i]]});
    ResolveScripts(text, clusters);
    // Every cluster is tried, so that all the slices the text needs are asked for at once.
    failure = LayoutFailure{};
    bool undrawable = false;
    for (Cluster& cluster : clusters) {
        LayoutFailure found;
        const Choice choice = ChooseFace(faces, text, cjk, cluster, found);
        if (choice == Choice::Pending) failure.pending = true;
        if (choice == Choice::Undrawable && !undrawable) {
            undrawable = true;
            failure.character = found.character;
            failure.missingFace = found.missingFace;
        }
    }
    if (failure.pending || undrawable) return false;

    const std::vector<ShapingRun> runs = ShapingRuns(clusters);
    std::vector<std::uint8_t> runLevels;
    for (const ShapingRun& run : runs) runLevels.push_back(run.level);
    std::int32_t pen = 0;
    for (const std::size_t index : platform::VisualOrder(runLevels)) {
        const ShapingRun& run = runs[index];
        platform::ShapeRequest request;
        request.rightToLeft = run.level % 2 == 1;
        request.script = run.script;
        request.language = GreetingFaces()[faces.FaceOf(run.slot)].language;
        request.ligatures = WithLigatures(run.script);
        Place(faces.Face(run.slot).Shape(text, run.begin, run.end, request), run.slot, out, pen);
    }
    out.width = pen;
    return true;
}

bool LayOutParagraph(FaceSet& faces, std::u32string_view text, TextDirection direction, TextLine& out,
                     LayoutFailure& failure) {
    return LayOutParagraph(faces, text, direction, CjkLanguageOf(text), out, failure);
}

bool LayOutGreetingText(FaceSet& faces, const std::vector<std::u32string>& lines, std::u32string_view gap,
                        CjkLanguage cjk, TextLine& out, LayoutFailure& failure, std::size_t& failedLine) {
    out = TextLine{};
    if (lines.empty()) return true;
    out.direction = platform::ParagraphDirection(lines.front(), TextDirection::LeftToRight);
    // The parts in the order of reading: line, gap, line, ...; each laid out on its own.
    struct Part {
        TextLine line;
        std::uint32_t start = 0;  // of its characters in the joined text
    };
    std::vector<Part> parts;
    std::uint32_t start = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            Part separator{{}, start};
            if (!LayOutParagraph(faces, gap, out.direction, cjk, separator.line, failure)) {
                failedLine = i;
                return false;
            }
            parts.push_back(std::move(separator));
            start += static_cast<std::uint32_t>(gap.size());
        }
        Part part{{}, start};
        const TextDirection direction = platform::ParagraphDirection(lines[i], out.direction);
        if (!LayOutParagraph(faces, lines[i], direction, cjk, part.line, failure)) {
            failedLine = i;
            return false;
        }
        parts.push_back(std::move(part));
        start += static_cast<std::uint32_t>(lines[i].size());
    }
    if (out.direction == TextDirection::RightToLeft) std::reverse(parts.begin(), parts.end());
    for (const Part& part : parts) {
        for (PlacedGlyph glyph : part.line.glyphs) {
            glyph.x += out.width;
            glyph.cluster += part.start;
            out.glyphs.push_back(glyph);
        }
        out.width += part.line.width;
    }
    return true;
}
