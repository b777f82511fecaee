#pragma once
// The caption above the show in a portrait recording, drawn with the greeting's
// faces where this installation keeps them (greeting/FaceSet.hpp).
#include <string>

#include "greeting/CaptionPicture.hpp"

// `caption` (UTF-8) as a picture PortraitCaptionWidth wide and at most
// PortraitCaptionHeight tall; false with `error` in one line when it cannot be drawn.
[[nodiscard]] bool DrawPortraitCaption(const std::string& caption, CaptionPicture& out, std::string& error);
