// Bit reduction: frames of two-byte samples to 8-bit images for display.
#pragma once

#include "kzexport.h"
#include "kzimage.h"

extern "C" {

// Reduces a source of two-byte samples to the 8-bit destination, over the
// source's width and height: each sample is shifted right by
// source bitDepth - destination bitDepth and its low 8 bits are stored, so a
// sample above the source's depth wraps (4096 at 12 bits becomes 0).
// Returns 0; -2 (nothing written) for a nonzero option, whatever the images;
// then -1 for a missing image or pixels; -25 when the source is not of
// two-byte samples of 9 to 16 bits, the destination depth is not 8 to 16 or
// above the source's.
KZ_PIXKIT_API KZResult KZ_BitReduction_Mono(const tagKZMonoImage* source, tagKZMonoImage* destination, int option);

// Reduces a colour source of two-byte samples to the 8-bit destination of the
// same layout, over the source's width and height, with the shift of
// KZ_BitReduction_Mono. An interleaved source saturates at 255 (4096 at 12
// bits becomes 255); a planar source stores the low 8 bits of every plane, as
// the mono reduction does. The option is not examined.
// Returns 0; -25 for depths as KZ_BitReduction_Mono refuses them; -20 when one
// image is planar and the other interleaved; -1 for a missing image or pixels.
KZ_PIXKIT_API KZResult KZ_BitReduction_Color(const tagKZColorImage* source, tagKZColorImage* destination, int option);

}  // extern "C"
