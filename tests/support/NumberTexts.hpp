#pragma once
// Random texts of decimal numbers, for comparing readers with each other.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

// Floats printed short and long, texts near the ties between two floats or two
// extended numbers, plain digits with or without point and exponent, small values
// with leading zeros.
inline std::string RandomNumberText(std::mt19937_64& random) {
    auto digits = [&](std::size_t count) {
        std::string s;
        for (std::size_t i = 0; i < count; ++i) s.push_back(static_cast<char>('0' + random() % 10));
        return s;
    };
    char buffer[512];
    switch (random() % 5) {
        case 0: {  // a float printed short or long
            const auto bits = static_cast<std::uint32_t>(random()) & 0x7F7FFFFFu;
            std::snprintf(buffer, sizeof buffer, "%.*g", static_cast<int>(random() % 12) + 1,
                          std::bit_cast<float>(bits));
            return buffer;
        }
        case 1: {  // near a tie between two floats
            const float f = std::bit_cast<float>(static_cast<std::uint32_t>(random()) & 0x7F7FFFFFu);
            const double tie = static_cast<double>(f) + (static_cast<double>(std::nextafter(f, FLT_MAX)) - f) / 2;
            std::snprintf(buffer, sizeof buffer, "%.*e", static_cast<int>(random() % 40) + 1, tie);
            return buffer;
        }
        case 2: {  // digits, a point somewhere, an exponent or not
            std::string s = digits(random() % 30 + 1);
            if (random() % 2) s.insert(random() % (s.size() + 1), ".");
            if (random() % 2) s += "e" + std::string(random() % 2 ? "-" : "") + std::to_string(random() % 90);
            return s;
        }
        case 3:  // small, with leading zeros
            return "0." + std::string(random() % 50, '0') + digits(random() % 40 + 1) + "e-" +
                   std::to_string(random() % 330);
        default: {  // near a tie between two extended numbers
            long double x = std::ldexp(static_cast<long double>(random() | (1ull << 63)),
                                       static_cast<int>(random() % 260) - 194);
            x += std::ldexp(1.0L, std::ilogb(x) - 64);
            std::snprintf(buffer, sizeof buffer, "%.*Le", static_cast<int>(random() % 30) + 15, x);
            return buffer;
        }
    }
}
