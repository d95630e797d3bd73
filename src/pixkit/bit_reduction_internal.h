// Bit-reduction helpers shared with the synchronous display path.
#pragma once

#include "kzimage.h"

namespace kz::pixkit {

// The right shift that takes samples of sourceDepth bits to destinationDepth
// bits: 0 with *shift set, or -25 unless the source holds two-byte samples of
// 9 to 16 bits and the destination depth lies between 8 and the source's, so
// that the shift is never negative nor wider than a sample.
KZResult reduction_shift(int sourceDepth, int destinationDepth, int* shift);

// Interleaves a planar image of two-byte samples into an 8-bit interleaved one
// over the source's width and height, each sample shifted right by shift and
// saturated at 255. Preconditions: every plane pointer is valid for the
// source's rows and the destination holds 3 * width bytes per row.
void reduce_interleaving(const tagKZColorImage& source, tagKZColorImage& destination, int shift);

}  // namespace kz::pixkit
