#pragma once
// How a frame reaches the window: the rule, over what OpenGL, EGL and the X
// server report, gathered once when the device starts.
//
// The driver's own swap is the way wherever OpenGL runs on a GPU: it is paced
// by the swap interval the device asks for, and reading frames back would stall
// the GPU and copy each one through the processor. Only a software rasteriser
// drawing through EGL on X11 does better without it: Mesa's EGL then sends
// every frame through the X server's socket, where putting the frame through
// memory shared with the server (MIT-SHM, SharedMemoryFrame) is about twice as
// fast, as Mesa's GLX does itself. Shared memory needs the server on this
// machine: on a connection from elsewhere the segment's number would name a
// segment of the other machine.
#include <string>

namespace platform {

enum class FramePath {
    DriverSwap,    // the driver's swap (SDL_GL_SwapWindow)
    SharedMemory,  // read into shared memory and put on the window (SharedMemoryFrame)
};

struct FramePathFacts {
    std::string renderer;             // GL_RENDERER
    std::string vendor;               // GL_VENDOR
    bool x11Egl = false;              // the window's OpenGL goes through EGL on X11
    std::string eglDriver;            // EGL's driver name (EGL_MESA_query_driver); empty where not told
    bool localConnection = false;     // the X connection is a socket of this machine
    bool sharedMemoryServer = false;  // the X server offers MIT-SHM
};

struct FramePathChoice {
    FramePath path = FramePath::DriverSwap;
    std::string reason;  // one line, for the start-up trace
};

// Whether the renderer (or EGL's driver) draws on the processor: Mesa's
// llvmpipe, softpipe and swrast, and the other software renderers of common
// systems.
bool IsSoftwareRasteriser(const std::string& renderer, const std::string& eglDriver);

FramePathChoice ChooseFramePath(const FramePathFacts& facts);

}  // namespace platform
