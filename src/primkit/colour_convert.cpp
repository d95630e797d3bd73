// Pixel-format conversions: channel reordering and packed CbYCr 4:2:2 to RGB.
#include "primkit.h"

#include "primkit_internal.h"

#include <algorithm>

namespace primkit {
namespace {

// Channel reordering: dst channel k = src channel Ok. The order is a template
// argument so that each of the six orders gets fixed shuffles.
template <int O0, int O1, int O2>
[[gnu::always_inline]] inline void reorderPixels(const Ipp8u* src, Ipp8u* dst, int width)
{
    for (int x = 0; x < width; ++x) {
        const Ipp8u c0 = src[3 * x + O0];
        const Ipp8u c1 = src[3 * x + O1];
        const Ipp8u c2 = src[3 * x + O2];
        dst[3 * x + 0] = c0;
        dst[3 * x + 1] = c1;
        dst[3 * x + 2] = c2;
    }
}

template <int O0, int O1, int O2>
void reorderRows(const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep, IppiSize size)
{
    const bool inPlace = src == dst && srcStep == dstStep;
    for (int y = 0; y < size.height; ++y) {
        Ipp8u* d = rowAt(dst, dstStep, y);
        if (inPlace) {
            reorderPixels<O0, O1, O2>(d, d, size.width);
        } else {
            const Ipp8u* __restrict s = rowAt(src, srcStep, y);
            Ipp8u* __restrict dr = d;
            reorderPixels<O0, O1, O2>(s, dr, size.width);
        }
    }
}

IppStatus swapChannels(const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep, IppiSize size,
                       const int order[3])
{
    if (order == nullptr) {
        return ippStsNullPtrErr;
    }
    if (IppStatus status = checkImages(src, srcStep, dst, dstStep, size); status != ippStsNoErr) {
        return status;
    }
    const int code = order[0] * 100 + order[1] * 10 + order[2];
    switch (code) {
    case 12:
        reorderRows<0, 1, 2>(src, srcStep, dst, dstStep, size);
        return ippStsNoErr;
    case 21:
        reorderRows<0, 2, 1>(src, srcStep, dst, dstStep, size);
        return ippStsNoErr;
    case 102:
        reorderRows<1, 0, 2>(src, srcStep, dst, dstStep, size);
        return ippStsNoErr;
    case 120:
        reorderRows<1, 2, 0>(src, srcStep, dst, dstStep, size);
        return ippStsNoErr;
    case 201:
        reorderRows<2, 0, 1>(src, srcStep, dst, dstStep, size);
        return ippStsNoErr;
    case 210:
        reorderRows<2, 1, 0>(src, srcStep, dst, dstStep, size);
        return ippStsNoErr;
    default:
        break;
    }
    for (int k = 0; k < 3; ++k) {
        if (order[k] < 0 || order[k] > 2) {
            return ippStsChannelOrderErr;
        }
    }
    // A repeated channel (2, 2, 0, say) is no permutation and rare enough for
    // a plain loop; reading the pixel first keeps it safe in place.
    for (int y = 0; y < size.height; ++y) {
        const Ipp8u* s = rowAt(src, srcStep, y);
        Ipp8u* d = rowAt(dst, dstStep, y);
        for (int x = 0; x < size.width; ++x) {
            const Ipp8u c[3] = {s[3 * x + 0], s[3 * x + 1], s[3 * x + 2]};
            for (int k = 0; k < 3; ++k) {
                d[3 * x + k] = c[order[k]];
            }
        }
    }
    return ippStsNoErr;
}

// Video-range BT.601 in 16.16 fixed point; see the header for the exact values.
constexpr int kLuma = 76309;
constexpr int kRedFromCr = 104597;
constexpr int kGreenFromCb = 25675;
constexpr int kGreenFromCr = 53279;
constexpr int kBlueFromCb = 132201;
constexpr int kHalf = 1 << 15;

inline Ipp8u saturateFixed(int v)
{
    return static_cast<Ipp8u>(std::clamp(v >> 16, 0, 255));
}

// Row of width / 2 pixel pairs, each Cb Y0 Cr Y1.
void cbycrRow(const Ipp8u* __restrict src, Ipp8u* __restrict dst, int pairs)
{
    for (int i = 0; i < pairs; ++i) {
        const int cb = src[4 * i + 0] - 128;
        const int cr = src[4 * i + 2] - 128;
        const int red = kRedFromCr * cr + kHalf;
        const int green = -kGreenFromCb * cb - kGreenFromCr * cr + kHalf;
        const int blue = kBlueFromCb * cb + kHalf;
        const int y0 = kLuma * (src[4 * i + 1] - 16);
        const int y1 = kLuma * (src[4 * i + 3] - 16);
        dst[6 * i + 0] = saturateFixed(y0 + red);
        dst[6 * i + 1] = saturateFixed(y0 + green);
        dst[6 * i + 2] = saturateFixed(y0 + blue);
        dst[6 * i + 3] = saturateFixed(y1 + red);
        dst[6 * i + 4] = saturateFixed(y1 + green);
        dst[6 * i + 5] = saturateFixed(y1 + blue);
    }
}

}  // namespace
}  // namespace primkit

using namespace primkit;

extern "C" {

IppStatus ippiSwapChannels_8u_C3IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, const int dstOrder[3])
{
    return swapChannels(pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize, dstOrder);
}

IppStatus ippiSwapChannels_8u_C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                  const int dstOrder[3])
{
    return swapChannels(pSrc, srcStep, pDst, dstStep, roiSize, dstOrder);
}

IppStatus ippiCbYCr422ToRGB_8u_C2C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize)
{
    if (IppStatus status = checkImages(pSrc, srcStep, pDst, dstStep, roiSize); status != ippStsNoErr) {
        return status;
    }
    if (roiSize.width % 2 != 0) {
        return ippStsSizeErr;
    }
    for (int y = 0; y < roiSize.height; ++y) {
        cbycrRow(rowAt(pSrc, srcStep, y), rowAt(pDst, dstStep, y), roiSize.width / 2);
    }
    return ippStsNoErr;
}

}  // extern "C"
