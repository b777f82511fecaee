/*
 * Wraps one FreeType face and a HarfBuzz font made from it, all held in a Handles struct that
 * TypeFace owns and that releases them in order. Open starts a FreeType library, feeds the face
 * from a std::filebuf through a stream of read and close callbacks, and creates the HarfBuzz font
 * with the same load flags that rendering uses. The metric, render, kerning and shape calls all
 * work at the size SetPixelSize last set, and SetPixelSize tells HarfBuzz too, so shaped positions
 * and rendered glyphs share one scale. Metrics come back in whole pixels; advances, kerning and
 * shaping results stay in 26.6 units.
 */
#include "platform/graphics/TypeFace.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <fstream>
#include <system_error>

namespace platform {

namespace {

// FreeType reads a face's file through a stream of ours rather than by its
// name: on Windows it would take the name in the ANSI code page, which cannot
// spell every folder a program may be unpacked in.
unsigned long ReadFaceFile(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
    // `descriptor.pointer` holds the Handles' filebuf, set by Open.
    auto& file = *static_cast<std::filebuf*>(stream->descriptor.pointer);
    // pubseekpos reports failure as streampos(-1).
    const bool moved = file.pubseekpos(static_cast<std::streamoff>(offset), std::ios::in) != std::streampos(-1);
    // A count of 0 asks only to move, and is answered with 0 for success.
    if (count == 0) return moved ? 0 : 1;
    // A read whose seek failed delivers 0 bytes.
    if (!moved) return 0;
    // Near the end of the file sgetn may return fewer than `count` bytes; that count is passed
    // back as it is.
    return static_cast<unsigned long>(file.sgetn(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(count)));
}

// Nothing to close: the filebuf belongs to Handles and is closed when it is destroyed.
void CloseFaceFile(FT_Stream) {}

}  // namespace

struct TypeFace::Handles {
    // The face's file, open while the face is: declared before it, so closed after it.
    std::filebuf file;
    FT_StreamRec stream{};
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    hb_font_t* font = nullptr;  // HarfBuzz's view of `face`, sized with it
    FT_Int32 loadFlags = FT_LOAD_DEFAULT;
    // The destructor body runs before any member is destroyed, so the font, then the face, then
    // the library are released while `file` and `stream` still exist.
    ~Handles() {
        if (font != nullptr) hb_font_destroy(font);
        if (face != nullptr) FT_Done_Face(face);
        if (library != nullptr) FT_Done_FreeType(library);
    }
};

TypeFace::TypeFace(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}

TypeFace::~TypeFace() = default;

std::unique_ptr<TypeFace> TypeFace::Open(const std::filesystem::path& file, std::string& error, int index,
                                         bool hinted) {
    auto handles = std::make_unique<Handles>();
    if (FT_Init_FreeType(&handles->library) != 0) {
        // Reset so the destructor does not pass an unset handle to FT_Done_FreeType.
        handles->library = nullptr;
        error = "cannot start FreeType";
        return nullptr;
    }
    const std::u8string utf8 = file.u8string();
    // The UTF-8 bytes serve only the error message, the same on every system.
    const std::string name(utf8.begin(), utf8.end());
    std::error_code failure;
    // The stream's size must be known up front; if it cannot be read, the open fails at the check
    // below.
    const std::uintmax_t size = std::filesystem::file_size(file, failure);
    FT_Open_Args arguments{};
    arguments.flags = FT_OPEN_STREAM;
    arguments.stream = &handles->stream;
    handles->stream.size = failure ? 0 : static_cast<unsigned long>(size);
    handles->stream.descriptor.pointer = &handles->file;
    handles->stream.read = ReadFaceFile;
    handles->stream.close = CloseFaceFile;
    // The checks run in order: the index and size first, the file opened only then, and FreeType
    // given the face only on an open file; a negative index never reaches FreeType.
    if (index < 0 || failure || handles->file.open(file, std::ios::in | std::ios::binary) == nullptr ||
        FT_Open_Face(handles->library, &arguments, index, &handles->face) != 0) {
        // Reset so the destructor skips FT_Done_Face.
        handles->face = nullptr;
        // The face number appears only for index > 0, as in "cannot open the font face a.ttc (face
        // 2)".
        error = "cannot open the font face " + name + (index > 0 ? " (face " + std::to_string(index) + ")" : "");
        return nullptr;
    }
    handles->loadFlags = hinted ? FT_LOAD_DEFAULT : FT_LOAD_NO_HINTING;
    // Not the referenced form: the face belongs to the handles, which outlive the font.
    handles->font = hb_ft_font_create(handles->face, nullptr);
    // HarfBuzz loads glyphs with the same hinting as RenderGlyphIndex, so shaped advances match
    // rendered ones.
    hb_ft_font_set_load_flags(handles->font, handles->loadFlags);
    return std::unique_ptr<TypeFace>(new TypeFace(std::move(handles)));
}

bool TypeFace::SetPixelSize(std::int32_t pixels) {
    if (pixels <= 0 || FT_Set_Pixel_Sizes(handles_->face, 0, static_cast<FT_UInt>(pixels)) != 0) return false;
    // Makes HarfBuzz reread the face's new scale; without it shaping would keep the old size.
    hb_ft_font_changed(handles_->font);
    return true;
}

std::string TypeFace::FamilyName() const {
    const char* name = handles_->face->family_name;
    return name != nullptr ? name : "";
}

std::int32_t TypeFace::Ascender() const {
    // The metrics are 26.6, and the shift drops the fraction: an ascender of 1216 gives 19 pixels.
    return static_cast<std::int32_t>(handles_->face->size->metrics.ascender >> 6);
}

std::int32_t TypeFace::Descender() const {
    // FreeType's descender is negative; it is negated before the shift, so -320 gives 5 pixels.
    return static_cast<std::int32_t>(-handles_->face->size->metrics.descender >> 6);
}

std::int32_t TypeFace::LineHeight() const {
    return static_cast<std::int32_t>(handles_->face->size->metrics.height >> 6);
}

// Glyph index 0 is the face's missing glyph.
bool TypeFace::HasGlyph(char32_t c) const { return GlyphIndex(c) != 0; }

std::uint32_t TypeFace::GlyphIndex(char32_t c) const {
    return FT_Get_Char_Index(handles_->face, static_cast<FT_ULong>(c));
}

bool TypeFace::RenderGlyph(char32_t c, GlyphCoverage& out) const { return RenderGlyphIndex(GlyphIndex(c), out); }

bool TypeFace::RenderGlyphIndex(std::uint32_t glyph, GlyphCoverage& out) const {
    // FT_LOAD_RENDER puts a bitmap in the slot; `loadFlags` adds no-hinting when the face was
    // opened unhinted.
    if (FT_Load_Glyph(handles_->face, glyph, FT_LOAD_RENDER | handles_->loadFlags) != 0) return false;
    const FT_GlyphSlot slot = handles_->face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // Only 8-bit grey bitmaps are copied, but an empty bitmap such as a space's passes in any mode
    // and gives zero-sized coverage with its advance.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows > 0 && bitmap.width > 0) return false;
    out.width = static_cast<std::int32_t>(bitmap.width);
    out.height = static_cast<std::int32_t>(bitmap.rows);
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    // Still 26.6: a 10-pixel advance is 640.
    out.advance = static_cast<std::int32_t>(slot->advance.x);
    out.coverage.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    // FreeType rows are `pitch` bytes apart, so each row is copied on its own into the tightly
    // packed width × height array.
    for (std::int32_t row = 0; row < out.height; ++row)
        for (std::int32_t column = 0; column < out.width; ++column)
            out.coverage[static_cast<std::size_t>(row) * static_cast<std::size_t>(out.width) +
                         static_cast<std::size_t>(column)] = bitmap.buffer[row * bitmap.pitch + column];
    return true;
}

std::int32_t TypeFace::Kerning(char32_t left, char32_t right) const {
    const FT_Face face = handles_->face;
    // A face without a kerning table answers 0 without any lookup.
    if (!FT_HAS_KERNING(face)) return 0;
    FT_Vector delta{};
    const FT_UInt l = FT_Get_Char_Index(face, static_cast<FT_ULong>(left));
    const FT_UInt r = FT_Get_Char_Index(face, static_cast<FT_ULong>(right));
    // The delta comes scaled to the current size, in 26.6.
    if (FT_Get_Kerning(face, l, r, FT_KERNING_DEFAULT, &delta) != 0) return 0;
    return static_cast<std::int32_t>(delta.x);
}

std::vector<ShapedGlyph> TypeFace::Shape(std::u32string_view text, std::size_t begin, std::size_t end,
                                         const ShapeRequest& request) const {
    std::vector<ShapedGlyph> glyphs;
    // An empty or out-of-range run gives no glyphs and creates no buffer.
    if (begin >= end || end > text.size()) return glyphs;
    hb_buffer_t* buffer = hb_buffer_create();
    static_assert(sizeof(char32_t) == sizeof(std::uint32_t));
    // The whole text goes in with the run as offset and length, so the characters around it are
    // context only and clusters index the whole text: "abcd" with begin 1 and end 3 shapes "bc"
    // with clusters 1 and 2.
    hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(text.data()), static_cast<int>(text.size()),
                        static_cast<unsigned>(begin), static_cast<int>(end - begin));
    hb_buffer_set_direction(buffer, request.rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    // The script tag is used directly as HarfBuzz's script value.
    hb_buffer_set_script(buffer, static_cast<hb_script_t>(request.script));
    if (!request.language.empty()) {
        hb_buffer_set_language(
            buffer, hb_language_from_string(request.language.data(), static_cast<int>(request.language.size())));
    }
    // A cluster is what the text's characters make together; the shaper keeps each whole.
    hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_GRAPHEMES);
    // Value 0 over the whole buffer turns standard and contextual ligatures off; these features
    // are passed only when ligatures are not wanted.
    const hb_feature_t noLigatures[] = {
        {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END}};
    hb_shape(handles_->font, buffer, request.ligatures ? nullptr : noLigatures, request.ligatures ? 0 : 2);

    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, &count);
    glyphs.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        ShapedGlyph glyph;
        glyph.glyph = info[i].codepoint;
        glyph.cluster = info[i].cluster;
        glyph.advance = position[i].x_advance;
        // The glyph's own advance without the run's adjustments, so advance minus nominal is what
        // shaping added.
        glyph.nominal = hb_font_get_glyph_h_advance(handles_->font, info[i].codepoint);
        glyph.xOffset = position[i].x_offset;
        glyph.yOffset = position[i].y_offset;
        glyphs.push_back(glyph);
    }
    // Destroyed only after copying, since `info` and `position` point into the buffer.
    hb_buffer_destroy(buffer);
    return glyphs;
}

}  // namespace platform
