#pragma once
// Bytes as base64 text (RFC 4648) and back, in its two forms: the standard
// one, which browsers' atob reads (the one-file page carries the show's
// program and archive so), and base64url, which a greeting link carries.
#include <cstddef>
#include <string>
#include <string_view>

enum class Base64Form {
    Standard,  // A-Z a-z 0-9 + /, padded with '=' to a multiple of four characters
    Url,       // A-Z a-z 0-9 - _, without padding
};

std::string Base64(std::string_view bytes, Base64Form form);

// The bytes of `text`; the bits beyond the last whole byte are dropped. In the
// standard form the padding may be there or not, but nothing may follow it.
// False, with `badAt` the index of the first character the form does not
// have (or of padding in a wrong place), for text that is not of the form.
[[nodiscard]] bool FromBase64(std::string_view text, Base64Form form, std::string& bytes, std::size_t& badAt);
