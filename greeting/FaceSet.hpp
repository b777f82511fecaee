#pragma once
// The greeting's faces (GreetingFaces.hpp) as a greeting opens them: each
// slice of a face (FaceSlices.hpp) once, when a character first needs it, all
// at one pixel size. Where their files are is the locator's to say: Debian's
// font folders for the program, a folder of the faces beside a program
// elsewhere, and for the web page a folder of the slices themselves. Whole
// faces stand for each of their slices, so that text is shaped alike either way.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "greeting/GreetingFaces.hpp"

namespace platform {
class TypeFace;
}

// A face file and the index of the face in it.
struct FaceFile {
    std::filesystem::path path;  // empty: there is none for the slice
    int index = 0;
    bool pending = false;  // there is none yet: it has been asked for
};

class FaceSet {
public:
    // The file of slice `slice` of face `face` (an index of GreetingFaces()).
    using Locator = std::function<FaceFile(std::size_t face, const std::string& slice)>;
    // Each face whole, in the folder Debian installs it in.
    static Locator InSystemFolders();
    // Each face whole, by its file name in `folder`.
    static Locator InFolder(std::filesystem::path folder);
    // Where the programs in `programFolder` find the faces: in the system's
    // folders, or where the system has none of them (Windows) in the folder
    // "faces" beside the programs.
    static Locator OfInstallation(const std::filesystem::path& programFolder);
    // Each slice by its file name (SliceFileName) in `folder`. A slice the
    // folder does not hold is none; unless a file "<name>.absent" says the face
    // has no such slice, its name is added to `wanted`, so that whoever
    // fills the folder can fetch it and lay the text out again.
    static Locator InSlices(std::filesystem::path folder, std::vector<std::string>& wanted);

    explicit FaceSet(Locator locator);
    ~FaceSet();
    FaceSet(const FaceSet&) = delete;
    FaceSet& operator=(const FaceSet&) = delete;

    // The opened slice (its slot) of face `face` that would draw `c`; -1 when
    // the face has no file for it, and -1 with `error` saying which face is
    // missing and where it comes from when its file cannot be opened;
    // kPendingSlot when its file has been asked for and is not there yet.
    static constexpr int kPendingSlot = -2;
    int SlotFor(std::size_t face, char32_t c, std::string& error);
    platform::TypeFace& Face(int slot) const { return *slots_[static_cast<std::size_t>(slot)].face; }
    std::size_t FaceOf(int slot) const { return slots_[static_cast<std::size_t>(slot)].id; }
    // Whether `c` belongs to the slice of the slot (not whether the face draws it).
    bool InSlice(int slot, char32_t c) const;

    // Scales every face, those opened later too; false when one cannot take the size.
    [[nodiscard]] bool SetPixelSize(int pixels);

private:
    struct Slot {
        std::size_t id;
        std::string slice;
        std::filesystem::path file;
        std::unique_ptr<platform::TypeFace> face;
    };
    Locator locator_;
    std::vector<Slot> slots_;
    int pixels_ = 0;
};
