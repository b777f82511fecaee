#pragma once
// The font list: owns the fonts loaded from descriptors in a media archive. Each
// font's glyph page is an image already in the image list; the list draws on
// the canvas it was given. Image list and canvas are referred to, not owned.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/graphics/Font.hpp"

namespace platform {

class Canvas;
class ImageList;

class FontList {
public:
    FontList(ImageList& images, Canvas& canvas, std::filesystem::path programFolder);

    // `path` is "<archive> | <record>": the archive's file name relative to the
    // program folder, a vertical bar, the descriptor's record name; blanks around
    // the bar are ignored. `imageName` names the glyph page in the image list.
    // Returns the new font's index, or -1 when the path has no bar or an empty
    // side, the image is not in the list, the archive or record cannot be read,
    // or the descriptor does not parse.
    std::int32_t LoadFont(std::string_view path, std::string_view imageName);

    Font* FontAt(std::int32_t index) const;
    std::int32_t Count() const { return static_cast<std::int32_t>(fonts_.size()); }

private:
    ImageList& images_;
    Canvas& canvas_;
    std::filesystem::path programFolder_;
    std::vector<std::unique_ptr<Font>> fonts_;
};

// Splits "<archive> | <record>" at the first bar, trimming spaces and tabs from
// both parts; false when there is no bar or either part is empty.
[[nodiscard]] bool SplitArchivePath(std::string_view path, std::string_view& archive, std::string_view& record);

}  // namespace platform
