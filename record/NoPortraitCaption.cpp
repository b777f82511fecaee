/*
 * Refuses every portrait caption in this build, reporting that it renders no faces.
 */
#include "record/PortraitCaption.hpp"

bool DrawPortraitCaption(const std::string&, CaptionPicture&, std::string& error) {
    error = "--portrait: this build of the recorder cannot draw the caption (it renders no faces)";
    return false;
}
