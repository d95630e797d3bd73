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
PRIMKIT_ROW_KERNEL void reorderRowInPlace(Ipp8u* row, int width)
{
    reorderPixels<O0, O1, O2>(row, row, width);
}

template <int O0, int O1, int O2>
PRIMKIT_ROW_KERNEL void reorderRow(const Ipp8u* __restrict src, Ipp8u* __restrict dst, int width)
{
    reorderPixels<O0, O1, O2>(src, dst, width);
}

template <int O0, int O1, int O2>
void reorderRows(const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep, IppiSize size)
{
    const bool inPlace = src == dst && srcStep == dstStep;
    for (int y = 0; y < size.height; ++y) {
        if (inPlace) {
            reorderRowInPlace<O0, O1, O2>(rowAt(dst, dstStep, y), size.width);
        } else {
            reorderRow<O0, O1, O2>(rowAt(src, srcStep, y), rowAt(dst, dstStep, y), size.width);
        }
    }
}

using ReorderRows = void (*)(const Ipp8u*, int, Ipp8u*, int, IppiSize);

// The six permutations, each with its fixed-order kernel.
struct Permutation {
    int order[3];
    ReorderRows reorder;
};

constexpr Permutation kPermutations[] = {
    {{0, 1, 2}, reorderRows<0, 1, 2>}, {{0, 2, 1}, reorderRows<0, 2, 1>}, {{1, 0, 2}, reorderRows<1, 0, 2>},
    {{1, 2, 0}, reorderRows<1, 2, 0>}, {{2, 0, 1}, reorderRows<2, 0, 1>}, {{2, 1, 0}, reorderRows<2, 1, 0>},
};

IppStatus swapChannels(const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep, IppiSize size,
                       const int order[3])
{
    if (order == nullptr) {
        return ippStsNullPtrErr;
    }
    if (IppStatus status = checkImages(src, srcStep, dst, dstStep, size); status != ippStsNoErr) {
        return status;
    }
    for (const Permutation& p : kPermutations) {
        if (order[0] == p.order[0] && order[1] == p.order[1] && order[2] == p.order[2]) {
            p.reorder(src, srcStep, dst, dstStep, size);
            return ippStsNoErr;
        }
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

// Pairs per block: the pairs are converted into three planar runs of levels,
// which are then interleaved; each of the two loops vectorises where one fused
// loop with its six-byte stores would not.
constexpr int kPairBlock = 64;

// Row of `pairs` pixel pairs, each Cb Y0 Cr Y1.
PRIMKIT_ROW_KERNEL void cbycrRow(const Ipp8u* __restrict src, Ipp8u* __restrict dst, int pairs)
{
    Ipp8u red[2 * kPairBlock];
    Ipp8u green[2 * kPairBlock];
    Ipp8u blue[2 * kPairBlock];
    for (int p0 = 0; p0 < pairs; p0 += kPairBlock) {
        const int n = pairs - p0 < kPairBlock ? pairs - p0 : kPairBlock;
        const Ipp8u* s = src + 4 * p0;
        for (int i = 0; i < n; ++i) {
            const int cb = s[4 * i + 0] - 128;
            const int cr = s[4 * i + 2] - 128;
            const int r = kRedFromCr * cr + kHalf;
            const int g = -kGreenFromCb * cb - kGreenFromCr * cr + kHalf;
            const int b = kBlueFromCb * cb + kHalf;
            const int y0 = kLuma * (s[4 * i + 1] - 16);
            const int y1 = kLuma * (s[4 * i + 3] - 16);
            red[2 * i] = saturateFixed(y0 + r);
            red[2 * i + 1] = saturateFixed(y1 + r);
            green[2 * i] = saturateFixed(y0 + g);
            green[2 * i + 1] = saturateFixed(y1 + g);
            blue[2 * i] = saturateFixed(y0 + b);
            blue[2 * i + 1] = saturateFixed(y1 + b);
        }
        Ipp8u* d = dst + 6 * p0;
        for (int x = 0; x < 2 * n; ++x) {
            d[3 * x + 0] = red[x];
            d[3 * x + 1] = green[x];
            d[3 * x + 2] = blue[x];
        }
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

IppStatus ippiCbYCr422ToRGB_8u_C2C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                     IppiSize roiSize)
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
