#include "platform/window/FramePath.hpp"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Pieces of renderer strings that name a rasteriser running on the processor:
// Mesa's gallium drivers ("llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe"), its
// classic one ("Software Rasterizer"), OpenSWR ("SWR (LLVM ...)"), and the
// software adapters of Windows ("GDI Generic") and of its Direct3D 12 layer
// ("D3D12 (Microsoft Basic Render Driver)"). Zink on lavapipe names llvmpipe.
constexpr const char* kSoftwareRenderers[] = {"llvmpipe", "softpipe",    "software rasterizer", "swrast",
                                              "swr (",    "gdi generic", "basic render driver"};
// EGL's names of Mesa's software drivers.
constexpr const char* kSoftwareEglDrivers[] = {"swrast", "kms_swrast"};

}  // namespace

bool IsSoftwareRasteriser(const std::string& renderer, const std::string& eglDriver) {
    const std::string name = Lower(renderer);
    const bool softwareRenderer = std::any_of(std::begin(kSoftwareRenderers), std::end(kSoftwareRenderers),
                                              [&](const char* piece) { return name.find(piece) != std::string::npos; });
    const bool softwareDriver = std::any_of(std::begin(kSoftwareEglDrivers), std::end(kSoftwareEglDrivers),
                                            [&](const char* driver) { return eglDriver == driver; });
    return softwareRenderer || softwareDriver;
}

FramePathChoice ChooseFramePath(const FramePathFacts& facts) {
    std::string renderer = facts.renderer.empty() ? "an unnamed renderer" : facts.renderer;
    if (!facts.vendor.empty()) renderer += " (" + facts.vendor + ")";
    if (!facts.x11Egl) return {FramePath::DriverSwap, "the driver's swap: the window's OpenGL is not EGL on X11"};
    if (!IsSoftwareRasteriser(facts.renderer, facts.eglDriver)) {
        return {FramePath::DriverSwap, "the driver's swap: " + renderer + " is no software rasteriser"};
    }
    if (!facts.localConnection) {
        return {FramePath::DriverSwap, "the driver's swap: the X server is reached over the network"};
    }
    if (!facts.sharedMemoryServer) {
        return {FramePath::DriverSwap, "the driver's swap: the X server shares no memory (no MIT-SHM)"};
    }
    return {FramePath::SharedMemory,
            "shared memory: " + renderer + " draws on the processor through EGL, on a local X server"};
}

}  // namespace platform
