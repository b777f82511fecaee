/*
 * Turns a link's fragment into the page's archive: the greeting is decoded and normalized, its
 * records are built from the face slices under folder/faces, and they are written over
 * folder/media.asdb. While slices are missing it returns kFacesPending with their names and writes
 * nothing, so the page fetches them and calls again.
 */
#include "greeting/LinkRenderer.hpp"

#include "greeting/FaceSet.hpp"
#include "greeting/GreetingLink.hpp"
#include "greeting/GreetingRecords.hpp"
#include "platform/media/ArchiveWriter.hpp"

LinkRendering RenderGreetingLink(std::string_view fragment, const std::filesystem::path& folder) {
    LinkRendering rendering;
    Greeting greeting;
    if (!DecodeGreetingLink(fragment, greeting, rendering.message, NormalizedGreeting)) {
        rendering.status = 2;
        return rendering;
    }
    // rendering.wanted is handed to the face set, which collects the names of the slices it lacks.
    FaceSet faces(FaceSet::InSlices(folder / "faces", rendering.wanted));
    std::vector<platform::ArchiveEntry> records;
    const MakeResult made = MakeGreetingRecords(greeting, faces, GreetingLinkLabels(), records);
    if (made.status == kFacesPending) {
        rendering.status = kFacesPending;
        return rendering;
    }
    // Once the records are made, any names collected along the way are dropped so that they are
    // not sent back with a final status.
    rendering.wanted.clear();
    if (made.status != 0) {
        // A status of 2 from the records is a fault of the link and keeps its own message. Any
        // other failure becomes 1, with the message prefixed as a drawing problem.
        rendering.status = made.status == 2 ? 2 : 1;
        rendering.message = made.status == 2 ? made.message : "The link's greeting cannot be drawn: " + made.message;
        return rendering;
    }
    // An archive that cannot take the greeting would play its own greeting instead: the link fails.
    std::string error;
    if (!platform::ReplaceArchiveRecords(folder / "media.asdb", records, error)) {
        rendering.status = 1;
        rendering.message = "The link's greeting cannot be played: " + error;
    }
    return rendering;
}
