#include "record/ReferenceFrames.hpp"

#include <algorithm>
#include <cstdio>

#include "record/RecordSession.hpp"

std::string ReferenceFileName(std::int64_t tick) {
    char name[32];
    std::snprintf(name, sizeof name, "tick-%06lld.png", static_cast<long long>(tick));
    return name;
}

bool RenderReferenceFrames(const std::vector<std::int64_t>& ticks, std::vector<std::vector<std::uint8_t>>& frames,
                           std::string& error, const std::filesystem::path& mediaArchive) {
    frames.clear();
    if (!std::is_sorted(ticks.begin(), ticks.end())) {
        error = "ticks must be in ascending order";
        return false;
    }
    TRecordSession session(mediaArchive);
    if (!session.Start()) {
        error = session.Error();
        return false;
    }
    std::vector<float> audio;
    for (const std::int64_t tick : ticks) {
        while (session.Frame() < tick) {
            audio.clear();
            session.PlayFrame(false, audio);
        }
        // The frame is drawn as it is played, once: drawing advances the point
        // model's particles, so a frame drawn twice would set the show apart
        // from what the window, the recorder and the page show from then on.
        if (session.Frame() == tick) {
            audio.clear();
            session.PlayFrame(true, audio);
        }
        frames.push_back(session.BackBuffer());
    }
    return true;
}
