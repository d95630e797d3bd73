// Black-reference subtraction: a dark frame taken from every raw frame in place.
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

}  // extern "C"
