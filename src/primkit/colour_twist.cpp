// Colour twist: a 3 x 4 float matrix applied to every pixel, interleaved or planar.
#include "primkit.h"

#include "primkit_internal.h"

namespace primkit {
namespace {

// The matrix held by value, so that the compiler knows no store to the image
// changes it and keeps it in registers across the row.
struct Twist {
    float m[3][4];
};

Twist loadTwist(const Ipp32f twist[3][4])
{
    Twist t;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            t.m[r][c] = twist[r][c];
        }
    }
    return t;
}

template <typename T>
constexpr float kMaxSample = static_cast<float>(static_cast<T>(~T{0}));

// Interleaved pixels. Every sample of a pixel is read before any is written,
// so src == dst is allowed; the two wrappers below give the vectoriser either
// one pointer or two that provably do not alias.
template <typename T>
[[gnu::always_inline]] inline void twistInterleaved(const T* src, T* dst, int width, const Twist& t)
{
    for (int x = 0; x < width; ++x) {
        const float c0 = src[3 * x + 0];
        const float c1 = src[3 * x + 1];
        const float c2 = src[3 * x + 2];
        const int v0 = twistSample(t.m[0], c0, c1, c2, kMaxSample<T>);
        const int v1 = twistSample(t.m[1], c0, c1, c2, kMaxSample<T>);
        const int v2 = twistSample(t.m[2], c0, c1, c2, kMaxSample<T>);
        dst[3 * x + 0] = static_cast<T>(v0);
        dst[3 * x + 1] = static_cast<T>(v1);
        dst[3 * x + 2] = static_cast<T>(v2);
    }
}

template <typename T>
void twistRowInPlace(T* row, int width, const Twist& t)
{
    twistInterleaved<T>(row, row, width, t);
}

template <typename T>
void twistRow(const T* __restrict src, T* __restrict dst, int width, const Twist& t)
{
    twistInterleaved<T>(src, dst, width, t);
}

template <typename T>
[[gnu::always_inline]] inline void twistPlanar(const T* s0, const T* s1, const T* s2, T* d0, T* d1, T* d2,
                                               int width, const Twist& t)
{
    for (int x = 0; x < width; ++x) {
        const float c0 = s0[x];
        const float c1 = s1[x];
        const float c2 = s2[x];
        const int v0 = twistSample(t.m[0], c0, c1, c2, kMaxSample<T>);
        const int v1 = twistSample(t.m[1], c0, c1, c2, kMaxSample<T>);
        const int v2 = twistSample(t.m[2], c0, c1, c2, kMaxSample<T>);
        d0[x] = static_cast<T>(v0);
        d1[x] = static_cast<T>(v1);
        d2[x] = static_cast<T>(v2);
    }
}

// Precondition: the three planes do not overlap.
template <typename T>
void twistPlanarRowInPlace(T* __restrict p0, T* __restrict p1, T* __restrict p2, int width, const Twist& t)
{
    twistPlanar<T>(p0, p1, p2, p0, p1, p2, width, t);
}

// Precondition: none of the six planes overlaps another.
template <typename T>
void twistPlanarRow(const T* __restrict s0, const T* __restrict s1, const T* __restrict s2, T* __restrict d0,
                    T* __restrict d1, T* __restrict d2, int width, const Twist& t)
{
    twistPlanar<T>(s0, s1, s2, d0, d1, d2, width, t);
}

template <typename T>
IppStatus twistC3(const T* src, int srcStep, T* dst, int dstStep, IppiSize size, const Ipp32f twist[3][4])
{
    if (twist == nullptr) {
        return ippStsNullPtrErr;
    }
    if (IppStatus status = checkImages(src, srcStep, dst, dstStep, size); status != ippStsNoErr) {
        return status;
    }
    const Twist t = loadTwist(twist);
    const bool inPlace = src == dst && srcStep == dstStep;
    for (int y = 0; y < size.height; ++y) {
        if (inPlace) {
            twistRowInPlace(rowAt(dst, dstStep, y), size.width, t);
        } else {
            twistRow(rowAt(src, srcStep, y), rowAt(dst, dstStep, y), size.width, t);
        }
    }
    return ippStsNoErr;
}

template <typename T>
bool anyNull(const T* const planes[3])
{
    return planes == nullptr || planes[0] == nullptr || planes[1] == nullptr || planes[2] == nullptr;
}

template <typename T>
IppStatus twistP3(const T* const src[3], int srcStep, T* const dst[3], int dstStep, IppiSize size,
                  const Ipp32f twist[3][4])
{
    if (twist == nullptr || anyNull(src) || anyNull(dst)) {
        return ippStsNullPtrErr;
    }
    if (IppStatus status = checkImages(src[0], srcStep, dst[0], dstStep, size); status != ippStsNoErr) {
        return status;
    }
    const Twist t = loadTwist(twist);
    const bool inPlace = src[0] == dst[0] && src[1] == dst[1] && src[2] == dst[2] && srcStep == dstStep;
    for (int y = 0; y < size.height; ++y) {
        if (inPlace) {
            twistPlanarRowInPlace(rowAt(dst[0], dstStep, y), rowAt(dst[1], dstStep, y),
                                  rowAt(dst[2], dstStep, y), size.width, t);
        } else {
            twistPlanarRow(rowAt(src[0], srcStep, y), rowAt(src[1], srcStep, y), rowAt(src[2], srcStep, y),
                           rowAt(dst[0], dstStep, y), rowAt(dst[1], dstStep, y), rowAt(dst[2], dstStep, y),
                           size.width, t);
        }
    }
    return ippStsNoErr;
}

// The in-place planar forms pass their planes as both source and destination.
template <typename T>
IppStatus twistIP3(T* const planes[3], int step, IppiSize size, const Ipp32f twist[3][4])
{
    if (planes == nullptr) {
        return ippStsNullPtrErr;
    }
    const T* const src[3] = {planes[0], planes[1], planes[2]};
    return twistP3(src, step, planes, step, size, twist);
}

}  // namespace
}  // namespace primkit

using namespace primkit;

extern "C" {

IppStatus ippiColorTwist32f_8u_C3IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, const Ipp32f twist[3][4])
{
    return twistC3<Ipp8u>(pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize, twist);
}

IppStatus ippiColorTwist32f_8u_C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                   const Ipp32f twist[3][4])
{
    return twistC3<Ipp8u>(pSrc, srcStep, pDst, dstStep, roiSize, twist);
}

IppStatus ippiColorTwist32f_8u_IP3R(Ipp8u* const pSrcDst[3], int srcDstStep, IppiSize roiSize,
                                    const Ipp32f twist[3][4])
{
    return twistIP3<Ipp8u>(pSrcDst, srcDstStep, roiSize, twist);
}

IppStatus ippiColorTwist32f_8u_P3R(const Ipp8u* const pSrc[3], int srcStep, Ipp8u* const pDst[3], int dstStep,
                                   IppiSize roiSize, const Ipp32f twist[3][4])
{
    return twistP3<Ipp8u>(pSrc, srcStep, pDst, dstStep, roiSize, twist);
}

IppStatus ippiColorTwist32f_16u_C3IR(Ipp16u* pSrcDst, int srcDstStep, IppiSize roiSize,
                                     const Ipp32f twist[3][4])
{
    return twistC3<Ipp16u>(pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize, twist);
}

IppStatus ippiColorTwist32f_16u_C3R(const Ipp16u* pSrc, int srcStep, Ipp16u* pDst, int dstStep,
                                    IppiSize roiSize, const Ipp32f twist[3][4])
{
    return twistC3<Ipp16u>(pSrc, srcStep, pDst, dstStep, roiSize, twist);
}

IppStatus ippiColorTwist32f_16u_IP3R(Ipp16u* const pSrcDst[3], int srcDstStep, IppiSize roiSize,
                                     const Ipp32f twist[3][4])
{
    return twistIP3<Ipp16u>(pSrcDst, srcDstStep, roiSize, twist);
}

IppStatus ippiColorTwist32f_16u_P3R(const Ipp16u* const pSrc[3], int srcStep, Ipp16u* const pDst[3],
                                    int dstStep, IppiSize roiSize, const Ipp32f twist[3][4])
{
    return twistP3<Ipp16u>(pSrc, srcStep, pDst, dstStep, roiSize, twist);
}

}  // extern "C"
