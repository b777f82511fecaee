/*
 * A single table describes every key a particle settings document may carry, and the readers here
 * work from it. Each row gives an element path, an attribute, a value kind, a fallback and an
 * accessor for the settings field it fills. ReadSettingsKeys walks the rows in order:
 * FindKeyElement finds the element, ReadKeyValue converts the attribute text and Store writes the
 * result. Rows without a field describe emitter keys and are skipped.
 */
#include "particles/XDocumentKeys.hpp"

#include <array>

#include "particles/XMLUtils.hpp"
#include "particles/XParticles.hpp"
#include "platform/media/XmlReader.hpp"

namespace {

// Returns one member of the settings by reference; &Field<&S::Lifetime> is a plain function
// pointer whose return type selects the matching XSettingsField alternative, here float.
template <auto Member>
auto& Field(TXParticleSettings& s) {
    return s.*Member;
}

// The same one level deeper, as in ScaleStart.x.
template <auto Outer, auto Inner>
auto& Field(TXParticleSettings& s) {
    return (s.*Outer).*Inner;
}

using S = TXParticleSettings;
using K = XValueKind;

// A fallback is written when a row's element is found but its attribute is missing or refused, so
// a threads element without count gives Threads 1. The scale coordinates, marked
// readWithoutElement, are also read when only their parent scale element is present.
const XDocumentKey kKeys[] = {
    {"xsettings/system", "uid", K::Text, 0, false, &Field<&S::Uid>},
    {"xsettings/system", "lifetime", K::Float, 0, false, &Field<&S::Lifetime>},
    {"xsettings/system", "backwardrender", K::Boolean, 0, false, &Field<&S::BackwardRender>},
    {"xsettings/texture", "image", K::Text, 0, false, &Field<&S::ImageName>},
    {"xsettings/texture", "pattern", K::Integer, 0, false, &Field<&S::Pattern>},
    {"xsettings/texture", "drawfx", K::EffectWord, EffectBlend, false, &Field<&S::DrawFx>},
    {"xsettings/particle", "lifemin", K::Float, 0, false, &Field<&S::LifeMin>},
    {"xsettings/particle", "lifemax", K::Float, 0, false, &Field<&S::LifeMax>},
    {"xsettings/particle", "middle", K::Float, 0, false, &Field<&S::Middle>},
    {"xsettings/color", "start", K::Colour, 0, false, &Field<&S::ColorStart>},
    {"xsettings/color", "mid", K::Colour, 0, false, &Field<&S::ColorMid>},
    {"xsettings/color", "end", K::Colour, 0, false, &Field<&S::ColorEnd>},
    {"xsettings/color", "rnd", K::Float, 0, false, &Field<&S::ColorRnd>},
    {"xsettings/anim", "frameend", K::Integer, 0, false, &Field<&S::FrameEnd>},
    {"xsettings/emission", "rate", K::Integer, 0, false, &Field<&S::Rate>},
    {"xsettings/emission", "direction", K::Angle, 0, false, &Field<&S::Direction>},
    {"xsettings/emission", "relative", K::Boolean, 0, false, &Field<&S::Relative>},
    {"xsettings/emission", "spread", K::Angle, 0, false, &Field<&S::Spread>},
    {"xsettings/emission/threads", "count", K::Integer, 1, false, &Field<&S::Threads>},
    {"xsettings/emission/threads", "indexed", K::Boolean, 0, false, &Field<&S::Indexed>},
    {"xsettings/scale", "rnd", K::Float, 0, false, &Field<&S::ScaleRnd>},
    {"xsettings/scale/start", "x", K::Float, 1, true, &Field<&S::ScaleStart, &Point2::x>},
    {"xsettings/scale/start", "y", K::Float, 1, true, &Field<&S::ScaleStart, &Point2::y>},
    {"xsettings/scale/mid", "x", K::Float, 1, true, &Field<&S::ScaleMid, &Point2::x>},
    {"xsettings/scale/mid", "y", K::Float, 1, true, &Field<&S::ScaleMid, &Point2::y>},
    {"xsettings/scale/end", "x", K::Float, 1, true, &Field<&S::ScaleEnd, &Point2::x>},
    {"xsettings/scale/end", "y", K::Float, 1, true, &Field<&S::ScaleEnd, &Point2::y>},
    {"xsettings/spin", "min", K::Angle, 0, false, &Field<&S::SpinMin>},
    {"xsettings/spin", "max", K::Angle, 0, false, &Field<&S::SpinMax>},
    {"xsettings/forces/velocity", "min", K::Float, 0, false, &Field<&S::VelocityMin>},
    {"xsettings/forces/velocity", "max", K::Float, 0, false, &Field<&S::VelocityMax>},
    {"xsettings/forces/gravity", "min", K::Float, 0, false, &Field<&S::GravityMin>},
    {"xsettings/forces/gravity", "max", K::Float, 0, false, &Field<&S::GravityMax>},
    {"xsettings/forces/accel", "min", K::Float, 0, false, &Field<&S::AccelMin>},
    {"xsettings/forces/accel", "max", K::Float, 0, false, &Field<&S::AccelMax>},
    {"xsettings/forces/tangaccel", "min", K::Float, 0, false, &Field<&S::TangAccelMin>},
    {"xsettings/forces/tangaccel", "max", K::Float, 0, false, &Field<&S::TangAccelMax>},
    {"xsettings/cliprect", "left", K::Integer, 0, false, &Field<&S::ClipRect, &TXClipRect::Left>},
    {"xsettings/cliprect", "top", K::Integer, 0, false, &Field<&S::ClipRect, &TXClipRect::Top>},
    {"xsettings/cliprect", "right", K::Integer, 0, false, &Field<&S::ClipRect, &TXClipRect::Right>},
    {"xsettings/cliprect", "bottom", K::Integer, 0, false, &Field<&S::ClipRect, &TXClipRect::Bottom>},
    // Emitter lists, in the settings or beside them; LoadEmitters reads these.
    {"xsettings/emitters", "source", K::Text, 0, false, {}},
    {"xsettings/emitters/point", "x", K::Float, 0, false, {}},
    {"xsettings/emitters/point", "y", K::Float, 0, false, {}},
    {"emitters", "source", K::Text, 0, false, {}},
    {"emitters/point", "x", K::Float, 0, false, {}},
    {"emitters/point", "y", K::Float, 0, false, {}},
};

// Each element path of kKeys appears here, and each parent comes before its children,
// "xsettings/forces" included though no row names it.
const std::string_view kElements[] = {
    "xsettings",
    "xsettings/system",
    "xsettings/texture",
    "xsettings/particle",
    "xsettings/color",
    "xsettings/anim",
    "xsettings/emission",
    "xsettings/emission/threads",
    "xsettings/scale",
    "xsettings/scale/start",
    "xsettings/scale/mid",
    "xsettings/scale/end",
    "xsettings/spin",
    "xsettings/forces",
    "xsettings/forces/velocity",
    "xsettings/forces/gravity",
    "xsettings/forces/accel",
    "xsettings/forces/tangaccel",
    "xsettings/cliprect",
    "xsettings/emitters",
    "xsettings/emitters/point",
    "emitters",
    "emitters/point",
};

// Kept lower case because EqualsLowerCase folds only the text being tested.
const std::string_view kEffectWords[] = {"fxublend", "fxuadd", "fxushadow", "fxumultiply"};

// Compares without regard to case on the text side only: "FXUADD" matches the word "fxuadd".
bool IsOneOf(std::string_view text, std::span<const std::string_view> words) {
    for (std::string_view word : words) {
        if (EqualsLowerCase(text, word)) return true;
    }
    return false;
}

// Takes the first step of a path ("forces" of "forces/velocity") off its front.
std::string_view TakeFirstStep(std::string_view& path) {
    const std::size_t slash = path.find('/');
    const std::string_view step = path.substr(0, slash);
    // Without a slash the whole rest is the step and path becomes empty, which ends the walk in
    // FindKeyElement.
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    return step;
}

// Converts the read double to the type of the field the variant points at and writes it there; a
// monostate field writes nothing.
void Store(const XSettingsField& field, const XKeyValue& value, TXParticleSettings& s) {
    struct Visitor {
        const XKeyValue& value;
        TXParticleSettings& s;
        void operator()(std::monostate) const {}
        void operator()(XSettingsFieldOf<std::string> f) const { f(s) = value.text; }
        void operator()(XSettingsFieldOf<float> f) const { f(s) = static_cast<float>(value.number); }
        void operator()(XSettingsFieldOf<std::int32_t> f) const { f(s) = static_cast<std::int32_t>(value.number); }
        // A colour read from "$FF000000" arrives as 4278190080 and keeps its alpha byte through
        // this cast.
        void operator()(XSettingsFieldOf<Colour> f) const { f(s) = static_cast<Colour>(value.number); }
        void operator()(XSettingsFieldOf<bool> f) const { f(s) = value.number != 0.0; }
        void operator()(XSettingsFieldOf<DrawEffect> f) const { f(s) = static_cast<DrawEffect>(value.number); }
    };
    std::visit(Visitor{value, s}, field);
}

}  // namespace

std::string_view XValueKindName(XValueKind kind) {
    switch (kind) {
        case XValueKind::Text: return "text";
        case XValueKind::Float: return "float";
        case XValueKind::Integer: return "integer";
        case XValueKind::Colour: return "colour";
        case XValueKind::Boolean: return "boolean";
        case XValueKind::EffectWord: return "effect word";
        case XValueKind::Angle: return "angle";
    }
    // Reached only for a value outside the enumerators.
    return "text";
}

std::span<const XDocumentKey> XDocumentKeys() { return kKeys; }

std::span<const std::string_view> XDocumentElements() { return kElements; }

std::span<const std::string_view> XDrawEffectWords() { return kEffectWords; }

bool ReadKeyValue(const XDocumentKey& key, std::string_view text, XKeyValue& value) {
    // The fallback is set first, so each early return on refused text leaves it in value.number.
    value = XKeyValue{key.fallback, {}};
    switch (key.kind) {
        case XValueKind::Text: value.text = std::string(text); return true;
        case XValueKind::Float: {
            float f = 0.0f;
            if (!TryReadFloat(text, f)) return false;
            value.number = f;
            return true;
        }
        case XValueKind::Integer: {
            std::int32_t i = 0;
            if (!TryReadInteger(text, i)) return false;
            value.number = i;
            return true;
        }
        case XValueKind::Colour: {
            std::int32_t i = 0;
            if (!TryReadInteger(text, i)) return false;
            // Hexadecimal with the top bit set reads as a negative int32; the cast back restores
            // the pattern, so "$FF0000FF" stores 4278190335.
            value.number = static_cast<Colour>(i);
            return true;
        }
        case XValueKind::Boolean:
            // The number is set before the check, so refused text gives ReadBoolean's false rather
            // than the fallback; every boolean row's fallback is 0, so both agree.
            value.number = ReadBoolean(text) ? 1.0 : 0.0;
            return IsOneOf(text, std::array<std::string_view, 4>{"true", "yes", "false", "no"});
        // Refused text likewise gives EffectBlend, which is the drawfx row's fallback.
        case XValueKind::EffectWord: value.number = ReadDrawEffect(text); return IsOneOf(text, kEffectWords);
        case XValueKind::Angle: {
            float f = 0.0f;
            // TryReadFloat only decides acceptance; ReadAngle reads the text again and gives
            // radians, so "180" stores about π.
            if (!TryReadFloat(text, f)) return false;
            value.number = ReadAngle(text);
            return true;
        }
    }
    return false;
}

const platform::XmlNode* FindKeyElement(const platform::XmlNode* from, std::string_view fromPath,
                                        std::string_view path) {
    // With fromPath "xsettings" and path "xsettings/emission/threads", the prefix and its slash
    // are removed and the walk continues from `from` with "emission/threads"; a path equal to
    // fromPath gives from itself.
    if (!fromPath.empty()) {
        // Paths outside fromPath, such as the root-level "emitters", are not found from here.
        if (path.substr(0, fromPath.size()) != fromPath) return nullptr;
        path.remove_prefix(fromPath.size());
        if (path.empty()) return from;
        // A prefix that ends mid-name, as in "xsettingsx/system", does not match.
        if (path.front() != '/') return nullptr;
        path.remove_prefix(1);
    }
    const platform::XmlNode* element = from;
    while (element != nullptr && !path.empty()) element = platform::ChildNode(element, TakeFirstStep(path));
    return element;
}

void ReadSettingsKeys(const platform::XmlNode* settings, TXParticleSettings& s) {
    for (const XDocumentKey& key : kKeys) {
        // Emitter rows carry no field and are left to LoadEmitters.
        if (std::holds_alternative<std::monostate>(key.field)) continue;
        const platform::XmlNode* element = FindKeyElement(settings, "xsettings", key.element);
        if (element == nullptr && key.readWithoutElement) {
            // The parent is the path cut at its last slash, "xsettings/scale/start" →
            // "xsettings/scale"; when that is missing too, the field keeps its value.
            const std::string_view parent = key.element.substr(0, key.element.rfind('/'));
            if (FindKeyElement(settings, "xsettings", parent) == nullptr) continue;
        } else if (element == nullptr) {
            continue;
        }
        XKeyValue value;
        // The result is ignored because on refused text value already holds what Store should
        // write, so every row that gets this far overwrites its field.
        ReadKeyValue(key, platform::AttributeText(element, key.attribute), value);
        Store(key.field, value, s);
    }
}
