// Window and exposure arithmetic of the camera classes that holds for any value a configuration can carry.
#pragma once

#include "frame_size.h"

#include <algorithm>
#include <climits>

namespace kz::camcore {

// A sum or product taken in 64 bits, brought back into the int range: a
// value from a configuration file may lie anywhere in that range, and the
// camera then gets the nearest value it can be sent, which it refuses as off
// its sensor, rather than a wrapped one.
inline int saturated_int(long long value) { return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX)); }

// The last row or column of a window of `size` from `first`.
inline int window_end(int first, int size) { return saturated_int(static_cast<long long>(first) + size - 1); }

// A subsample factor below 1 would divide by zero or mirror the size; it
// reads the whole window instead.
inline int subsample_factor(int factor) { return std::max(factor, 1); }

// Bytes of a frame of width x height samples at a depth, saturated.
inline int saturated_frame_bytes(int width, int height, int depth) {
    return saturated_int(kz::frame_bytes(width, height, depth));
}

}  // namespace kz::camcore
