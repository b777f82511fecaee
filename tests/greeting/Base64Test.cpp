// Base64 in both forms against RFC 4648's own examples, every byte value and
// both alphabets' last two digits; text of another form, or padding where it
// does not end the text, is refused at its first wrong character.
#include <gtest/gtest.h>

#include "greeting/Base64.hpp"

namespace {

std::string Decoded(std::string_view text, Base64Form form) {
    std::string bytes;
    std::size_t badAt = 0;
    EXPECT_TRUE(FromBase64(text, form, bytes, badAt)) << text << " is refused at " << badAt;
    return bytes;
}

TEST(Base64, WritesTheExamplesOfRfc4648AndReadsThemBack) {
    const struct {
        std::string bytes;
        const char* standard;
        const char* url;
    } cases[] = {
        {"", "", ""},
        {"f", "Zg==", "Zg"},
        {"fo", "Zm8=", "Zm8"},
        {"foo", "Zm9v", "Zm9v"},
        {"foob", "Zm9vYg==", "Zm9vYg"},
        {"fooba", "Zm9vYmE=", "Zm9vYmE"},
        {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
        // The two digits the forms write differently: 62 and 63.
        {"\xFB\xFF", "+/8=", "-_8"},
        {std::string("\0\0\0", 3), "AAAA", "AAAA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.standard);
        EXPECT_EQ(Base64(c.bytes, Base64Form::Standard), c.standard);
        EXPECT_EQ(Base64(c.bytes, Base64Form::Url), c.url);
        EXPECT_EQ(Decoded(c.standard, Base64Form::Standard), c.bytes);
        EXPECT_EQ(Decoded(c.url, Base64Form::Url), c.bytes);
        // Standard text reads back without its padding too.
        std::string unpadded = c.standard;
        unpadded.erase(unpadded.find_last_not_of('=') + 1);
        EXPECT_EQ(Decoded(unpadded, Base64Form::Standard), c.bytes);
    }
}

TEST(Base64, EveryByteValueComesBackInBothForms) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    for (const std::string& bytes : {all, all.substr(1), all.substr(2)}) {
        for (const Base64Form form : {Base64Form::Standard, Base64Form::Url}) {
            EXPECT_EQ(Decoded(Base64(bytes, form), form), bytes);
        }
    }
}

TEST(Base64, RefusesTextOfAnotherFormAtItsFirstWrongCharacter) {
    const struct {
        const char* text;
        Base64Form form;
        std::size_t badAt;
    } cases[] = {
        {"Zm9v-_8", Base64Form::Standard, 4},    {"Zm9v+/8", Base64Form::Url, 4}, {"Zg==", Base64Form::Url, 2},
        {"Zg==Zm8=", Base64Form::Standard, 2},  // padding inside the text
        {"Z===", Base64Form::Standard, 1},      // more padding than a group has
        {"Zm9v\nYmFy", Base64Form::Standard, 4}, {"Zm9 v", Base64Form::Url, 3},
    };
    for (const auto& c : cases) {
        std::string bytes;
        std::size_t badAt = 99;
        EXPECT_FALSE(FromBase64(c.text, c.form, bytes, badAt)) << c.text;
        EXPECT_EQ(badAt, c.badAt) << c.text;
    }
}

}  // namespace
