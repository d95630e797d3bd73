// Image primitives: aligned image memory, copies, colour twist, means and
// saturating arithmetic, with the argument shapes of the IPP functions of the
// same names (steps in bytes, regions as {width, height}).
//
// Every function checks its arguments before it touches memory: a null pointer
// gives ippStsNullPtrErr, a region or length below 1 ippStsSizeErr, a step
// below 1 ippStsStepErr, and nothing is read or written. Source and
// destination of the out-of-place forms must not overlap, except that passing
// the same image as both (same pointer, same step) works as the in-place form.
#pragma once

#include "kzexport.h"

#include <cstdint>

typedef std::uint8_t Ipp8u;
typedef std::uint16_t Ipp16u;
typedef std::int16_t Ipp16s;
typedef float Ipp32f;
typedef double Ipp64f;

struct IppiSize {
    int width;
    int height;
};

typedef int IppStatus;
enum : IppStatus {
    ippStsNoErr = 0,
    ippStsSizeErr = -6,
    ippStsNullPtrErr = -8,
    ippStsStepErr = -14,
    ippStsChannelOrderErr = -60,
};

extern "C" {

// Image memory. Each row is padded only to a multiple of 4 bytes (the row
// length of a device-independent bitmap, which display bitmaps rely on when
// they point straight at these images) and the step is written to *pStepBytes.
// Blocks start on a 64-byte boundary and are zero-filled. A P3 block holds the
// three planes back to back, each height * step bytes. A width or height below
// 1, a block of more than INT_MAX bytes or a null pStepBytes gives null and
// leaves *pStepBytes alone.
KZ_PRIMKIT_API Ipp8u* ippiMalloc_8u_C1(int widthPixels, int heightPixels, int* pStepBytes);
KZ_PRIMKIT_API Ipp16u* ippiMalloc_16u_C1(int widthPixels, int heightPixels, int* pStepBytes);
KZ_PRIMKIT_API Ipp8u* ippiMalloc_8u_C3(int widthPixels, int heightPixels, int* pStepBytes);
KZ_PRIMKIT_API Ipp16u* ippiMalloc_16u_C3(int widthPixels, int heightPixels, int* pStepBytes);
KZ_PRIMKIT_API Ipp8u* ippiMalloc_8u_P3(int widthPixels, int heightPixels, int* pStepBytes);
KZ_PRIMKIT_API Ipp16u* ippiMalloc_16u_P3(int widthPixels, int heightPixels, int* pStepBytes);
// Releases a block from any allocator here through its first pointer; null is ignored.
KZ_PRIMKIT_API void ippiFree(void* ptr);

// Plain blocks of len bytes, 64-byte aligned and zero-filled; null for len below 1.
KZ_PRIMKIT_API Ipp8u* ippsMalloc_8u(int len);
KZ_PRIMKIT_API void ippsFree(void* ptr);

// Copies. The 16-bit copies move the bits unchanged.
KZ_PRIMKIT_API IppStatus ippiCopy_8u_C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize);
KZ_PRIMKIT_API IppStatus ippiCopy_16s_C1R(const Ipp16s* pSrc, int srcStep, Ipp16s* pDst, int dstStep, IppiSize roiSize);
// A sample is copied only where the mask byte at the same region position is
// nonzero; every other destination sample keeps its value.
KZ_PRIMKIT_API IppStatus ippiCopy_8u_C1MR(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                          const Ipp8u* pMask, int maskStep);
KZ_PRIMKIT_API IppStatus ippiCopy_16s_C1MR(const Ipp16s* pSrc, int srcStep, Ipp16s* pDst, int dstStep, IppiSize roiSize,
                                           const Ipp8u* pMask, int maskStep);
// Plane k becomes channel k of the interleaved destination; all planes share srcStep.
KZ_PRIMKIT_API IppStatus ippiCopy_8u_P3C3R(const Ipp8u* const pSrc[3], int srcStep, Ipp8u* pDst, int dstStep,
                                           IppiSize roiSize);
KZ_PRIMKIT_API IppStatus ippiCopy_16s_P3C3R(const Ipp16s* const pSrc[3], int srcStep, Ipp16s* pDst, int dstStep,
                                            IppiSize roiSize);
// Byte copy; overlapping blocks are allowed.
KZ_PRIMKIT_API IppStatus ippsCopy_8u(const Ipp8u* pSrc, Ipp8u* pDst, int len);

// Colour twist. For every pixel with channels c0, c1, c2 and each output
// channel r, with m = twist[r]:
//
//     v = m[0] * c0 + m[1] * c1 + m[2] * c2 + m[3]   (float, left to right)
//     v = v + 0.01f
//     v = min(max(v, 0), 255 or 65535)               (NaN becomes 0)
//     out(r) = v truncated toward zero
//
// with no fused multiply-add: kz::primkit::twist_sample below is that rule, and a
// kernel elsewhere that must give the same samples calls it (compiled with
// -ffp-contract=off). Truncation makes the identity matrix, and any matrix
// whose rows sum to 1 applied to a grey pixel, keep every level; the 0.01
// absorbs the float error of such exact results (24.999998 stays 25). It is
// ample for 12-bit levels; near 65535 one float step is already 0.004. A
// caller that wants rounding to nearest adds 0.5 to m[3]. All three channels
// of a pixel are read before any is written, so the in-place forms and passing
// the same image to an out-of-place form are safe. The planar forms take one
// step for all three planes; the three planes of an image must not overlap.
KZ_PRIMKIT_API IppStatus ippiColorTwist32f_8u_C3IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                                                   const Ipp32f twist[3][4]);
KZ_PRIMKIT_API IppStatus ippiColorTwist32f_8u_C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                                  IppiSize roiSize, const Ipp32f twist[3][4]);
KZ_PRIMKIT_API IppStatus ippiColorTwist32f_8u_IP3R(Ipp8u* const pSrcDst[3], int srcDstStep, IppiSize roiSize,
                                                   const Ipp32f twist[3][4]);
KZ_PRIMKIT_API IppStatus ippiColorTwist32f_8u_P3R(const Ipp8u* const pSrc[3], int srcStep, Ipp8u* const pDst[3],
                                                  int dstStep, IppiSize roiSize, const Ipp32f twist[3][4]);
KZ_PRIMKIT_API IppStatus ippiColorTwist32f_16u_C3IR(Ipp16u* pSrcDst, int srcDstStep, IppiSize roiSize,
                                                    const Ipp32f twist[3][4]);
KZ_PRIMKIT_API IppStatus ippiColorTwist32f_16u_C3R(const Ipp16u* pSrc, int srcStep, Ipp16u* pDst, int dstStep,
                                                   IppiSize roiSize, const Ipp32f twist[3][4]);
KZ_PRIMKIT_API IppStatus ippiColorTwist32f_16u_IP3R(Ipp16u* const pSrcDst[3], int srcDstStep, IppiSize roiSize,
                                                    const Ipp32f twist[3][4]);
KZ_PRIMKIT_API IppStatus ippiColorTwist32f_16u_P3R(const Ipp16u* const pSrc[3], int srcStep, Ipp16u* const pDst[3],
                                                   int dstStep, IppiSize roiSize, const Ipp32f twist[3][4]);

// Destination channel k takes source channel dstOrder[k]; the SDK uses
// {2, 1, 0}, which exchanges channels 0 and 2. An order entry outside 0..2
// gives ippStsChannelOrderErr.
KZ_PRIMKIT_API IppStatus ippiSwapChannels_8u_C3IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                                                  const int dstOrder[3]);
KZ_PRIMKIT_API IppStatus ippiSwapChannels_8u_C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                                 IppiSize roiSize, const int dstOrder[3]);

// Packed CbYCr 4:2:2 to interleaved 8-bit R, G, B. Each pixel pair is the four
// bytes Cb Y0 Cr Y1 and both pixels share its Cb and Cr. Video-range BT.601:
//
//     R = 1.164383 (Y - 16)                        + 1.596027 (Cr - 128)
//     G = 1.164383 (Y - 16) - 0.391762 (Cb - 128)  - 0.812968 (Cr - 128)
//     B = 1.164383 (Y - 16) + 2.017232 (Cb - 128)
//
// each coefficient held in 16.16 fixed point (76309, 104597, 25675, 53279,
// 132201), the sum rounded to nearest (halves up) and saturated to 0..255.
// Pixels come in pairs: an odd width gives ippStsSizeErr.
KZ_PRIMKIT_API IppStatus ippiCbYCr422ToRGB_8u_C2C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                                    IppiSize roiSize);

// Arithmetic means of a region (per channel for the C3 forms), summed exactly
// in integers; 16-bit samples are read as signed.
KZ_PRIMKIT_API IppStatus ippiMean_8u_C1R(const Ipp8u* pSrc, int srcStep, IppiSize roiSize, Ipp64f* pMean);
KZ_PRIMKIT_API IppStatus ippiMean_16s_C1R(const Ipp16s* pSrc, int srcStep, IppiSize roiSize, Ipp64f* pMean);
KZ_PRIMKIT_API IppStatus ippiMean_8u_C3R(const Ipp8u* pSrc, int srcStep, IppiSize roiSize, Ipp64f mean[3]);
KZ_PRIMKIT_API IppStatus ippiMean_16s_C3R(const Ipp16s* pSrc, int srcStep, IppiSize roiSize, Ipp64f mean[3]);

// pSrcDst[i] = pSrcDst[i] - pSrc[i], times 2^-scaleFactor (rounded to nearest,
// halves to even), saturated to the type's range (0..255, -32768..32767). The
// SDK passes scaleFactor 0.
KZ_PRIMKIT_API IppStatus ippsSub_8u_ISfs(const Ipp8u* pSrc, Ipp8u* pSrcDst, int len, int scaleFactor);
KZ_PRIMKIT_API IppStatus ippsSub_16s_ISfs(const Ipp16s* pSrc, Ipp16s* pSrcDst, int len, int scaleFactor);

// Every sample below threshold becomes threshold.
KZ_PRIMKIT_API IppStatus ippiThreshold_LT_16s_C1IR(Ipp16s* pSrcDst, int srcDstStep, IppiSize roiSize, Ipp16s threshold);

}  // extern "C"

namespace kz::primkit {

// Added to every colour-twist result before truncation.
inline constexpr float kTwistTolerance = 0.01f;

// One output of the colour twist from one row of its matrix as the clamped
// float in [0, maxValue] that truncation turns into the sample; maxValue is 255
// or 65535.
inline float twist_level(const float m[4], float c0, float c1, float c2, float maxValue) {
    float v = m[0] * c0 + m[1] * c1 + m[2] * c2 + m[3];
    v = v + kTwistTolerance;
    // Written so that a NaN fails the first test and ends as 0.
    v = v > 0.0f ? v : 0.0f;
    return v < maxValue ? v : maxValue;
}

// One output sample, exactly as the ippiColorTwist32f_ functions compute it.
inline int twist_sample(const float m[4], float c0, float c1, float c2, float maxValue) {
    return static_cast<int>(twist_level(m, c0, c1, c2, maxValue));
}

}  // namespace kz::primkit
