// Sizes of raw frames as the double buffer, the snap buffers and the stream hold them: rows back to back.
#pragma once

#include <cstdint>

namespace kz {

// One byte per sample at depth 8, two at any other depth.
constexpr int bytes_per_sample(int bitDepth) { return bitDepth == 8 ? 1 : 2; }

// In 64 bits: width x height overflows an int long before any buffer is too
// small, so a check against a buffer's size must see the true product.
constexpr std::int64_t frame_bytes(int width, int height, int bitDepth) {
    return static_cast<std::int64_t>(width) * height * bytes_per_sample(bitDepth);
}

// Rounded up to the whole 512-byte blocks in which the stream delivers frames.
constexpr std::int64_t whole_blocks(std::int64_t bytes) { return (bytes + 511) / 512 * 512; }

}  // namespace kz
