// The 12-bit fetch's rearrangement of streamed words into samples.
#pragma once

#include "kzimage.h"

#include <array>
#include <cstdint>

namespace kz::pipecore {

// 12-bit words as the streaming transport delivers them carry the sample's
// upper 8 bits in their low byte and its lower 4 bits in bits 8 to 11; a
// 12-bit rotation left by 4 puts them back in order. Built by the compiler,
// so one table serves every pipeline and is complete before any use.
constexpr std::array<std::uint16_t, 4096> make_descramble_table() {
    std::array<std::uint16_t, 4096> table{};
    for (unsigned i = 0; i < table.size(); ++i) {
        table[i] = static_cast<std::uint16_t>(((i << 4) & 0xFFFu) | ((i >> 8) & 0xFu));
    }
    return table;
}
inline constexpr std::array<std::uint16_t, 4096> kDescramble = make_descramble_table();

// What the fetch makes of one word: clamped to 0x0FFF, then looked up in the
// table. The kernel computes the rotation instead of loading it.
constexpr std::uint16_t descrambled(std::uint16_t word) {
    const unsigned w = word > 0x0FFFu ? 0x0FFFu : word;
    return static_cast<std::uint16_t>(((w << 4) & 0xFFFu) | (w >> 8));
}

// Rewrites every sample of raw's width x height region in place (rows
// pitch / 2 words apart) as descrambled gives it.
void descramble_12b(tagKZMonoImage& raw);

}  // namespace kz::pipecore
