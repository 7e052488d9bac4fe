/*
 * Checks journal::decodeUtf8 against an encoder and surrogate arithmetic written out here, so
 * expected values do not come from the decoder itself. One test walks the valid code points, the
 * other feeds malformed sequences and expects nullopt.
 */
#include <gtest/gtest.h>

#include "journal/Utf8.h"

namespace {

std::optional<std::u16string> decode(std::string_view bytes) {
    // One unit per byte is enough room: sequences of one to three bytes give one unit, and four
    // bytes give two. The resize below trims the rest.
    std::u16string out(bytes.size(), u'\0');
    const auto units = journal::decodeUtf8(bytes, out.data());
    if (!units) {
        return std::nullopt;
    }
    out.resize(*units);
    return out;
}

// U+20AC takes the three-byte branch and gives E2 82 AC. Surrogates are not refused here, so the
// caller skips them.
std::string encode(char32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

TEST(DecodeUtf8, EveryScalarValueAmidAsciiText) {
    // Surrounded by ASCII, so both the eight-byte path and the byte path are crossed.
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        // Surrogates are not scalar values and have no well-formed UTF-8.
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            continue;
        }
        std::u16string expected = u"abcdefghij";
        if (cp < 0x10000) {
            expected += static_cast<char16_t>(cp);
        } else {
            // For U+1F600 the offset is 0xF600, which gives the pair D83D DE00.
            expected += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            expected += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
        expected += u"klmnopqrst";
        ASSERT_EQ(decode("abcdefghij" + encode(cp) + "klmnopqrst"), expected) << std::hex << static_cast<std::uint32_t>(cp);
    }
}

TEST(DecodeUtf8, RejectsEveryIllFormedSequence) {
    // Stray continuation bytes, overlong forms, surrogates, values above U+10FFFF, bytes UTF-8
    // never uses, and cut-off sequences. Some literals are split because a following letter such
    // as b would be read as another hex digit.
    const std::vector<std::string> bad{
        "\x80", "\xbf", "a\x80" "b", "\xc0\xaf", "\xc1\xbf", "\xe0\x9f\xbf", "\xed\xa0\x80",
        "\xed\xbf\xbf", "\xf0\x8f\xbf\xbf", "\xf4\x90\x80\x80", "\xf5\x80\x80\x80", "\xff", "\xfe",
        "\xd0", "\xe2\x82", "\xf0\x9f\x98", "\xd0" "a", "\xe2\x82" "abcdefgh", "\xf8\x88\x80\x80\x80",
    };
    for (const std::string& bytes : bad) {
        EXPECT_EQ(decode(bytes), std::nullopt) << testing::PrintToString(bytes);
        // A cut-off sequence meets the end of input above, but an ASCII digit here.
        EXPECT_EQ(decode("12345678" + bytes + "12345678"), std::nullopt) << testing::PrintToString(bytes);
    }
    // Empty input is valid and gives an empty string, not nullopt.
    EXPECT_EQ(decode(""), std::u16string());
}

} // namespace
