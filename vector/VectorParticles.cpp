/*
 * Turns model records from a media archive into point sets, then projects, depth-sorts and draws
 * them as particles. ParseModelRecord splits a record into lines, reads the point count from the
 * first line and one point from each following line. The engine stores parsed models in a fixed
 * table, and SelectModel copies one into the working arrays. Turn or Project fills Projected and
 * re-sorts DrawOrder. Render then spawns one particle per point in that order. DrawOrder keeps its
 * order between projections, so each sort starts from the previous frame's order.
 */
#include "vector/VectorParticles.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "particles/XParticles.hpp"
#include "platform/core/Numeric.hpp"
#include "platform/graphics/ImageList.hpp"
#include "platform/media/MediaArchive.hpp"
#include "platform/window/Panel.hpp"

// ---- Errors ---------------------------------------------------------------

EConvertError::EConvertError(std::string_view text)
    : EModelRecordError("'" + std::string(text) + "' is not a valid integer value") {}

ERangeError::ERangeError() : EModelRecordError("Range check error") {}

EListError::EListError(std::int32_t index)
    : EModelRecordError("List index out of bounds (" + std::to_string(index) + ")") {}

// ---- Record text ----------------------------------------------------------

namespace {

// Gives −1 for any character that is not a hex digit; the caller rejects the whole text on it.
int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads one point line into p; a line that is not exactly four fields leaves p zero.
void ReadPointLine(std::string_view line, std::vector<std::string>& fields, TVectorPoint& p) {
    // Cleared before the split, so a line with the wrong number of fields leaves an all-zero point
    // rather than the previous point's values.
    p = TVectorPoint{};
    TVectorParticleEngine::SplitText(fields, RecordLineValue(line), ",");
    // A line such as "1,2,3" is skipped without error, but a four-field line with a bad field
    // throws EConvertError.
    if (fields.size() != 4) return;
    p.X = ParseRecordInteger(fields[0]);
    p.Y = ParseRecordInteger(fields[1]);
    p.Z = ParseRecordInteger(fields[2]);
    p.Tag = ParseRecordInteger(fields[3]);
}

}  // namespace

bool TryParseRecordInteger(std::string_view text, std::int32_t& value) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ') ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    // A single-character prefix is tried first, so "0x" is only reached when the text does not
    // start with "$", "x" or "X". A lone "0" stays decimal because the two-character test needs a
    // second character.
    if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        i += 1;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Rejects a text that is only spaces, a sign or a prefix, such as "-", "$" or "+0x".
    if (i >= n) return false;  // no digits at all

    if (hex) {
        std::uint32_t bits = 0;
        int significant = 0;
        for (; i < n; ++i) {
            const int d = HexDigitValue(text[i]);
            if (d < 0) return false;
            // Leading zeros are not counted, so "$0000000FFFFFFFF" is accepted, while "$123456789"
            // fails on its ninth significant digit.
            if (significant > 0 || d != 0) ++significant;
            if (significant > 8) return false;
            bits = bits * 16u + static_cast<std::uint32_t>(d);
        }
        // Negation is done on the unsigned pattern, so "-$1" gives 0xFFFFFFFF, which is −1, and
        // "$80000000" gives INT32_MIN.
        if (negative) bits = 0u - bits;
        value = static_cast<std::int32_t>(bits);  // two's complement pattern
        return true;
    }

    std::int64_t magnitude = 0;
    for (; i < n; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        magnitude = magnitude * 10 + (text[i] - '0');
        // The limit is one above INT32_MAX so that "-2147483648" still parses. It also keeps the
        // running value far from int64 overflow on long digit strings.
        if (magnitude > 2147483648LL) return false;
    }
    if (negative) magnitude = -magnitude;
    // Reached only for positive text, so "2147483648" fails here and its negative form passes.
    if (magnitude > std::numeric_limits<std::int32_t>::max()) return false;
    value = static_cast<std::int32_t>(magnitude);
    return true;
}

std::int32_t ParseRecordInteger(std::string_view text) {
    std::int32_t value = 0;
    if (!TryParseRecordInteger(text, value)) throw EConvertError(text);
    return value;
}

void SplitRecordLines(std::string_view text, std::vector<std::string_view>& lines) {
    lines.clear();
    // find gives npos when there is no NUL, so the min falls back to the full size.
    const std::size_t end = std::min(text.find('\0'), text.size());
    std::size_t pos = 0;
    while (pos < end) {
        const std::size_t start = pos;
        while (pos < end && text[pos] != '\r' && text[pos] != '\n') ++pos;
        lines.push_back(text.substr(start, pos - start));
        // CR LF is consumed as one end. After an LF, a following CR starts the next pass, which
        // pushes an empty line and then consumes that CR.
        if (pos < end && text[pos] == '\r') ++pos;
        if (pos < end && text[pos] == '\n') ++pos;
    }
}

std::string_view RecordLineValue(std::string_view line) {
    // A line of exactly five characters also yields an empty value, which ParseRecordInteger
    // rejects.
    constexpr std::size_t prefix = 5;
    return line.size() > prefix ? line.substr(prefix) : std::string_view{};
}

std::optional<TVectorParticleObject> ParseModelRecord(std::string_view text) {
    std::vector<std::string_view> lines;
    SplitRecordLines(text, lines);
    if (lines.empty()) return std::nullopt;

    // An empty or unparsable first line throws EConvertError here.
    const std::int32_t count = ParseRecordInteger(RecordLineValue(lines[0]));
    if (count < 0) throw ERangeError();

    std::vector<std::string> fields;
    const std::size_t lineCount = lines.size();
    // lines is non-empty here, so lineCount − 1 cannot wrap. Lines beyond count + 1 are ignored.
    if (static_cast<std::size_t>(count) > lineCount - 1) {
        // A record that ends early fails at its first missing line, after the lines
        // it does have were read; read them into scratch so their errors come first,
        // without making room for a count the record cannot hold.
        TVectorPoint scratch;
        for (std::size_t k = 1; k < lineCount; ++k) ReadPointLine(lines[k], fields, scratch);
        throw EListError(
            static_cast<std::int32_t>(std::min<std::size_t>(lineCount, std::numeric_limits<std::int32_t>::max())));
    }

    TVectorParticleObject model;
    model.PointCount = count;
    // Sized before reading, so every point line writes into a slot that already exists.
    model.Points.resize(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        ReadPointLine(lines[static_cast<std::size_t>(i) + 1], fields, model.Points[static_cast<std::size_t>(i)]);
    }
    return model;
}

// ---- Projection and depth order -------------------------------------------

TProjectionView MakeProjectionView(double angleX, double angleY, double angleZ, double distance,
                                   std::int32_t clientWidth, std::int32_t clientHeight) {
    TProjectionView v;
    v.sx = std::sin(angleX);
    v.cx = std::cos(angleX);
    v.sy = std::sin(angleY);
    v.cy = std::cos(angleY);
    v.sz = std::sin(angleZ);
    v.cz = std::cos(angleZ);
    v.distance = distance;
    // Integer division: a client width of 801 gives a centre of 400.
    v.hw = clientWidth / 2;
    v.hh = clientHeight / 2;
    return v;
}

TVectorPoint ProjectPoint(const TVectorPoint& p, const TProjectionView& v) {
    // The point is turned about x first (Y and Z), then about y (the new Z and X), then about z
    // (the new X and Y).
    const double y1 = v.cx * p.Y - v.sx * p.Z;
    const double z1 = v.sx * p.Y + v.cx * p.Z;
    const double z2 = v.cy * z1 - v.sy * p.X;
    const double x1 = v.sy * z1 + v.cy * p.X;
    const double x2 = v.cz * x1 - v.sz * y1;
    const double y2 = v.sz * x1 + v.cz * y1;
    TVectorPoint out;
    // Perspective divide: larger depths shrink towards the centre. When distance + z2 is zero, the
    // double result is not finite.
    out.X = v.hw + x2 / (v.distance + z2) * FocalFactor;
    out.Y = v.hh + y2 / (v.distance + z2) * FocalFactor;
    out.Z = z2;
    out.Tag = p.Tag;
    return out;
}

void SortIndicesByDepth(std::span<std::int32_t> order, std::span<const TVectorPoint> projected, std::span<double> keys,
                        std::span<TSortRange> stack) {
    const std::size_t n = order.size();
    // With fewer than two entries, keys and stack are not touched.
    if (n < 2) return;
    // The depths in draw order, side by side: the partition scans then run over
    // contiguous memory, which on a nearly sorted order is most of the work. Keys
    // and indices are swapped together, so the comparisons and swaps are the ones
    // the plain definition makes.
    for (std::size_t k = 0; k < n; ++k) keys[k] = projected[static_cast<std::size_t>(order[k])].Z;
    double* const d = keys.data();
    std::int32_t* const o = order.data();

    std::size_t pending = 0;
    // The stack must have at least one entry for this first range.
    stack[pending++] = {0, static_cast<std::int32_t>(n) - 1};
    while (pending > 0) {
        auto [L, R] = stack[--pending];
        for (;;) {
            std::int32_t i = L;
            std::int32_t j = R;
            const double p = d[L + (R - L) / 2];  // (L + R) div 2, taken before any swap
            do {
                while (d[i] > p) ++i;
                while (d[j] < p) --j;
                // When i equals j, the entry swaps with itself, and both scans step past it so the
                // partition ends.
                if (i <= j) {
                    std::swap(d[i], d[j]);
                    std::swap(o[i], o[j]);
                    ++i;
                    --j;
                }
            } while (i <= j);
            // Left part now, right part after it, as the recursion would do them.
            const bool left = L < j;
            const bool right = i < R;
            if (left && right) stack[pending++] = {i, R};
            if (left) {
                R = j;
            } else if (right) {
                L = i;
            } else {
                break;
            }
        }
    }
}

// ---- The engine -----------------------------------------------------------

TVectorParticleEngine::TVectorParticleEngine(platform::Device& device, platform::Canvas& canvas,
                                             platform::ImageList& images, platform::MediaArchive& archive,
                                             std::string_view documentName, const platform::Panel& panel)
    : Canvas(&canvas), Images(&images), panel_(panel) {
    // The capacity is fixed at 5000 particles no matter how many points a model has.
    ParticleSystem = std::make_unique<TXParticleSystem>(ParticleCapacity);
    ParticleSystem->Device = &device;
    ParticleSystem->Canvas = &canvas;
    ParticleSystem->Images = &images;
    ParticleSystem->LoadFromArchive(documentName, archive);
    // After the document, so this image wins whatever the document names.
    ParticleSystem->SetTexture(images.FindImage("Particles.image"));
}

TVectorParticleEngine::~TVectorParticleEngine() = default;

bool TVectorParticleEngine::LoadModel(std::string_view name, platform::MediaArchive& archive) {
    if (!archive.EnsureOpen()) return false;
    const bool appended = ReadModel(name, archive);
    // Model 0 is reselected even when this append failed, as long as earlier models exist. That
    // resets the working points and DrawOrder.
    if (ModelCount > 0) SelectModel(0);
    return appended;
}

bool TVectorParticleEngine::ReadModel(std::string_view name, platform::MediaArchive& archive) {
    if (!archive.EnsureOpen()) return false;
    // A missing record returns false before the table-full check.
    if (archive.FindRecord(name) == -1) return false;
    if (ModelCount >= MaxModels) return false;  // the table is full: refuse, change nothing

    std::vector<std::uint8_t> bytes;
    if (!archive.ReadRecord(name, bytes)) bytes.clear();  // an unreadable record reads as empty text
    std::optional<TVectorParticleObject> model = ParseModelRecord(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // Parse errors propagate from the call above, before the slot or ModelCount is touched.
    if (!model) return false;
    Models[static_cast<std::size_t>(ModelCount)] = std::move(*model);
    ++ModelCount;
    return true;
}

void TVectorParticleEngine::SelectModel(std::int32_t index) {
    // Projected is not recomputed here; Project must run before Render shows the new model.
    if (index < 0 || index >= ModelCount) return;
    const TVectorParticleObject& model = Models[static_cast<std::size_t>(index)];
    CurrentModel = index;
    // Never more than the working arrays hold, nor than the model really has.
    PointCount = std::min({std::max(model.PointCount, 0), MaxPoints,
                           static_cast<std::int32_t>(std::min<std::size_t>(model.Points.size(), MaxPoints))});
    // Only the first PointCount entries are rewritten; entries past that keep stale values that
    // nothing reads.
    for (std::int32_t i = 0; i < PointCount; ++i) {
        Points[static_cast<std::size_t>(i)] = model.Points[static_cast<std::size_t>(i)];
        DrawOrder[static_cast<std::size_t>(i)] = i;
    }
}

void TVectorParticleEngine::SplitText(std::vector<std::string>& list, std::string_view text,
                                      std::string_view separator) {
    list.clear();
    if (separator.empty()) {
        list.emplace_back(text);
        return;
    }
    std::size_t start = 0;
    for (;;) {
        // Example: "1,2,,3" with "," gives "1", "2", "", "3"; a trailing separator adds a final
        // empty field.
        const std::size_t p = text.find(separator, start);
        if (p == std::string_view::npos) {
            list.emplace_back(text.substr(start));
            return;
        }
        list.emplace_back(text.substr(start, p - start));
        start = p + separator.size();
    }
}

void TVectorParticleEngine::Turn(double dx, double dy, double dz, double distance) {
    Distance = distance;
    AngleX += dx;
    AngleY += dy;
    AngleZ += dz;
    Project();
}

void TVectorParticleEngine::Project() {
    // The client size is read again on every call, so a resized panel recentres the next
    // projection.
    const TProjectionView view = MakeProjectionView(AngleX, AngleY, AngleZ, Distance, panel_.ClientWidth(),
                                                    panel_.ClientHeight());
    for (std::int32_t i = 0; i < PointCount; ++i) {
        Projected[static_cast<std::size_t>(i)] = ProjectPoint(Points[static_cast<std::size_t>(i)], view);
    }
    SortByDepth();
}

void TVectorParticleEngine::SortByDepth() {
    if (PointCount <= 1) return;
    // Only the first PointCount indices are sorted. Every index in them is below PointCount, so
    // the full Projected array can be passed.
    SortIndicesByDepth(std::span(DrawOrder).first(static_cast<std::size_t>(PointCount)), Projected, sortKeys_,
                       sortStack_);
}

void TVectorParticleEngine::Render() {
    // Sums are taken in 64 bits and saturated, so a point flung to the int32 limit
    // by a projection through zero depth cannot overflow with the offset.
    const auto place = [](double v, std::int32_t offset) {
        const std::int64_t sum = std::int64_t{RoundHalfEven(v)} + offset;
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                                  std::numeric_limits<std::int32_t>::max()));
    };
    // The order is decreasing depth, and a larger depth divides by more, so farther points are
    // spawned first.
    for (std::int32_t k = 0; k < PointCount; ++k) {
        const TVectorPoint& p = Projected[static_cast<std::size_t>(DrawOrder[static_cast<std::size_t>(k)])];
        ParticleSystem->Spawn(place(p.X, OffsetX), place(p.Y, OffsetY));
    }
    // The new particles are spawned before the system ages them by one step.
    ParticleSystem->Update(RenderStep);
    ParticleSystem->Render(0, 0);
}

void TVectorParticleEngine::SetAlpha(std::int32_t alpha) {
    // The value is stored and also forwarded to the particle system.
    Alpha = alpha;
    ParticleSystem->SetAlpha(alpha);
}
