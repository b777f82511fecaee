#include "particles/XParticles.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "particles/XMLUtils.hpp"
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

std::uint32_t g_floatSeed = 0;

// A chain of "source" files deeper than this is not followed further.
constexpr std::size_t kMaxSourceDepth = 32;

// Starts a phase that carries `value` to `target` in `time` seconds. A phase with
// no usable length (time not positive, or a rate that is not a finite float) ends
// at once: the value takes its target and the rate is 0.
void StartPhase(float& value, float target, float time, float& rate) {
    if (time > 0.0f) {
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

float FloatAttribute(const XmlNode* element, const char* name, float defaultValue = 0.0f) {
    return ReadFloat(AttributeText(element, name), defaultValue);
}

std::int32_t IntegerAttribute(const XmlNode* element, const char* name, std::int32_t defaultValue = 0) {
    return ReadInteger(AttributeText(element, name), defaultValue);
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

}  // namespace

float RandomFloat(float a, float b) {
    const float lo = b < a ? b : a;
    const float hi = b < a ? a : b;
    g_floatSeed = g_floatSeed * 214013u + 2531011u;
    const long double r = static_cast<long double>(g_floatSeed >> 16) / 65535.0L;
    return static_cast<float>(static_cast<long double>(lo) + (static_cast<long double>(hi) - lo) * r);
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
    particles_.assign(static_cast<std::size_t>(capacity), TXParticle{});
    particles_.shrink_to_fit();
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
        for (std::int32_t i = 0; i < count_; ++i) particles_[static_cast<std::size_t>(i)].Position = particles_[static_cast<std::size_t>(i)].Position + delta;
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

    if (const XmlNode* system = ChildNode(element, "system")) {
        s.Uid = AttributeText(system, "uid");
        s.Lifetime = FloatAttribute(system, "lifetime");
        s.BackwardRender = ReadBoolean(AttributeText(system, "backwardrender"));
    }
    if (const XmlNode* texture = ChildNode(element, "texture")) {
        s.ImageName = AttributeText(texture, "image");
        s.Pattern = IntegerAttribute(texture, "pattern");
        s.DrawFx = ReadDrawEffect(AttributeText(texture, "drawfx"));
    }
    if (const XmlNode* particle = ChildNode(element, "particle")) {
        s.LifeMin = FloatAttribute(particle, "lifemin");
        s.LifeMax = FloatAttribute(particle, "lifemax");
        s.Middle = FloatAttribute(particle, "middle");
    }
    if (const XmlNode* color = ChildNode(element, "color")) {
        s.ColorStart = ReadColour(AttributeText(color, "start"));
        s.ColorMid = ReadColour(AttributeText(color, "mid"));
        s.ColorEnd = ReadColour(AttributeText(color, "end"));
        s.ColorRnd = FloatAttribute(color, "rnd");
    }
    if (const XmlNode* anim = ChildNode(element, "anim")) {
        s.FrameEnd = IntegerAttribute(anim, "frameend");
    }
    if (const XmlNode* emission = ChildNode(element, "emission")) {
        s.Rate = IntegerAttribute(emission, "rate");
        s.Direction = ReadAngle(AttributeText(emission, "direction"));
        s.Relative = ReadBoolean(AttributeText(emission, "relative"));
        s.Spread = ReadAngle(AttributeText(emission, "spread"));
        if (const XmlNode* threads = ChildNode(emission, "threads")) {
            s.Threads = IntegerAttribute(threads, "count", 1);
            s.Indexed = ReadBoolean(AttributeText(threads, "indexed"));
        }
    }
    if (const XmlNode* scale = ChildNode(element, "scale")) {
        const Point2 one{1.0f, 1.0f};
        s.ScaleRnd = FloatAttribute(scale, "rnd");
        s.ScaleStart = ReadPoint2(ChildNode(scale, "start"), one);
        s.ScaleMid = ReadPoint2(ChildNode(scale, "mid"), one);
        s.ScaleEnd = ReadPoint2(ChildNode(scale, "end"), one);
    }
    if (const XmlNode* spin = ChildNode(element, "spin")) {
        s.SpinMin = ReadAngle(AttributeText(spin, "min"));
        s.SpinMax = ReadAngle(AttributeText(spin, "max"));
    }
    if (const XmlNode* forces = ChildNode(element, "forces")) {
        const auto range = [forces](const char* name, float& min, float& max) {
            const XmlNode* force = ChildNode(forces, name);
            min = FloatAttribute(force, "min");
            max = FloatAttribute(force, "max");
        };
        range("velocity", s.VelocityMin, s.VelocityMax);
        range("gravity", s.GravityMin, s.GravityMax);
        range("accel", s.AccelMin, s.AccelMax);
        range("tangaccel", s.TangAccelMin, s.TangAccelMax);
    }
    if (const XmlNode* clip = ChildNode(element, "cliprect")) {
        s.ClipRect = TXClipRect{IntegerAttribute(clip, "left"), IntegerAttribute(clip, "top"),
                                IntegerAttribute(clip, "right"), IntegerAttribute(clip, "bottom")};
    }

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

TXParticle* TXParticleSystem::Spawn(std::int32_t x, std::int32_t y) {
    if (count_ >= capacity_ || emitters_.empty()) return nullptr;
    const TXParticleSettings& s = settings_;
    TXParticle& p = particles_[static_cast<std::size_t>(count_)];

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

    ++count_;
    return &p;
}

namespace {

// The switch to the second phase; rare, so kept out of the per-particle loop.
[[gnu::noinline]] void StartSecondPhase(TXParticle& p, Point2 scaleEnd, Colour colourEnd) {
    const float rest = p.Life - p.MiddleTime;
    StartPhase(p.Scale, scaleEnd, rest, p.ScaleRate);
    StartPhase(p.Color, colourEnd, rest, p.ColorRate);
}

// One step of one particle (dt ≠ 0); inlined into the loop of Update.
[[gnu::always_inline]] inline void Advance(TXParticle& p, float dt, Point2 systemPosition, Point2 scaleEnd,
                                           Colour colourEnd) {
    // True in exactly one update of a constant step: the first to start at or past the middle time.
    const bool crossing = p.Age >= p.MiddleTime && p.Age - dt < p.MiddleTime;
    p.Age += dt;

    // Radial and tangential forces act about the birth point mirrored through the
    // system position.
    const float rx = p.Position.x - (systemPosition.x + p.Offset.x);
    const float ry = p.Position.y - (systemPosition.y + p.Offset.y);
    const float length = std::sqrt(rx * rx + ry * ry);
    float ux = 0.0f;
    float uy = 0.0f;
    if (length != 0.0f) {
        ux = rx / length;
        uy = ry / length;
    }
    p.Velocity.x += (ux * p.RadialAccel + -uy * p.TangentialAccel) * ForceScale * dt;
    p.Velocity.y += (uy * p.RadialAccel + ux * p.TangentialAccel) * ForceScale * dt;
    p.Velocity.y += p.Gravity * ForceScale * dt;
    p.Position.x += p.Velocity.x * dt;
    p.Position.y += p.Velocity.y * dt;
    p.Angle += p.Spin * dt;
    p.Scale.x += p.ScaleRate.x * dt;
    p.Scale.y += p.ScaleRate.y * dt;
    p.Frame += p.FrameRate * dt;

    // The end targets are read from the settings as they are now.
    if (crossing) StartSecondPhase(p, scaleEnd, colourEnd);
    p.Color = ClampSmoothColour(p.Color + p.ColorRate * UniformSmoothColour(dt));
    p.PackedColor = PackClampedSmoothColour(p.Color);
}

}  // namespace

void TXParticleSystem::UpdateParticle(TXParticle& p, float dt) const {
    if (dt == 0.0f) return;
    Advance(p, dt, Position, settings_.ScaleEnd, settings_.ColorEnd);
}

void TXParticleSystem::Update(float dt) {
    if (EmissionClock >= 0.0f) {
        EmissionClock += dt;
        if (EmissionClock >= settings_.Lifetime) EmissionClock = -1.0f;
    }

    // Drop the dead and advance the rest in one pass, keeping the survivors' order.
    TXParticle* const slots = particles_.data();
    const Point2 position = Position;
    const Point2 scaleEnd = settings_.ScaleEnd;
    const Colour colourEnd = settings_.ColorEnd;
    std::int32_t removed = 0;
    for (std::int32_t i = 0; i < count_ && i < capacity_;) {
        TXParticle& q = slots[i + removed];
        if (q.Age >= q.Life) {
            --count_;
            ++removed;
            continue;
        }
        if (removed > 0) slots[i] = q;
        if (dt != 0.0f) Advance(slots[i], dt, position, scaleEnd, colourEnd);
        ++i;
    }

    if (EmissionClock > 0.0f) {
        const float a = static_cast<float>(settings_.Rate) * dt + EmissionRemainder;
        const std::int32_t n = RoundHalfEven(a);
        EmissionRemainder = std::isfinite(a) ? a - static_cast<float>(n) : 0.0f;
        // Births that do not fit are lost; a full pool or no emitter ends them.
        for (std::int32_t i = 0; i < n; ++i) {
            if (Spawn(0, 0) == nullptr) break;
        }
    }
    PreviousPosition = Position;
}

// ---------------------------------------------------------------- drawing

void TXParticleSystem::Render(std::int32_t dx, std::int32_t dy) const {
    if (count_ <= 0 || Canvas == nullptr) return;
    const float offsetX = static_cast<float>(dx);
    const float offsetY = static_cast<float>(dy);
    const TXParticle* const slots = particles_.data();
    bool patternSelected = false;
    std::int32_t selectedPattern = 0;
    for (std::int32_t k = 0; k < count_; ++k) {
        // Backward: the newest first, so that older particles cover newer ones.
        const TXParticle& p = slots[settings_.BackwardRender ? count_ - 1 - k : k];
        const Colour colour = Alpha == 255 ? p.PackedColor : platform::ModulateAlpha(p.PackedColor, Alpha);
        const float x = offsetX + p.Position.x;
        const float y = offsetY + p.Position.y;
        if (Image == nullptr) {
            if (Visible(x, y, p.Scale.x, p.Scale.y)) Canvas->DrawPoint(Point2{x, y}, colour);
            continue;
        }
        const IntSize size = Image->PatternSize();
        const float w = static_cast<float>(size.width) * p.Scale.x;
        const float h = static_cast<float>(size.height) * p.Scale.y;
        if (!Visible(x, y, w, h)) continue;
        // Nothing else draws on the canvas during this loop, so a pattern already
        // selected need not be selected again.
        const std::int32_t pattern = SaturateToInt32(p.Frame);
        if (!patternSelected || pattern != selectedPattern) {
            Canvas->UseImagePattern(Image, pattern);
            patternSelected = true;
            selectedPattern = pattern;
        }
        const Quad quad = platform::RotatedQuad(Point2{x, y}, Point2{w, h}, Point2{w / 2.0f, h / 2.0f}, 1.0f, p.Angle);
        Canvas->DrawTexturedQuad(quad, Colour4::Uniform(colour), settings_.DrawFx);
    }
}

// Culling of the unrotated w × h box centred on (x, y), whatever the angle; a box
// that only touches the clip rectangle's edge is drawn.
bool TXParticleSystem::Visible(float x, float y, float w, float h) const {
    const TXClipRect& clip = settings_.ClipRect;
    const float halfW = w / 2.0f;
    const float halfH = h / 2.0f;
    return !(static_cast<float>(clip.Left) > x + halfW || static_cast<float>(clip.Top) > y + halfH ||
             static_cast<float>(clip.Right) < x - halfW || static_cast<float>(clip.Bottom) < y - halfH);
}
