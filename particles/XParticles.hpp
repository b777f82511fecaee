#pragma once
// A two-dimensional particle system driven by a definition document: a fixed pool
// of particles, the settings that say how they are born, move, change and are
// drawn, and the emitter points at which they are born.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "particles/SmoothColorUnit.hpp"
#include "particles/XObjects.hpp"
#include "platform/core/Types.hpp"

namespace platform {
class Bitmap;
class Canvas;
class Device;
class Image;
class ImageList;
class MediaArchive;
class XmlNode;
}  // namespace platform

// Multiplies gravity, radial and tangential acceleration.
inline constexpr float ForceScale = 10.0f;

// The particle systems' own generator, shared by all of them: seed := seed ×
// 214013 + 2531011 (mod 2^32), r := (seed >> 16) / 65535, result lo + (hi − lo) × r
// with lo, hi the bounds in increasing order. Both bounds can be returned.
float RandomFloat(float a, float b);
// lo + (hi − lo) × k / 65535 computed in extended precision and rounded to float, the
// arithmetic of RandomFloat for its fraction k (0 .. 65535), in integers: the x87
// unit's bits on every system. Where long double is the x87 format, RandomFloat has
// the unit compute it, many times faster.
float ExtendedInterpolation(float lo, float hi, std::uint32_t k);
std::uint32_t RandomFloatSeed();                // for tests: the draws made so far show in it
void ResetRandomFloat(std::uint32_t seed = 0);  // for tests

// One particle as one value. The pool keeps its particles field by field (see
// TXParticleSystem); whole values are how they are read, written and born.
struct TXParticle {
    float Frame = 0.0f;      // image pattern, drawn as its integer part
    float FrameRate = 0.0f;  // patterns per second
    Point2 Position{};       // screen pixels, before the drawing offset
    Point2 Offset{};         // system position minus particle position, at birth
    Point2 Velocity{};       // pixels per second
    float Gravity = 0.0f;
    float RadialAccel = 0.0f;
    float TangentialAccel = 0.0f;
    float Angle = 0.0f;  // radians
    float Spin = 0.0f;   // radians per second
    Point2 Scale{};
    Point2 ScaleRate{};  // per second
    SmoothColour Color{};
    SmoothColour ColorRate{};  // per second
    Colour PackedColor = 0;    // Color packed for drawing
    float Age = 0.0f;          // seconds lived
    float MiddleTime = 0.0f;   // age at which the middle colour and scale are reached
    float Life = 0.0f;         // seconds the particle lives
};

struct TXClipRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
    friend constexpr bool operator==(const TXClipRect&, const TXClipRect&) = default;
};

// Copied as a whole. A default value has every field zero, empty or false.
struct TXParticleSettings {
    std::string Uid;        // kept; nothing reads it
    std::string ImageName;  // looked up in the system's Images
    const platform::Image* Image = nullptr;
    std::int32_t Pattern = 0;        // pattern at birth
    DrawEffect DrawFx = EffectNone;  // EffectNone keeps the canvas's last blending
    std::int32_t FrameEnd = 0;       // pattern at the end of life; negative or = Pattern: no animation
    bool BackwardRender = false;     // newest particle drawn first
    std::int32_t Rate = 0;           // particles per second
    float Lifetime = 0.0f;           // seconds of emission after Start
    float LifeMin = 0.0f, LifeMax = 0.0f;
    float Middle = 0.0f;       // fraction of the life at which the middle values are reached
    float Direction = 0.0f;    // radians; 0 points down the screen
    bool Relative = false;     // add the angle of the system's last movement
    float Spread = 0.0f;       // radians
    std::int32_t Threads = 0;  // fixed directions in the fan; 0 or less: continuous fan
    bool Indexed = false;      // fixed directions in turn rather than at random
    float VelocityMin = 0.0f, VelocityMax = 0.0f;
    float GravityMin = 0.0f, GravityMax = 0.0f;
    float AccelMin = 0.0f, AccelMax = 0.0f;
    float TangAccelMin = 0.0f, TangAccelMax = 0.0f;
    Point2 ScaleStart{}, ScaleMid{}, ScaleEnd{};
    float ScaleRnd = 0.0f;
    float SpinMin = 0.0f, SpinMax = 0.0f;  // radians per second
    Colour ColorStart = 0, ColorMid = 0, ColorEnd = 0;
    float ColorRnd = 0.0f;
    float AlphaRnd = 0.0f;
    TXClipRect ClipRect{};
};

using TEmitters = std::vector<IntPoint>;

// Zero-length phases. A phase whose length is 0 (a middle time of 0, a rest of
// life of 0, a life of 0), or so short that its rate would not be a finite float,
// ends at once: the values take the phase's targets and the rates are 0. A negative
// length (a negative middle or life) is divided by like a positive one.
class TXParticleSystem : public TXObject {
public:
    explicit TXParticleSystem(std::int32_t capacity);
    ~TXParticleSystem() override;
    TXParticleSystem(const TXParticleSystem&) = delete;
    TXParticleSystem& operator=(const TXParticleSystem&) = delete;

    // Set by the creator right after construction; none of them is owned.
    platform::Device* Device = nullptr;      // only its width and height are read
    platform::ImageList* Images = nullptr;   // where the document's image name is looked up
    platform::Canvas* Canvas = nullptr;      // target of Render
    const platform::Image* Image = nullptr;  // none: particles are drawn as points

    // --- the object and its emitters
    // Resizes the pool; a negative capacity counts as 0. The particles in the slots
    // both sizes have stay; a smaller pool cuts Count to its capacity.
    void SetCapacity(std::int32_t capacity);
    std::int32_t Capacity() const { return capacity_; }
    void ResetSettings();
    bool SetSettings(const TXParticleSettings& settings);
    const TXParticleSettings& Settings() const { return settings_; }
    void FixClipRect();
    TXClipRect GetClipRect() const { return settings_.ClipRect; }  // the design's; read by the tests
    void SetTexture(const platform::Image* image);
    void ResolveTexture();
    void SetAlpha(std::int32_t alpha) { Alpha = alpha; }

    std::int32_t Count() const { return count_; }
    // Slot i of the pool (0 ≤ i < Capacity()); slots 0 .. Count() − 1 hold the live
    // particles, oldest first. The design's Particles, read by the tests.
    TXParticle Particle(std::int32_t i) const;
    void SetParticle(std::int32_t i, const TXParticle& p);

    std::int32_t AddEmitter(IntPoint p);
    void AddEmitters(const TEmitters& points);  // the design's; the show adds its emitters one by one
    // Every pixel equal to `colour` (0x00BBGGRR) becomes an emitter, column by column,
    // top to bottom within a column; none keeps the emitters as they are.
    void EmittersFromBitmap(const platform::Bitmap* bitmap, std::int32_t colour);
    void ScaleEmitters(Point2 factor);
    void ClearEmitters() { emitters_.clear(); }
    std::int32_t EmitterCount() const { return static_cast<std::int32_t>(emitters_.size()); }
    const TEmitters& Emitters() const { return emitters_; }

    void Start();
    void Stop(bool dropParticles);
    void MoveBy(Point2 delta, bool moveParticles);
    void MoveTo(Point2 p, bool moveParticles);
    void StartAt(Point2 p);

    // --- documents
    bool LoadFromArchive(std::string_view name, platform::MediaArchive& archive);
    bool LoadFromFile(const std::filesystem::path& fileName);
    void LoadSettings(const platform::XmlNode* element);
    void LoadEmitters(const platform::XmlNode* element);
    bool LoadEmittersFromFile(const std::filesystem::path& fileName);

    // --- simulation
    void Update(float dt) override;
    // A new particle at (x, y) plus the system position and an emitter, born into
    // slot Count() − 1 and handed back as it was born; none when the pool is full or
    // there is no emitter.
    std::optional<TXParticle> Spawn(std::int32_t x, std::int32_t y);
    // One step of one particle, as the design names it; Update steps every live one
    // the same way, four at a time, and the show calls only Update.
    void UpdateParticle(TXParticle& p, float dt) const;

    // --- drawing
    void Render(std::int32_t dx, std::int32_t dy) const;

    float EmissionClock = -1.0f;     // seconds since emission started; −1 while not emitting
    float EmissionRemainder = 0.0f;  // fraction of a particle carried between updates
    float AngleOffset = 0.0f;        // radians added to every emission angle
    Point2 PreviousPosition{};       // position at the end of the last Update
    std::int32_t ThreadIndex = 0;    // next direction of indexed thread emission
    std::int32_t Alpha = 255;        // alpha multiplier applied when drawing

private:
    bool LoadDocument(const platform::XmlNode* root);
    void AdvanceAndCompact(float dt);
    float* Column(int field) { return columns_.get() + ColumnStart(field); }
    const float* Column(int field) const { return columns_.get() + ColumnStart(field); }
    std::size_t ColumnStart(int field) const {
        return static_cast<std::size_t>(field) * static_cast<std::size_t>(stride_);
    }

    std::int32_t capacity_ = 0;
    std::int32_t count_ = 0;
    // The pool, field by field, so that Update and Render work on four slots at a
    // time: column f holds float field f of every slot (the order of the fields is
    // the source file's), each column padded to a whole number of blocks of four.
    std::int32_t stride_ = 0;
    // Zero-filled by the system (calloc): a pool of hundreds of kilobytes is not
    // written when it is made, and its pages are touched only where particles live.
    struct FreeColumns {
        void operator()(float* columns) const { std::free(columns); }
    };
    std::unique_ptr<float[], FreeColumns> columns_;
    std::vector<Colour> packedColours_;
    TXParticleSettings settings_;
    TEmitters emitters_;
    std::vector<std::filesystem::path> sourcesBeingRead_;  // stops a chain of "source" files that loops
};
