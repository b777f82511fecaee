// Particle documents: the tree is the platform reader's, the values are read by
// the particle reader's own key table, and the settings are what a particle
// system makes of the document. pugixml, the library under the platform reader,
// is asked only where each element starts, so findings can say where they are.
#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <system_error>

#include "particles/XDocumentKeys.hpp"
#include "particles/XMLUtils.hpp"
#include "particles/XParticles.hpp"
#include "platform/graphics/ImageList.hpp"
#include "platform/media/MediaArchive.hpp"
#include "platform/media/XmlReader.hpp"
#include "tools/xpview/Check.hpp"

namespace xpview {

namespace {

using platform::XmlNode;

// The image the show draws every particle system with.
constexpr std::string_view kShowImage = "particles.image";

// Folds ASCII only, matching LowerAscii in Check.cpp, so names with other letters compare exactly.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// A number as %g writes it: 0.5, 12, 1e+06.
std::string Num(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// "an integer", "a float".
std::string Article(std::string_view word) {
    // Looks only at the first letter, in lower case: "integer" gives "an integer" and "float"
    // gives "a float".
    return (std::string_view("aeiou").find(word.front()) == std::string_view::npos ? "a " : "an ") + std::string(word);
}

// Eight digits with a $ sign, as the documents write colours: 255 gives "$000000FF".
std::string Hex(std::uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "$%08X", static_cast<unsigned>(value));
    return buffer;
}

// Where the element's start tag and its attribute names and values begin.
struct ElementPlace {
    // Byte offsets into the document text, not lines or columns; Report converts them when a
    // finding is made.
    std::size_t tag = 0;
    // Keyed by attribute name with a transparent comparator, so string_view lookups need no copy.
    // The pair holds where the name starts and where the value starts, just after its opening
    // quote.
    std::map<std::string, std::pair<std::size_t, std::size_t>, std::less<>> attributes;  // name → name, value
};

// One checker per document. Run parses the text twice: pugixml for well-formedness and byte
// offsets, and the platform reader for the tree the show itself reads. Map links the two, and then
// the name, value and settings passes report against those offsets. The checker only borrows the
// text and the options, so both must outlive Run.
class DocumentChecker {
public:
    DocumentChecker(std::span<const std::uint8_t> text, const CheckOptions& options) : text_(text), options_(options) {}

    std::vector<Finding> Run() {
        pugi::xml_document document;
        const pugi::xml_parse_result parsed = document.load_buffer(text_.data(), text_.size());
        // An empty buffer is reported at offset 0, because pugixml's offset says nothing useful
        // there. A negative offset is clamped to 0.
        if (text_.empty() || parsed.status != pugi::status_ok) {
            const std::size_t at = text_.empty() ? 0
                                                 : static_cast<std::size_t>(std::max<std::ptrdiff_t>(parsed.offset, 0));
            Report(at, true,
                   std::string("not well-formed XML (") + parsed.description() +
                       "): the show would not load this document");
            return std::move(findings_);
        }
        tree_ = platform::ParseXml(text_);
        const pugi::xml_node top = document.document_element();
        if (tree_ == nullptr || !top) {
            Report(0, true, "no element: the show would not load this document");
            return std::move(findings_);
        }
        // Every element must be mapped before any Report that uses PlaceOf, including the root
        // check just below.
        Map(tree_.get(), top);
        if (tree_->Name() != XDocumentRoot) {
            Report(PlaceOf(tree_.get()).tag, true,
                   "the root element <" + std::string(top.name()) +
                       "> is not <xparticles>: the show would not load this document");
            return std::move(findings_);
        }
        // The root's path is "", which is how the key tables name the document root.
        CheckNames(tree_.get(), "");
        CheckValues();
        CheckSettings();
        // The passes report in their own order; the stable sort puts findings in document order
        // and keeps pass order for findings at the same place.
        std::stable_sort(findings_.begin(), findings_.end(), [](const Finding& a, const Finding& b) {
            return a.line != b.line ? a.line < b.line : a.column < b.column;
        });
        return std::move(findings_);
    }

private:
    // Pairs each element of the reader's tree with the place pugixml saw it at;
    // both trees hold the same elements in document order.
    void Map(const XmlNode* node, const pugi::xml_node& source) {
        ElementPlace place;
        // The place is recorded at the name first, because ReadAttributePlaces starts by skipping
        // the element name.
        place.tag = static_cast<std::size_t>(std::max<std::ptrdiff_t>(source.offset_debug(), 0));
        ReadAttributePlaces(place);
        // pugixml places an element at its name; findings point at its "<".
        if (place.tag > 0 && text_[place.tag - 1] == '<') --place.tag;
        places_[node] = std::move(place);
        std::int32_t i = 0;
        for (const pugi::xml_node& child : source.children()) {
            // Only element children are paired, and i counts only elements, because the platform
            // tree's children are elements in the same order.
            if (child.type() == pugi::node_element) Map(node->ChildAt(i++), child);
        }
    }

    // Walks the start tag from its name: name="value" pairs up to ">" or "/>".
    void ReadAttributePlaces(ElementPlace& place) const {
        // Past the end of the text, every read returns '>', so each scanning loop stops without a
        // bounds test of its own.
        const auto at = [this](std::size_t i) { return i < text_.size() ? static_cast<char>(text_[i]) : '>'; };
        const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
        std::size_t i = place.tag;
        while (!blank(at(i)) && at(i) != '/' && at(i) != '>') ++i;
        for (;;) {
            while (blank(at(i))) ++i;
            // A "/" or ">" after the blanks ends the tag: no more attributes.
            if (at(i) == '/' || at(i) == '>') return;
            const std::size_t nameStart = i;
            while (!blank(at(i)) && at(i) != '=' && at(i) != '/' && at(i) != '>') ++i;
            const std::string name(reinterpret_cast<const char*>(text_.data()) + nameStart, i - nameStart);
            while (blank(at(i))) ++i;
            // A name with no "=" or a value with no quote stops the scan; attributes after that
            // point have no recorded place and fall back to the tag.
            if (at(i) != '=') return;
            ++i;
            while (blank(at(i))) ++i;
            const char quote = at(i);
            if (quote != '"' && quote != '\'') return;
            const std::size_t valueStart = ++i;
            while (i < text_.size() && at(i) != quote) ++i;
            // Steps over the closing quote; an unclosed value runs to the end of the text.
            ++i;
            // emplace keeps the first place when a name appears twice.
            place.attributes.emplace(name, std::make_pair(nameStart, valueStart));
        }
    }

    const ElementPlace& PlaceOf(const XmlNode* node) const {
        static const ElementPlace none;
        const auto it = places_.find(node);
        return it == places_.end() ? none : it->second;
    }

    std::size_t NameOffset(const XmlNode* node, std::string_view attribute) const {
        const ElementPlace& place = PlaceOf(node);
        const auto it = place.attributes.find(attribute);
        // An absent attribute points at the element's tag, so a finding about a missing value
        // still says which element it means.
        return it == place.attributes.end() ? place.tag : it->second.first;
    }

    std::size_t ValueOffset(const XmlNode* node, std::string_view attribute) const {
        const ElementPlace& place = PlaceOf(node);
        const auto it = place.attributes.find(attribute);
        return it == place.attributes.end() ? place.tag : it->second.second;
    }

    void Report(std::size_t offset, bool error, std::string message) {
        Finding f;
        f.error = error;
        f.message = std::move(message);
        for (std::size_t i = 0; i < offset && i < text_.size(); ++i) {
            if (text_[i] == '\n') {
                ++f.line;
                f.column = 1;
            } else if ((text_[i] & 0xC0) != 0x80) {
                ++f.column;  // one column per character, not per UTF-8 byte
            }
        }
        findings_.push_back(std::move(f));
    }

    // ---- names

    static std::vector<std::string_view> KnownChildren(std::string_view path) {
        // Top-level elements have no slash, so their parent is "", the root. For path "xsettings",
        // the entry "xsettings/particle" gives "particle".
        std::vector<std::string_view> names;
        for (std::string_view element : XDocumentElements()) {
            const std::size_t slash = element.rfind('/');
            const std::string_view parent = slash == std::string_view::npos ? std::string_view{}
                                                                            : element.substr(0, slash);
            if (parent == path) names.push_back(element.substr(slash == std::string_view::npos ? 0 : slash + 1));
        }
        return names;
    }

    static std::vector<std::string_view> KnownAttributes(std::string_view path) {
        std::vector<std::string_view> names;
        for (const XDocumentKey& key : XDocumentKeys()) {
            // Keys are listed by their element's path, so "" collects the root's own attributes.
            if (key.element == path) names.push_back(key.attribute);
        }
        return names;
    }

    static std::string Suggestion(std::string_view name, std::span<const std::string_view> known, const char* what) {
        // Without any known names, the text says so instead of guessing.
        if (known.empty()) return std::string("; this element has no ") + what;
        const std::string_view nearest = NearestName(name, known);
        // A case-only mismatch gets its own hint, because the reader compares names exactly:
        // "Rate" suggests "rate" without the full list.
        if (Lower(nearest) == Lower(name)) {
            return "; names are matched exactly: write \"" + std::string(nearest) + "\"";
        }
        std::string list;
        for (std::string_view k : known) list += (list.empty() ? "" : ", ") + std::string(k);
        return "; did you mean \"" + std::string(nearest) + "\"? (known here: " + list + ")";
    }

    void CheckNames(const XmlNode* node, const std::string& path) {
        const std::string element = path.empty() ? std::string(XDocumentRoot) : path;
        // path stays "" for the root in every lookup; only the label in the messages uses the
        // root's name.
        const std::vector<std::string_view> attributes = KnownAttributes(path);
        for (const auto& [name, offsets] : PlaceOf(node).attributes) {
            if (std::find(attributes.begin(), attributes.end(), name) != attributes.end()) continue;
            Report(offsets.first, false,
                   "unknown attribute \"" + name + "\" of <" + LeafName(element) + ">: the reader ignores it" +
                       Suggestion(name, attributes, "attributes"));
        }
        const std::vector<std::string_view> children = KnownChildren(path);
        std::vector<std::string> seen;
        for (std::int32_t i = 0; i < node->ChildCount(); ++i) {
            const XmlNode* child = node->ChildAt(i);
            const std::string& name = child->Name();
            if (std::find(children.begin(), children.end(), name) == children.end()) {
                Report(PlaceOf(child).tag, false,
                       "unknown element <" + name + "> in <" + LeafName(element) +
                           ">: the reader ignores it and everything in it" +
                           Suggestion(name, children, "child elements"));
                // Unknown elements are not descended into, so nothing inside them is reported a
                // second time.
                continue;
            }
            // <point> is the one element that may repeat, because every point of a list is read.
            // Any other repeat is reported, and nothing inside the repeat is checked.
            if (name != "point" && std::find(seen.begin(), seen.end(), name) != seen.end()) {
                Report(PlaceOf(child).tag, false,
                       "a second <" + name + "> in <" + LeafName(element) + ">: only the first one is read");
                continue;
            }
            seen.push_back(name);
            CheckNames(child, path.empty() ? name : path + "/" + name);
        }
    }

    // With no slash, rfind gives npos and npos + 1 wraps to 0, so the whole path is returned.
    static std::string LeafName(std::string_view path) { return std::string(path.substr(path.rfind('/') + 1)); }

    // ---- values

    static std::string Fallback(const XDocumentKey& key) {
        // Describes the value the reader uses instead of a value it rejects, for the "read as"
        // part of a finding.
        switch (key.kind) {
            case XValueKind::Colour: return Hex(static_cast<std::uint32_t>(key.fallback)) + " (transparent black)";
            case XValueKind::Boolean: return "false";
            case XValueKind::EffectWord: return "fxublend (EffectBlend)";
            case XValueKind::Angle: return "0 degrees";
            default: return Num(key.fallback);
        }
    }

    static std::string Hint(const XDocumentKey& key, std::string_view text) {
        // digitsOnly and hexDigits let the colour hints tell a decimal colour apart from hex
        // digits written without a prefix.
        const bool digitsOnly = !text.empty() &&
                                std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
        const bool hexDigits = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) != 0;
        });
        float number = 0.0f;
        switch (key.kind) {
            case XValueKind::Integer:
                // A value that parses as a number but not as an integer, such as "2.5", gets the
                // whole-number hint.
                if (TryReadFloat(text, number)) return "; it must be a whole number";
                return "; write decimal digits, or hexadecimal after $ or 0x";
            case XValueKind::Colour:
                if (digitsOnly) return "; a colour with alpha 80 or more must be written in hexadecimal, as $AARRGGBB";
                if (hexDigits) return "; write hexadecimal with $ or 0x in front: $" + std::string(text);
                if (text.starts_with('#')) return "; write $ in place of #, and the alpha first: $AARRGGBB";
                return "; write a colour as $AARRGGBB";
            case XValueKind::Float:
            case XValueKind::Angle:
                if (text.find(',') != std::string_view::npos) return "; the decimal separator is \".\"";
                return "; write a decimal number such as 0.5";
            case XValueKind::Boolean: return "; write true or false";
            case XValueKind::EffectWord:
                // Word values get the nearest draw-effect word, with case ignored.
                return "; did you mean \"" + std::string(NearestName(text, XDrawEffectWords())) + "\"?";
            case XValueKind::Text: break;
        }
        return {};
    }

    void CheckValue(const XDocumentKey& key, const XmlNode* element) {
        const std::string* text = element->FindAttribute(key.attribute);
        // Absent attributes are not reported here: the reader's fallback for them is intended.
        if (text == nullptr) return;
        XKeyValue value;
        // Values go through the reader's own ReadKeyValue, so what counts as unreadable here is
        // exactly what the reader rejects.
        if (!ReadKeyValue(key, *text, value)) {
            Report(ValueOffset(element, key.attribute), false,
                   std::string(key.attribute) + "=\"" + *text + "\" is not " + Article(XValueKindName(key.kind)) +
                       ": read as " + Fallback(key) + Hint(key, *text));
            return;
        }
        // A zero colour is skipped, so "$00000000" or "0" draws no digit warning.
        if (key.kind == XValueKind::Colour && value.number != 0.0) CheckColourDigits(key, element, *text, value);
    }

    // A colour the reader takes, written in a way that rarely means what it gives.
    void CheckColourDigits(const XDocumentKey& key, const XmlNode* element, const std::string& text,
                           const XKeyValue& value) {
        const std::string colour = Hex(static_cast<std::uint32_t>(value.number));
        std::string digits = Lower(text);
        // After lower-casing, "$" or the "x" of "0x" marks the start of the hex digits; with
        // neither, the reader took the text as decimal.
        const std::size_t prefix = digits.find_first_of("$x");
        if (prefix == std::string::npos) {
            Report(ValueOffset(element, key.attribute), false,
                   std::string(key.attribute) + "=\"" + text + "\" is a decimal colour, " + colour +
                       "; for hexadecimal write $" + text);
            return;
        }
        digits.erase(0, prefix + 1);
        while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t')) digits.pop_back();
        // Six digits or fewer leave the alpha byte at 0. For example, "$FF8000" gives $00FF8000,
        // and the suggestion is "$FF" followed by colour.substr(3), that is "$FFFF8000".
        if (digits.size() <= 6) {
            Report(ValueOffset(element, key.attribute), false,
                   std::string(key.attribute) + "=\"" + text + "\" has no alpha digits: it is " + colour +
                       ", fully transparent; colours are $AARRGGBB, so opaque is $FF" + colour.substr(3));
        }
    }

    void CheckValues() {
        for (const XDocumentKey& key : XDocumentKeys()) {
            // FindKeyElement gives the first element on the key's path, the one the reader reads.
            const XmlNode* element = FindKeyElement(tree_.get(), "", key.element);
            if (element == nullptr) continue;
            if (LeafName(key.element) != "point") {
                CheckValue(key, element);
                continue;
            }
            // Every point of the list is read, not only the first.
            const XmlNode* list = FindKeyElement(tree_.get(), "", key.element.substr(0, key.element.rfind('/')));
            for (std::int32_t i = 0; i < list->ChildCount(); ++i) {
                if (list->ChildAt(i)->Name() == "point") CheckValue(key, list->ChildAt(i));
            }
        }
    }

    // ---- what the settings mean

    const XmlNode* Element(std::string_view path) const { return FindKeyElement(tree_.get(), "", path); }

    std::size_t At(std::string_view path, std::string_view attribute) const {
        const XmlNode* element = Element(path);
        // Falls back from the attribute's value to its element's tag, then to <xsettings>. Without
        // <xsettings>, PlaceOf(nullptr) gives offset 0.
        if (element == nullptr) return PlaceOf(Element("xsettings")).tag;
        return element->FindAttribute(attribute) ? ValueOffset(element, attribute) : PlaceOf(element).tag;
    }

    void CheckSettings() {
        const XmlNode* settings = Element("xsettings");
        // Only an error when both are missing; a document with just <emitters> is still loaded.
        if (settings == nullptr && Element("emitters") == nullptr) {
            Report(PlaceOf(tree_.get()).tag, true,
                   "neither <xsettings> nor <emitters>: loading this document changes nothing");
            return;
        }
        // The settings are what a real particle system makes of the document, so reader defaults
        // and clamps are already applied when the checks below read s.
        TXParticleSystem system(options_.capacity);
        system.LoadSettings(settings);
        system.LoadEmitters(Element("emitters"));
        // Sources are checked even without <xsettings>, because emitters can stand alone.
        CheckSources();
        if (settings == nullptr) return;
        const TXParticleSettings& s = system.Settings();

        const auto missing = [&](const char* name, const char* effect) {
            // Only a direct child of <xsettings> counts.
            if (ChildNode(settings, name) == nullptr) {
                Report(PlaceOf(settings).tag, false, std::string("no <") + name + ">: " + effect);
            }
        };
        missing("particle", "every particle has life 0 and dies as it is born");
        missing("color", "every particle is transparent black");
        missing("scale", "every particle has scale 0 and cannot be seen");
        missing("texture", "drawfx is 0: particles are blended as whatever was drawn before them");

        if (s.Lifetime < 0.0f)
            Report(At("xsettings/system", "lifetime"), false, "negative lifetime: the system never emits");
        if (s.LifeMin < 0.0f || s.LifeMax < 0.0f) {
            const char* which = s.LifeMin < 0.0f ? "lifemin" : "lifemax";
            Report(At("xsettings/particle", which), false, "negative life: particles with it die as they are born");
        }
        if (s.Rate < 0) Report(At("xsettings/emission", "rate"), false, "negative rate: the system never emits");
        // A positive rate is checked only against a lifetime that is not above 0; a NaN lifetime
        // fails the test too.
        if (s.Rate > 0 && !(s.Lifetime > 0.0f)) {
            Report(At("xsettings/system", "lifetime"), false,
                   "rate " + std::to_string(s.Rate) +
                       " has no effect: lifetime is 0, so the system never emits by itself");
        }
        // At most as many particles live as are born during one life, or during the
        // whole emission of a system that is started once.
        const double meanLife = (std::max(s.LifeMin, 0.0f) + std::max(s.LifeMax, 0.0f)) / 2.0;
        // For example, rate 100 with lifemin 1 and lifemax 3 gives a mean life of 2 s, so about
        // 200 particles are alive with lifetime 10. With lifetime 0.5 the estimate is 50, because
        // emission stops before a life ends.
        const double alive = s.Rate * std::min(meanLife, static_cast<double>(s.Lifetime));
        if (s.Rate > 0 && alive > options_.capacity) {
            Report(At("xsettings/emission", "rate"), false,
                   "rate " + std::to_string(s.Rate) + " with a mean life of " + Num(meanLife) + " s keeps about " +
                       Num(std::round(alive)) + " particles alive; the pool holds " +
                       std::to_string(options_.capacity) + ", so births beyond it are lost");
        }
        // Checked only when <particle> exists; without it, the missing-element warning above
        // already covers the case.
        if (Element("xsettings/particle") != nullptr && (s.Middle < 0.0f || s.Middle > 1.0f)) {
            Report(At("xsettings/particle", "middle"), false,
                   "middle " + Num(s.Middle) + " is outside 0 .. 1: it is a fraction of each particle's life");
        }
        // A colour spread above 1 carries birth colours past `mid`, each channel held
        // to 0 .. 255: a bent path through many colours that documents use on purpose.
        if (s.ColorRnd < 0.0f) {
            Report(At("xsettings/color", "rnd"), false, "rnd " + Num(s.ColorRnd) + " is below 0");
        }
        // The scale spread must stay within 0 .. 1, unlike the colour spread above.
        if (s.ScaleRnd < 0.0f || s.ScaleRnd > 1.0f) {
            Report(At("xsettings/scale", "rnd"), false, "rnd " + Num(s.ScaleRnd) + " is outside 0 .. 1");
        }
        const XmlNode* anim = Element("xsettings/anim");
        // A pattern of 0 needs no frameend, because running down to 0 leaves it unchanged.
        if (s.Pattern != 0 && (anim == nullptr || anim->FindAttribute("frameend") == nullptr)) {
            const std::string pattern = std::to_string(s.Pattern);
            Report(At("xsettings/texture", "pattern"), false,
                   "pattern " + pattern + " without <anim frameend>: frameend is 0, so the pattern runs down from " +
                       pattern + " to 0 over each life; frameend=\"-1\" keeps it");
        }
        CheckImage(s);
    }

    void CheckImage(const TXParticleSettings& s) {
        if (options_.images == nullptr) return;
        std::string name = s.ImageName;
        // A named image that is missing is reported once; its patterns are then checked against
        // the show's image.
        if (!name.empty() && options_.images->FindRecord(name) < 0) {
            Report(At("xsettings/texture", "image"), false,
                   "no image record \"" + name + "\" in " + options_.images->FileName().filename().string());
            name.clear();
        }
        if (name.empty()) name = kShowImage;
        platform::ImageList list;
        // An image that cannot be loaded ends the check silently; no pattern can be compared.
        if (list.AddImageFromArchive(name, *options_.images, false) < 0) return;
        // The list holds only the image just added, so index 0 is that image.
        const std::int32_t count = list.ImageAt(0)->PatternCount();
        const auto beyond = [&](std::int32_t pattern, const char* attribute, const char* path) {
            if (pattern >= 0 && pattern < count) return;
            Report(At(path, attribute), false,
                   "pattern " + std::to_string(pattern) + " is beyond " + name + ", which has " +
                       std::to_string(count) + " patterns (0 .. " + std::to_string(count - 1) +
                       "): such particles are drawn without a texture");
        };
        beyond(s.Pattern, "pattern", "xsettings/texture");
        // A negative frameend, or one equal to the pattern, needs no second check: the pattern was
        // already checked above.
        if (s.FrameEnd >= 0 && s.FrameEnd != s.Pattern) beyond(s.FrameEnd, "frameend", "xsettings/anim");
    }

    void CheckSources() {
        // Both places where an emitter list may sit are checked: at the root and inside
        // <xsettings>.
        for (std::string_view path : {"emitters", "xsettings/emitters"}) {
            const XmlNode* list = Element(path);
            const std::string* source = list != nullptr ? list->FindAttribute("source") : nullptr;
            if (source == nullptr || source->empty()) continue;
            std::error_code error;
            // The attribute is UTF-8, so it is turned into a path through u8string, which keeps
            // non-ASCII names intact on every platform. An error from exists counts as absence.
            if (!std::filesystem::exists(std::filesystem::path(std::u8string(source->begin(), source->end())), error)) {
                Report(ValueOffset(list, "source"), false,
                       "source file \"" + *source +
                           "\" does not exist (it is looked for from the current folder): "
                           "its points are left out");
            }
        }
    }

    // Borrowed, not owned: the caller's buffer must outlive the checker, and the pugixml offsets
    // index into it.
    std::span<const std::uint8_t> text_;
    const CheckOptions& options_;
    std::unique_ptr<XmlNode> tree_;
    // Keyed by nodes owned by tree_, so these keys are valid only while tree_ lives.
    std::map<const XmlNode*, ElementPlace> places_;
    std::vector<Finding> findings_;
};

}  // namespace

std::vector<Finding> CheckParticleDocument(std::span<const std::uint8_t> text, const CheckOptions& options) {
    // A fresh checker for each call, so no findings or places carry over between documents.
    return DocumentChecker(text, options).Run();
}

}  // namespace xpview
