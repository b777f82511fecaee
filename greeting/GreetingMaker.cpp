#include "greeting/GreetingMaker.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>
#include <vector>

#include "greeting/FontAtlas.hpp"
#include "greeting/GreetingRecord.hpp"
#include "greeting/Lettering.hpp"
#include "greeting/TextCheck.hpp"
#include "greeting/UpperCase.hpp"
#include "platform/audio/ModuleLength.hpp"
#include "platform/graphics/PngCodec.hpp"
#include "platform/graphics/TypeFace.hpp"
#include "platform/media/ArchiveWriter.hpp"
#include "platform/media/MediaArchive.hpp"
#include "platform/system/ChildProcess.hpp"

namespace fs = std::filesystem;

namespace {

constexpr const char* kShowProgram = "quorvane";
constexpr const char* kArchiveName = "media.asdb";

MakeResult Result(int status, std::string message = {}) { return MakeResult{status, std::move(message)}; }

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string PathText(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The whole file, when it is a regular file of at most `limit` bytes; otherwise
// false with `error` telling which it is not.
bool ReadLimited(const fs::path& file, std::uintmax_t limit, const char* what, std::vector<std::uint8_t>& out,
                 std::string& error) {
    std::error_code failure;
    if (!fs::is_regular_file(file, failure)) {
        error = "cannot read " + PathText(file) + ": no such file";
        return false;
    }
    const std::uintmax_t size = fs::file_size(file, failure);
    if (failure) {
        error = "cannot read " + PathText(file) + ": " + failure.message();
        return false;
    }
    if (size > limit) {
        error = PathText(file) + " is larger than the " + std::to_string(limit >> 20) + " MiB " + what + " may have";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        error = "cannot read " + PathText(file);
        return false;
    }
    return true;
}

// Tells this run's temporary names apart from another run's.
std::string UniqueSuffix() {
    std::random_device device;
    char text[17];
    std::snprintf(text, sizeof text, "%08x%08x", static_cast<unsigned>(device()), static_cast<unsigned>(device()));
    return text;
}

// Paths made by this run under temporary names; removed unless kept.
class Temporaries {
public:
    ~Temporaries() {
        std::error_code ignored;
        for (const fs::path& path : paths_) fs::remove_all(path, ignored);
    }
    void Add(const fs::path& path) { paths_.push_back(path); }
    void KeepAll() { paths_.clear(); }

private:
    std::vector<fs::path> paths_;
};

// The greeting's own records, in place of the show's of the same names.
struct GreetingRecords {
    std::vector<platform::ArchiveEntry> entries;
};

MakeResult CheckTexts(const Greeting& greeting) {
    if (std::string problem = CheckGreeting(greeting, GreetingLabels{"--name", "--caption", "--line"});
        !problem.empty()) {
        return Result(2, problem);
    }
    return Result(0);
}

MakeResult MakeTextRecords(const Greeting& greeting, GreetingRecords& records) {
    std::string error;
    const std::unique_ptr<platform::TypeFace> face = platform::TypeFace::Open(kGreetingFaceFile, error);
    if (!face) return Result(1, error + " (package fonts-dejavu-core)");
    const auto drawn = [&face](char32_t c) { return face->HasGlyph(c); };

    std::u32string name, capitals;
    std::size_t badByte = 0;
    if (!DecodeUtf8(greeting.name, name, badByte)) return Result(2, "--name: invalid UTF-8");
    capitals = UpperCase(name);
    if (std::string problem = CheckCharactersDrawn("--name", capitals, drawn, kGreetingFaceName); !problem.empty()) {
        return Result(2, problem);
    }
    for (std::size_t i = 0; i < greeting.lines.size(); ++i) {
        std::u32string line;
        if (!DecodeUtf8(greeting.lines[i], line, badByte)) return Result(2, "--line: invalid UTF-8");
        const std::string label = "--line " + std::to_string(i + 1);
        if (std::string problem = CheckCharactersDrawn(label, line, drawn, kGreetingFaceName); !problem.empty()) {
            return Result(2, problem);
        }
    }

    LogoPicture logo;
    LetteringFit fit;
    if (!LetterLogo(*face, capitals, logo, fit, error)) return Result(2, "--name: '" + greeting.name + "' " + error);

    std::u32string text;
    if (!DecodeUtf8(JoinGreetingLines(greeting.lines), text, badByte)) return Result(2, "--line: invalid UTF-8");
    FontAtlas atlas;
    if (!BuildFontAtlas(*face, CharactersOf(text), atlas, error)) return Result(1, "the greeting's font: " + error);

    const std::string record = WriteGreetingRecord(greeting);
    records.entries.push_back({kGreetingRecord, std::vector<std::uint8_t>(record.begin(), record.end())});
    records.entries.push_back({kLogoRecord, EncodeLogoBmp(logo)});
    records.entries.push_back({"font1.image", std::move(atlas.image)});
    records.entries.push_back(
        {"font1.xml", std::vector<std::uint8_t>(atlas.descriptor.begin(), atlas.descriptor.end())});
    return Result(0);
}

MakeResult MakeSongRecord(const fs::path& song, GreetingRecords& records) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!ReadLimited(song, kMaxSongBytes, "a song", bytes, error)) return Result(1, "--song: " + error);
    double seconds = 0.0;
    if (!platform::ModuleLength(bytes, seconds)) {
        return Result(1, "--song: " + PathText(song) + " is no tracker module libopenmpt can play");
    }
    if (seconds > kMaxSongSeconds) {
        return Result(1, "--song: " + PathText(song) + " plays " + std::to_string(static_cast<int>(seconds)) +
                             " s, longer than the " + std::to_string(static_cast<int>(kMaxSongSeconds)) +
                             " s a song may last");
    }
    records.entries.push_back({"song.mod", std::move(bytes)});
    return Result(0);
}

MakeResult MakePictureRecord(const fs::path& picture, GreetingRecords& records) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!ReadLimited(picture, kMaxPictureBytes, "a picture", bytes, error)) return Result(1, "--picture: " + error);
    platform::DecodedPng png;
    if (!platform::DecodePng(bytes, png)) return Result(1, "--picture: " + PathText(picture) + " is not a PNG image");
    if (png.size.width > kMaxPictureSide || png.size.height > kMaxPictureSide) {
        return Result(1, "--picture: " + PathText(picture) + " is " + std::to_string(png.size.width) + " x " +
                             std::to_string(png.size.height) + " pixels, larger than the " +
                             std::to_string(kMaxPictureSide) + " x " + std::to_string(kMaxPictureSide) +
                             " the show's frame takes");
    }
    // Written anew: the whole image is the one pattern the show draws.
    std::vector<std::uint8_t> record;
    if (!platform::EncodePng(record, png.size, png.rgba)) return Result(1, "--picture: cannot encode it again");
    records.entries.push_back({"shot.image", std::move(record)});
    return Result(0);
}

// The show's records, less those the greeting replaces, then the greeting's.
MakeResult CollectArchive(const fs::path& showArchive, const GreetingRecords& own,
                          std::vector<platform::ArchiveEntry>& entries) {
    platform::MediaArchive source(showArchive);
    if (!source.EnsureOpen()) return Result(1, "the show's archive: " + source.Error());
    for (const std::string& name : source.RecordNames()) {
        const bool replaced = std::any_of(own.entries.begin(), own.entries.end(), [&](const platform::ArchiveEntry& e) {
            return Lower(e.name) == Lower(name);
        });
        if (replaced) continue;
        platform::ArchiveEntry entry{name, {}};
        if (!source.ReadRecord(name, entry.content)) return Result(1, "the show's archive: " + source.Error());
        entries.push_back(std::move(entry));
    }
    entries.insert(entries.end(), own.entries.begin(), own.entries.end());
    return Result(0);
}

// The show's program under `target`: a hard link where the file system allows, else a copy.
bool PlaceProgram(const fs::path& program, const fs::path& target, std::string& error) {
    std::error_code failure;
    fs::create_hard_link(program, target, failure);
    if (!failure) return true;
    failure.clear();
    fs::copy_file(program, target, fs::copy_options::overwrite_existing, failure);
    if (failure) error = "cannot copy " + PathText(program) + " to " + PathText(target) + ": " + failure.message();
    return !failure;
}

// Runs the recorder on the made archive; its own last line of error when it fails.
MakeResult RecordVideo(const fs::path& recorder, const fs::path& archive, const fs::path& video) {
    std::error_code failure;
    const fs::path log = fs::temp_directory_path(failure) / ("quorvane-greeting-record-" + UniqueSuffix() + ".log");
    Temporaries temporaries;
    temporaries.Add(log);
    platform::ChildSetup setup;
    setup.log = log;
    setup.feedInput = false;
    platform::ChildProcess child;
    if (!child.Start(recorder, {"--media", PathText(archive), "--output", PathText(video)}, setup)) {
        return Result(1, "--video: " + child.Error());
    }
    const int status = child.Finish();
    if (status != 0) {
        std::ifstream in(log);
        std::string line, last;
        while (std::getline(in, line))
            if (!line.empty() && line.find('\r') == std::string::npos) last = line;
        const std::string prefix = "quorvane-record: ";
        if (last.rfind(prefix, 0) == 0) last.erase(0, prefix.size());
        return Result(1, "--video: the recording failed: " + (last.empty() ? child.Error() : last));
    }
    return Result(0);
}

}  // namespace

ShowInstallation InstallationIn(const fs::path& folder) {
    return ShowInstallation{folder / kShowProgram, folder / "quorvane-record", folder / kArchiveName};
}

MakeResult MakeGreeting(const GreetingOptions& options, const ShowInstallation& installation) {
    const Greeting greeting = RequestedGreeting(options);
    // Texts first: a wrong name costs no work.
    if (MakeResult checked = CheckTexts(greeting); checked.status != 0) return checked;
    GreetingRecords own;
    if (MakeResult made = MakeTextRecords(greeting, own); made.status != 0) return made;
    if (!options.song.empty()) {
        if (MakeResult made = MakeSongRecord(options.song, own); made.status != 0) return made;
    }
    if (!options.picture.empty()) {
        if (MakeResult made = MakePictureRecord(options.picture, own); made.status != 0) return made;
    }
    std::error_code failure;
    if (!fs::is_regular_file(installation.show, failure)) {
        return Result(1, "the show's program " + PathText(installation.show) + " is missing");
    }
    std::vector<platform::ArchiveEntry> entries;
    if (MakeResult collected = CollectArchive(installation.archive, own, entries); collected.status != 0) {
        return collected;
    }

    // Into a new folder beside the target, renamed into place at the end; or,
    // when the folder exists, temporary files in it renamed over the old ones.
    // "zoe/" is the folder zoe.
    fs::path out = options.out.lexically_normal();
    if (!out.has_filename() && out.has_parent_path()) out = out.parent_path();
    const bool existed = fs::exists(out, failure);
    if (existed && !fs::is_directory(out, failure)) return Result(1, "--out: " + PathText(out) + " is not a folder");
    const fs::path parent = out.has_parent_path() ? out.parent_path() : fs::path(".");
    if (!existed && !fs::is_directory(parent, failure)) {
        return Result(
            1, "--out: " + PathText(parent) + (fs::exists(parent, failure) ? " is not a folder" : " does not exist"));
    }
    Temporaries temporaries;
    const std::string suffix = UniqueSuffix();
    const fs::path work = existed ? out : parent / ("." + PathText(out.filename()) + ".tmp-" + suffix);
    if (!existed) {
        fs::create_directory(work, failure);
        if (failure) return Result(1, "--out: cannot write " + PathText(parent) + ": " + failure.message());
        temporaries.Add(work);
    }
    const fs::path archive = existed ? work / (".media.asdb.tmp-" + suffix) : work / kArchiveName;
    const fs::path program = existed ? work / (".quorvane.tmp-" + suffix) : work / kShowProgram;
    if (existed) {
        temporaries.Add(archive);
        temporaries.Add(program);
    }
    std::string error;
    if (!platform::WriteMediaArchive(archive, entries, error)) return Result(1, "--out: " + error);
    if (!PlaceProgram(installation.show, program, error)) return Result(1, "--out: " + error);

    if (!options.video.empty()) {
        if (MakeResult recorded = RecordVideo(installation.recorder, archive, options.video); recorded.status != 0) {
            return recorded;
        }
    }

    // The folder (or its two files) under the final names.
    const auto rename = [&](const fs::path& from, const fs::path& to) {
        // Two links to one file: renaming one over the other leaves both, so the new one just goes.
        if (fs::equivalent(from, to, failure)) {
            fs::remove(from, failure);
        } else {
            fs::rename(from, to, failure);
        }
        if (failure) error = "--out: cannot put " + PathText(to) + " in place: " + failure.message();
        return !failure;
    };
    const bool placed = existed ? rename(program, out / kShowProgram) && rename(archive, out / kArchiveName)
                                : rename(work, out);
    if (!placed) {
        if (!options.video.empty()) fs::remove(options.video, failure);
        return Result(1, error);
    }
    temporaries.KeepAll();
    std::string message = "made " + PathText(out / kShowProgram) + " with " + PathText(out / kArchiveName) + " (" +
                          std::to_string(entries.size()) + " records): run " + PathText(out / kShowProgram) +
                          " to play the greeting";
    if (!options.video.empty()) message += "; recorded " + PathText(options.video);
    return Result(0, message);
}
