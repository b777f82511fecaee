#pragma once
// What the web build's C++ library (emscripten 3.1.6, libc++ 14) lacks of
// C++20, filled in from the compiler's own built-ins. The web build includes
// this header ahead of every source (cmake/WebPrefix.cmake); with a complete
// library it adds nothing.
#include <bit>
#include <type_traits>

#if !defined(__cpp_lib_bit_cast) && defined(__clang__)
namespace std {
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>) constexpr To
    bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
