#pragma once
// Names for the cases of parametrized suites: ctest lists each case by its
// name, and gtest prints a case's value after it; without these it prints the
// value's bytes.
#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace testsupport {

// A text made into a case name: letters and digits kept, a minus before a digit
// written "minus", every other run of characters one underscore; the case's
// index keeps names of alike texts apart.
inline std::string CaseName(std::string_view text, std::size_t index) {
    const auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    std::string name;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
            name += c;
        } else if (c == '-' && i + 1 < text.size() && isDigit(text[i + 1])) {
            name += name.empty() || name.back() == '_' ? "minus" : "_minus";
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    if (!name.empty() && name.back() != '_') name += '_';
    return name + std::to_string(index);
}

// A suite's name generator for cases without a name of their own: the case as
// its PrintTo prints it, made into a name.
struct NameFromPrinted {
    template <typename Info>
    std::string operator()(const Info& info) const {
        return CaseName(::testing::PrintToString(info.param), info.index);
    }
};

}  // namespace testsupport
