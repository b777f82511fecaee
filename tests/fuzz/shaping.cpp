// libFuzzer harness: a greeting's texts laid out in the greeting's faces, as
// quorvane-greeting and the page's greeting renderer lay them out. The input's
// first line is the name, the others are the greeting's lines. Whatever the
// text, the records are made or refused with one line; made records load in the
// show's font reader, which finds the scrolling text laid out as it was made.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "greeting/FaceSet.hpp"
#include "greeting/GreetingRecords.hpp"
#include "platform/graphics/Canvas.hpp"
#include "platform/graphics/Font.hpp"
#include "platform/graphics/Image.hpp"
#include "platform/graphics/PngCodec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Opened once: the faces are the same for every input.
    static FaceSet faces(FaceSet::InSystemFolders());
    std::vector<std::string> texts(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            texts.emplace_back();
        } else {
            texts.back() += static_cast<char>(data[i]);
        }
    }
    Greeting greeting = GreetingFor(texts.front());
    if (texts.size() > 1) greeting.lines.assign(texts.begin() + 1, texts.end());
    greeting = NormalizedGreeting(greeting);
    const GreetingLabels labels;
    if (!CheckGreeting(greeting, labels).empty()) return 0;

    std::vector<platform::ArchiveEntry> records;
    const MakeResult made = MakeGreetingRecords(greeting, faces, labels, records);
    if (made.message.find('\n') != std::string::npos) std::abort();  // one line, always
    if (made.status != 0) {
        if (made.status != 2 || made.message.empty() || !records.empty()) std::abort();
        return 0;
    }
    if (records.size() != 4 || records[2].name != "font1.image" || records[3].name != "font1.xml") std::abort();
    platform::DecodedPng page;
    if (!platform::DecodePng(records[2].content, page)) std::abort();
    const platform::Image image("font1.image", page.size, page.patternSize, page.rgba, false);
    platform::Canvas canvas;
    const auto font = platform::Font::FromDescriptor(records[3].content, image, canvas);
    if (!font) std::abort();
    const std::u32string text = platform::WidenText(JoinGreetingLines(greeting.lines));
    // A font by glyph lays out exactly the greeting's text; a font by character draws any.
    if (font->FindGlyph(U' ') == nullptr && font->LaidOut(text) == nullptr) std::abort();
    font->DrawGradientText(canvas, Point2{0, 0}, text, 0xFFFFFFFF, 0xFF000000, 0.75f);
    return 0;
}
