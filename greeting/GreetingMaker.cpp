#include "greeting/GreetingMaker.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#include "greeting/FaceSet.hpp"
#include "greeting/GreetingRecord.hpp"
#include "greeting/OneFilePage.hpp"
#include "greeting/PageHead.hpp"
#include "greeting/TextCheck.hpp"
#include "platform/audio/ModuleLength.hpp"
#include "platform/graphics/PngCodec.hpp"
#include "platform/media/ArchiveWriter.hpp"
#include "platform/core/Target.hpp"
#include "platform/media/MediaArchive.hpp"
#include "platform/system/ChildProcess.hpp"

namespace fs = std::filesystem;

namespace {

#ifdef QV_EXE_PROGRAMS
constexpr const char* kProgramSuffix = ".exe";
#else
constexpr const char* kProgramSuffix = "";
#endif
const std::string kShowProgram = std::string("quorvane") + kProgramSuffix;
const std::string kRecorderProgram = std::string("quorvane-record") + kProgramSuffix;
constexpr const char* kArchiveName = "media.asdb";
// The page's own file and the two files of a greeting's page that are the greeting's.
constexpr const char* kPageFile = "index.html";
constexpr const char* kPreviewFile = "preview.png";
constexpr const char* kPageProgram = "quorvane.wasm";
// The largest one-file page's template read: the page's program as base64 is a few MB.
constexpr std::uintmax_t kMaxTemplateBytes = std::uintmax_t{64} << 20;

const GreetingLabels kOptionLabels{"--name", "--caption", "--line"};

MakeResult Result(int status, std::string message = {}) { return MakeResult{status, std::move(message)}; }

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

// Why files cannot be put into `folder` (it is missing, or no folder); empty when they can.
std::string NotAFolder(const fs::path& folder) {
    std::error_code failure;
    if (fs::is_directory(folder, failure)) return {};
    return PathText(folder) + (fs::exists(folder, failure) ? " is not a folder" : " does not exist");
}

// Paths made by this run under temporary names; whatever is still there by
// that name goes at the end.
class Temporaries {
public:
    ~Temporaries() {
        std::error_code ignored;
        for (const fs::path& path : paths_) fs::remove_all(path, ignored);
    }
    void Add(const fs::path& path) { paths_.push_back(path); }

private:
    std::vector<fs::path> paths_;
};

// The renames that put a greeting's folders in place, kept so that they can
// all be taken back: when one fails, every folder is left as it was.
class Renames {
public:
    bool Move(const fs::path& from, const fs::path& to, std::error_code& failure) {
        fs::rename(from, to, failure);
        if (!failure) done_.emplace_back(from, to);
        return !failure;
    }
    // Moves an old file (or folder) out of the way of its new one; it goes once everything is in place.
    bool SetAside(const fs::path& file, const fs::path& aside, std::error_code& failure) {
        if (!Move(file, aside, failure)) return false;
        asides_.push_back(aside);
        return true;
    }
    // Takes every rename back, the last first. Empty, or what could not be put
    // back (an old file then keeps its name from aside, rather than going).
    std::string Undo() {
        std::string left;
        for (auto step = done_.rbegin(); step != done_.rend(); ++step) {
            std::error_code failure;
            fs::rename(step->second, step->first, failure);
            if (!failure) {
                std::erase(asides_, step->second);
            } else if (left.empty()) {
                left = PathText(step->first) + " is left as " + PathText(step->second) + ": " + failure.message();
            }
        }
        done_.clear();
        asides_.clear();
        return left;
    }
    void Finish() {
        std::error_code ignored;
        for (const fs::path& aside : asides_) fs::remove_all(aside, ignored);
        done_.clear();
        asides_.clear();
    }

private:
    std::vector<std::pair<fs::path, fs::path>> done_;
    std::vector<fs::path> asides_;
};

// A folder written all at once: a new one is filled under a temporary name
// beside the target and renamed into place; in an existing one, each file is
// written under a temporary name beside the old one, and put in place by
// moving the old one aside and the new one to its name. Until Commit nothing
// is in place, and what was written goes unless committed.
class StagedFolder {
public:
    // `option` begins its messages ("--out: notes.txt is not a folder").
    bool Begin(const fs::path& requested, std::string option, std::string& error) {
        option_ = std::move(option);
        // "zoe/" is the folder zoe.
        target_ = requested.lexically_normal();
        if (!target_.has_filename() && target_.has_parent_path()) target_ = target_.parent_path();
        std::error_code failure;
        existed_ = fs::exists(target_, failure);
        if (existed_ && !fs::is_directory(target_, failure)) {
            error = option_ + ": " + PathText(target_) + " is not a folder";
            return false;
        }
        const fs::path parent = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
        if (const std::string why = existed_ ? std::string() : NotAFolder(parent); !why.empty()) {
            error = option_ + ": " + why;
            return false;
        }
        suffix_ = UniqueSuffix();
        work_ = existed_ ? target_ : parent / ("." + PathText(target_.filename()) + ".tmp-" + suffix_);
        if (!existed_) {
            fs::create_directory(work_, failure);
            if (failure) {
                error = option_ + ": cannot write " + PathText(parent) + ": " + failure.message();
                return false;
            }
            temporaries_.Add(work_);
        }
        return true;
    }

    const fs::path& Target() const { return target_; }
    const std::string& Option() const { return option_; }

    // Where to write the file `name` of the folder.
    fs::path File(const std::string& name) {
        names_.push_back(name);
        if (!existed_) return work_ / name;
        const fs::path file = Staged(name, "tmp");
        temporaries_.Add(file);
        return file;
    }

    // Everything written under its final name, through `renames`, which can
    // take it back. A folder in the way of a file is left alone: it fails; an
    // old folder of the page (its faces) is set aside for the new one.
    bool Commit(Renames& renames, std::string& error) {
        std::error_code failure;
        const auto failed = [&](const fs::path& to) {
            error = option_ + ": cannot put " + PathText(to) + " in place: " + failure.message();
            return false;
        };
        if (!existed_) return renames.Move(work_, target_, failure) || failed(target_);
        for (const std::string& name : names_) {
            const fs::path file = target_ / name;
            std::error_code absent;
            const fs::file_status old = fs::symlink_status(file, absent);
            const bool folderForFolder = fs::is_directory(old) && fs::is_directory(Staged(name, "tmp"), absent);
            if (fs::exists(old) && (!fs::is_directory(old) || folderForFolder) &&
                !renames.SetAside(file, Staged(name, "old"), failure)) {
                return failed(file);
            }
            if (!renames.Move(Staged(name, "tmp"), file, failure)) return failed(file);
        }
        return true;
    }

private:
    // The file `name` of an existing folder under this run's temporary name.
    fs::path Staged(const std::string& name, const char* kind) const {
        return work_ / ("." + name + "." + kind + "-" + suffix_);
    }

    std::string option_;
    fs::path target_, work_;
    bool existed_ = false;
    std::string suffix_;
    std::vector<std::string> names_;
    Temporaries temporaries_;
};

// One file written all at once: under a temporary name beside its target,
// put in place as a file of its folder is (StagedFolder). The folder must exist.
class StagedFile {
public:
    bool Begin(const fs::path& requested, const std::string& option, std::string& error) {
        const fs::path file = requested.lexically_normal();
        std::error_code failure;
        if (!file.has_filename() || fs::is_directory(file, failure)) {
            error = option + ": " + PathText(file) + " is a folder, not a file";
            return false;
        }
        name_ = PathText(file.filename());
        const fs::path parent = file.has_parent_path() ? file.parent_path() : fs::path(".");
        if (const std::string why = NotAFolder(parent); !why.empty()) {
            error = option + ": " + why;
            return false;
        }
        parent_ = parent;
        return folder_.Begin(parent, option, error);
    }

    const std::string& Option() const { return folder_.Option(); }
    // Where to write the file.
    fs::path File() { return folder_.File(name_); }
    // A file this run needs on the way, beside the target; it goes at the end.
    fs::path Scratch(const std::string& name) {
        const fs::path file = parent_ / ("." + name + ".scratch-" + UniqueSuffix());
        scratch_.Add(file);
        return file;
    }
    bool Commit(Renames& renames, std::string& error) { return folder_.Commit(renames, error); }

private:
    std::string name_;
    fs::path parent_;
    StagedFolder folder_;
    Temporaries scratch_;
};

MakeResult CheckTexts(const Greeting& greeting) {
    if (std::string problem = CheckGreeting(greeting, kOptionLabels); !problem.empty()) return Result(2, problem);
    return Result(0);
}

MakeResult MakeTextRecords(const Greeting& greeting, const FaceSet::Locator& locator,
                           std::vector<platform::ArchiveEntry>& records) {
    FaceSet faces(locator);
    return MakeGreetingRecords(greeting, faces, kOptionLabels, records);
}

MakeResult MakeSongRecord(const fs::path& song, std::vector<platform::ArchiveEntry>& records) {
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
    records.push_back({"song.mod", std::move(bytes)});
    return Result(0);
}

MakeResult MakePictureRecord(const fs::path& picture, std::vector<platform::ArchiveEntry>& records) {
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
    records.push_back({"shot.image", std::move(record)});
    return Result(0);
}

// The files of the show's web page that every greeting's page shares (all but
// the page, its archive and its still), or why there are none. A link among
// them to nothing is a file the page would go without (the package's face is
// a link to fonts-dejavu-core's), so it is reported rather than passed over.
MakeResult PageFiles(const fs::path& page, std::vector<std::string>& names) {
    std::error_code failure;
    if (!fs::is_regular_file(page / kPageProgram, failure)) {
        return Result(1, "--web: the show's web page is missing: there is no " + PathText(page / kPageProgram));
    }
    for (fs::directory_iterator entry(page, failure), end; !failure && entry != end; entry.increment(failure)) {
        const fs::path& path = entry->path();
        const std::string name = PathText(path.filename());
        if (name == kPageFile || name == kArchiveName || name == kPreviewFile) continue;
        std::error_code unread;
        const fs::file_status status = fs::status(path, unread);
        if (status.type() == fs::file_type::not_found && fs::is_symlink(fs::symlink_status(path, unread))) {
            return Result(1, "--web: the show's web page is incomplete: " + PathText(path) + " is a link to " +
                                 PathText(fs::read_symlink(path, unread)) + ", which does not exist");
        }
        if (unread) return Result(1, "--web: cannot read " + PathText(path) + ": " + unread.message());
        if (fs::is_regular_file(status) || fs::is_directory(status)) names.push_back(name);
    }
    if (failure) return Result(1, "--web: cannot read " + PathText(page) + ": " + failure.message());
    std::sort(names.begin(), names.end());
    return Result(0);
}

// A file that never changes (the show's program, a face) under `target`: a
// hard link where the file system allows, else a copy.
bool LinkOrCopy(const fs::path& program, const fs::path& target, std::string& error) {
    std::error_code failure;
    fs::create_hard_link(program, target, failure);
    if (!failure) return true;
    failure.clear();
    fs::copy_file(program, target, fs::copy_options::overwrite_existing, failure);
    if (failure) error = "cannot copy " + PathText(program) + " to " + PathText(target) + ": " + failure.message();
    return !failure;
}

bool CopyFile(const fs::path& from, const fs::path& to, std::string& error) {
    std::error_code failure;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, failure);
    if (failure) error = "cannot copy " + PathText(from) + " to " + PathText(to) + ": " + failure.message();
    return !failure;
}

// A file of the page, or a folder of them (the faces' slices, thousands of
// files that never change): its files linked where the file system allows.
bool CopyPageEntry(const fs::path& from, const fs::path& to, std::string& error) {
    std::error_code failure;
    if (!fs::is_directory(from, failure)) return CopyFile(from, to, error);
    fs::create_directory(to, failure);
    for (fs::directory_iterator entry(from, failure), end; !failure && entry != end; entry.increment(failure)) {
        if (!entry->is_regular_file(failure)) continue;
        if (!LinkOrCopy(entry->path(), to / entry->path().filename(), error)) return false;
    }
    if (failure) error = "cannot copy " + PathText(from) + ": " + failure.message();
    return !failure;
}

// Runs the recorder with `arguments`; the recorder's own last line of error when it fails.
MakeResult RunRecorder(const fs::path& recorder, const std::vector<std::string>& arguments, const std::string& what) {
    std::error_code failure;
    const fs::path log = fs::temp_directory_path(failure) / ("quorvane-greeting-record-" + UniqueSuffix() + ".log");
    Temporaries temporaries;
    temporaries.Add(log);
    platform::ChildSetup setup;
    setup.log = log;
    setup.feedInput = false;
    platform::ChildProcess child;
    if (!child.Start(recorder, arguments, setup)) return Result(1, what + ": " + child.Error());
    const int status = child.Finish();
    if (status != 0) {
        std::ifstream in(log);
        std::string line, last;
        while (std::getline(in, line))
            if (!line.empty() && line.find('\r') == std::string::npos) last = line;
        const std::string prefix = "quorvane-record: ";
        if (last.rfind(prefix, 0) == 0) last.erase(0, prefix.size());
        return Result(1, what + ": " + (last.empty() ? child.Error() : last));
    }
    return Result(0);
}

// The page's still for link previews: the frame of kPreviewTick, as the recorder draws it.
MakeResult RecordStill(const fs::path& recorder, const fs::path& archive, const fs::path& still) {
    std::error_code failure;
    const fs::path frames = fs::temp_directory_path(failure) / ("quorvane-greeting-still-" + UniqueSuffix());
    Temporaries temporaries;
    temporaries.Add(frames);
    const std::string tick = std::to_string(kPreviewTick);
    if (MakeResult recorded = RunRecorder(
            recorder,
            {"--media", PathText(archive), "--start", tick, "--seconds", "0.02", "--frames", PathText(frames)},
            "--web: the preview still could not be recorded");
        recorded.status != 0) {
        return recorded;
    }
    std::string error;
    if (!CopyFile(frames / ("frame-" + std::string(6 - tick.size(), '0') + tick + ".png"), still, error)) {
        return Result(1, "--web: " + error);
    }
    return Result(0);
}

// `text` as the file `file`; `option` begins the message when it cannot be written.
MakeResult WriteText(const std::string& text, const fs::path& file, const std::string& option) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out.flush()) return Result(1, option + ": cannot write " + PathText(file));
    return Result(0);
}

// The page's index.html: the template filled in for the greeting, its still and its address.
MakeResult WritePage(const std::string& pageTemplate, const Greeting& greeting, const std::string& url,
                     const fs::path& still, const fs::path& file) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    platform::DecodedPng png;
    if (!ReadLimited(still, kMaxPictureBytes, "a still", bytes, error) || !platform::DecodePng(bytes, png)) {
        return Result(1, "--web: the preview still " + PathText(still) + " cannot be read");
    }
    std::string page;
    if (!FillPageHead(pageTemplate, PageHead{greeting.caption, url, kPreviewFile, png.size}, page, error)) {
        return Result(1, "--web: " + error);
    }
    return WriteText(page, file, "--web");
}

// The one-file page's template installed with the page, checked.
MakeResult ReadOneFileTemplate(const fs::path& page, std::string& text) {
    const fs::path file = page / kOneFileTemplate;
    std::error_code failure;
    if (!fs::is_regular_file(file, failure)) {
        return Result(1, "--html: the one-file page's template is missing: there is no " + PathText(file));
    }
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!ReadLimited(file, kMaxTemplateBytes, "a template", bytes, error)) return Result(1, "--html: " + error);
    text.assign(bytes.begin(), bytes.end());
    if (!CheckOneFileTemplate(text, error)) return Result(1, "--html: " + PathText(file) + " " + error);
    return Result(0);
}

// The greeting as one file: the template filled with the archive.
MakeResult WriteOneFile(const std::string& oneFileTemplate, const fs::path& archive, const fs::path& file) {
    std::vector<std::uint8_t> bytes;
    std::string error, page;
    if (!ReadLimited(archive, kMaxTemplateBytes, "an archive", bytes, error) ||
        !FillOneFilePage(oneFileTemplate, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                         page, error)) {
        return Result(1, "--html: " + error);
    }
    return WriteText(page, file, "--html");
}

}  // namespace

ShowInstallation InstallationIn(const fs::path& folder) {
    ShowInstallation installation{
        folder / kShowProgram, folder / kRecorderProgram, folder / kArchiveName, {}, folder / "web", {}, {}};
    std::error_code failure;
#ifdef QV_EXE_PROGRAMS
    for (fs::directory_iterator entry(folder, failure), end; !failure && entry != end; entry.increment(failure)) {
        std::string extension = PathText(entry->path().extension());
        for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (extension == ".dll") installation.libraries.push_back(entry->path());
    }
    std::sort(installation.libraries.begin(), installation.libraries.end());
#else
    if (!fs::is_directory(installation.page, failure)) {
        installation.page = (folder / ".." / ".." / "share" / "quorvane" / "web").lexically_normal();
    }
#endif
    installation.faces = FaceSet::OfInstallation(folder);
    return installation;
}

MakeResult MakeGreeting(const GreetingOptions& options, const ShowInstallation& installation) {
    const Greeting greeting = NormalizedGreeting(RequestedGreeting(options));
    // Texts first: a wrong name costs no work.
    if (MakeResult checked = CheckTexts(greeting); checked.status != 0) return checked;
    std::vector<platform::ArchiveEntry> own;
    if (MakeResult made = MakeTextRecords(greeting, installation.faces, own); made.status != 0) return made;
    if (!options.song.empty()) {
        if (MakeResult made = MakeSongRecord(options.song, own); made.status != 0) return made;
    }
    if (!options.picture.empty()) {
        if (MakeResult made = MakePictureRecord(options.picture, own); made.status != 0) return made;
    }
    const bool folder = !options.out.empty(), web = !options.web.empty(), html = !options.html.empty();
    std::error_code failure;
    if (folder && !fs::is_regular_file(installation.show, failure)) {
        return Result(1, "the show's program " + PathText(installation.show) + " is missing");
    }
    std::vector<std::string> pageFiles;
    if (web) {
        if (MakeResult found = PageFiles(installation.page, pageFiles); found.status != 0) return found;
    }
    std::string oneFileTemplate;
    if (html) {
        if (MakeResult read = ReadOneFileTemplate(installation.page, oneFileTemplate); read.status != 0) return read;
    }
    if (platform::MediaArchive source(installation.archive); !source.EnsureOpen()) {
        return Result(1, "the show's archive: " + source.Error());
    }

    StagedFolder out, page;
    StagedFile file;
    std::string error;
    if (folder && !out.Begin(options.out, "--out", error)) return Result(1, error);
    if (web && !page.Begin(options.web, "--web", error)) return Result(1, error);
    if (html && !file.Begin(options.html, "--html", error)) return Result(1, error);
    if (folder && web && out.Target() == page.Target()) {
        return Result(2, "--web: the page needs a folder of its own, not --out's " + PathText(out.Target()));
    }
    // The archive: the show's, with the greeting's records in place of its own;
    // in the first folder made, or on the way to the one file.
    const std::string& first = folder ? out.Option() : web ? page.Option() : file.Option();
    const fs::path archive = folder ? out.File(kArchiveName)
                             : web  ? page.File(kArchiveName)
                                    : file.Scratch(kArchiveName);
    if (!CopyFile(installation.archive, archive, error) || !platform::ReplaceArchiveRecords(archive, own, error)) {
        return Result(1, first + ": " + error);
    }
    if (folder) {
        // The show's program with the libraries it loads from beside itself.
        if (!LinkOrCopy(installation.show, out.File(kShowProgram), error)) return Result(1, "--out: " + error);
        for (const fs::path& library : installation.libraries)
            if (!LinkOrCopy(library, out.File(PathText(library.filename())), error))
                return Result(1, "--out: " + error);
    }
    if (web) {
        if (folder && !CopyFile(archive, page.File(kArchiveName), error)) return Result(1, "--web: " + error);
        for (const std::string& name : pageFiles)
            if (!CopyPageEntry(installation.page / name, page.File(name), error)) return Result(1, "--web: " + error);
        const fs::path still = page.File(kPreviewFile);
        if (MakeResult recorded = RecordStill(installation.recorder, archive, still); recorded.status != 0) {
            return recorded;
        }
        if (MakeResult written = WritePage(installation.pageTemplate, greeting, options.url, still,
                                           page.File(kPageFile));
            written.status != 0) {
            return written;
        }
    }
    if (html) {
        if (MakeResult written = WriteOneFile(oneFileTemplate, archive, file.File()); written.status != 0)
            return written;
    }
    if (!options.video.empty()) {
        std::vector<std::string> arguments{"--media", PathText(archive), "--output", PathText(options.video)};
        if (options.portrait) arguments.emplace_back("--portrait");
        if (MakeResult recorded = RunRecorder(installation.recorder, arguments, "--video: the recording failed");
            recorded.status != 0) {
            return recorded;
        }
    }

    const std::size_t records = platform::MediaArchive(archive).RecordNames().size();
    Renames renames;
    if ((html && !file.Commit(renames, error)) || (folder && !out.Commit(renames, error)) ||
        (web && !page.Commit(renames, error))) {
        if (const std::string left = renames.Undo(); !left.empty()) error += "; " + left;
        if (!options.video.empty()) fs::remove(options.video, failure);
        return Result(1, error);
    }
    renames.Finish();
    std::vector<std::string> made;
    if (folder) {
        made.push_back("made " + PathText(out.Target() / kShowProgram) + " with " +
                       PathText(out.Target() / kArchiveName) + " (" + std::to_string(records) + " records): run " +
                       PathText(out.Target() / kShowProgram) + " to play the greeting");
    }
    if (web) {
        made.push_back("made the web page " + PathText(page.Target() / kPageFile) + ": put the folder " +
                       PathText(page.Target()) + " on a web server to play the greeting");
    }
    if (html) {
        made.push_back("made " + PathText(options.html) +
                       ", one file that plays the greeting in a browser opened from disk: open it, or send it");
    }
    if (!options.video.empty()) made.push_back("recorded " + PathText(options.video));
    std::string message;
    for (const std::string& part : made) message += (message.empty() ? "" : "; ") + part;
    return Result(0, message);
}
