#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace journal {

// Decodes UTF-8 into UTF-16 code units. `out` must have room for bytes.size() units, which
// is always enough. Returns the number of units written, or nothing when the bytes are not
// well-formed UTF-8 (overlong forms, surrogates, values past U+10FFFF and cut sequences
// included), so that every text it accepts encodes back to exactly the same bytes.
std::optional<std::size_t> decodeUtf8(std::string_view bytes, char16_t* out);

struct DecodedPrefix {
    std::size_t bytes; // consumed: the longest well-formed start
    std::size_t units; // written
};

// Decodes the longest well-formed start of `bytes`, with the same room and rules as above.
DecodedPrefix decodeUtf8Prefix(std::string_view bytes, char16_t* out);

} // namespace journal
