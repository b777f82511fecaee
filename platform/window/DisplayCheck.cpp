#include "platform/window/DisplayCheck.hpp"

#include <cerrno>
#include <cstring>

#include "platform/core/Target.hpp"

#ifdef QV_X11_VIDEO
#include <X11/Xlib.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <thread>
#endif

namespace platform {

namespace {

// SDL's drivers that show nothing to a person.
bool ShowsNothing(const std::string& driver) { return driver == "offscreen" || driver == "dummy"; }

bool Names(const std::string& list, const std::string& driver) {
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t comma = list.find(',', start);
        const std::size_t end = comma == std::string::npos ? list.size() : comma;
        if (list.compare(start, end - start, driver) == 0) return true;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return false;
}

}  // namespace

std::string MissingDisplay(const VideoFacts& facts, const std::string& x11Refusal) {
    if (!ShowsNothing(facts.driver) || Names(facts.requestedDriver, facts.driver)) return {};
    if (facts.x11Display.empty() && facts.waylandDisplay.empty()) {
        return "there is no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    }
    std::string text;
    if (!facts.x11Display.empty()) {
        text = "cannot open the X display " + facts.x11Display;
        if (!x11Refusal.empty()) text += ": " + x11Refusal;
    }
    if (!facts.waylandDisplay.empty()) {
        text += text.empty() ? "cannot open " : "; nor ";
        text += "the Wayland display " + facts.waylandDisplay;
    }
    return text;
}

#ifdef QV_X11_VIDEO
std::string X11DisplayRefusal(const std::string& name) {
    // A server that refuses the program has its reason written on stderr by the
    // X library itself (straight to the file, past any handler), as it was when
    // SDL tried: not twice. The display is opened on a thread with a table of
    // files of its own, whose stderr alone goes nowhere; every other thread
    // writes where it did. Where no such thread can be had, the reason shows twice.
    bool opened = false;
    int cause = 0;
    const auto ask = [&](bool silenced) {
        if (silenced && unshare(CLONE_FILES) == 0) {
            const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
            if (nowhere >= 0) {
                dup2(nowhere, STDERR_FILENO);
                close(nowhere);
            }
        }
        errno = 0;
        Display* display = XOpenDisplay(name.c_str());
        cause = errno;
        opened = display != nullptr;
        if (display != nullptr) XCloseDisplay(display);
    };
    try {
        std::thread(ask, true).join();
    } catch (const std::system_error&) {
        ask(false);
    }
    if (opened) return {};
    // errno after a refusal may be left by the X library's own lookups (a
    // missing authority file leaves ENOENT): a local server whose socket is
    // there did answer.
    if (cause == ENOENT && name.size() > 1 && name[0] == ':') {
        const std::string number = name.substr(1, name.find('.') == std::string::npos ? std::string::npos
                                                                                        : name.find('.') - 1);
        std::error_code failure;
        if (!number.empty() && std::filesystem::exists("/tmp/.X11-unix/X" + number, failure)) cause = EACCES;
    }
    switch (cause) {
        case ECONNREFUSED:
        case ENOENT:
        case EHOSTUNREACH:
        case ENETUNREACH:
        case ETIMEDOUT: return std::string("no X server answers there (") + std::strerror(cause) + ")";
        // The X library found no connection to try: the name is not one of a display.
        case 0: return "the X library takes it for no display's name";
        default: return "the X server refused the connection (its authorisation does not admit this program)";
    }
}
#else
std::string X11DisplayRefusal(const std::string&) { return {}; }
#endif

}  // namespace platform
