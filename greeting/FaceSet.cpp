/*
 * Opens each slice of a greeting face at most once and hands it out by slot number. A Locator maps
 * a face and slice name to a file: the whole face in system folders or in one folder, or a slice
 * file in a slice folder. The slice folder reports files not yet present as pending and records
 * their names. SlotFor finds or opens the slot for a character. SetPixelSize sizes every open slot
 * and remembers the size for slots opened later.
 */
#include "greeting/FaceSet.hpp"

#include <algorithm>
#include <system_error>

#include "greeting/FaceSlices.hpp"
#include "platform/core/Target.hpp"
#include "platform/graphics/TypeFace.hpp"

FaceSet::Locator FaceSet::InSystemFolders() {
    // The slice is ignored: the whole face file stands for every slice.
    return [](std::size_t face, const std::string&) {
        const GreetingFace& f = GreetingFaces()[face];
        return FaceFile{std::filesystem::path(f.folder) / f.file, f.index};
    };
}

FaceSet::Locator FaceSet::InFolder(std::filesystem::path folder) {
    return [folder = std::move(folder)](std::size_t face, const std::string&) {
        const GreetingFace& f = GreetingFaces()[face];
        return FaceFile{folder / f.file, f.index};
    };
}

FaceSet::Locator FaceSet::OfInstallation([[maybe_unused]] const std::filesystem::path& programFolder) {
#ifdef QV_FACES_BESIDE_PROGRAM
    return InFolder(programFolder / "faces");
#else
    return InSystemFolders();
#endif
}

FaceSet::Locator FaceSet::InSlices(std::filesystem::path folder, std::vector<std::string>& wanted) {
    // `wanted` is captured by reference, so it must outlive the locator.
    return [folder = std::move(folder), &wanted](std::size_t face, const std::string& slice) {
        const std::string name = SliceFileName(face, slice);
        std::error_code failure;
        if (std::filesystem::is_regular_file(folder / name, failure)) {
            // A whole face keeps its index; a face cut out of a collection is the file's only one.
            return FaceFile{folder / name, slice == "all" ? GreetingFaces()[face].index : 0};
        }
        if (std::filesystem::exists(folder / (name + ".absent"), failure)) return FaceFile{};
        // Each missing name is recorded once, however often it is asked for.
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end()) wanted.push_back(name);
        return FaceFile{{}, 0, true};
    };
}

FaceSet::FaceSet(Locator locator) : locator_(std::move(locator)) {}

FaceSet::~FaceSet() = default;

int FaceSet::SlotFor(std::size_t face, char32_t c, std::string& error) {
    const std::string slice = SliceOf(face, c);
    // An empty slice means the face is not meant to draw `c`.
    if (slice.empty()) return -1;
    // Slots are found by face and slice; slots are never removed, so their indices stay valid.
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].id == face && slots_[i].slice == slice) return static_cast<int>(i);
    const FaceFile file = locator_(face, slice);
    if (file.pending) return kPendingSlot;
    if (file.path.empty()) return -1;
    const GreetingFace& wanted = GreetingFaces()[face];
    std::error_code failure;
    std::string opening;
    std::unique_ptr<platform::TypeFace> opened;
    if (std::filesystem::is_regular_file(file.path, failure)) {
        opened = platform::TypeFace::Open(file.path, opening, file.index, wanted.hinted);
    }
    // `pixels_` is 0 until SetPixelSize is first called; after that, a newly opened face takes the
    // current size.
    if (!opened || (pixels_ > 0 && !opened->SetPixelSize(pixels_))) {
        error = wanted.name + std::string(" is missing (") + file.path.string() + "): install the package " +
                wanted.package;
        return -1;
    }
    slots_.push_back(Slot{face, slice, file.path, std::move(opened)});
    return static_cast<int>(slots_.size() - 1);
}

bool FaceSet::InSlice(int slot, char32_t c) const {
    const Slot& s = slots_[static_cast<std::size_t>(slot)];
    return SliceOf(s.id, c) == s.slice;
}

bool FaceSet::SetPixelSize(int pixels) {
    // Stored before sizing, so faces opened later get this size even if an open one fails here.
    pixels_ = pixels;
    for (Slot& slot : slots_)
        if (!slot.face->SetPixelSize(pixels)) return false;
    return true;
}
