#pragma once
// Whether SDL's video found a display a person looks at. Without one SDL falls
// back to a driver that shows nothing (its offscreen or dummy driver), and a
// window made there would run unseen; the reason is told in the terms of the
// desktop: the variables that name a display, and the display that could not
// be opened.
#include <string>

namespace platform {

struct VideoFacts {
    std::string driver;           // the driver SDL's video runs on ("x11", "offscreen", ...)
    std::string requestedDriver;  // SDL_VIDEODRIVER as the user set it: one name or several, by commas
    std::string x11Display;       // DISPLAY
    std::string waylandDisplay;   // WAYLAND_DISPLAY
};

// Empty where the driver shows windows, or is one the user asked for; else why
// no window can be shown, in one phrase that names the display. `x11Refusal`
// tells why the X display cannot be opened (X11DisplayRefusal).
std::string MissingDisplay(const VideoFacts& facts, const std::string& x11Refusal);

// Why the X display `name` cannot be opened ("no X server answers there
// (Connection refused)", "the X server refused the connection"); empty where it
// opens, or where the build has no X11.
std::string X11DisplayRefusal(const std::string& name);

}  // namespace platform
