// Pixel conversions: a brightness offset on 8-bit images and packed 4:2:2 to RGB.
#pragma once

#include "kzexport.h"
#include "kzimage.h"

extern "C" {

// Adds offset (clamped to -255 ... 255) to every byte of an 8-bit image with
// saturation: a positive offset saturates at 255, zero or a negative one
// subtracts its magnitude and saturates at 0. The run is the source's
// height * pitch bytes, row padding included, in whole 8-byte blocks written
// to the same positions of the destination, which must have the source's
// layout and may be the source; the last (height * pitch) % 8 bytes are
// neither read nor written.
// Returns 0; -1 for a missing image or pixels; -25 for a bitDepth other than 8.
KZ_PIXKIT_API KZResult KZ_OffsetMonoImage(const tagKZMonoImage* source, tagKZMonoImage* destination, int offset);

// Converts a packed CbYCr 4:2:2 frame (source bitDepth 16: two bytes per
// pixel, Cb Y0 Cr Y1 per pixel pair) of the source's width and height to 8-bit
// interleaved RGB in the destination. Returns 0; -1 for a missing record; -25
// for a source bitDepth other than 16; then -20 for a planar destination; then
// -1 for missing pixels. Nothing is written on failure.
KZ_PIXKIT_API KZResult KZ_YCrCb422ToRGB(const tagKZMonoImage* source, tagKZColorImage* destination);

}  // extern "C"
