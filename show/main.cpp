// The program entry: start the application, create the form (its FormCreate
// builds the whole show), show the window, run the loop until the window is
// closed, then tear the form down. The program reads no command line and no
// settings.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/Target.hpp"
#include "platform/graphics/PngCodec.hpp"
#include "platform/media/MediaArchive.hpp"
#include "platform/system/Interrupts.hpp"
#include "platform/system/LargePageHeap.hpp"
#include "platform/system/ProgramFolder.hpp"
#include "platform/system/StartupTrace.hpp"
#include "platform/window/Application.hpp"
#include "platform/window/Window.hpp"
#include "show/MediaReadAhead.hpp"
#include "show/Unit1.hpp"

namespace {

// The picture of the window in task bars and window lists, which the build draws
// from the show's model beside the desktop icon (media/tools/make_icon). Without
// it the desktop shows its own.
void SetWindowIcon(platform::Window& window) {
    platform::MediaArchive archive(platform::ProgramFolder() / "media.asdb");
    std::vector<std::uint8_t> bytes;
    platform::DecodedPng icon;
    if (archive.ReadRecord("icon.image", bytes) && platform::DecodePng(bytes, icon)) {
        window.SetIcon(icon.size, icon.rgba);
    }
    platform::TraceStartup("window icon");
}

}  // namespace

int main(int, char**) {
    // Before any thread starts: page faults would otherwise take a fifth of the start-up.
    platform::ServeHeapFromLargePages(ShowHeapBytes);
    // A diagnostic on request, for whoever measures the start-up; the show itself
    // behaves the same with or without it.
    if (const char* trace = std::getenv("QUORVANE_TRACE_STARTUP"); trace != nullptr && std::strcmp(trace, "1") == 0) {
        platform::EnableStartupTrace("quorvane");
    }
    platform::TraceStartup("main");
    // Ctrl-C and SIGTERM end the show in every state, its message box included:
    // set before SDL starts, which would otherwise take signals as a quit.
    platform::EndOnInterrupt();
    // The frame timer exists before the form, disabled.
    platform::Application application;
    application.SetTitle("Quorvane");
    platform::TraceStartup("events and timers");

    // Before any other thread starts: the window sets what SDL's video reads from
    // the environment and begins to load the GL driver on a thread.
    platform::Window window;
    window.Prepare();
    const bool windowMade = window.Create(ShowClientSize, "");
    platform::TraceStartup("window created");
    // With no display to show it on, the show would run unseen: it says so and ends.
    if (window.DisplayMissing()) {
        std::fprintf(stderr, "quorvane: %s; to record the show instead: quorvane-record --output quorvane.mp4\n",
                     window.Error().c_str());
        return 1;
    }
    if (windowMade) SetWindowIcon(window);
    // The media are decoded on a worker while this thread makes the GL context and
    // the shaders; FormCreate takes them over. Started only now, it leaves the
    // second core to the driver's loading until the window is made.
    TMediaReadAhead readAhead(platform::ProgramFolder() / "media.asdb");
    int status = 0;
    {
        const TForm1* created = nullptr;
        // The message box keeps to its one sentence and waits for a person; the
        // cause goes to stderr first, so that a terminal shows it at once. Without
        // a window the device has nothing to draw into, and FormCreate reports it.
        const auto showMessage = [&](const std::string& text) {
            if (created != nullptr && created->DeviceFailed()) {
                std::fprintf(stderr, "quorvane: %s\n",
                             windowMade ? created->DeviceError().c_str() : window.Error().c_str());
            }
            platform::ShowMessageBox(application.Title(), text, nullptr);
        };
        TForm1 form(application, TFormOptions{&window, platform::AudioEngine::Output::Device, &readAhead}, showMessage);
        created = &form;
        application.SetResizeHandler([&form] { form.FormResize(); });
        form.FormCreate();
        window.Show();
        platform::TraceStartup("window shown");
        application.Run();
        form.FormDestroy();
        application.SetResizeHandler(nullptr);
        // A device that did not start, or media the show cannot do without, end it as a failure.
        if (form.DeviceFailed() || form.MediaMissing()) status = 1;
    }
    if (const int signal = platform::InterruptSignal(); signal != 0) status = platform::InterruptExitStatus(signal);
    return status;
}
