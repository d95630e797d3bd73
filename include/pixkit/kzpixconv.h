// Black reference, bit reduction and pixel conversions.
#pragma once

#include "kzexport.h"
#include "kzimage.h"

extern "C" {

// Subtracts reference from image in place, floored at 0. The first
// width * height samples of both buffers are paired in buffer order, as one
// run: both images are taken to be stored without row padding, as raw frames
// are, and the reference's own size, pitch and depth are not examined. At
// bitDepth 8 the bytes are subtracted with unsigned saturation; otherwise the
// samples are subtracted as signed 16-bit values with saturation and every
// sample of the image's region below 0 then becomes 0.
// Returns 0, or -1 (nothing changed) without a reference, an image or pixels.
KZ_PIXKIT_API KZResult KZ_SubtractBlackReference(tagKZMonoImage* image, const tagKZMonoImage* reference);

// Reduces a source of two-byte samples to the 8-bit destination, over the
// source's width and height: each sample is shifted right by
// source bitDepth - destination bitDepth and its low 8 bits are stored, so a
// sample above the source's depth wraps (4096 at 12 bits becomes 0).
// Returns 0; -2 (nothing written) for a nonzero option, whatever the images;
// then -1 for a missing image or pixels; -25 when the source is not of
// two-byte samples of 9 to 16 bits, the destination depth is not 8 to 16 or
// above the source's.
KZ_PIXKIT_API KZResult KZ_BitReduction_Mono(const tagKZMonoImage* source, tagKZMonoImage* destination,
                                            int option);

// Reduces a colour source of two-byte samples to the 8-bit destination of the
// same layout, over the source's width and height, with the shift of
// KZ_BitReduction_Mono. An interleaved source saturates at 255 (4096 at 12
// bits becomes 255); a planar source stores the low 8 bits of every plane, as
// the mono reduction does. The option is not examined.
// Returns 0; -25 for depths as KZ_BitReduction_Mono refuses them; -20 when one
// image is planar and the other interleaved; -1 for a missing image or pixels.
KZ_PIXKIT_API KZResult KZ_BitReduction_Color(const tagKZColorImage* source, tagKZColorImage* destination,
                                             int option);

// Adds offset (clamped to -255 ... 255) to every byte of an 8-bit image with
// saturation: a positive offset saturates at 255, zero or a negative one
// subtracts its magnitude and saturates at 0. The run is the source's
// height * pitch bytes, row padding included, in whole 8-byte blocks written
// to the same positions of the destination, which must have the source's
// layout and may be the source; the last (height * pitch) % 8 bytes are
// neither read nor written.
// Returns 0; -1 for a missing image or pixels; -25 for a bitDepth other than 8.
KZ_PIXKIT_API KZResult KZ_OffsetMonoImage(const tagKZMonoImage* source, tagKZMonoImage* destination,
                                          int offset);

// Converts a packed CbYCr 4:2:2 frame (source bitDepth 16: two bytes per
// pixel, Cb Y0 Cr Y1 per pixel pair) of the source's width and height to 8-bit
// interleaved RGB in the destination. Returns 0; -1 for a missing record; -25
// for a source bitDepth other than 16; then -20 for a planar destination; then
// -1 for missing pixels. Nothing is written on failure.
KZ_PIXKIT_API KZResult KZ_YCrCb422ToRGB(const tagKZMonoImage* source, tagKZColorImage* destination);

}  // extern "C"
