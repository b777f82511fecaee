// quorvane-record run as a program: repeatable recordings and bad input that
// ends in one line of error and leaves no file behind (the video itself:
// ChatVideoTest.cpp).
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/graphics/PngCodec.hpp"
#include "platform/window/Window.hpp"
#include "record/Recorder.hpp"
#include "tests/support/Files.hpp"
#include "tests/support/Programs.hpp"

namespace fs = std::filesystem;

namespace {

using namespace testsupport;

struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

// A path as one word of an argument text (see testsupport::Words).
std::string Quote(const std::string& text) { return "'" + text + "'"; }

class RecordProgram : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fs::exists(program_)) << program_ << " is not built"; }
    void TearDown() override {
        for (const fs::path& mount : mounts_)
            RunProgram(platform::FindProgram("umount"), {mount.string()}, logs_.Path());
    }

    // Runs the recorder with `arguments` (words, quoted as needed), with
    // `environment` (VAR=value ...) added to this process's.
    Outcome Run(const std::string& arguments, const std::string& environment = "") {
        platform::ChildSetup setup;
        setup.environment = Words(environment);
        const ProgramRun run = RunProgram(program_, Words(arguments), logs_.Path(), setup);
        return Outcome{run.exitCode, run.output, run.errors};
    }

    // A small file system of its own (needs root); empty when none can be made.
    fs::path Mount(const std::string& name, const std::string& options) {
        const fs::path path = temp_ / name;
        fs::create_directories(path);
        if (::geteuid() != 0) return {};
        const fs::path mount = platform::FindProgram("mount");
        if (mount.empty() ||
            RunProgram(mount, {"-t", "tmpfs", "-o", options, "tmpfs", path.string()}, logs_.Path()).exitCode != 0) {
            return {};
        }
        mounts_.push_back(path);
        return path;
    }

    static std::set<std::string> Entries(const fs::path& folder) {
        std::set<std::string> names;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(folder, ignored))
            names.insert(entry.path().filename().string());
        return names;
    }

    fs::path program_ = BuiltProgram("quorvane-record");
    // The recorder's files go to temp_; the logs of the programs run apart from them.
    const ScratchFolder scratch_;
    const fs::path temp_ = scratch_.Path();
    const ScratchFolder logs_;
    std::vector<fs::path> mounts_;
};

TEST_F(RecordProgram, HelpListsTheOptions) {
    const Outcome outcome = Run("--help");
    EXPECT_EQ(outcome.code, 0);
    for (const char* option : {"--seconds", "--output", "--frames", "--start"}) {
        EXPECT_NE(outcome.out.find(option), std::string::npos) << option;
    }
}

// The version is the project's; it is asked for by the release scripts and people.
TEST_F(RecordProgram, VersionIsTheProjectVersion) {
    const Outcome outcome = Run("--version");
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.out, std::string("quorvane-record ") + QV_VERSION + "\n");
    EXPECT_EQ(outcome.err, "");
}

// Started through a symbolic link in another folder, as the installed package
// does from /usr/bin, the recorder still finds media.asdb beside its real file.
TEST_F(RecordProgram, FindsItsMediaThroughASymbolicLink) {
    const fs::path link = temp_ / "links" / "quorvane-record";
    fs::create_directories(link.parent_path());
    fs::create_symlink(program_, link);
    ASSERT_FALSE(fs::exists(link.parent_path() / "media.asdb"));
    program_ = link;
    const fs::path frames = temp_ / "frames";
    const Outcome outcome = Run("--seconds 0.1 --frames " + Quote(frames.string()));
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(Entries(frames).size(), 6u + 1u);  // six frames and audio.wav
}

// A greeting quorvane-greeting made plays from its folder's archive, while the
// recorder beside it keeps its own.
TEST_F(RecordProgram, PlaysTheMediaArchiveItIsGiven) {
    const fs::path made = temp_ / "ada";
    ASSERT_EQ(
        RunProgram(BuiltProgram("quorvane-greeting"), {"--name", "Ada", "--out", made.string()}, logs_.Path()).exitCode,
        0);
    const fs::path frames = temp_ / "frames";
    const Outcome outcome = Run("--seconds 0.1 --media " + Quote((made / "media.asdb").string()) + " --frames " +
                                Quote(frames.string()));
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(Entries(frames).size(), 6u + 1u);
}

// Two recordings of the same length give the same frames and the same audio;
// a recording that starts later gives the same frames for the ticks it shares.
TEST_F(RecordProgram, RecordingsAreRepeatable) {
    const fs::path a = temp_ / "a";
    const fs::path b = temp_ / "b";
    const fs::path late = temp_ / "late";
    const Outcome first = Run("--seconds 2 --frames " + Quote(a.string()));
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_NE(first.out.find("120 frames"), std::string::npos) << first.out;
    const Outcome second = Run("--seconds 2 --frames " + Quote(b.string()));
    ASSERT_EQ(second.code, 0) << second.err;
    const Outcome third = Run("--start 100 --seconds 0.5 --frames " + Quote(late.string()));
    ASSERT_EQ(third.code, 0) << third.err;

    // 120 frames named by tick, audio.wav, nothing else (no temporary files).
    std::set<std::string> expected{"audio.wav"};
    for (int tick = 0; tick < 120; ++tick) expected.insert(FrameFileName(tick));
    EXPECT_EQ(Entries(a), expected);
    EXPECT_EQ(Entries(b), expected);

    std::set<std::string> distinct;
    for (int tick = 0; tick < 120; ++tick) {
        const std::string frame = ReadFile(a / FrameFileName(tick));
        ASSERT_EQ(frame, ReadFile(b / FrameFileName(tick))) << "tick " << tick;
        distinct.insert(frame);
        if (tick >= 100) {
            EXPECT_EQ(frame, ReadFile(late / FrameFileName(tick))) << "tick " << tick;
        }
    }
    // The show moves: the frames are not all one picture.
    EXPECT_GT(distinct.size(), 100u);

    platform::DecodedPng png;
    const std::string bytes = ReadFile(a / FrameFileName(60));
    ASSERT_TRUE(platform::DecodePng(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), png));
    EXPECT_EQ(png.size, (IntSize{810, 610}));

    // 2 s of 16-bit stereo at 48 kHz after a 44-byte header, the same bytes both times, and not silence.
    const std::string audio = ReadFile(a / "audio.wav");
    EXPECT_EQ(audio.size(), 44u + 2u * 48000u * 2u * 2u);
    EXPECT_EQ(audio, ReadFile(b / "audio.wav"));
    EXPECT_NE(audio.find_first_not_of('\0', 44), std::string::npos);
    // The late recording's audio is the same music from tick 100 on (20 frames overlap).
    const std::string lateAudio = ReadFile(late / "audio.wav");
    ASSERT_EQ(lateAudio.size(), 44u + 30u * 800u * 4u);
    EXPECT_TRUE(lateAudio.compare(44, 20u * 800u * 4u, audio, 44 + 100u * 800u * 4u, 20u * 800u * 4u) == 0);
}

struct BadInput {
    const char* name;
    friend void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }
    std::string arguments;  // $T stands for the test's temporary folder
    std::string environment;
    std::string errorPart;
};

std::string Expand(std::string text, const fs::path& temp) {
    for (std::size_t at = text.find("$T"); at != std::string::npos; at = text.find("$T", at)) {
        text.replace(at, 2, temp.string());
    }
    return text;
}

class RecordBadInput : public RecordProgram, public testing::WithParamInterface<BadInput> {};

TEST_P(RecordBadInput, EndsWithOneLineAndLeavesNoFile) {
    const BadInput& c = GetParam();
    fs::create_directories(temp_ / "out");
    std::ofstream(temp_ / "plain-file") << "not a folder";
    const std::set<std::string> before = Entries(temp_ / "out");
    const Outcome outcome = Run(Expand(c.arguments, temp_), c.environment);
    EXPECT_NE(outcome.code, 0);
    EXPECT_EQ(outcome.out, "");
    ASSERT_FALSE(outcome.err.empty());
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
    EXPECT_EQ(outcome.err.rfind("quorvane-record: ", 0), 0u) << outcome.err;
    EXPECT_NE(outcome.err.find(c.errorPart), std::string::npos) << outcome.err;
    EXPECT_EQ(Entries(temp_ / "out"), before);
    EXPECT_FALSE(fs::exists("quorvane.mp4"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordBadInput,
    testing::Values(
        BadInput{"MissingFolder", "--seconds 1 --output $T/missing/show.mp4", "", "does not exist"},
        BadInput{"FileAsFolder", "--seconds 1 --output $T/plain-file/show.mp4", "", "is not a folder"},
        BadInput{"OutputIsAFolder", "--seconds 1 --output $T/out", "", "is a folder"},
        BadInput{"FramesParentMissing", "--seconds 1 --frames $T/missing/frames", "", "does not exist"},
        BadInput{"FramesIntoAFile", "--seconds 1 --frames $T/plain-file", "", "is not a folder"},
        BadInput{"NoFfmpeg", "--seconds 1 --output $T/out/show.mp4", "PATH=/quorvane-nowhere", "ffmpeg was not found"},
        BadInput{"NegativeLength", "--seconds -3 --output $T/out/show.mp4", "", "more than 0"},
        BadInput{"AbsurdLength", "--seconds 99999999 --output $T/out/show.mp4", "", "at most"},
        BadInput{"WordForLength", "--seconds forever --output $T/out/show.mp4", "", "number of seconds"},
        BadInput{"UnknownOption", "--fps 30", "", "unknown option"},
        BadInput{"MediaMissing", "--seconds 1 --media $T/missing.asdb --frames $T/out/frames", "",
                 "missing.asdb does not exist"},
        BadInput{"MediaNotAnArchive", "--seconds 1 --media $T/plain-file --frames $T/out/frames", "", "media archive"}),
    [](const testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

// A driver without OpenGL 3.3: the one line says so as the show does, then why
// each surface failed, with the versions needed and offered.
TEST_F(RecordProgram, DeviceThatCannotStartIsExplainedInItsOneLine) {
    const Outcome outcome = Run("--seconds 1 --output " + Quote((temp_ / "show.mp4").string()),
                                "MESA_GL_VERSION_OVERRIDE=3.0");
    EXPECT_EQ(outcome.code, 1);
    ASSERT_FALSE(outcome.err.empty());
    const std::string line = outcome.err.substr(outcome.err.rfind('\n', outcome.err.size() - 2) + 1);
    EXPECT_EQ(line.rfind("quorvane-record: Failed to initialize Asphyre device. ", 0), 0u) << outcome.err;
    EXPECT_EQ(line.find('\n'), line.size() - 1) << outcome.err;
    EXPECT_NE(line.find("OpenGL 3.3 core needed"), std::string::npos) << outcome.err;
    EXPECT_NE(line.find("offers OpenGL 3.0"), std::string::npos) << outcome.err;
    EXPECT_FALSE(fs::exists(temp_ / "show.mp4"));
}

// Ctrl-C while ffmpeg takes no frame and does not end (hung, or stopped on its
// terminal): the recorder ends it, removes its temporary files and ends as
// interrupted, where it once waited on the full pipe for ever.
TEST_F(RecordProgram, CtrlCEndsAnEncoderThatStoppedReading) {
    const fs::path bin = temp_ / "bin", out = temp_ / "out", encoderPid = temp_ / "encoder.pid";
    fs::create_directories(bin);
    fs::create_directories(out);
    std::ofstream(bin / "ffmpeg") << "#!/bin/sh\n"
                                  << "case \" $* \" in *\" -encoders \"*) exit 0;; esac\n"
                                  << "echo $$ > " << Quote(encoderPid.string()) << "\n"
                                  << "exec sleep 600\n";
    fs::permissions(bin / "ffmpeg", fs::perms::owner_all);

    platform::ChildSetup setup;
    setup.environment = {"PATH=" + bin.string() + ":" + std::getenv("PATH")};
    const fs::path err = logs_ / "stderr.txt";
    setup.errorLog = err;
    setup.feedInput = false;
    platform::ChildProcess recorder;
    ASSERT_TRUE(recorder.Start(program_, {"--seconds", "20", "--output", (out / "show.mp4").string()}, setup))
        << recorder.Error();

    using Clock = std::chrono::steady_clock;
    const auto waitFor = [](auto ready, Clock::duration limit) {
        const auto end = Clock::now() + limit;
        while (!ready() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return ready();
    };
    const bool encoderStarted = waitFor([&] { return fs::exists(encoderPid) && fs::file_size(encoderPid) > 0; },
                                        std::chrono::seconds(120));
    pid_t encoder = -1;
    std::ifstream(encoderPid) >> encoder;
    // Time for the pipe and the frame queue to fill, so that the recorder waits on them.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    recorder.Interrupt();
    const std::optional<int> status = recorder.WaitFor(std::chrono::seconds(30));
    const bool encoderGone = encoder > 0 && ::kill(encoder, 0) != 0 && errno == ESRCH;
    if (encoder > 0 && !encoderGone) ::kill(encoder, SIGKILL);

    ASSERT_TRUE(encoderStarted) << ReadFile(err);
    ASSERT_TRUE(status) << "the recorder did not end within 30 s of Ctrl-C";
    EXPECT_EQ(*status, 130);
    EXPECT_EQ(ReadFile(err), "quorvane-record: interrupted\n");
    EXPECT_TRUE(encoderGone) << "the encoder was left running";
    EXPECT_EQ(Entries(out), std::set<std::string>{});
}

// A folder nobody may write to, and a disk that fills up while recording.
TEST_F(RecordProgram, UnwritableFolderAndFullDiskLeaveNothingBehind) {
    fs::path readOnly = Mount("read-only", "ro,size=1m");
    if (readOnly.empty()) {
        if (::geteuid() == 0) GTEST_SKIP() << "cannot mount a small file system here";
        readOnly = temp_ / "read-only";
        fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    }
    const fs::path full = Mount("full", "size=256k");
    if (full.empty()) GTEST_SKIP() << "a full disk needs a small file system of its own (root and mount)";

    struct Case {
        std::string arguments;
        fs::path folder;
        std::string errorPart;
    };
    const std::vector<Case> cases{
        {"--seconds 1 --output " + Quote((readOnly / "show.mp4").string()), readOnly, "cannot write in folder"},
        {"--seconds 1 --frames " + Quote((readOnly / "frames").string()), readOnly, "cannot create folder"},
        {"--seconds 10 --output " + Quote((full / "show.mp4").string()), full, ""},
        {"--seconds 10 --frames " + Quote((full / "frames").string()), full, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome outcome = Run(c.arguments);
        EXPECT_NE(outcome.code, 0);
        ASSERT_FALSE(outcome.err.empty());
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
        EXPECT_NE(outcome.err.find(c.errorPart), std::string::npos) << outcome.err;
        EXPECT_TRUE(Entries(c.folder).empty()) << *Entries(c.folder).begin();
    }
}

}  // namespace
