/*
 * Owns images in the order they are added, either decoded from PNG records of an archive or handed
 * in ready-made. It finds them by index or by name, ignoring the case of ASCII letters.
 */
#include "platform/graphics/ImageList.hpp"

#include "platform/media/MediaArchive.hpp"

namespace platform {

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only A–Z fold, so "Logo.PNG" matches "logo.png", but bytes of other letters, UTF-8
        // included, must be equal.
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::int32_t ImageList::AddImageFromArchive(std::string_view record, MediaArchive& archive, bool mipmap) {
    std::vector<std::uint8_t> bytes;
    if (!archive.ReadRecord(record, bytes)) return -1;
    DecodedPng png;
    // A decoder set through SetPngDecoder replaces DecodePng entirely.
    if (!(decode_ ? decode_(bytes, png) : DecodePng(bytes, png))) return -1;
    return AddImage(
        std::make_unique<Image>(std::string(record), png.size, png.patternSize, std::move(png.rgba), mipmap));
}

std::int32_t ImageList::AddImage(std::unique_ptr<Image> image) {
    images_.push_back(std::move(image));
    return Count() - 1;
}

Image* ImageList::FindImage(std::string_view name) const {
    for (const auto& image : images_) {
        // With duplicate names, the image added first is returned.
        if (SameNameIgnoringCase(image->Name(), name)) return image.get();
    }
    return nullptr;
}

Image* ImageList::ImageAt(std::int32_t index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return images_[static_cast<std::size_t>(index)].get();
}

}  // namespace platform
