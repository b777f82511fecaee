#include "particles/XParticles.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>
#include <span>
#include <system_error>

#include "particles/XDocumentKeys.hpp"
#include "particles/XMLUtils.hpp"
#include "platform/core/Extended.hpp"
#include "platform/core/Numeric.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/Trig.hpp"
#include "platform/graphics/Bitmap.hpp"
#include "platform/graphics/Canvas.hpp"
#include "platform/graphics/ColourMath.hpp"
#include "platform/graphics/Device.hpp"
#include "platform/graphics/Image.hpp"
#include "platform/graphics/ImageList.hpp"
#include "platform/media/XmlReader.hpp"

using platform::AttributeText;
using platform::ChildNode;
using platform::XmlNode;

namespace {

// The float fields of a particle, one column of the pool each.
enum Field : int {
    kFrame,
    kFrameRate,
    kPositionX,
    kPositionY,
    kOffsetX,
    kOffsetY,
    kVelocityX,
    kVelocityY,
    kGravity,
    kRadialAccel,
    kTangentialAccel,
    kAngle,
    kSpin,
    kScaleX,
    kScaleY,
    kScaleRateX,
    kScaleRateY,
    kColorA,
    kColorR,
    kColorG,
    kColorB,
    kColorRateA,
    kColorRateR,
    kColorRateG,
    kColorRateB,
    kAge,
    kMiddleTime,
    kLife,
    kFloatFields
};

float& FieldOf(TXParticle& p, int field) {
    switch (field) {
        case kFrame: return p.Frame;
        case kFrameRate: return p.FrameRate;
        case kPositionX: return p.Position.x;
        case kPositionY: return p.Position.y;
        case kOffsetX: return p.Offset.x;
        case kOffsetY: return p.Offset.y;
        case kVelocityX: return p.Velocity.x;
        case kVelocityY: return p.Velocity.y;
        case kGravity: return p.Gravity;
        case kRadialAccel: return p.RadialAccel;
        case kTangentialAccel: return p.TangentialAccel;
        case kAngle: return p.Angle;
        case kSpin: return p.Spin;
        case kScaleX: return p.Scale.x;
        case kScaleY: return p.Scale.y;
        case kScaleRateX: return p.ScaleRate.x;
        case kScaleRateY: return p.ScaleRate.y;
        case kColorA: return p.Color.A;
        case kColorR: return p.Color.R;
        case kColorG: return p.Color.G;
        case kColorB: return p.Color.B;
        case kColorRateA: return p.ColorRate.A;
        case kColorRateR: return p.ColorRate.R;
        case kColorRateG: return p.ColorRate.G;
        case kColorRateB: return p.ColorRate.B;
        case kAge: return p.Age;
        case kMiddleTime: return p.MiddleTime;
        default: return p.Life;
    }
}

float FieldOf(const TXParticle& p, int field) { return FieldOf(const_cast<TXParticle&>(p), field); }

std::uint32_t g_floatSeed = 0;

// A chain of "source" files deeper than this is not followed further.
constexpr std::size_t kMaxSourceDepth = 32;

// Starts a phase that carries `value` to `target` in `time` seconds. A negative
// time is a length like any other: the rate comes out with the opposite sign. A
// phase with no usable length (time 0, or a rate that is not a finite float) ends
// at once: the value takes its target and the rate is 0.
void StartPhase(float& value, float target, float time, float& rate) {
    if (time != 0.0f) {
        const float r = (target - value) / time;
        if (std::isfinite(r)) {
            rate = r;
            return;
        }
    }
    value = target;
    rate = 0.0f;
}

void StartPhase(Point2& value, Point2 target, float time, Point2& rate) {
    StartPhase(value.x, target.x, time, rate.x);
    StartPhase(value.y, target.y, time, rate.y);
}

void StartPhase(SmoothColour& value, Colour target, float time, SmoothColour& rate) {
    const SmoothColour t = ColourToSmoothColour(target);
    StartPhase(value.A, t.A, time, rate.A);
    StartPhase(value.R, t.R, time, rate.R);
    StartPhase(value.G, t.G, time, rate.G);
    StartPhase(value.B, t.B, time, rate.B);
}

float ChannelBetween(std::uint8_t from, std::uint8_t to, float fraction) {
    return static_cast<float>(static_cast<int>(to) - static_cast<int>(from)) * fraction + static_cast<float>(from);
}

// Attribute texts are UTF-8 on every system.
std::filesystem::path PathFromText(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::filesystem::path SourceKey(const std::filesystem::path& fileName) {
    std::error_code error;
    std::filesystem::path key = std::filesystem::weakly_canonical(fileName, error);
    return error ? fileName.lexically_normal() : key;
}

// Marks a file as being read for the lifetime of the guard.
class SourceGuard {
public:
    SourceGuard(std::vector<std::filesystem::path>& reading, std::filesystem::path key) : reading_(reading) {
        reading_.push_back(std::move(key));
    }
    ~SourceGuard() { reading_.pop_back(); }
    SourceGuard(const SourceGuard&) = delete;
    SourceGuard& operator=(const SourceGuard&) = delete;

private:
    std::vector<std::filesystem::path>& reading_;
};

// k / 65535 in extended precision, without a (slow) 128-bit division: with
// m = k × 65537, k / 65535 = m / (2^32 − 1), whose binary digits are the 32 bits
// of m repeated for ever. Four repeats and "more follows" round exactly.
Extended FractionOf65535(std::uint32_t k) {
    if (k >= 65535) return Extended::FromInt(k / 65535);  // 1 (the generator gives no more)
    const UInt128 m = static_cast<UInt128>(k) * 65537u;
    return Extended::FromWideParts(false, (m << 96) | (m << 64) | (m << 32) | m, -128, k != 0);
}

}  // namespace

float RandomFloat(float a, float b) {
    const float lo = b < a ? b : a;
    const float hi = b < a ? a : b;
    g_floatSeed = g_floatSeed * 214013u + 2531011u;
    const std::uint32_t k = g_floatSeed >> 16;
    if constexpr (kLongDoubleIsExtended) {
        const long double r = static_cast<long double>(k) / 65535.0L;
        return static_cast<float>(static_cast<long double>(lo) + (static_cast<long double>(hi) - lo) * r);
    } else {
        return ExtendedInterpolation(lo, hi, k);
    }
}

float ExtendedInterpolation(float lo, float hi, std::uint32_t k) {
    const Extended r = FractionOf65535(k);
    return (Extended::FromFloat(lo) + (Extended::FromFloat(hi) - Extended::FromFloat(lo)) * r).ToFloat();
}

std::uint32_t RandomFloatSeed() { return g_floatSeed; }

void ResetRandomFloat(std::uint32_t seed) { g_floatSeed = seed; }

// ---------------------------------------------------------------- object, emitters

TXParticleSystem::TXParticleSystem(std::int32_t capacity) {
    SetCapacity(capacity);
    EmissionRemainder = 0.0f;
    count_ = 0;
    EmissionClock = -1.0f;
    AngleOffset = 0.0f;
    Position = Point2{};
    PreviousPosition = Point2{};
    ThreadIndex = 0;
    ResetSettings();
    ClearEmitters();
    AddEmitter(IntPoint{0, 0});
    Alpha = 255;
}

TXParticleSystem::~TXParticleSystem() = default;

void TXParticleSystem::SetCapacity(std::int32_t capacity) {
    capacity = std::max<std::int32_t>(capacity, 0);
    if (capacity == capacity_) return;
    // The slots both sizes have keep their particles, in every column; new slots
    // are zero particles. Each column starts at its own place in the new stride.
    const std::int32_t stride = (capacity + 3) / 4 * 4;
    const std::size_t kept = static_cast<std::size_t>(std::min(capacity, capacity_));
    const std::size_t floats = static_cast<std::size_t>(kFloatFields) * static_cast<std::size_t>(stride);
    std::unique_ptr<float[], FreeColumns> columns(
        static_cast<float*>(std::calloc(std::max<std::size_t>(floats, 1), sizeof(float))));
    if (columns == nullptr) throw std::bad_alloc();
    for (int f = 0; f < kFloatFields; ++f) {
        const float* const from = Column(f);
        std::copy(from, from + kept, columns.get() + static_cast<std::size_t>(f) * static_cast<std::size_t>(stride));
    }
    std::vector<Colour> packedColours(static_cast<std::size_t>(stride), 0u);
    std::copy(packedColours_.begin(), packedColours_.begin() + static_cast<std::ptrdiff_t>(kept),
              packedColours.begin());
    columns_ = std::move(columns);
    packedColours_ = std::move(packedColours);
    stride_ = stride;
    capacity_ = capacity;
    count_ = std::min(count_, capacity_);
}

void TXParticleSystem::ResetSettings() {
    settings_ = TXParticleSettings{};
    settings_.ScaleStart = settings_.ScaleMid = settings_.ScaleEnd = Point2{1.0f, 1.0f};
    settings_.Middle = 0.5f;
}

bool TXParticleSystem::SetSettings(const TXParticleSettings& settings) {
    settings_ = settings;
    Image = settings_.Image;
    FixClipRect();
    return true;
}

void TXParticleSystem::FixClipRect() {
    if (Device == nullptr) return;
    TXClipRect& clip = settings_.ClipRect;
    if (clip.Left >= clip.Right) clip.Right = Device->Width();
    if (clip.Top >= clip.Bottom) clip.Bottom = Device->Height();
}

void TXParticleSystem::SetTexture(const platform::Image* image) {
    Image = image;
    settings_.Image = image;
    if (image != nullptr) settings_.ImageName = image->Name();
}

void TXParticleSystem::ResolveTexture() {
    if (Images != nullptr && !settings_.ImageName.empty()) SetTexture(Images->FindImage(settings_.ImageName));
}

std::int32_t TXParticleSystem::AddEmitter(IntPoint p) {
    emitters_.push_back(p);
    return static_cast<std::int32_t>(emitters_.size()) - 1;
}

void TXParticleSystem::AddEmitters(const TEmitters& points) {
    for (const IntPoint& p : points) AddEmitter(p);
}

void TXParticleSystem::EmittersFromBitmap(const platform::Bitmap* bitmap, std::int32_t colour) {
    if (bitmap == nullptr) return;
    ClearEmitters();
    for (std::int32_t x = 0; x < bitmap->Width(); ++x) {
        for (std::int32_t y = 0; y < bitmap->Height(); ++y) {
            const std::int32_t pixel = bitmap->Pixel(x, y);
            if (pixel >= 0 && pixel == colour) AddEmitter(IntPoint{x, y});
        }
    }
}

void TXParticleSystem::ScaleEmitters(Point2 factor) {
    for (IntPoint& e : emitters_) {
        e.x = RoundHalfEven(static_cast<double>(e.x) * static_cast<double>(factor.x));
        e.y = RoundHalfEven(static_cast<double>(e.y) * static_cast<double>(factor.y));
    }
}

void TXParticleSystem::Start() {
    if (emitters_.empty()) return;
    FixClipRect();
    EmissionClock = settings_.Lifetime > 0.0f ? 0.0f : -1.0f;
}

void TXParticleSystem::Stop(bool dropParticles) {
    EmissionClock = -1.0f;
    if (dropParticles) count_ = 0;
}

void TXParticleSystem::MoveBy(Point2 delta, bool moveParticles) {
    if (moveParticles) {
        float* const x = Column(kPositionX);
        float* const y = Column(kPositionY);
        for (std::int32_t i = 0; i < count_; ++i) {
            x[i] += delta.x;
            y[i] += delta.y;
        }
        PreviousPosition = PreviousPosition + delta;
    } else if (EmissionClock >= 0.0f) {
        PreviousPosition = Position;  // the trail of the next births starts where the system was
    } else {
        PreviousPosition = Position + delta;  // not emitting: no trail from the old place
    }
    Position = Position + delta;
}

void TXParticleSystem::MoveTo(Point2 p, bool moveParticles) { MoveBy(p - Position, moveParticles); }

void TXParticleSystem::StartAt(Point2 p) {
    Stop(false);
    MoveTo(p, false);
    Start();
}

// ---------------------------------------------------------------- documents

bool TXParticleSystem::LoadFromArchive(std::string_view name, platform::MediaArchive& archive) {
    const std::unique_ptr<XmlNode> root = platform::LoadXmlFromArchive(name, archive);
    return LoadDocument(root.get());
}

bool TXParticleSystem::LoadFromFile(const std::filesystem::path& fileName) {
    const std::unique_ptr<XmlNode> root = platform::LoadXmlFromFile(fileName);
    if (root == nullptr) return false;
    // The document's own emitter list may not name the document as its source.
    const SourceGuard reading(sourcesBeingRead_, SourceKey(fileName));
    return LoadDocument(root.get());
}

bool TXParticleSystem::LoadDocument(const XmlNode* root) {
    if (root == nullptr || root->Name() != "xparticles") return false;
    bool result = false;
    if (const XmlNode* settings = ChildNode(root, "xsettings")) {
        LoadSettings(settings);
        result = true;
    }
    if (const XmlNode* emitters = ChildNode(root, "emitters")) {
        LoadEmitters(emitters);
        result = true;
    }
    return result;
}

void TXParticleSystem::LoadSettings(const XmlNode* element) {
    if (element == nullptr || element->Name() != "xsettings") return;
    TXParticleSettings s;  // every field zero, not the reset values
    ReadSettingsKeys(element, s);

    LoadEmitters(ChildNode(element, "emitters"));
    if (emitters_.empty()) AddEmitter(IntPoint{0, 0});
    SetSettings(s);
    ResolveTexture();
}

void TXParticleSystem::LoadEmitters(const XmlNode* element) {
    if (element == nullptr || element->Name() != "emitters") return;
    ClearEmitters();
    const std::string source = AttributeText(element, "source");
    if (!source.empty()) {
        const std::filesystem::path file = PathFromText(source);
        std::error_code error;
        if (std::filesystem::exists(file, error)) LoadEmittersFromFile(file);
    }
    for (std::int32_t i = 0; i < element->ChildCount(); ++i) {
        const XmlNode* child = element->ChildAt(i);
        if (child->Name() != "point") continue;
        const Point2 p = ReadPoint2OrZero(child);
        AddEmitter(IntPoint{RoundHalfEven(p.x), RoundHalfEven(p.y)});
    }
}

bool TXParticleSystem::LoadEmittersFromFile(const std::filesystem::path& fileName) {
    std::filesystem::path key = SourceKey(fileName);
    if (sourcesBeingRead_.size() >= kMaxSourceDepth ||
        std::find(sourcesBeingRead_.begin(), sourcesBeingRead_.end(), key) != sourcesBeingRead_.end()) {
        return false;  // the chain came back to a file it is reading
    }
    const std::unique_ptr<XmlNode> root = platform::LoadXmlFromFile(fileName);
    if (root == nullptr || root->Name() != "xparticles") return false;
    const XmlNode* emitters = ChildNode(root.get(), "emitters");
    if (emitters == nullptr) return false;
    const SourceGuard reading(sourcesBeingRead_, std::move(key));
    LoadEmitters(emitters);
    return true;
}

// ---------------------------------------------------------------- simulation

std::optional<TXParticle> TXParticleSystem::Spawn(std::int32_t x, std::int32_t y) {
    if (count_ >= capacity_ || emitters_.empty()) return std::nullopt;
    const TXParticleSettings& s = settings_;
    TXParticle p;

    p.Age = 0.0f;
    p.Life = RandomFloat(s.LifeMin, s.LifeMax);
    p.MiddleTime = p.Life * s.Middle;

    // Births are spread along the path the system moved since the last Update.
    const float t = RandomFloat(0.0f, 1.0f);
    const Point2 base = PreviousPosition + (Position - PreviousPosition) * t;
    const IntPoint e = emitters_[static_cast<std::size_t>(RandomInt(EmitterCount()))];
    p.Position = Point2{(static_cast<float>(x) + base.x) + static_cast<float>(e.x),
                        (static_cast<float>(y) + base.y) + static_cast<float>(e.y)};
    p.Offset = Position - p.Position;

    float fan = 0.0f;
    if (s.Threads >= 1) {
        if (ThreadIndex >= s.Threads) ThreadIndex = 0;
        const float step = s.Spread / static_cast<float>(s.Threads);
        fan = step * static_cast<float>(s.Indexed ? ThreadIndex : RandomInt(s.Threads));
        ++ThreadIndex;
    } else {
        fan = RandomFloat(0.0f, s.Spread) - s.Spread / 2.0f;
    }
    float theta = s.Direction + AngleOffset + fan;
    if (s.Relative) {
        const Point2 m = PreviousPosition - Position;
        theta += ArcTan2(m.y, m.x);
    }
    // θ = 0 points down the screen, π/2 to the right.
    const float speed = RandomFloat(s.VelocityMin, s.VelocityMax);
    p.Velocity = Point2{Sine(theta) * speed, Cosine(theta) * speed};

    p.Gravity = RandomFloat(s.GravityMin, s.GravityMax);
    p.RadialAccel = RandomFloat(s.AccelMin, s.AccelMax);
    p.TangentialAccel = RandomFloat(s.TangAccelMin, s.TangAccelMax);

    const float scaleStep = RandomFloat(0.0f, s.ScaleRnd);
    p.Scale = Point2{s.ScaleStart.x + (s.ScaleMid.x - s.ScaleStart.x) * scaleStep,
                     s.ScaleStart.y + (s.ScaleMid.y - s.ScaleStart.y) * scaleStep};
    StartPhase(p.Scale, s.ScaleMid, p.MiddleTime, p.ScaleRate);

    p.Spin = RandomFloat(s.SpinMin, s.SpinMax);
    p.Angle = p.Spin;

    p.Frame = static_cast<float>(s.Pattern);
    if (s.FrameEnd >= 0 && s.FrameEnd != s.Pattern) {
        StartPhase(p.Frame, static_cast<float>(s.FrameEnd), p.Life, p.FrameRate);
    } else {
        p.FrameRate = 0.0f;
    }

    const float k = RandomFloat(0.0f, s.ColorRnd);
    const float ka = RandomFloat(0.0f, s.AlphaRnd);
    p.Color = MakeSmoothColour(ChannelBetween(AlphaOf(s.ColorStart), AlphaOf(s.ColorMid), ka),
                               ChannelBetween(RedOf(s.ColorStart), RedOf(s.ColorMid), k),
                               ChannelBetween(GreenOf(s.ColorStart), GreenOf(s.ColorMid), k),
                               ChannelBetween(BlueOf(s.ColorStart), BlueOf(s.ColorMid), k), true);
    StartPhase(p.Color, s.ColorMid, p.MiddleTime, p.ColorRate);
    p.PackedColor = SmoothColourToColour(p.Color);

    SetParticle(count_, p);
    ++count_;
    return p;
}

namespace {

// A slot of the pool as one particle, through the pointers to its columns.
TXParticle ParticleAt(const float* const* columns, std::int32_t slot) {
    TXParticle p;
    for (int f = 0; f < kFloatFields; ++f) FieldOf(p, f) = columns[f][slot];
    return p;
}

void SetParticleAt(float* const* columns, std::int32_t slot, const TXParticle& p) {
    for (int f = 0; f < kFloatFields; ++f) columns[f][slot] = FieldOf(p, f);
}

// The switch to the second phase of slots first + k for the lanes k of `crossing`:
// rare, so done slot by slot, out of line.
[[gnu::noinline]] void StartSecondPhase(float* const* c, std::int32_t first, int crossing, Point2 scaleEnd,
                                        Colour colourEnd) {
    const SmoothColour end = ColourToSmoothColour(colourEnd);
    for (int k = 0; k < 4; ++k) {
        if (((crossing >> k) & 1) == 0) continue;
        const std::int32_t i = first + k;
        const float rest = c[kLife][i] - c[kMiddleTime][i];
        StartPhase(c[kScaleX][i], scaleEnd.x, rest, c[kScaleRateX][i]);
        StartPhase(c[kScaleY][i], scaleEnd.y, rest, c[kScaleRateY][i]);
        StartPhase(c[kColorA][i], end.A, rest, c[kColorRateA][i]);
        StartPhase(c[kColorR][i], end.R, rest, c[kColorRateR][i]);
        StartPhase(c[kColorG][i], end.G, rest, c[kColorRateG][i]);
        StartPhase(c[kColorB][i], end.B, rest, c[kColorRateB][i]);
    }
}

// A colour channel kept in 0..255 (NaN → 0), and its byte: adding 2^23 to a value
// in 0..255 leaves it rounded, halves to even, in the low mantissa bits.
Float4 ClampChannel(Float4 v) { return Min(Max(v, Splat4(0.0f)), Splat4(255.0f)); }
Bits4 ChannelByte(Float4 v) { return BitsOf(v + Splat4(8388608.0f)) & SplatBits4(0xFFu); }

// What one step reads besides the particles.
struct StepContext {
    float dt = 0.0f;
    Point2 systemPosition{};
    Point2 scaleEnd{};  // the end targets as the settings give them now
    Colour colourEnd = 0;
};

// One step (dt ≠ 0) of slots first .. first + 3, in place, with the arithmetic of
// one particle in every lane; `live` (bit k: slot first + k) says which of them may
// switch to their second phase.
[[gnu::always_inline]] inline void AdvanceBlock(float* const* c, Colour* packedColours, std::int32_t first, int live,
                                                const StepContext& context) {
    const auto load = [&](int f) { return Load4(c[f] + first); };
    const auto store = [&](int f, Float4 v) { Store4(c[f] + first, v); };
    const Float4 step = Splat4(context.dt);

    // True in exactly one update of a constant step: the first to start at or past the middle time.
    const Float4 age = load(kAge);
    const Float4 middleTime = load(kMiddleTime);
    const int crossing = live & LaneBits((age >= middleTime) & (age - step < middleTime));
    store(kAge, age + step);

    // Radial and tangential forces act about the birth point mirrored through the
    // system position.
    const Float4 positionX = load(kPositionX);
    const Float4 positionY = load(kPositionY);
    const Float4 rx = positionX - (Splat4(context.systemPosition.x) + load(kOffsetX));
    const Float4 ry = positionY - (Splat4(context.systemPosition.y) + load(kOffsetY));
    const Float4 length = Sqrt(rx * rx + ry * ry);
    const Mask4 atCentre = length == Splat4(0.0f);
    const Float4 ux = Select(atCentre, Splat4(0.0f), rx / length);
    const Float4 uy = Select(atCentre, Splat4(0.0f), ry / length);
    const Float4 force = Splat4(ForceScale);
    const Float4 radial = load(kRadialAccel);
    const Float4 tangential = load(kTangentialAccel);
    const Float4 velocityX = load(kVelocityX) + (ux * radial + -uy * tangential) * force * step;
    Float4 velocityY = load(kVelocityY) + (uy * radial + ux * tangential) * force * step;
    velocityY = velocityY + load(kGravity) * force * step;
    store(kVelocityX, velocityX);
    store(kVelocityY, velocityY);
    store(kPositionX, positionX + velocityX * step);
    store(kPositionY, positionY + velocityY * step);
    store(kAngle, load(kAngle) + load(kSpin) * step);
    store(kScaleX, load(kScaleX) + load(kScaleRateX) * step);
    store(kScaleY, load(kScaleY) + load(kScaleRateY) * step);
    store(kFrame, load(kFrame) + load(kFrameRate) * step);

    // The switch sees the stepped scale and the colour before its step.
    if (crossing != 0) StartSecondPhase(c, first, crossing, context.scaleEnd, context.colourEnd);

    const Float4 a = ClampChannel(load(kColorA) + load(kColorRateA) * step);
    const Float4 r = ClampChannel(load(kColorR) + load(kColorRateR) * step);
    const Float4 g = ClampChannel(load(kColorG) + load(kColorRateG) * step);
    const Float4 b = ClampChannel(load(kColorB) + load(kColorRateB) * step);
    store(kColorA, a);
    store(kColorR, r);
    store(kColorG, g);
    store(kColorB, b);
    Store4(packedColours + first, ShiftLeft<24>(ChannelByte(a)) | ShiftLeft<16>(ChannelByte(r)) |
                                      ShiftLeft<8>(ChannelByte(g)) | ChannelByte(b));
}

}  // namespace

TXParticle TXParticleSystem::Particle(std::int32_t i) const {
    const float* columns[kFloatFields];
    for (int f = 0; f < kFloatFields; ++f) columns[f] = Column(f);
    TXParticle p = ParticleAt(columns, i);
    p.PackedColor = packedColours_[static_cast<std::size_t>(i)];
    return p;
}

void TXParticleSystem::SetParticle(std::int32_t i, const TXParticle& p) {
    float* columns[kFloatFields];
    for (int f = 0; f < kFloatFields; ++f) columns[f] = Column(f);
    SetParticleAt(columns, i, p);
    packedColours_[static_cast<std::size_t>(i)] = p.PackedColor;
}

// The particle in every slot of a block of its own.
void TXParticleSystem::UpdateParticle(TXParticle& p, float dt) const {
    if (dt == 0.0f) return;
    float block[kFloatFields][4];
    float* columns[kFloatFields];
    for (int f = 0; f < kFloatFields; ++f) columns[f] = block[f];
    for (int k = 0; k < 4; ++k) SetParticleAt(columns, k, p);
    Colour packed[4];
    AdvanceBlock(columns, packed, 0, 1, StepContext{dt, Position, settings_.ScaleEnd, settings_.ColorEnd});
    p = ParticleAt(columns, 0);
    p.PackedColor = packed[0];
}

void TXParticleSystem::Update(float dt) {
    if (EmissionClock >= 0.0f) {
        EmissionClock += dt;
        if (EmissionClock >= settings_.Lifetime) EmissionClock = -1.0f;
    }

    AdvanceAndCompact(dt);

    if (EmissionClock > 0.0f) {
        const float a = static_cast<float>(settings_.Rate) * dt + EmissionRemainder;
        const std::int32_t n = RoundHalfEven(a);
        EmissionRemainder = std::isfinite(a) ? a - static_cast<float>(n) : 0.0f;
        // Births that do not fit are lost; a full pool or no emitter ends them.
        for (std::int32_t i = 0; i < n; ++i) {
            if (!Spawn(0, 0)) break;
        }
    }
    PreviousPosition = Position;
}

// Drops the dead and advances the rest, keeping the survivors' order, four slots at
// a time: a block is advanced in place (its dead with it, harmlessly), then its
// survivors are copied down behind those before them. A copy never reaches a slot
// not yet advanced.
void TXParticleSystem::AdvanceAndCompact(float dt) {
    const std::int32_t live = std::min(count_, capacity_);
    float* columns[kFloatFields];
    for (int f = 0; f < kFloatFields; ++f) columns[f] = Column(f);
    Colour* const packedColours = packedColours_.data();
    const StepContext context{dt, Position, settings_.ScaleEnd, settings_.ColorEnd};
    std::int32_t written = 0;
    for (std::int32_t first = 0; first < live; first += 4) {
        const int present = live - first >= 4 ? 0xF : (1 << (live - first)) - 1;
        const int survivors = present & ~LaneBits(Load4(columns[kAge] + first) >= Load4(columns[kLife] + first));
        if (dt != 0.0f && survivors != 0) AdvanceBlock(columns, packedColours, first, survivors, context);

        if (survivors == 0xF) {
            if (written != first) {
                for (float* column : columns) Store4(column + written, Load4(column + first));
                Store4(packedColours + written, Load4Bits(packedColours + first));
            }
            written += 4;
            continue;
        }
        for (int k = 0; k < 4; ++k) {
            if (((survivors >> k) & 1) == 0) continue;
            for (float* column : columns) column[written] = column[first + k];
            packedColours[written] = packedColours[first + k];
            ++written;
        }
    }
    count_ = written;
}

// ---------------------------------------------------------------- drawing

// Four slots at a time: their boxes are culled and their quads turned together,
// then each is drawn in the order of the slots. Backward: the newest first, so that
// older particles cover newer ones.
void TXParticleSystem::Render(std::int32_t dx, std::int32_t dy) const {
    if (count_ <= 0 || Canvas == nullptr) return;
    const Float4 offsetX = Splat4(static_cast<float>(dx));
    const Float4 offsetY = Splat4(static_cast<float>(dy));
    // Particles without an image are points, culled with their scale as the box
    // (1 × scale is the scale itself).
    const IntSize size = Image != nullptr ? Image->PatternSize() : IntSize{1, 1};
    const Float4 boxWidth = Splat4(static_cast<float>(size.width));
    const Float4 boxHeight = Splat4(static_cast<float>(size.height));
    const TXClipRect& clip = settings_.ClipRect;
    const bool backward = settings_.BackwardRender;
    const std::int32_t blocks = (count_ + 3) / 4;
    // Quads go to the canvas in batches of up to 64.
    platform::PatternQuad pending[64];
    std::size_t pendingCount = 0;
    const auto flush = [&] {
        Canvas->DrawPatternQuads(Image, std::span(pending, pendingCount), settings_.DrawFx);
        pendingCount = 0;
    };
    for (std::int32_t b = 0; b < blocks; ++b) {
        const std::int32_t first = 4 * (backward ? blocks - 1 - b : b);
        const Float4 x = offsetX + Load4(Column(kPositionX) + first);
        const Float4 y = offsetY + Load4(Column(kPositionY) + first);
        const Float4 w = boxWidth * Load4(Column(kScaleX) + first);
        const Float4 h = boxHeight * Load4(Column(kScaleY) + first);
        // Culling of the unrotated w × h box centred on (x, y), whatever the angle; a
        // box that only touches the clip rectangle's edge is drawn.
        const Float4 halfW = w / Splat4(2.0f);
        const Float4 halfH = h / Splat4(2.0f);
        const Mask4 outside = (Splat4(static_cast<float>(clip.Left)) > x + halfW) |
                              (Splat4(static_cast<float>(clip.Top)) > y + halfH) |
                              (Splat4(static_cast<float>(clip.Right)) < x - halfW) |
                              (Splat4(static_cast<float>(clip.Bottom)) < y - halfH);
        const int present = count_ - first >= 4 ? 0xF : (1 << (count_ - first)) - 1;
        const int visible = present & ~LaneBits(outside);
        if (visible == 0) continue;

        float corners[4][8];  // particle k's corners: x, y of each
        if (Image != nullptr) {
            platform::CornersByRectangle(
                platform::RotatedQuads(x, y, w, h, halfW, halfH, Splat4(1.0f), Load4(Column(kAngle) + first)), corners);
        } else {
            for (int k = 0; k < 4; ++k) {
                corners[k][0] = Lane(x, k);
                corners[k][1] = Lane(y, k);
            }
        }
        for (int n = 0; n < 4; ++n) {
            const int k = backward ? 3 - n : n;
            if (((visible >> k) & 1) == 0) continue;
            const std::int32_t i = first + k;
            const Colour packed = packedColours_[static_cast<std::size_t>(i)];
            const Colour colour = Alpha == 255 ? packed : platform::ModulateAlpha(packed, Alpha);
            if (Image == nullptr) {
                Canvas->DrawPoint(Point2{corners[k][0], corners[k][1]}, colour);
                continue;
            }
            platform::PatternQuad& q = pending[pendingCount++];
            for (int c = 0; c < 4; ++c) q.quad.corner[c] = Point2{corners[k][2 * c], corners[k][2 * c + 1]};
            q.colour = colour;
            q.pattern = SaturateToInt32(Column(kFrame)[i]);
            if (pendingCount == std::size(pending)) flush();
        }
    }
    if (pendingCount > 0) flush();
}
