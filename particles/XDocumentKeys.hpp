#pragma once
// Every element and attribute a particle definition document may hold, in one
// table. The reader fills the settings from it, the document checker knows
// from it what is a typo, and the authors' reference is tested against it.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/core/Types.hpp"

namespace platform {
class XmlNode;
}

struct TXParticleSettings;

// The root element's name (compared without regard to letter case).
inline constexpr std::string_view XDocumentRoot = "xparticles";

enum class XValueKind : std::uint8_t { Text, Float, Integer, Colour, Boolean, EffectWord, Angle };

// The word the reference uses for a kind ("float", "effect word", ...).
std::string_view XValueKindName(XValueKind kind);

// Where a key's value lands; none for the emitter keys, which LoadEmitters reads.
template <class T>
using XSettingsFieldOf = T& (*)(TXParticleSettings&);
using XSettingsField =
    std::variant<std::monostate, XSettingsFieldOf<std::string>, XSettingsFieldOf<float>, XSettingsFieldOf<std::int32_t>,
                 XSettingsFieldOf<Colour>, XSettingsFieldOf<bool>, XSettingsFieldOf<DrawEffect>>;

struct XDocumentKey {
    std::string_view element;    // path below the root: "xsettings/emission/threads"
    std::string_view attribute;  // matched exactly; all lower case
    XValueKind kind;
    // What the field takes when its element is read but the attribute is missing or
    // not accepted. A missing element leaves the field 0 (false, empty), unless
    // readWithoutElement: then the element counts as present with no attributes
    // while its parent is present (the children of "scale").
    double fallback;
    bool readWithoutElement;
    XSettingsField field;
};

// A value as a key reads it: number for every kind but text.
struct XKeyValue {
    double number = 0.0;  // floats, integers, colours (0 .. 2^32 − 1), 0/1, effects, radians
    std::string text;
};

std::span<const XDocumentKey> XDocumentKeys();
// Paths below the root of every element the reader looks at, parents first.
std::span<const std::string_view> XDocumentElements();
// The words of "drawfx" that name an effect; any other word selects EffectBlend.
std::span<const std::string_view> XDrawEffectWords();

// Reads an attribute's text as the key's kind. False when the text is not
// accepted, and then `value` holds the key's fallback. A boolean is accepted as
// "true", "yes", "false" or "no", an effect word as one of XDrawEffectWords, in
// any letter case; the value read is the same either way.
bool ReadKeyValue(const XDocumentKey& key, std::string_view text, XKeyValue& value);

// The element of a path below `from`, which is the element of `fromPath` ("" for
// the root); none when a step is missing.
const platform::XmlNode* FindKeyElement(const platform::XmlNode* from, std::string_view fromPath,
                                        std::string_view path);

// Reads every settings key below the "xsettings" element into s, in table order.
void ReadSettingsKeys(const platform::XmlNode* settings, TXParticleSettings& s);
