/*
 * Parses XML bytes with pugixml, then copies the element tree into XmlNodes whose storage is one
 * deque owned by the root; each node's children_ points into that deque. LoadXmlFromArchive and
 * LoadXmlFromFile only gather the bytes and hand them to ParseXml. The free functions at the end
 * take a null element and answer with nothing, so a chain of lookups needs no checks in between.
 */
#include "platform/media/XmlReader.hpp"

#include <deque>
#include <fstream>
#include <pugixml.hpp>
#include <system_error>

#include "platform/media/MediaArchive.hpp"

namespace platform {

// Every node but the root lives here; children_ pointers stay valid because emplace_back on a
// deque never moves existing elements.
struct XmlNode::Store {
    std::deque<XmlNode> nodes;  // a deque never moves its elements as it grows
};

namespace {

// Only A–Z change; UTF-8 bytes and every other byte pass through as they are.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerCased(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = LowerAscii(c);
    return out;
}

// Sizes are compared first, so "Emitter" and "emitter" match but "emit" and "emitter" never do.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

}  // namespace

// Copies a pugixml tree into XmlNodes with an explicit stack, so that no depth of
// nesting can exhaust the call stack.
class XmlTreeBuilder {
public:
    static std::unique_ptr<XmlNode> Build(const pugi::xml_node& top) {
        auto root = std::make_unique<XmlNode>();
        root->store_ = std::make_unique<XmlNode::Store>();
        std::deque<XmlNode>& store = root->store_->nodes;

        // The stack is last in, first out, so siblings are visited in reverse; children_ still
        // keeps document order because each child is linked at the moment it is pushed.
        std::vector<std::pair<pugi::xml_node, XmlNode*>> pending;
        pending.emplace_back(top, root.get());
        while (!pending.empty()) {
            // The pair is copied out before pop_back, so the binding does not refer to a removed
            // element.
            const auto [source, target] = pending.back();
            pending.pop_back();
            target->name_ = LowerCased(source.name());
            for (const pugi::xml_attribute& a : source.attributes()) {
                target->attributes_.emplace_back(a.name(), a.value());
            }
            for (const pugi::xml_node& child : source.children()) {
                if (child.type() != pugi::node_element) continue;
                // Nodes made here get no store_; only the root owns the tree.
                XmlNode& node = store.emplace_back();
                target->children_.push_back(&node);
                pending.emplace_back(child, &node);
            }
        }
        return root;
    }
};

XmlNode::XmlNode() = default;
XmlNode::~XmlNode() = default;

const XmlNode* XmlNode::ChildAt(std::int32_t index) const {
    if (index < 0 || index >= ChildCount()) return nullptr;
    return children_[static_cast<std::size_t>(index)];
}

const XmlNode* XmlNode::Child(std::string_view name) const {
    for (const XmlNode* child : children_) {
        if (SameIgnoringCase(child->name_, name)) return child;
    }
    return nullptr;
}

const std::string* XmlNode::FindAttribute(std::string_view name) const {
    for (const auto& [key, value] : attributes_) {
        if (key == name) return &value;
    }
    return nullptr;
}

std::unique_ptr<XmlNode> ParseXml(std::span<const std::uint8_t> text) {
    // Empty input gives none without calling the parser.
    if (text.empty()) return nullptr;
    pugi::xml_document document;
    // The default options: no document type, comments or processing instructions,
    // and no entities beyond the predefined ones, so nothing can expand.
    const pugi::xml_parse_result result = document.load_buffer(text.data(), text.size());
    if (result.status != pugi::status_ok) return nullptr;
    const pugi::xml_node top = document.document_element();
    // A document with no element at all yields none.
    if (!top) return nullptr;
    return XmlTreeBuilder::Build(top);
}

std::unique_ptr<XmlNode> LoadXmlFromArchive(std::string_view name, MediaArchive& archive) {
    std::vector<std::uint8_t> bytes;
    if (!archive.ReadRecord(name, bytes)) return nullptr;
    return ParseXml(bytes);
}

std::unique_ptr<XmlNode> LoadXmlFromFile(const std::filesystem::path& fileName) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(fileName, error)) return nullptr;
    // A document on disk is held to the limit of an archive record.
    const std::uintmax_t size = std::filesystem::file_size(fileName, error);
    // Because of this bound, the size fits in size_t on the next lines.
    if (error || size > MediaArchive::kMaxRecordSize) return nullptr;
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return nullptr;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that changed while it was read is not taken.
    if (in.gcount() != static_cast<std::streamsize>(bytes.size()) || in.peek() != std::char_traits<char>::eof()) {
        return nullptr;
    }
    return ParseXml(bytes);
}

const XmlNode* ChildNode(const XmlNode* element, std::string_view lowerCaseName) {
    // Child ignores case itself, so the lower-case name is not strictly needed.
    return element != nullptr ? element->Child(lowerCaseName) : nullptr;
}

std::string AttributeText(const XmlNode* element, std::string_view name) {
    if (element == nullptr) return {};
    const std::string* value = element->FindAttribute(name);
    return value != nullptr ? *value : std::string();
}

std::int32_t ChildCount(const XmlNode* element) { return element != nullptr ? element->ChildCount() : 0; }

const XmlNode* ChildAt(const XmlNode* element, std::int32_t index) {
    return element != nullptr ? element->ChildAt(index) : nullptr;
}

}  // namespace platform
