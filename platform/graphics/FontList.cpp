/*
 * Loads fonts by splitting an "archive | record" path, finding the glyph page among the images
 * already in the image list, reading the descriptor record from the archive in the program folder
 * and handing both to Font::FromDescriptor. Each font that parses is appended to the list, so its
 * index is the count minus one and stays fixed.
 */
#include "platform/graphics/FontList.hpp"

#include <utility>

#include "platform/graphics/ImageList.hpp"
#include "platform/media/MediaArchive.hpp"

namespace platform {

namespace {

std::string_view Trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

bool SplitArchivePath(std::string_view path, std::string_view& archive, std::string_view& record) {
    const auto bar = path.find('|');
    if (bar == std::string_view::npos) return false;
    // Only the first bar splits, so "a.dat | b | c" gives archive "a.dat" and record "b | c".
    archive = Trim(path.substr(0, bar));
    record = Trim(path.substr(bar + 1));
    return !archive.empty() && !record.empty();
}

FontList::FontList(ImageList& images, Canvas& canvas, std::filesystem::path programFolder)
    : images_(images), canvas_(canvas), programFolder_(std::move(programFolder)) {}

std::int32_t FontList::LoadFont(std::string_view path, std::string_view imageName) {
    std::string_view archiveName, record;
    if (!SplitArchivePath(path, archiveName, record)) return -1;
    const Image* page = images_.FindImage(imageName);
    // The page is looked up before the archive is opened, so a missing image costs no file read.
    if (page == nullptr) return -1;

    MediaArchive archive(programFolder_ / std::filesystem::path(archiveName));
    std::vector<std::uint8_t> descriptor;
    if (!archive.ReadRecord(record, descriptor)) return -1;
    // The font points at the page and the canvas without owning them, so the image list's image
    // and the canvas must outlive this list's fonts.
    std::unique_ptr<Font> font = Font::FromDescriptor(descriptor, *page, canvas_);
    if (!font) return -1;
    fonts_.push_back(std::move(font));
    return Count() - 1;
}

Font* FontList::FontAt(std::int32_t index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return fonts_[static_cast<std::size_t>(index)].get();
}

}  // namespace platform
