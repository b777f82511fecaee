// vector_snapshot [output.png] [ticks]
//
// Draws the show's point model as the show does, without a window: the vector
// engine with vectorparticles.xml and gx.v3d from media.asdb beside this program,
// projected once in the 713 × 609 design panel at distance 35, offsets −50 and 25,
// then turned by 0.02 rad about every axis per tick in the 810 × 610 running panel,
// one rendered frame per tick, at full alpha. The last frame's back buffer is
// written as a PNG (default vector-gx.png after 30 ticks).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "particles/XParticles.hpp"
#include "platform/graphics/Canvas.hpp"
#include "platform/graphics/Device.hpp"
#include "platform/graphics/ImageList.hpp"
#include "platform/graphics/PngCodec.hpp"
#include "platform/media/MediaArchive.hpp"
#include "platform/window/Panel.hpp"
#include "platform/window/Window.hpp"
#include "vector/VectorParticles.hpp"

int main(int argc, char** argv) {
    if (argc > 1 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::printf(
            "usage: vector_snapshot [output.png] [ticks]\n"
            "Renders the show's spinning point model offscreen and writes the frame as a PNG.\n");
        return 0;
    }
    const std::string output = argc > 1 ? argv[1] : "vector-gx.png";
    const int ticks = argc > 2 ? std::atoi(argv[2]) : 30;

    platform::MediaArchive archive(platform::ProgramFolder() / "media.asdb");
    platform::Device device;
    device.SetSize(713, 609);
    device.SetVerticalSync(false);
    device.SubscribeCreate([](bool& success) { success = true; }, 0);
    if (!device.Initialize()) {
        std::fprintf(stderr, "vector_snapshot: no offscreen OpenGL device\n");
        return 1;
    }
    platform::Canvas canvas;
    platform::ImageList images;
    if (images.AddImageFromArchive("particles.image", archive, false) < 0) {
        std::fprintf(stderr, "vector_snapshot: particles.image not found in %s\n", archive.FileName().string().c_str());
        return 1;
    }
    platform::Panel panel(713, 609);
    auto engine = std::make_unique<TVectorParticleEngine>(device, canvas, images, archive, "vectorparticles.xml",
                                                          panel);
    if (!engine->LoadModel("gx.v3d", archive)) {
        std::fprintf(stderr, "vector_snapshot: gx.v3d did not load\n");
        return 1;
    }
    engine->Turn(0, 0, 0, 35);
    engine->OffsetX = -50;
    engine->OffsetY = 25;
    engine->SetAlpha(255);
    panel.SetSize(810, 610);

    for (int t = 0; t <= ticks; ++t) {
        if (t > 0) engine->Turn(0.02, 0.02, 0.02, 35);
        device.Render(
            0xFF000000u, [&] { engine->Render(); }, canvas);
    }
    const std::vector<std::uint8_t> rgba = device.ReadBackBuffer();
    if (!platform::EncodePng(output, IntSize{device.Width(), device.Height()}, rgba)) {
        std::fprintf(stderr, "vector_snapshot: cannot write %s\n", output.c_str());
        return 1;
    }
    std::printf("%s: %d points, %d live particles, angles %.2f rad\n", output.c_str(), engine->PointCount,
                engine->ParticleSystem->Count(), engine->AngleX);
    device.Finalize();
    return 0;
}
