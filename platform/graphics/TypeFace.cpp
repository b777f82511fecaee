#include "platform/graphics/TypeFace.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace platform {

struct TypeFace::Handles {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Handles() {
        if (face != nullptr) FT_Done_Face(face);
        if (library != nullptr) FT_Done_FreeType(library);
    }
};

TypeFace::TypeFace(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}

TypeFace::~TypeFace() = default;

std::unique_ptr<TypeFace> TypeFace::Open(const std::filesystem::path& file, std::string& error) {
    auto handles = std::make_unique<Handles>();
    if (FT_Init_FreeType(&handles->library) != 0) {
        handles->library = nullptr;
        error = "cannot start FreeType";
        return nullptr;
    }
    const std::string name = file.string();
    if (FT_New_Face(handles->library, name.c_str(), 0, &handles->face) != 0) {
        handles->face = nullptr;
        error = "cannot open the font face " + name;
        return nullptr;
    }
    return std::unique_ptr<TypeFace>(new TypeFace(std::move(handles)));
}

bool TypeFace::SetPixelSize(std::int32_t pixels) {
    return pixels > 0 && FT_Set_Pixel_Sizes(handles_->face, 0, static_cast<FT_UInt>(pixels)) == 0;
}

std::string TypeFace::FamilyName() const {
    const char* name = handles_->face->family_name;
    return name != nullptr ? name : "";
}

std::int32_t TypeFace::Ascender() const {
    return static_cast<std::int32_t>(handles_->face->size->metrics.ascender >> 6);
}

std::int32_t TypeFace::Descender() const {
    return static_cast<std::int32_t>(-handles_->face->size->metrics.descender >> 6);
}

std::int32_t TypeFace::LineHeight() const {
    return static_cast<std::int32_t>(handles_->face->size->metrics.height >> 6);
}

bool TypeFace::HasGlyph(char32_t c) const { return FT_Get_Char_Index(handles_->face, static_cast<FT_ULong>(c)) != 0; }

bool TypeFace::RenderGlyph(char32_t c, GlyphCoverage& out) const {
    if (FT_Load_Char(handles_->face, static_cast<FT_ULong>(c), FT_LOAD_RENDER) != 0) return false;
    const FT_GlyphSlot slot = handles_->face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows > 0 && bitmap.width > 0) return false;
    out.width = static_cast<std::int32_t>(bitmap.width);
    out.height = static_cast<std::int32_t>(bitmap.rows);
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.advance = static_cast<std::int32_t>(slot->advance.x);
    out.coverage.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (std::int32_t row = 0; row < out.height; ++row)
        for (std::int32_t column = 0; column < out.width; ++column)
            out.coverage[static_cast<std::size_t>(row) * static_cast<std::size_t>(out.width) +
                         static_cast<std::size_t>(column)] = bitmap.buffer[row * bitmap.pitch + column];
    return true;
}

std::int32_t TypeFace::Kerning(char32_t left, char32_t right) const {
    const FT_Face face = handles_->face;
    if (!FT_HAS_KERNING(face)) return 0;
    FT_Vector delta{};
    const FT_UInt l = FT_Get_Char_Index(face, static_cast<FT_ULong>(left));
    const FT_UInt r = FT_Get_Char_Index(face, static_cast<FT_ULong>(right));
    if (FT_Get_Kerning(face, l, r, FT_KERNING_DEFAULT, &delta) != 0) return 0;
    return static_cast<std::int32_t>(delta.x);
}

}  // namespace platform
