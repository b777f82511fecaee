/*
 * Turns a greeting.link beside the program into greeting records written over the folder's
 * media.asdb. The link is decoded, its records are drawn with the folder's faces, and only then is
 * the archive changed.
 */
#include "show/PageGreeting.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

#include "greeting/GreetingLink.hpp"
#include "greeting/GreetingRecords.hpp"
#include "greeting/FaceSet.hpp"
#include "platform/media/ArchiveWriter.hpp"
#include "platform/system/StartupTrace.hpp"

std::string TakePageGreeting(const std::filesystem::path& folder) {
    std::error_code failure;
    const std::filesystem::path linkFile = folder / kPageLinkFile;
    // No link, or no way to check for one, gives an empty result and the show starts as usual.
    if (!std::filesystem::is_regular_file(linkFile, failure)) return {};
    std::ifstream in(linkFile, std::ios::binary);
    const std::string fragment(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});

    Greeting greeting;
    std::string error;
    if (!DecodeGreetingLink(fragment, greeting, error, NormalizedGreeting)) return error;
    FaceSet faces(FaceSet::InFolder(folder));
    std::vector<platform::ArchiveEntry> records;
    if (const MakeResult made = MakeGreetingRecords(greeting, faces, GreetingLinkLabels(), records); made.status != 0) {
        // A status of 2 carries a message that is shown as it is; any other failure gets the
        // prefix.
        return made.status == 2 ? made.message : "The link's greeting cannot be drawn: " + made.message;
    }
    // Without a usable archive there is no show to greet with: the show says so itself.
    if (!platform::ReplaceArchiveRecords(folder / "media.asdb", records, error)) {
        std::fprintf(stderr, "quorvane: the link's greeting: %s\n", error.c_str());
    }
    platform::TraceStartup("greeting of the page's address");
    return {};
}
