// Writes the show's own web page from its template, as quorvane-greeting does
// for a greeting's page: page_head TEMPLATE ARCHIVE STILL OUTPUT [URL]. The
// caption comes from the archive's greeting.xml (the show's own greeting where
// it has none), the still's size from the PNG; URL is where the page will be
// published (make web WEB_URL=...).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "greeting/Greeting.hpp"
#include "greeting/GreetingRecord.hpp"
#include "greeting/PageHead.hpp"
#include "platform/graphics/PngCodec.hpp"
#include "platform/media/MediaArchive.hpp"

namespace {

int Fail(const std::string& why) {
    std::fprintf(stderr, "page_head: %s\n", why.c_str());
    return 1;
}

std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: page_head TEMPLATE ARCHIVE STILL OUTPUT [URL]\n");
        return 2;
    }
    const std::filesystem::path pageTemplate = argv[1], archiveFile = argv[2], still = argv[3], output = argv[4];

    // The caption the show gives the window.
    Greeting greeting = DefaultGreeting();
    platform::MediaArchive archive(archiveFile);
    if (!archive.EnsureOpen()) return Fail(archive.Error());
    if (archive.FindRecord(kGreetingRecord) >= 0) {
        std::vector<std::uint8_t> bytes;
        std::string error;
        if (!archive.ReadRecord(kGreetingRecord, bytes)) return Fail(archive.Error());
        if (!ReadGreetingRecord(bytes, greeting, error)) return Fail(error);
    }
    platform::DecodedPng png;
    const std::string stillBytes = ReadText(still);
    if (!platform::DecodePng({reinterpret_cast<const std::uint8_t*>(stillBytes.data()), stillBytes.size()}, png)) {
        return Fail(still.string() + " is not a PNG image");
    }

    const std::string text = ReadText(pageTemplate);
    if (text.empty()) return Fail("cannot read " + pageTemplate.string());
    std::string page, error;
    const PageHead head{greeting.caption, argc == 6 ? argv[5] : "", still.filename().string(), png.size};
    if (!FillPageHead(text, head, page, error)) return Fail(error);
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(page.data(), static_cast<std::streamsize>(page.size()));
    if (!out.flush()) return Fail("cannot write " + output.string());
    return 0;
}
