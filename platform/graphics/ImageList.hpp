#pragma once
// The image list: owns every image the show draws with; images are looked up by
// name, ignoring the case of ASCII letters.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Image.hpp"
#include "platform/graphics/PngCodec.hpp"

namespace platform {

class MediaArchive;

class ImageList {
public:
    // Turns a record's bytes into pixels; DecodePng unless the owner hands in one
    // that may already have the result (decoded ahead on another thread).
    using PngDecoder = std::function<bool(std::span<const std::uint8_t> bytes, DecodedPng& out)>;
    void SetPngDecoder(PngDecoder decode) { decode_ = std::move(decode); }

    // Decodes the PNG record (pattern size from its `pattern-size` text chunk) and
    // names the image after the record. Returns the new index, or -1.
    std::int32_t AddImageFromArchive(std::string_view record, MediaArchive& archive, bool mipmap);
    // Takes a decoded image; returns its index.
    std::int32_t AddImage(std::unique_ptr<Image> image);

    Image* FindImage(std::string_view name) const;
    Image* ImageAt(std::int32_t index) const;
    std::int32_t Count() const { return static_cast<std::int32_t>(images_.size()); }

private:
    std::vector<std::unique_ptr<Image>> images_;
    PngDecoder decode_;
};

// ASCII letters compared without regard to case; other bytes exactly.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace platform
