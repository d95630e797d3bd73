// Image primitives: aligned image memory, copies, colour twist, means and
// saturating arithmetic, with the argument shapes of the IPP functions of the
// same names (steps in bytes, regions as {width, height}).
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
};

extern "C" {

// Image memory. Each row is padded to a multiple of 4 bytes (the row length
// of a device-independent bitmap) and the step is written to *pStepBytes.
// Blocks are zero-filled. A P3 block holds the three planes back to back,
// each height * step bytes. Sizes below 1 or too large give null.
KZ_PRIMKIT_API Ipp8u* ippiMalloc_8u_C1(int widthPixels, int heightPixels, int* pStepBytes);
KZ_PRIMKIT_API Ipp16u* ippiMalloc_16u_C1(int widthPixels, int heightPixels, int* pStepBytes);
KZ_PRIMKIT_API Ipp8u* ippiMalloc_8u_C3(int widthPixels, int heightPixels, int* pStepBytes);
KZ_PRIMKIT_API Ipp16u* ippiMalloc_16u_C3(int widthPixels, int heightPixels, int* pStepBytes);
KZ_PRIMKIT_API Ipp8u* ippiMalloc_8u_P3(int widthPixels, int heightPixels, int* pStepBytes);
KZ_PRIMKIT_API Ipp16u* ippiMalloc_16u_P3(int widthPixels, int heightPixels, int* pStepBytes);
KZ_PRIMKIT_API void ippiFree(void* ptr);

// Plain blocks, zero-filled.
KZ_PRIMKIT_API Ipp8u* ippsMalloc_8u(int len);
KZ_PRIMKIT_API void ippsFree(void* ptr);

// Copies.
KZ_PRIMKIT_API IppStatus ippiCopy_8u_C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                         IppiSize roiSize);
KZ_PRIMKIT_API IppStatus ippiCopy_16s_C1R(const Ipp16s* pSrc, int srcStep, Ipp16s* pDst, int dstStep,
                                          IppiSize roiSize);
KZ_PRIMKIT_API IppStatus ippiCopy_8u_C1MR(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                          IppiSize roiSize, const Ipp8u* pMask, int maskStep);
KZ_PRIMKIT_API IppStatus ippiCopy_16s_C1MR(const Ipp16s* pSrc, int srcStep, Ipp16s* pDst, int dstStep,
                                           IppiSize roiSize, const Ipp8u* pMask, int maskStep);
KZ_PRIMKIT_API IppStatus ippiCopy_8u_P3C3R(const Ipp8u* const pSrc[3], int srcStep, Ipp8u* pDst,
                                           int dstStep, IppiSize roiSize);
KZ_PRIMKIT_API IppStatus ippiCopy_16s_P3C3R(const Ipp16s* const pSrc[3], int srcStep, Ipp16s* pDst,
                                            int dstStep, IppiSize roiSize);
KZ_PRIMKIT_API IppStatus ippsCopy_8u(const Ipp8u* pSrc, Ipp8u* pDst, int len);

// Colour twist: dst(r) = sum over c of twist[r][c] * src(c) + twist[r][3],
// computed in float and stored saturated to the sample range.
KZ_PRIMKIT_API IppStatus ippiColorTwist32f_8u_C3IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                                                   const Ipp32f twist[3][4]);
KZ_PRIMKIT_API IppStatus ippiColorTwist32f_8u_C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                                  IppiSize roiSize, const Ipp32f twist[3][4]);
KZ_PRIMKIT_API IppStatus ippiColorTwist32f_8u_IP3R(Ipp8u* const pSrcDst[3], int srcDstStep, IppiSize roiSize,
                                                   const Ipp32f twist[3][4]);
KZ_PRIMKIT_API IppStatus ippiColorTwist32f_8u_P3R(const Ipp8u* const pSrc[3], int srcStep,
                                                  Ipp8u* const pDst[3], int dstStep, IppiSize roiSize,
                                                  const Ipp32f twist[3][4]);
KZ_PRIMKIT_API IppStatus ippiColorTwist32f_16u_C3IR(Ipp16u* pSrcDst, int srcDstStep, IppiSize roiSize,
                                                    const Ipp32f twist[3][4]);
KZ_PRIMKIT_API IppStatus ippiColorTwist32f_16u_C3R(const Ipp16u* pSrc, int srcStep, Ipp16u* pDst,
                                                   int dstStep, IppiSize roiSize, const Ipp32f twist[3][4]);
KZ_PRIMKIT_API IppStatus ippiColorTwist32f_16u_IP3R(Ipp16u* const pSrcDst[3], int srcDstStep,
                                                    IppiSize roiSize, const Ipp32f twist[3][4]);
KZ_PRIMKIT_API IppStatus ippiColorTwist32f_16u_P3R(const Ipp16u* const pSrc[3], int srcStep,
                                                   Ipp16u* const pDst[3], int dstStep, IppiSize roiSize,
                                                   const Ipp32f twist[3][4]);

// Channel order for three-channel pixels; the SDK uses {2, 1, 0}.
KZ_PRIMKIT_API IppStatus ippiSwapChannels_8u_C3IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                                                  const int dstOrder[3]);
KZ_PRIMKIT_API IppStatus ippiSwapChannels_8u_C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                                 IppiSize roiSize, const int dstOrder[3]);

// Packed CbYCr 4:2:2 (Cb Y0 Cr Y1 per pixel pair) to interleaved 8-bit RGB.
KZ_PRIMKIT_API IppStatus ippiCbYCr422ToRGB_8u_C2C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                                    IppiSize roiSize);

// Means of a region; 16-bit samples are read as signed.
KZ_PRIMKIT_API IppStatus ippiMean_8u_C1R(const Ipp8u* pSrc, int srcStep, IppiSize roiSize, Ipp64f* pMean);
KZ_PRIMKIT_API IppStatus ippiMean_16s_C1R(const Ipp16s* pSrc, int srcStep, IppiSize roiSize, Ipp64f* pMean);
KZ_PRIMKIT_API IppStatus ippiMean_8u_C3R(const Ipp8u* pSrc, int srcStep, IppiSize roiSize, Ipp64f mean[3]);
KZ_PRIMKIT_API IppStatus ippiMean_16s_C3R(const Ipp16s* pSrc, int srcStep, IppiSize roiSize, Ipp64f mean[3]);

// pSrcDst[i] = pSrcDst[i] - pSrc[i], saturated to the type's range.
KZ_PRIMKIT_API IppStatus ippsSub_8u_ISfs(const Ipp8u* pSrc, Ipp8u* pSrcDst, int len, int scaleFactor);
KZ_PRIMKIT_API IppStatus ippsSub_16s_ISfs(const Ipp16s* pSrc, Ipp16s* pSrcDst, int len, int scaleFactor);

// Every sample below threshold becomes threshold.
KZ_PRIMKIT_API IppStatus ippiThreshold_LT_16s_C1IR(Ipp16s* pSrcDst, int srcDstStep, IppiSize roiSize,
                                                   Ipp16s threshold);

}  // extern "C"
