// The logo's capitals: the table gives the simple upper-case mapping of Latin,
// Greek and Cyrillic, the same as the C library's under a UTF-8 locale (which
// the page and Windows do not have), and leaves everything else alone.
#include <gtest/gtest.h>

#include <clocale>
#include <cwctype>

#include "greeting/TextCheck.hpp"
#include "greeting/UpperCase.hpp"

namespace {

TEST(UpperCase, KnownPairsOfEachBlock) {
    const struct {
        char32_t small, capital;
    } cases[] = {
        {U'a', U'A'},
        {U'z', U'Z'},
        {U'é', U'É'},
        {U'ë', U'Ë'},
        {U'ÿ', U'Ÿ'},
        {U'ł', U'Ł'},
        {U'ő', U'Ő'},
        {U'ž', U'Ž'},
        {U'ı', U'I'},
        {U'ſ', U'S'},
        {U'ǆ', U'Ǆ'},
        {U'ǅ', U'Ǆ'},
        {U'ș', U'Ș'},
        {U'ω', U'Ω'},
        {U'ς', U'Σ'},
        {U'ά', U'Ά'},
        {U'я', U'Я'},
        {U'ё', U'Ё'},
        {U'ґ', U'Ґ'},
        {U'ễ', U'Ễ'},
        {U'ἀ', U'Ἀ'},
        // Unchanged: capitals, digits, signs, letters whose capital is two letters, other scripts.
        {U'A', U'A'},
        {U'Ł', U'Ł'},
        {U'7', U'7'},
        {U'!', U'!'},
        {U'ß', U'ß'},
        {U'中', U'中'},
        {U'ĸ', U'ĸ'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UpperCase(c.small), c.capital) << CodePointName(c.small);
    }
    EXPECT_EQ(UpperCase(U"Zoë Łukasz Влада"), U"ZOË ŁUKASZ ВЛАДА");
}

TEST(UpperCase, AgreesWithTheCLibraryOverTheBlocksItCovers) {
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
    const struct {
        char32_t first, last;
    } blocks[] = {{0x0000, 0x024F}, {0x0370, 0x03FF}, {0x0400, 0x052F}, {0x1E00, 0x1EFF}, {0x1F00, 0x1FFF}};
    int differences = 0;
    for (const auto& block : blocks)
        for (char32_t c = block.first; c <= block.last; ++c) {
            const auto expected = static_cast<char32_t>(std::towupper(static_cast<std::wint_t>(c)));
            if (UpperCase(c) != expected && ++differences <= 10) {
                ADD_FAILURE() << CodePointName(c) << " gives " << CodePointName(UpperCase(c)) << ", the C library "
                              << CodePointName(expected);
            }
        }
    std::setlocale(LC_CTYPE, "C");
    EXPECT_EQ(differences, 0);
}

}  // namespace
