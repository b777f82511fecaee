// libFuzzer harness: the media archive. The input is written to a file (libzip
// reads archives from files), then every record is listed and read.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/media/MediaArchive.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                              ("qv-fuzz-archive-" + std::to_string(::getpid()) + ".asdb");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    platform::MediaArchive archive(file);
    std::vector<std::uint8_t> bytes;
    int read = 0;
    for (const std::string& name : archive.RecordNames()) {
        // A record that cannot be read is an answer too; only crashes and leaks are findings.
        static_cast<void>(archive.ReadRecord(name, bytes));
        if (++read == 16) break;
    }
    static_cast<void>(archive.ReadRecord("FONT1.XML", bytes));  // look-up ignoring case
    return 0;
}
