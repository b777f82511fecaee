#include "greeting/FaceSet.hpp"

#include <system_error>

#include "platform/graphics/TypeFace.hpp"

FaceSet::Locator FaceSet::InSystemFolders() {
    return [](const GreetingFace& face, char32_t) { return std::filesystem::path(face.folder) / face.file; };
}

FaceSet::Locator FaceSet::InFolder(std::filesystem::path folder) {
    return [folder = std::move(folder)](const GreetingFace& face, char32_t) { return folder / face.file; };
}

FaceSet::FaceSet(Locator locator) : locator_(std::move(locator)) {}

FaceSet::~FaceSet() = default;

int FaceSet::SlotFor(std::size_t face, char32_t c, std::string& error) {
    const GreetingFace& wanted = GreetingFaces()[face];
    const std::filesystem::path file = locator_(wanted, c);
    // A face cut into slices has none for a character it lacks.
    if (file.empty()) return -1;
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].id == face && slots_[i].file == file) return static_cast<int>(i);
    std::error_code failure;
    std::string opening;
    std::unique_ptr<platform::TypeFace> opened;
    if (std::filesystem::is_regular_file(file, failure)) {
        opened = platform::TypeFace::Open(file, opening, wanted.index, wanted.hinted);
    }
    if (!opened || (pixels_ > 0 && !opened->SetPixelSize(pixels_))) {
        error = wanted.name + std::string(" is missing (") + file.string() + "): install the package " + wanted.package;
        return -1;
    }
    slots_.push_back(Slot{face, file, std::move(opened)});
    return static_cast<int>(slots_.size() - 1);
}

bool FaceSet::SetPixelSize(int pixels) {
    pixels_ = pixels;
    for (Slot& slot : slots_)
        if (!slot.face->SetPixelSize(pixels)) return false;
    return true;
}
