#pragma once
// XML element trees for the particle documents and the font descriptor. Only
// elements and their attributes are kept; text, comments and processing
// instructions are dropped. Element names are stored in lower case (ASCII), so
// look-ups by element name ignore case; attribute names are kept as written and
// matched exactly.
//
// The tree is flat inside: every node lives in one store owned by the root, so
// freeing the root frees the whole tree without recursion, however deep it is.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class MediaArchive;

class XmlNode {
public:
    XmlNode();
    ~XmlNode();
    XmlNode(const XmlNode&) = delete;
    XmlNode& operator=(const XmlNode&) = delete;

    // Lower case.
    const std::string& Name() const { return name_; }
    std::int32_t ChildCount() const { return static_cast<std::int32_t>(children_.size()); }
    // Child elements in document order; none outside 0 .. ChildCount() − 1.
    const XmlNode* ChildAt(std::int32_t index) const;
    // First child element of that name (compared without case), or none.
    const XmlNode* Child(std::string_view name) const;
    // The attribute's text, or none when the element has no such attribute.
    const std::string* FindAttribute(std::string_view name) const;

private:
    friend class XmlTreeBuilder;
    struct Store;

    std::string name_;
    std::vector<std::pair<std::string, std::string>> attributes_;
    std::vector<const XmlNode*> children_;
    std::unique_ptr<Store> store_;  // set on the root only: every node below it
};

// The first element of the text, owning the tree below it; none when the text is
// not well-formed XML or has no element.
std::unique_ptr<XmlNode> ParseXml(std::span<const std::uint8_t> text);
// As ParseXml, for an archive record; none when the archive cannot be used or the
// record is missing.
std::unique_ptr<XmlNode> LoadXmlFromArchive(std::string_view name, MediaArchive& archive);
// As ParseXml, for a file on disk; none when the file cannot be read or is larger
// than an archive record may be (MediaArchive::kMaxRecordSize).
std::unique_ptr<XmlNode> LoadXmlFromFile(const std::filesystem::path& fileName);

// The tree walk of the documents; each accepts a none element.
const XmlNode* ChildNode(const XmlNode* element, std::string_view lowerCaseName);
// Exact attribute name; empty when the element or the attribute is missing.
std::string AttributeText(const XmlNode* element, std::string_view name);
// The design's child walk; the readers use XmlNode's own, on elements they have checked.
std::int32_t ChildCount(const XmlNode* element);
const XmlNode* ChildAt(const XmlNode* element, std::int32_t index);

}  // namespace platform
