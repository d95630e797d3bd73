// Deviant-pixel detection and correction on raw Bayer frames.
#pragma once

#include "kzconfig.h"
#include "kzexport.h"
#include "kzimage.h"

// A pixel is compared only with its ring: the eight samples two places away in
// each direction, which carry the same Bayer colour whatever the phase. Offsets
// (dx, dy), rows counted downwards, in ring order r0 to r7:
//
//     r0 . r1 . r2        (-2,-2)  (0,-2)  (+2,-2)
//     .  .  .  .  .
//     r7 .  c  . r3       (-2, 0)    c     (+2, 0)
//     .  .  .  .  .
//     r6 . r5 . r4        (-2,+2)  (0,+2)  (+2,+2)
//
// mean = (r0 + ... + r7) / 8 and activity = (|r0 - r1| + ... + |r7 - r0|) / 8,
// both rounded down, an activity of 0 counting as 1. The pixel is deviant when
// |c - mean| > 8 * activity; its score is the amount by which it exceeds that.
//
// Samples are bytes at bitDepth 8 and unsigned 16-bit values otherwise; the row
// step in samples is pitch (8 bits) or pitch / 2.

extern "C" {

// Scans the interior of image (a two-pixel border is never examined) row by
// row, left to right, and replaces every deviant pixel by its ring mean at
// once, so that pixels examined later see the repaired value. The found pixels
// are ordered by score, highest first (pixels of equal score in no particular
// order), and the first min(found, maximum) positions are written to points;
// *count receives that number, which is negative when maximum is (no point is
// then written). points needs room for maximum entries; at most maximum are
// written.
//
// Only algorithm 1 detects: any other value returns at once and touches
// nothing, as does a null image, count or points. An image smaller than 5 x 5,
// or without pixels, has nothing to examine. Returns 0, or -1 when memory for
// the list of found pixels ran out: the image is then repaired up to where the
// scan stopped and every repaired pixel the list held is reported as above.
KZ_PIXKIT_API KZResult KZ_DeviantPixelDetection(tagKZMonoImage* image, KZDPCAlgorithm algorithm, int* count,
                                                tagKZPoint* points, int maximum);

// Replaces the pixel at each of the first count points, in list order, by its
// ring mean; a later point whose ring holds an earlier one sees its repaired
// value. Points closer than two pixels to an edge are skipped, and a count of
// 0 or less, a null image, pixels or points correct nothing. Returns 0.
KZ_PIXKIT_API KZResult KZ_DeviantPixelCorrection(tagKZMonoImage* image, int count, const tagKZPoint* points);

}  // extern "C"

// The detection under the correction's name, exported with C++ linkage (its
// symbol carries the argument types): exactly KZ_DeviantPixelDetection.
KZ_PIXKIT_API KZResult KZ_DeviantPixelCorrection(tagKZMonoImage* image, KZDPCAlgorithm algorithm, int* count,
                                                 tagKZPoint* points, int maximum);
