// Point-model records: the record reader of the vector engine says whether the
// show would stop with an error; the same line splitting and number reading
// find the line and column it stops at, and what it reads without complaint
// but most likely not as meant.
#include <algorithm>

#include "tools/xpview/Check.hpp"
#include "vector/VectorParticles.hpp"

namespace xpview {

namespace {

constexpr std::int32_t kValueColumn = 6;  // after the five-character prefix

Finding At(std::int32_t line, std::int32_t column, bool error, std::string message) {
    return Finding{line, column, error, std::move(message)};
}

// The column of the first number of a point line the reader refuses; false
// when every number reads.
bool FindBadNumber(std::span<const std::string> fields, std::int32_t& column) {
    std::size_t offset = 0;
    for (const std::string& field : fields) {
        std::int32_t number = 0;
        if (!TryParseRecordInteger(field, number)) {
            column = kValueColumn + static_cast<std::int32_t>(offset);
            return true;
        }
        offset += field.size() + 1;
    }
    return false;
}

}  // namespace

std::vector<Finding> CheckModelRecord(std::string_view text) {
    std::vector<Finding> findings;
    std::vector<std::string_view> lines;
    SplitRecordLines(text, lines);
    if (lines.empty()) {
        findings.push_back(At(1, 1, true, "empty record: the show loads no model from it"));
        return findings;
    }
    std::string what;
    try {
        ParseModelRecord(text);
    } catch (const EModelRecordError& error) {
        what = error.what();
    }

    std::int32_t count = 0;
    if (!TryParseRecordInteger(RecordLineValue(lines[0]), count)) {
        findings.push_back(
            At(1, kValueColumn, true, what + ": line 1 holds the point count after its five-character prefix"));
        return findings;
    }
    if (count < 0) {
        findings.push_back(At(1, kValueColumn, true, what + ": the point count is negative"));
        return findings;
    }
    const std::int32_t pointLines = static_cast<std::int32_t>(std::min<std::size_t>(lines.size() - 1, 0x7FFFFFFF));
    std::vector<std::string> fields;
    for (std::int32_t i = 1; i <= std::min(count, pointLines); ++i) {
        const std::string_view value = RecordLineValue(lines[static_cast<std::size_t>(i)]);
        TVectorParticleEngine::SplitText(fields, value, ",");
        if (fields.size() != 4) {
            findings.push_back(At(i + 1, kValueColumn, false,
                                  "point line with " + std::to_string(fields.size()) +
                                      " fields, not the four x,y,z,tag: the point is read as (0, 0, 0)"));
            continue;
        }
        std::int32_t column = kValueColumn;
        if (FindBadNumber(fields, column)) {
            findings.push_back(At(i + 1, column, true, what + ": the show stops reading the model here"));
            return findings;
        }
    }
    if (count > pointLines) {
        findings.push_back(At(pointLines + 1, 1, true,
                              what + ": the count line says " + std::to_string(count) + " points, but only " +
                                  std::to_string(pointLines) + " point lines follow"));
        return findings;
    }
    if (!what.empty()) findings.push_back(At(1, 1, true, what));  // found by the reader, not placed here
    if (count == 0) findings.push_back(At(1, kValueColumn, false, "the point count is 0: the model shows nothing"));
    if (count > TVectorParticleEngine::MaxPoints) {
        findings.push_back(At(1, kValueColumn, false,
                              std::to_string(count) + " points: the engine shows only the first " +
                                  std::to_string(TVectorParticleEngine::MaxPoints)));
    }
    if (pointLines > count) {
        findings.push_back(At(count + 2, 1, false,
                              "lines after line " + std::to_string(count + 1) + " are not read (the count line says " +
                                  std::to_string(count) + (count == 1 ? " point)" : " points)")));
    }
    return findings;
}

}  // namespace xpview
