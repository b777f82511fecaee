#include "record/PortraitCaption.hpp"

#include "greeting/FontAtlas.hpp"
#include "platform/graphics/TypeFace.hpp"
#include "record/PortraitFrame.hpp"

bool DrawPortraitCaption(const std::string& caption, CaptionPicture& out, std::string& error) {
    std::string why;
    const std::unique_ptr<platform::TypeFace> face = platform::TypeFace::Open(kGreetingFaceFile, why);
    if (!face) {
        error = std::string("--portrait: the caption's face ") + kGreetingFaceName + " cannot be opened: " + why;
        return false;
    }
    if (!DrawCaption(*face, caption, PortraitCaptionWidth, PortraitCaptionHeight, out, why)) {
        error = "--portrait: " + why;
        return false;
    }
    return true;
}
