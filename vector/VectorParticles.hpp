#pragma once
// The vector particle engine: a point model read from a text record, turned about
// three axes, projected in perspective onto the render panel and drawn by spawning
// one particle of the engine's own particle system per point, farthest first.
//
// Model records are text: every line starts with five characters that are skipped;
// line 1 holds the point count N, lines 2 .. N + 1 hold "x,y,z,tag" each.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class TXParticleSystem;

namespace platform {
class Canvas;
class Device;
class ImageList;
class MediaArchive;
class Panel;
}  // namespace platform

// One point of a model, or one projected point (X, Y in panel pixels, Z the depth).
struct TVectorPoint {
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;
    std::int32_t Tag = 0;  // carried along with the point; nothing reads it
};

// One loaded model; PointCount is the record's count and equals Points.size().
struct TVectorParticleObject {
    std::int32_t PointCount = 0;
    std::vector<TVectorPoint> Points;
};

// Errors of a malformed model record. They reach the caller of LoadModel and leave
// the engine's table and selection as they were.
class EModelRecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// "'<text>' is not a valid integer value"
class EConvertError : public EModelRecordError {
public:
    explicit EConvertError(std::string_view text);
};
// "Range check error": a negative point count.
class ERangeError : public EModelRecordError {
public:
    ERangeError();
};
// "List index out of bounds (<index>)": the record ends before its last point line.
class EListError : public EModelRecordError {
public:
    explicit EListError(std::int32_t index);
};

// ---- Record text ----------------------------------------------------------

// Integer syntax of model records: leading spaces (spaces only), at most one sign,
// then decimal digits in the int32 range, or up to eight significant hexadecimal
// digits after "$", "x", "X", "0x" or "0X" taken as a 32-bit two's-complement
// pattern. Nothing may follow the last digit; an empty text is not a number.
bool TryParseRecordInteger(std::string_view text, std::int32_t& value);
// As above, throwing EConvertError with the text.
std::int32_t ParseRecordInteger(std::string_view text);

// Splits text into lines. A line ends at CR LF, a lone CR or a lone LF (LF CR is two
// ends around an empty line); a NUL ends the text; a final line end adds no line.
// The views point into text.
void SplitRecordLines(std::string_view text, std::vector<std::string_view>& lines);

// A line's value: everything after its five-character prefix (empty if shorter).
std::string_view RecordLineValue(std::string_view line);

// Reads one model from a record's text. No value when the text has no lines;
// throws EModelRecordError for a malformed record. The point count is checked
// against the lines the record has before any point storage is made.
std::optional<TVectorParticleObject> ParseModelRecord(std::string_view text);

// ---- Projection and depth order -------------------------------------------

// Everything a projection computes once rather than per point.
struct TProjectionView {
    double sx = 0.0, cx = 1.0;  // sine and cosine of the angle about x
    double sy = 0.0, cy = 1.0;
    double sz = 0.0, cz = 1.0;
    double distance = 0.0;
    std::int32_t hw = 0;  // panel client width div 2
    std::int32_t hh = 0;
};

inline constexpr double FocalFactor = 512.0;

TProjectionView MakeProjectionView(double angleX, double angleY, double angleZ, double distance,
                                   std::int32_t clientWidth, std::int32_t clientHeight);

// Turns p by Rz Ry Rx and projects it: X, Y on the panel, Z the depth after turning.
TVectorPoint ProjectPoint(const TVectorPoint& p, const TProjectionView& view);

// A pending index range of the depth sort.
struct TSortRange {
    std::int32_t L = 0;
    std::int32_t R = 0;
};

// Sorts order (indices into projected) by decreasing depth with the engine's
// quicksort: Hoare partitions around the depth of the middle entry, the left part
// finished before the right one. Equal depths move exactly as that recursion moves
// them, but pending right parts wait on `stack` instead of the call stack; it needs
// order.size() / 2 + 1 entries (pending ranges are disjoint and at least two long).
// `keys` is scratch of order.size() entries.
void SortIndicesByDepth(std::span<std::int32_t> order, std::span<const TVectorPoint> projected, std::span<double> keys,
                        std::span<TSortRange> stack);

// ---- The engine -----------------------------------------------------------

// About 800 KB of fixed tables live inside the object: create it on the heap.
class TVectorParticleEngine {
public:
    static constexpr std::int32_t MaxPoints = 10001;  // working entries, indices 0 .. 10000
    static constexpr std::int32_t MaxModels = 101;    // model slots, indices 0 .. 100
    static constexpr std::int32_t ParticleCapacity = 5000;
    static constexpr float RenderStep = 0.1f;  // seconds the particles age per Render

    // Builds the particle system from the document in the archive and draws it with
    // the image "Particles.image" of the list. Neither a missing document nor a
    // missing image stops creation. The device and the archive are only handed on;
    // the panel's client size is read at every projection.
    TVectorParticleEngine(platform::Device& device, platform::Canvas& canvas, platform::ImageList& images,
                          platform::MediaArchive& archive, std::string_view documentName, const platform::Panel& panel);
    virtual ~TVectorParticleEngine();
    TVectorParticleEngine(const TVectorParticleEngine&) = delete;
    TVectorParticleEngine& operator=(const TVectorParticleEngine&) = delete;

    // Appends the record's model, then selects model 0 again whenever any model is
    // loaded. False when the archive cannot be used, the record is missing or has no
    // lines, or all MaxModels slots are taken. Malformed records throw
    // EModelRecordError and change nothing.
    bool LoadModel(std::string_view name, platform::MediaArchive& archive);
    // Appends the record's model without selecting anything; same results as LoadModel.
    bool ReadModel(std::string_view name, platform::MediaArchive& archive);
    // Copies a loaded model into the working arrays and resets DrawOrder to 0, 1, 2 ...;
    // an index outside 0 .. ModelCount − 1 does nothing. A model of more than
    // MaxPoints points is selected with its first MaxPoints points.
    void SelectModel(std::int32_t index);
    // The fields of text between separators; an empty text gives one empty field.
    // An empty separator gives the whole text as the single field.
    static void SplitText(std::vector<std::string>& list, std::string_view text, std::string_view separator);

    // Adds the angle increments (radians), replaces Distance and projects.
    void Turn(double dx, double dy, double dz, double distance);
    void Project();
    void SortByDepth();

    // Spawns one particle per point in DrawOrder at the rounded projected position
    // plus the offsets, then advances the particle system by RenderStep and draws it.
    void Render();
    void SetAlpha(std::int32_t alpha);

    platform::Canvas* Canvas;     // not owned
    platform::ImageList* Images;  // not owned
    std::int32_t CurrentModel = 0;
    std::int32_t ModelCount = 0;
    double Distance = 20.0;
    std::array<TVectorPoint, MaxPoints> Points{};
    std::array<TVectorPoint, MaxPoints> Projected{};
    std::array<std::int32_t, MaxPoints> DrawOrder{};
    std::int32_t PointCount = 0;
    double AngleX = 0.0;  // accumulated, never reduced to one turn
    double AngleY = 0.0;
    double AngleZ = 0.0;
    std::int32_t OffsetX = 0;  // written by the owner
    std::int32_t OffsetY = 0;
    std::int32_t Alpha = 0;                            // the last value given to SetAlpha
    std::unique_ptr<TXParticleSystem> ParticleSystem;  // owned
    std::array<TVectorParticleObject, MaxModels> Models{};

private:
    const platform::Panel& panel_;
    std::array<double, MaxPoints> sortKeys_{};
    std::array<TSortRange, MaxPoints / 2 + 1> sortStack_{};
};
