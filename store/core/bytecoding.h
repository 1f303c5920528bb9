// Small byte encodings the store's own index formats share: the engine's varint (the full-text index's
// format, and the near-spelling index's position lists) and the FNV-1a hash of a word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace store {

// Seven bits a byte, low bits first, the top bit set on every byte but the last.
inline void appendVarint(std::string &out, std::uint64_t value) {
    while (value >= 0x80) {
        out += char(0x80 | (value & 0x7F));
        value >>= 7;
    }
    out += char(value);
}

inline std::size_t varintLength(std::uint64_t value) {
    std::size_t n = 1;
    while (value >>= 7)
        ++n;
    return n;
}

inline std::uint64_t fnv1a(std::string_view bytes) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

} // namespace store
