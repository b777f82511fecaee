#include "greeting/GreetingRecords.hpp"

#include "greeting/FontAtlas.hpp"
#include "greeting/GreetingRecord.hpp"
#include "greeting/Lettering.hpp"
#include "greeting/UpperCase.hpp"
#include "platform/graphics/TypeFace.hpp"

MakeResult MakeGreetingRecords(const Greeting& greeting, platform::TypeFace& face, const GreetingLabels& labels,
                               std::vector<platform::ArchiveEntry>& records) {
    const auto drawn = [&face](char32_t c) { return face.HasGlyph(c); };
    std::u32string name;
    std::size_t badByte = 0;
    if (!DecodeUtf8(greeting.name, name, badByte)) return MakeResult{2, labels.name + ": invalid UTF-8"};
    const std::u32string capitals = UpperCase(name);
    if (std::string problem = CheckCharactersDrawn(labels.name, capitals, drawn, kGreetingFaceName);
        !problem.empty()) {
        return MakeResult{2, problem};
    }
    for (std::size_t i = 0; i < greeting.lines.size(); ++i) {
        std::u32string line;
        if (!DecodeUtf8(greeting.lines[i], line, badByte)) return MakeResult{2, labels.line + ": invalid UTF-8"};
        const std::string label = labels.line + " " + std::to_string(i + 1);
        if (std::string problem = CheckCharactersDrawn(label, line, drawn, kGreetingFaceName); !problem.empty()) {
            return MakeResult{2, problem};
        }
    }

    LogoPicture logo;
    LetteringFit fit;
    std::string error;
    if (!LetterLogo(face, capitals, logo, fit, error)) {
        return MakeResult{2, labels.name + ": '" + greeting.name + "' " + error};
    }

    std::u32string text;
    if (!DecodeUtf8(JoinGreetingLines(greeting.lines), text, badByte)) {
        return MakeResult{2, labels.line + ": invalid UTF-8"};
    }
    FontAtlas atlas;
    if (!BuildFontAtlas(face, CharactersOf(text), atlas, error)) return MakeResult{1, "the greeting's font: " + error};

    const std::string record = WriteGreetingRecord(greeting);
    records.push_back({kGreetingRecord, std::vector<std::uint8_t>(record.begin(), record.end())});
    records.push_back({kLogoRecord, EncodeLogoBmp(logo)});
    records.push_back({"font1.image", std::move(atlas.image)});
    records.push_back({"font1.xml", std::vector<std::uint8_t>(atlas.descriptor.begin(), atlas.descriptor.end())});
    return MakeResult{0, {}};
}
