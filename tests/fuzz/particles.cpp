// libFuzzer harness: particle definition documents, through the XML reader into
// a particle system that then runs and draws a second of the show's ticks.
#include <cstddef>
#include <cstdint>

#include "platform/graphics/Canvas.hpp"
#include "platform/media/XmlReader.hpp"
#include "particles/XParticles.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto root = platform::ParseXml({data, size});
    if (!root) return 0;
    platform::Canvas canvas;
    TXParticleSystem system(500);
    system.Canvas = &canvas;
    system.LoadSettings(platform::ChildNode(root.get(), "xsettings"));
    system.LoadEmitters(platform::ChildNode(root.get(), "emitters"));
    system.StartAt(Point2{356.0f, 304.0f});
    for (int tick = 0; tick < 60; ++tick) {
        system.Update(1.0f / 60.0f);
        if (tick % 20 == 0) {
            system.Render(0, 0);
            canvas.ClearBatch();
        }
    }
    return 0;
}
