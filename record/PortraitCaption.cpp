/*
 * Draws the portrait caption at the portrait caption size, using the face set of the program's
 * installation folder, and prefixes any failure with --portrait.
 */
#include "record/PortraitCaption.hpp"

#include "greeting/FaceSet.hpp"
#include "platform/system/ProgramFolder.hpp"
#include "record/PortraitFrame.hpp"

bool DrawPortraitCaption(const std::string& caption, CaptionPicture& out, std::string& error) {
    std::string why;
    FaceSet faces(FaceSet::OfInstallation(platform::ProgramFolder()));
    if (!DrawCaption(faces, caption, PortraitCaptionWidth, PortraitCaptionHeight, out, why)) {
        error = "--portrait: " + why;
        return false;
    }
    return true;
}
