// Colour matrix, colour processing and white balance.
#pragma once

#include "kzconfig.h"
#include "kzexport.h"
#include "kzimage.h"

extern "C" {

// Fills matrix (nine floats, row-major, output channel r = sum over c of
// matrix[3r + c] * channel c) with the saturation matrix for the factor
// saturation around the luma weights 0.299, 0.587, 0.114: every row sums to 1,
// 1 gives the identity and 0 maps every pixel to its luma. A null matrix is
// left alone.
KZ_PIXKIT_API void KZ_BuildColorMatrix(float saturation, float* matrix);

// Colour-corrects src in three passes, each rounded and saturated to the sample
// range before the next: the per-channel gains wbGains[k] * rgbGains[k]
// (rounded to nearest), then matrix (nine floats, as above), then
// globalGain * sample + globalOffset. Every result is truncated after adding
// 0.01, which keeps exact levels exact, and saturated to 0..255 or 0..65535.
//
// With dst null src is processed in place; otherwise dst (same size and depth,
// same planar flag) receives the processed pixels and src is left unchanged.
// When wbAlgorithm is not KZ_WB_NONE the white-balance gains are first measured
// on src into wbGains (see KZ_CalculateAutoWhiteBalance).
//
// Returns KZ_SUCCESS; KZ_ERR_LAYOUT, with nothing measured or written, when
// dst's planar flag differs from src's; KZ_FAILURE for a null image or array.
KZ_PIXKIT_API KZResult KZ_ColorProcessing(tagKZColorImage* src, tagKZColorImage* dst, const float* matrix,
                                          const float* rgbGains, float globalGain, int globalOffset, float* wbGains,
                                          KZWhiteBalanceAlgorithm wbAlgorithm);

// Measures white-balance gains (three floats, channel order) on image, which is
// only read. KZ_WB_NONE leaves gains as they are. KZ_WB_MID_RANGE averages the
// pixels whose three samples all lie in the middle of the range (at least 64,
// and not 252, for one-byte samples; at least 1024, and not 4080, for two-byte
// ones) and falls back to 1, 1, 1 when no pixel qualifies; every other value
// averages all pixels (grey world). Each gain is the largest channel mean over
// that channel's mean, so the brightest channel gets 1; a channel whose mean is
// not above 0 gets 1. Returns KZ_SUCCESS, or KZ_FAILURE for a null argument.
KZ_PIXKIT_API KZResult KZ_CalculateAutoWhiteBalance(const tagKZColorImage* image, float* gains,
                                                    KZWhiteBalanceAlgorithm algorithm);

// Multiplies every sample of channel k of image by gains[k] in place; the
// product is truncated toward zero and saturated to 0..255 (one-byte samples)
// or 0..65535 (two-byte samples: the 12-bit range is not a limit, 4000 * 1.5
// gives 6000). Negative and NaN products give 0. Returns KZ_SUCCESS, or
// KZ_FAILURE for a null argument.
KZ_PIXKIT_API KZResult KZ_ApplyWhiteBalanceGains(tagKZColorImage* image, const float* gains);

}  // extern "C"
