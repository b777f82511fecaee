#pragma once
// The document checker of xpview: reads particle documents and model records
// with the show's own readers and reports what an author most likely did not
// mean, one finding per line as "file:line:column: warning|error: message".
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class MediaArchive;
}

namespace xpview {

struct Finding {
    std::int32_t line = 1;
    std::int32_t column = 1;
    bool error = false;  // the show would not load it, or would stop with an error
    std::string message;
};

struct CheckOptions {
    platform::MediaArchive* images = nullptr;  // where image records are looked up; none: not checked
    std::int32_t capacity = 0;                 // the pool the document is meant for; xpview gives the show's
};

// A particle definition document. Relative "source" files resolve against the
// current folder, as in the show.
std::vector<Finding> CheckParticleDocument(std::span<const std::uint8_t> text, const CheckOptions& options);
// A point-model record.
std::vector<Finding> CheckModelRecord(std::string_view text);

// "name:line:column: warning: message".
std::string FormatFinding(std::string_view name, const Finding& finding);

// Checks files (documents, .v3d records, or whole .asdb archives) and prints the
// findings to `out`. 0: nothing found; 1: findings; 2: a file could not be read
// (the others are still checked).
int RunCheck(std::span<const std::filesystem::path> files, const CheckOptions& options, std::FILE* out);

// The known name nearest to `name` (edit distance, letter case ignored); empty
// when `known` is empty.
std::string_view NearestName(std::string_view name, std::span<const std::string_view> known);

}  // namespace xpview
