/*
 * Turns UTF-8 into UTF-16 with one decoder behind both functions. The prefix decoder writes units
 * as it goes and stops in front of the first sequence that is not well-formed; the whole-text
 * decoder accepts its result only if it reached the last byte. A refused text has therefore
 * already left the units of its good start in the output.
 */
#include "journal/Utf8.h"

#include <cstdint>
#include <cstring>

namespace journal {

std::optional<std::size_t> decodeUtf8(std::string_view bytes, char16_t* out) {
    const DecodedPrefix decoded = decodeUtf8Prefix(bytes, out);
    if (decoded.bytes != bytes.size()) {
        return std::nullopt;
    }
    return decoded.units;
}

DecodedPrefix decodeUtf8Prefix(std::string_view bytes, char16_t* out) {
    const auto* const start = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    char16_t* o = out;
    // Both p and o move on only after a whole sequence has passed its checks, so the two counts
    // describe the same characters.
    const auto stopped = [&] { return DecodedPrefix{static_cast<std::size_t>(p - start), static_cast<std::size_t>(o - out)}; };
    const auto continuation = [](unsigned char b) { return (b & 0xC0) == 0x80; };

    while (p != end) {
        // Most of a journal is ASCII: take eight bytes at a time while it lasts.
        if (end - p >= 8) {
            std::uint64_t word;
            // Copied rather than read through a cast pointer, as p may not be aligned for a 64-bit
            // read. The mask tests the top bit of each byte, so byte order makes no difference.
            std::memcpy(&word, p, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                for (int k = 0; k < 8; ++k) {
                    o[k] = p[k];
                }
                p += 8;
                o += 8;
                continue;
            }
        }
        const unsigned c = *p;
        if (c < 0x80) {
            *o++ = static_cast<char16_t>(c);
            ++p;
        } else if (c < 0xC2) {
            return stopped(); // a stray continuation byte, or an overlong two-byte form
        } else if (c < 0xE0) {
            if (end - p < 2 || !continuation(p[1])) {
                return stopped();
            }
            *o++ = static_cast<char16_t>(((c & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (c < 0xF0) {
            // The length test comes first: short-circuiting keeps p[1] and p[2] from being read
            // past the end.
            if (end - p < 3 || !continuation(p[1]) || !continuation(p[2]) ||
                (c == 0xE0 && p[1] < 0xA0) ||  // overlong
                (c == 0xED && p[1] >= 0xA0)) { // a surrogate
                return stopped();
            }
            *o++ = static_cast<char16_t>(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        } else if (c < 0xF5) {
            if (end - p < 4 || !continuation(p[1]) || !continuation(p[2]) || !continuation(p[3]) ||
                (c == 0xF0 && p[1] < 0x90) ||  // overlong
                (c == 0xF4 && p[1] >= 0x90)) { // past U+10FFFF
                return stopped();
            }
            // The emoji F0 9F 98 80 is U+1F600; less 0x10000 that is 0xF600, whose upper ten bits
            // give D83D and lower ten bits DE00.
            const std::uint32_t cp = (((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) |
                                      (p[3] & 0x3F)) - 0x10000;
            *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
            *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            p += 4;
        } else {
            return stopped();
        }
    }
    return stopped();
}

} // namespace journal
