#pragma once
// The greeting's faces (GreetingFaces.hpp) as a greeting opens them: each face
// file once, when a character first needs it, all at one pixel size. Where the
// files are is the locator's to say: Debian's font folders for the program, a
// folder of their own beside a program elsewhere, and for the web page the
// slice of a face that holds the character (a face cut into unicode-range
// slices, each a face file of its own).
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

class FaceSet {
public:
    // The file of `face` that holds `c`; empty when there is none.
    using Locator = std::function<std::filesystem::path(const GreetingFace& face, char32_t c)>;
    // Each face in the folder Debian installs it in.
    static Locator InSystemFolders();
    // Each face by its file name in `folder`.
    static Locator InFolder(std::filesystem::path folder);

    explicit FaceSet(Locator locator);
    ~FaceSet();
    FaceSet(const FaceSet&) = delete;
    FaceSet& operator=(const FaceSet&) = delete;

    // The opened file (its slot) of face `face` that holds `c`; -1 when the
    // face has no file for it (a slice), and -1 with `error` saying which face
    // is missing and where it comes from when its file cannot be opened.
    int SlotFor(std::size_t face, char32_t c, std::string& error);
    platform::TypeFace& Face(int slot) const { return *slots_[static_cast<std::size_t>(slot)].face; }
    std::size_t FaceOf(int slot) const { return slots_[static_cast<std::size_t>(slot)].id; }

    // Scales every face, those opened later too; false when one cannot take the size.
    [[nodiscard]] bool SetPixelSize(int pixels);

private:
    struct Slot {
        std::size_t id;
        std::filesystem::path file;
        std::unique_ptr<platform::TypeFace> face;
    };
    Locator locator_;
    std::vector<Slot> slots_;
    int pixels_ = 0;
};
