/*
 * Renders glyphs of one face set into a single white RGBA page whose alpha is glyph coverage. The
 * glyphs are shelf-packed, and the page is encoded as PNG beside an XML descriptor. BuildFontAtlas
 * makes a per-character font keyed by code point with a kerning table. BuildShapedFontAtlas makes
 * a per-glyph font for one shaped line, listing each distinct glyph once plus the line's
 * placements. DrawnPerCharacter tells whether a shaped line places its glyphs exactly as the
 * per-character font would.
 */
#include "greeting/FontAtlas.hpp"

#include <algorithm>
#include <sstream>

#include "greeting/FaceSet.hpp"
#include "greeting/GreetingRecord.hpp"
#include "greeting/TextCheck.hpp"
#include "platform/graphics/PngCodec.hpp"
#include "platform/graphics/TypeFace.hpp"

namespace {

constexpr int kPageWidth = 512;  // of the font by character
// Pixels kept between glyphs and around the page edge, so filtering does not bleed one glyph into
// another.
constexpr int kPadding = 2;
// The font by glyph takes the narrowest of these that keeps its page no taller
// than wide; WebGL 2 promises textures of 2048 pixels, no larger.
constexpr int kShapedPageWidths[] = {512, 1024, 2048};

// `id` is the code point in the per-character font and the order of first appearance in the shaped
// one.
struct Glyph {
    char32_t id = 0;
    int x = 0, y = 0, width = 0, height = 0;
    int xoffset = 0, yoffset = 0, xadvance = 0;
    std::vector<std::uint8_t> coverage;  // width × height
};

struct Kerning {
    char32_t first = 0, second = 0;
    int amount = 0;
};

bool RenderGlyphs(platform::TypeFace& face, std::u32string_view characters, int ascender, std::vector<Glyph>& glyphs,
                  std::string& error) {
    for (const char32_t c : characters) {
        platform::GlyphCoverage rendered;
        if (!face.RenderGlyph(c, rendered)) {
            error = "cannot render character " + CodePointName(c);
            return false;
        }
        Glyph g;
        g.id = c;
        g.width = rendered.width;
        g.height = rendered.height;
        g.xoffset = rendered.left;
        // Offsets are measured down from the top of the line: ascender 20 and glyph top 15 give 5.
        g.yoffset = ascender - rendered.top;
        // The advance is in 26.6 fixed point, rounded to whole pixels: 650 gives (650 + 32) >> 6 =
        // 10.
        g.xadvance = (rendered.advance + 32) >> 6;
        g.coverage = std::move(rendered.coverage);
        glyphs.push_back(std::move(g));
    }
    return true;
}

// Shelf packing, in the glyphs' order; gives the page height.
int PackGlyphs(std::vector<Glyph>& glyphs, int pageWidth = kPageWidth) {
    int penX = kPadding, penY = kPadding, shelfHeight = 0;
    for (Glyph& g : glyphs) {
        // Blank glyphs take no room and keep x and y at 0, so DrawPage copies nothing for them.
        if (g.width == 0 || g.height == 0) {
            g.width = g.height = 0;
            continue;
        }
        // A glyph that would cross the right edge plus padding starts a new shelf below the
        // tallest glyph of the current one.
        if (penX + g.width + kPadding > pageWidth) {
            penX = kPadding;
            penY += shelfHeight + kPadding;
            shelfHeight = 0;
        }
        g.x = penX;
        g.y = penY;
        penX += g.width + kPadding;
        shelfHeight = std::max(shelfHeight, g.height);
    }
    // The height ends below the last shelf: a last shelf at y 40 that is 18 tall gives 40 + 18 + 2
    // = 60.
    return penY + shelfHeight + kPadding;
}

// White everywhere, so filtering at a glyph's rim fades its alpha, not its
// colour; the alpha is each glyph's coverage.
std::vector<std::uint8_t> DrawPage(const std::vector<Glyph>& glyphs, int pageHeight, int pageWidth = kPageWidth) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(pageWidth) * static_cast<std::size_t>(pageHeight) * 4, 0);
    for (std::size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
    for (const Glyph& g : glyphs)
        for (int row = 0; row < g.height; ++row)
            for (int column = 0; column < g.width; ++column)
                rgba[(static_cast<std::size_t>(g.y + row) * static_cast<std::size_t>(pageWidth) +
                      static_cast<std::size_t>(g.x + column)) *
                         4 +
                     3] = g.coverage[static_cast<std::size_t>(row) * static_cast<std::size_t>(g.width) +
                                     static_cast<std::size_t>(column)];
    return rgba;
}

// Every ordered pair of the glyphs whose kerning is not zero at this size.
std::vector<Kerning> ReadKernings(const platform::TypeFace& face, const std::vector<Glyph>& glyphs) {
    std::vector<Kerning> kernings;
    // Every ordered pair is tried, including a glyph with itself, so the cost grows with the
    // square of the glyph count.
    for (const Glyph& left : glyphs)
        for (const Glyph& right : glyphs) {
            // Kerning is in 26.6 units and shifted down, not rounded: -96 gives -2.
            const int amount = face.Kerning(left.id, right.id) >> 6;
            if (amount != 0) kernings.push_back(Kerning{left.id, right.id, amount});
        }
    return kernings;
}

// The descriptor up to its glyphs: what both forms have.
void DescriptorHead(std::ostringstream& xml, const std::string& faceNames, const FontAtlas& atlas, int ascender,
                    int pageWidth) {
    xml << "<?xml version=\"1.0\"?>\n<font>\n";
    xml << "  <info face=\"" << faceNames << "\" size=\"" << kGreetingFontPixels
        << "\" bold=\"1\" italic=\"0\" charset=\"\" unicode=\"1\" stretchH=\"100\" smooth=\"1\" aa=\"1\" "
           "padding=\"0,0,0,0\" spacing=\""
        << kPadding << "," << kPadding << "\"/>\n";
    xml << "  <common lineHeight=\"" << atlas.lineHeight << "\" base=\"" << ascender << "\" scaleW=\"" << pageWidth
        << "\" scaleH=\"" << atlas.pageHeight << "\" pages=\"1\" packed=\"0\"/>\n";
    // The page's file name is fixed; the image is handed over in `FontAtlas` rather than written
    // here.
    xml << "  <pages>\n    <page id=\"0\" file=\"font1.image\"/>\n  </pages>\n";
}

std::string Descriptor(const std::string& familyName, const FontAtlas& atlas, int ascender,
                       const std::vector<Glyph>& glyphs, const std::vector<Kerning>& kernings) {
    std::ostringstream xml;
    DescriptorHead(xml, familyName, atlas, ascender, kPageWidth);
    xml << "  <chars count=\"" << glyphs.size() << "\">\n";
    for (const Glyph& g : glyphs) {
        xml << "    <char id=\"" << static_cast<std::uint32_t>(g.id) << "\" x=\"" << g.x << "\" y=\"" << g.y
            << "\" width=\"" << g.width << "\" height=\"" << g.height << "\" xoffset=\"" << g.xoffset << "\" yoffset=\""
            << g.yoffset << "\" xadvance=\"" << g.xadvance << "\" page=\"0\" chnl=\"15\"/>\n";
    }
    xml << "  </chars>\n";
    xml << "  <kernings count=\"" << kernings.size() << "\">\n";
    for (const Kerning& k : kernings) {
        xml << "    <kerning first=\"" << static_cast<std::uint32_t>(k.first) << "\" second=\""
            << static_cast<std::uint32_t>(k.second) << "\" amount=\"" << k.amount << "\"/>\n";
    }
    xml << "  </kernings>\n</font>\n";
    return xml.str();
}

}  // namespace

std::u32string CharactersOf(std::u32string_view text) {
    std::u32string characters(text);
    // Sorted and deduplicated: "abca" gives "abc".
    std::sort(characters.begin(), characters.end());
    characters.erase(std::unique(characters.begin(), characters.end()), characters.end());
    return characters;
}

std::u32string PrintableAscii() {
    std::u32string characters;
    for (char32_t c = 32; c <= 126; ++c) characters += c;
    return characters;
}

bool BuildFontAtlas(platform::TypeFace& face, std::u32string_view characters, FontAtlas& out, std::string& error) {
    // The per-character font is always built at kGreetingFontPixels.
    if (!face.SetPixelSize(kGreetingFontPixels)) {
        error = "the face cannot be sized";
        return false;
    }
    // Hinted metrics are whole pixels.
    const int ascender = face.Ascender();
    out = FontAtlas{};
    out.lineHeight = face.LineHeight();
    std::vector<Glyph> glyphs;
    if (!RenderGlyphs(face, characters, ascender, glyphs, error)) return false;
    // Packing comes before drawing and encoding, because both need the page height.
    out.pageHeight = PackGlyphs(glyphs);
    const std::vector<std::uint8_t> rgba = DrawPage(glyphs, out.pageHeight);
    const std::vector<Kerning> kernings = ReadKernings(face, glyphs);
    if (!platform::EncodePng(out.image, IntSize{kPageWidth, out.pageHeight}, rgba)) {
        error = "cannot encode the glyph page";
        return false;
    }
    out.descriptor = Descriptor(face.FamilyName(), out, ascender, glyphs, kernings);
    out.glyphs = glyphs.size();
    out.kernings = kernings.size();
    return true;
}

bool DrawnPerCharacter(const FaceSet& faces, const platform::TypeFace& face, const TextLine& line,
                       std::u32string_view text) {
    // Each character must have exactly one glyph, in order.
    if (line.glyphs.size() != text.size()) return false;
    std::int32_t pen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const PlacedGlyph& placed = line.glyphs[i];
        // DejaVu's glyph of the character: its slices are one face's parts.
        if (faces.FaceOf(placed.slot) != kDejaVuFace || placed.cluster != i || placed.y != 0 ||
            placed.glyph != face.GlyphIndex(text[i])) {
            return false;
        }
        // The pen advances as the per-character font would place glyphs: kerning first, then the
        // rounded advance, in whole pixels.
        if (i > 0) pen += face.Kerning(text[i - 1], text[i]) >> 6;
        if (placed.x != pen) return false;
        platform::GlyphCoverage rendered;
        if (!face.RenderGlyph(text[i], rendered)) return false;
        pen += (rendered.advance + 32) >> 6;
    }
    // Any rounding drift from the shaped width makes the line not drawable per character.
    return pen == line.width;
}

bool BuildShapedFontAtlas(const FaceSet& faces, const platform::TypeFace& metrics, const TextLine& line,
                          std::u32string_view text, FontAtlas& out, std::string& error) {
    const int ascender = metrics.Ascender();
    out = FontAtlas{};
    out.lineHeight = metrics.LineHeight();
    // Each glyph once, in the order the line first shows it: the page is the
    // same whichever way the faces number their glyphs (a face's slice numbers
    // them anew).
    struct Key {
        int slot;
        std::uint32_t glyph;
        bool operator==(const Key&) const = default;
    };
    std::vector<Key> keys;
    // For each placed glyph, its index in `keys`, which is also its id on the page.
    std::vector<std::size_t> ids(line.glyphs.size());
    std::vector<Glyph> glyphs;
    std::string faceNames;
    std::vector<std::size_t> facesUsed;
    for (std::size_t i = 0; i < line.glyphs.size(); ++i) {
        const PlacedGlyph& placed = line.glyphs[i];
        const Key key{placed.slot, placed.glyph};
        const auto found = std::find(keys.begin(), keys.end(), key);
        // When the key is not found, this equals keys.size(), the index the key gets when it is
        // pushed next.
        ids[i] = static_cast<std::size_t>(found - keys.begin());
        if (found != keys.end()) continue;
        keys.push_back(key);
        platform::GlyphCoverage rendered;
        if (!faces.Face(placed.slot).RenderGlyphIndex(placed.glyph, rendered)) {
            error = "cannot render glyph " + std::to_string(placed.glyph) + " of " +
                    GreetingFaces()[faces.FaceOf(placed.slot)].name;
            return false;
        }
        Glyph g;
        g.id = static_cast<char32_t>(glyphs.size());
        g.width = rendered.width;
        g.height = rendered.height;
        g.xoffset = rendered.left;
        g.yoffset = ascender - rendered.top;
        g.coverage = std::move(rendered.coverage);
        glyphs.push_back(std::move(g));
        const std::size_t face = faces.FaceOf(placed.slot);
        if (std::find(facesUsed.begin(), facesUsed.end(), face) == facesUsed.end()) {
            facesUsed.push_back(face);
            // Face names are listed in the order the line first uses them, each once.
            faceNames += (faceNames.empty() ? "" : ", ") + std::string(GreetingFaces()[face].name);
        }
    }
    int pageWidth = kShapedPageWidths[0];
    // The narrowest width whose page is no taller than wide is kept. If a 512 page packs 700 tall,
    // 1024 is tried; if none fits, 2048 stays, however tall.
    for (const int width : kShapedPageWidths) {
        pageWidth = width;
        out.pageHeight = PackGlyphs(glyphs, width);
        if (out.pageHeight <= width) break;
    }
    const std::vector<std::uint8_t> rgba = DrawPage(glyphs, out.pageHeight, pageWidth);
    if (!platform::EncodePng(out.image, IntSize{pageWidth, out.pageHeight}, rgba)) {
        error = "cannot encode the glyph page";
        return false;
    }

    std::ostringstream xml;
    DescriptorHead(xml, faceNames, out, ascender, pageWidth);
    xml << "  <glyphs count=\"" << glyphs.size() << "\">\n";
    for (const Glyph& g : glyphs) {
        xml << "    <glyph id=\"" << static_cast<std::uint32_t>(g.id) << "\" x=\"" << g.x << "\" y=\"" << g.y
            << "\" width=\"" << g.width << "\" height=\"" << g.height << "\" xoffset=\"" << g.xoffset << "\" yoffset=\""
            << g.yoffset << "\" page=\"0\"/>\n";
    }
    xml << "  </glyphs>\n";
    // The text is escaped, since it goes inside an attribute.
    xml << "  <text value=\"" << EscapeXmlAttribute(EncodeUtf8(text)) << "\" direction=\""
        << (line.direction == platform::TextDirection::RightToLeft ? "rtl" : "ltr") << "\" width=\"" << line.width
        << "\">";
    for (std::size_t i = 0; i < line.glyphs.size(); ++i) {
        // Each placement is written as id,x,y, eight per row.
        xml << (i % 8 == 0 ? "\n    " : " ") << ids[i] << "," << line.glyphs[i].x << "," << line.glyphs[i].y;
    }
    xml << "\n  </text>\n</font>\n";
    out.descriptor = xml.str();
    out.glyphs = glyphs.size();
    return true;
}
