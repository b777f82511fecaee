#pragma once
// XML documents written into a test as text.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/media/XmlReader.hpp"

namespace testsupport {

// The document `text` parsed as the show parses its records; null when it is not XML.
inline std::unique_ptr<platform::XmlNode> Xml(std::string_view text) {
    return platform::ParseXml(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace testsupport
