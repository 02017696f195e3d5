#pragma once
// Where a text (and a bytes value, which shares its layout) keeps what:
// one word of counts, the byte length in its low 32 bits and the character
// count in its high 32, then the bytes. The runtime's str.zyl holds the
// same layout; these are the compiler's side of it.
#include <cstdint>

namespace zyl::mir {

// The offset of a text's first byte from its address.
inline constexpr int64_t TEXT_DATA = 8;
// The counts word's halves: the low one the byte length, the high one the
// character count (a 32-bit read at +4 on these little-endian targets).
inline constexpr int64_t TEXT_COUNT_SHIFT = 32;
// The counts word of a text of len bytes and count characters.
inline constexpr int64_t text_counts(int64_t len, int64_t count) {
    return int64_t((uint64_t(count) << TEXT_COUNT_SHIFT) | uint64_t(len));
}

}  // namespace zyl::mir
