// Unexported parts of the white balance: the measuring methods and the gain application.
#pragma once

#include "kzcolor.h"

namespace kz::pixkit {

// Grey world: gains[k] = the largest channel mean / the mean of channel k,
// over the whole image (planar when planar == 1, else interleaved). A channel
// whose mean is not above 0 gets 1.
void awb_gray_world(const tagKZColorImage* image, float gains[3]);

// Mid-range: the same over the pixels whose three samples are all at least
// 64 and none 252 (one-byte samples) or at least 1024 and none 4080
// (two-byte samples), with integer means; 1, 1, 1 when no pixel qualifies.
// Interleaved when planar == 0, else planar with plane k at planes[0] +
// k * height * pitch. Return 0.
int awb_midrange_8u(const tagKZColorImage* image, float gains[3]);
int awb_midrange_16u(const tagKZColorImage* image, float gains[3]);

// Multiplies channel k of every pixel by gains[k] in place: the product
// truncated toward zero and saturated to the sample range, 0 when negative
// or not a number. Planar through the three plane pointers when planar == 1,
// else interleaved. Returns 0.
int apply_wb_gains(tagKZColorImage* image, const float gains[3]);

// Grey world on the older three-channel record: planes at data + k * height
// * pitch when planar == 1, else interleaved. Nothing in the library calls it.
void awb_gray_world_raw(const KZRawImage* image, float gains[3]);

}  // namespace kz::pixkit
