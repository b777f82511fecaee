// The program entry: start the application, create the form (its FormCreate
// builds the whole show), show the window, run the loop until the window is
// closed, then tear the form down. The program reads no command line and no
// settings.
#include "platform/window/Application.hpp"
#include "platform/window/Window.hpp"
#include "show/Unit1.hpp"

int main(int, char**) {
    // The frame timer exists before the form, disabled.
    platform::Application application;
    application.SetTitle("Quorvane");

    platform::Window window;
    window.Create(TForm1::DesignClientSize, "");
    int status = 0;
    {
        TForm1 form(application, window);
        application.SetResizeHandler([&form] { form.FormResize(); });
        form.FormCreate();
        window.Show();
        application.Run();
        form.FormDestroy();
        application.SetResizeHandler(nullptr);
        // A device that did not start, or media the show cannot do without, end it as a failure.
        if (form.DeviceFailed() || form.MediaMissing()) status = 1;
    }
    return status;
}
