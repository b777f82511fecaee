// The video quorvane-record makes for chats, looked at with ffmpeg's own tools
// as a player would: H.264 (High or Main, 4:2:0, BT.709) with AAC and its index
// before the data, in both forms; an ending that fades picture and music out;
// stills that keep the show's detail against the PNG frames of the same ticks;
// and 30 s that fit in 8 MB.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/graphics/PngCodec.hpp"
#include "record/PortraitFrame.hpp"
#include "show/ShowGeometry.hpp"
#include "tests/support/Files.hpp"
#include "tests/support/Programs.hpp"

namespace fs = std::filesystem;

namespace {

using namespace testsupport;

class ChatVideo : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(recorder_)) << recorder_ << " is not built";
        ASSERT_FALSE(ffmpeg_.empty()) << "ffmpeg is needed to look into the video";
        ASSERT_FALSE(ffprobe_.empty()) << "ffprobe is needed to look into the video";
    }

    // Runs the recorder; the test fails when it does.
    void Record(const std::vector<std::string>& arguments) {
        const ProgramRun run = RunProgram(recorder_, arguments, logs_.Path());
        ASSERT_EQ(run.exitCode, 0) << run.errors;
    }
    // Runs ffmpeg or ffprobe and hands back what it printed on its standard output and error.
    std::string Tool(const fs::path& tool, const std::vector<std::string>& arguments) {
        const ProgramRun run = RunProgram(tool, arguments, logs_.Path());
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        return run.output + run.errors;
    }

    const fs::path recorder_ = BuiltProgram("quorvane-record");
    const fs::path ffmpeg_ = platform::FindProgram("ffmpeg");
    const fs::path ffprobe_ = platform::FindProgram("ffprobe");
    const ScratchFolder scratch_;
    const fs::path temp_ = scratch_.Path();
    const ScratchFolder logs_;
};

// The types of an MP4 file's top-level boxes, in order.
std::vector<std::string> TopLevelBoxes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::error_code failure;
    const std::uint64_t size = fs::file_size(file, failure);
    std::vector<std::string> types;
    for (std::uint64_t at = 0; !failure && at + 8 <= size;) {
        unsigned char header[16] = {};
        in.seekg(static_cast<std::streamoff>(at));
        in.read(reinterpret_cast<char*>(header), 8);
        std::uint64_t length = 0;
        for (int i = 0; i < 4; ++i) length = length << 8 | header[i];
        if (length == 1) {  // a 64-bit length follows the type
            in.read(reinterpret_cast<char*>(header + 8), 8);
            length = 0;
            for (int i = 8; i < 16; ++i) length = length << 8 | header[i];
        } else if (length == 0) {  // to the end of the file
            length = size - at;
        }
        if (!in || length < 8) break;
        types.emplace_back(reinterpret_cast<const char*>(header + 4), 4);
        at += length;
    }
    return types;
}

// The largest sample, as a share of full scale, of 16-bit samples from `first` to `end`.
double Peak(const std::vector<std::int16_t>& samples, std::size_t first, std::size_t end) {
    int peak = 0;
    for (std::size_t i = first; i < std::min(end, samples.size()); ++i)
        peak = std::max(peak, std::abs(int{samples[i]}));
    return peak / 32768.0;
}

std::vector<std::int16_t> ReadSamples(const fs::path& file) {
    const std::vector<std::uint8_t> bytes = ReadBytes(file);
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return samples;
}

std::set<std::string> Entries(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) names.insert(entry.path().filename().string());
    return names;
}

int Brightest(const platform::DecodedPng& png) {
    int brightest = 0;
    for (std::size_t i = 0; i < png.rgba.size(); ++i)
        if (i % 4 != 3) brightest = std::max(brightest, int{png.rgba[i]});
    return brightest;
}

struct Form {
    const char* name;
    std::vector<std::string> arguments;
    IntSize size;
    friend void PrintTo(const Form& c, std::ostream* os) { *os << c.name; }
};

class ChatVideoForm : public ChatVideo, public testing::WithParamInterface<Form> {};

TEST_P(ChatVideoForm, PlaysWhereChatsPlayItAndEndsFadedOut) {
    const Form& form = GetParam();
    const fs::path video = temp_ / "greeting.mp4";
    std::vector<std::string> arguments{"--seconds", "3", "--output", video.string()};
    arguments.insert(arguments.end(), form.arguments.begin(), form.arguments.end());
    Record(arguments);
    EXPECT_EQ(Entries(temp_), (std::set<std::string>{"greeting.mp4"})) << "temporary files were left";

    const std::string streams = Tool(
        ffprobe_, {"-v", "error", "-show_entries",
                   "stream=codec_name,profile,pix_fmt,color_space,width,height,r_frame_rate,nb_frames,"
                   "sample_rate,channels:format=duration",
                   "-of", "default=noprint_wrappers=1", video.string()});
    const std::string width = "width=" + std::to_string(form.size.width);
    const std::string height = "height=" + std::to_string(form.size.height);
    for (const std::string& line :
         {std::string("codec_name=h264"), std::string("pix_fmt=yuv420p"), std::string("color_space=bt709"), width,
          height, std::string("r_frame_rate=30/1"), std::string("nb_frames=90"), std::string("codec_name=aac"),
          std::string("sample_rate=48000"), std::string("channels=2"), std::string("duration=3.0")}) {
        EXPECT_NE(streams.find(line), std::string::npos) << line << " not in\n" << streams;
    }
    EXPECT_TRUE(streams.find("profile=High\n") != std::string::npos ||
                streams.find("profile=Main\n") != std::string::npos)
        << streams;
    // The index (moov) before the data (mdat): a player starts before the whole file is there.
    const std::vector<std::string> boxes = TopLevelBoxes(video);
    const auto moov = std::find(boxes.begin(), boxes.end(), "moov") - boxes.begin();
    const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat") - boxes.begin();
    ASSERT_LT(mdat, static_cast<std::ptrdiff_t>(boxes.size())) << "no data box";
    EXPECT_LT(moov, mdat) << "the index is not before the data";

    // The first frame shows the show (or its caption), the last is black.
    Tool(ffmpeg_, {"-v", "error", "-i", video.string(), "-vf", "select=eq(n\\,0)+eq(n\\,89)", "-vsync", "0",
                   (temp_ / "still-%d.png").string()});
    platform::DecodedPng first, last;
    ASSERT_TRUE(platform::DecodePng(ReadBytes(temp_ / "still-1.png"), first));
    ASSERT_TRUE(platform::DecodePng(ReadBytes(temp_ / "still-2.png"), last));
    EXPECT_GT(Brightest(first), 128);
    EXPECT_LE(Brightest(last), 4);

    // The music plays in the first second and has died away in the last 20 ms.
    Tool(ffmpeg_, {"-v", "error", "-i", video.string(), "-vn", "-f", "s16le", "-ac", "2", "-ar", "48000",
                   (temp_ / "music.raw").string()});
    const std::vector<std::int16_t> music = ReadSamples(temp_ / "music.raw");
    ASSERT_GE(music.size(), 2u * 48000u * 29u / 10u);
    EXPECT_GT(Peak(music, 0, 2 * 48000), 0.05);
    EXPECT_LT(Peak(music, music.size() - 2 * 960, music.size()), 0.003);
}

INSTANTIATE_TEST_SUITE_P(Forms, ChatVideoForm,
                         testing::Values(Form{"Landscape", {}, ShowClientSize},
                                         Form{"Portrait", {"--portrait"}, PortraitSize}),
                         [](const testing::TestParamInfo<Form>& info) { return std::string(info.param.name); });

// The stills of the video against the PNG frames of the same ticks, compared
// as ffmpeg's ssim filter does once the video is turned back into RGB by its
// own colour tags, as players do: over the whole frame, over the strip the
// text scrolls in, and over the band of the burning logo. One second of the
// logo phase (fire, the cake, the title's stars) and one of the main phase
// (the model, fireworks, the fountain), every frame of each. The thresholds lie
// under the lowest frames of the whole first 30 s as recorded (0.92, 0.89 and
// 0.86, docs/recording.md) and above what CRF 28 gives, whose letters and fire
// are visibly soft.
TEST_F(ChatVideo, StillsKeepTheShowsDetail) {
    struct Region {
        const char* name;
        const char* crop;  // ffmpeg's crop of the 810 x 610 frame: width:height:left:top
        double least;      // the lowest SSIM a frame may have there
    };
    const Region regions[] = {{"whole frame", "810:610:0:0", 0.92},
                              {"text strip", "810:80:0:530", 0.88},
                              {"logo band", "810:170:0:230", 0.84}};
    for (const int start : {150, 780}) {
        SCOPED_TRACE("from tick " + std::to_string(start));
        const fs::path video = temp_ / ("clip-" + std::to_string(start) + ".mp4");
        const fs::path frames = temp_ / ("frames-" + std::to_string(start));
        const std::vector<std::string> clip{"--start", std::to_string(start), "--seconds", "1", "--fade", "0"};
        std::vector<std::string> arguments = clip;
        arguments.insert(arguments.end(), {"--output", video.string()});
        Record(arguments);
        arguments = clip;
        arguments.insert(arguments.end(), {"--frames", frames.string()});
        Record(arguments);

        std::string graph = "[0:v]format=gbrp,split=3[v0][v1][v2];[1:v]select=not(mod(n\\,2)),setpts=N/" +
                            std::to_string(ShowTicksPerSecond / 2) + "/TB,format=gbrp,split=3[p0][p1][p2]";
        for (int i = 0; i < 3; ++i) {
            const std::string n = std::to_string(i);
            graph += ";[v" + n + "]crop=" + regions[i].crop + "[cv" + n + "];[p" + n + "]crop=" + regions[i].crop +
                     "[cp" + n + "];[cv" + n + "][cp" + n + "]ssim=stats_file=" + (temp_ / ("ssim-" + n)).string();
        }
        Tool(ffmpeg_, {"-v", "error", "-i", video.string(), "-framerate", std::to_string(ShowTicksPerSecond),
                       "-start_number", std::to_string(start), "-i", (frames / "frame-%06d.png").string(),
                       "-filter_complex", graph, "-f", "null", "-"});
        for (int i = 0; i < 3; ++i) {
            std::istringstream stats(ReadFile(temp_ / ("ssim-" + std::to_string(i))));
            std::string line;
            int compared = 0;
            double least = 1.0;
            while (std::getline(stats, line)) {
                const std::size_t all = line.find("All:");
                if (all == std::string::npos) continue;
                least = std::min(least, std::strtod(line.c_str() + all + 4, nullptr));
                ++compared;
            }
            EXPECT_EQ(compared, 30) << regions[i].name;
            EXPECT_GE(least, regions[i].least) << regions[i].name;
        }
    }
}

// The default recording, the first 30 s, fits what chat programs send inline.
TEST_F(ChatVideo, ThirtySecondsFitInEightMegabytes) {
    const fs::path video = temp_ / "quorvane.mp4";
    Record({"--output", video.string()});
    EXPECT_LE(fs::file_size(video), 8'000'000u);
    EXPECT_NE(Tool(ffprobe_, {"-v", "error", "-show_entries", "format=duration", video.string()}).find("duration=30.0"),
              std::string::npos);
}

}  // namespace
