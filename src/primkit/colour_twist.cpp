// Colour twist: a 3 x 4 float matrix applied to every pixel, interleaved or planar.
#include "primkit.h"

#include "primkit_internal.h"

namespace kz::primkit {
namespace {

// The matrix held by value, so that the compiler knows no store to the image
// changes it and keeps it in registers across the row.
struct Twist {
    float m[3][4];
};

Twist load_twist(const Ipp32f twist[3][4]) {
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

// Pixels per block. A row is twisted a block at a time into clamped float
// levels on the stack, then converted to samples in a second, contiguous loop:
// split so, both loops vectorise into plain vector arithmetic, and because a
// block is read whole before any of it is written the same kernels serve in
// place and out of place.
constexpr int kBlock = 64;

// Interleaved rows; src may equal dst.
//
// Sample j of a row (channel j % 3) is a five-tap filter over the samples
// j - 2 .. j + 2 whose taps repeat every three samples:
//
//     channel 0:   0    0   m00  m01  m02
//     channel 1:   0   m10  m11  m12   0
//     channel 2:  m20  m21  m22   0    0
//
// so the kernel is contiguous vector arithmetic with no shuffles. Adding the
// zero products (samples are finite) leaves every partial sum as the
// three-term order gives it.
struct TapTable {
    float tap[5][3 * kBlock];
    float offset[3 * kBlock];
};

inline void build_taps(const Twist& t, TapTable& taps) {
    for (int j = 0; j < 3 * kBlock; ++j) {
        const int r = j % 3;
        for (int k = 0; k < 5; ++k) {
            const int c = k - 2 + r;
            taps.tap[k][j] = c >= 0 && c < 3 ? t.m[r][c] : 0.0f;
        }
        taps.offset[j] = t.m[r][3];
    }
}

template <typename T>
struct TwistRow {
    [[gnu::always_inline]] void operator()(const unsigned char* src, unsigned char* dst, int width,
                                           const TapTable* tapTable) const {
        const TapTable& taps = *tapTable;
        // Two zero samples each side give the outer taps of the first and last
        // pixel something finite to multiply.
        float in[3 * kBlock + 4];
        float levels[3 * kBlock];
        in[0] = in[1] = 0.0f;
        for (int x0 = 0; x0 < width; x0 += kBlock) {
            const int n = 3 * (width - x0 < kBlock ? width - x0 : kBlock);
            const unsigned char* s = src + 3 * sizeof(T) * static_cast<std::ptrdiff_t>(x0);
            for (int j = 0; j < n; ++j) {
                in[j + 2] = load_at<T>(s, j);
            }
            in[n + 2] = in[n + 3] = 0.0f;
            for (int j = 0; j < n; ++j) {
                float v = taps.tap[0][j] * in[j];
                v = v + taps.tap[1][j] * in[j + 1];
                v = v + taps.tap[2][j] * in[j + 2];
                v = v + taps.tap[3][j] * in[j + 3];
                v = v + taps.tap[4][j] * in[j + 4];
                v = v + taps.offset[j];
                v = v + kTwistTolerance;
                v = v > 0.0f ? v : 0.0f;
                levels[j] = v < kMaxSample<T> ? v : kMaxSample<T>;
            }
            unsigned char* d = dst + 3 * sizeof(T) * static_cast<std::ptrdiff_t>(x0);
            for (int j = 0; j < n; ++j) {
                store_at<T>(d, j, static_cast<T>(static_cast<int>(levels[j])));
            }
        }
    }
};

// Planar rows; each source plane may equal its destination plane.
template <typename T>
struct TwistPlanarRow {
    [[gnu::always_inline]] void operator()(const unsigned char* s0, const unsigned char* s1, const unsigned char* s2,
                                           unsigned char* d0, unsigned char* d1, unsigned char* d2, int width,
                                           const Twist* twist) const {
        const Twist& t = *twist;
        float levels[3][kBlock];
        for (int x0 = 0; x0 < width; x0 += kBlock) {
            const int n = width - x0 < kBlock ? width - x0 : kBlock;
            for (int i = 0; i < n; ++i) {
                const float c0 = load_at<T>(s0, x0 + i);
                const float c1 = load_at<T>(s1, x0 + i);
                const float c2 = load_at<T>(s2, x0 + i);
                levels[0][i] = twist_level(t.m[0], c0, c1, c2, kMaxSample<T>);
                levels[1][i] = twist_level(t.m[1], c0, c1, c2, kMaxSample<T>);
                levels[2][i] = twist_level(t.m[2], c0, c1, c2, kMaxSample<T>);
            }
            for (int i = 0; i < n; ++i) {
                store_at<T>(d0, x0 + i, static_cast<T>(static_cast<int>(levels[0][i])));
                store_at<T>(d1, x0 + i, static_cast<T>(static_cast<int>(levels[1][i])));
                store_at<T>(d2, x0 + i, static_cast<T>(static_cast<int>(levels[2][i])));
            }
        }
    }
};

template <typename T>
IppStatus twist_c3(const T* src, int srcStep, T* dst, int dstStep, IppiSize size, const Ipp32f twist[3][4]) {
    if (twist == nullptr) {
        return ippStsNullPtrErr;
    }
    if (IppStatus status = check_images(src, srcStep, dst, dstStep, size); status != ippStsNoErr) {
        return status;
    }
    TapTable taps;
    build_taps(load_twist(twist), taps);
    const CpuLevel level = kz::cpu_level();
    for (int y = 0; y < size.height; ++y) {
        kz::run_at<TwistRow<T>>(level, row_at(src, srcStep, y), row_at(dst, dstStep, y), size.width, &taps);
    }
    return ippStsNoErr;
}

template <typename T>
IppStatus twist_p3(const T* const src[3], int srcStep, T* const dst[3], int dstStep, IppiSize size,
                   const Ipp32f twist[3][4]) {
    if (twist == nullptr || any_plane_null(src) || any_plane_null(dst)) {
        return ippStsNullPtrErr;
    }
    if (IppStatus status = check_images(src[0], srcStep, dst[0], dstStep, size); status != ippStsNoErr) {
        return status;
    }
    const Twist t = load_twist(twist);
    const CpuLevel level = kz::cpu_level();
    for (int y = 0; y < size.height; ++y) {
        kz::run_at<TwistPlanarRow<T>>(level, row_at(src[0], srcStep, y), row_at(src[1], srcStep, y),
                                      row_at(src[2], srcStep, y), row_at(dst[0], dstStep, y),
                                      row_at(dst[1], dstStep, y), row_at(dst[2], dstStep, y), size.width, &t);
    }
    return ippStsNoErr;
}

// The in-place planar forms pass their planes as both source and destination.
template <typename T>
IppStatus twist_ip3(T* const planes[3], int step, IppiSize size, const Ipp32f twist[3][4]) {
    if (planes == nullptr) {
        return ippStsNullPtrErr;
    }
    const T* const src[3] = {planes[0], planes[1], planes[2]};
    return twist_p3(src, step, planes, step, size, twist);
}

}  // namespace
}  // namespace kz::primkit

using namespace kz::primkit;

extern "C" {

IppStatus ippiColorTwist32f_8u_C3IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, const Ipp32f twist[3][4]) {
    return twist_c3<Ipp8u>(pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize, twist);
}

IppStatus ippiColorTwist32f_8u_C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                   const Ipp32f twist[3][4]) {
    return twist_c3<Ipp8u>(pSrc, srcStep, pDst, dstStep, roiSize, twist);
}

IppStatus ippiColorTwist32f_8u_IP3R(Ipp8u* const pSrcDst[3], int srcDstStep, IppiSize roiSize,
                                    const Ipp32f twist[3][4]) {
    return twist_ip3<Ipp8u>(pSrcDst, srcDstStep, roiSize, twist);
}

IppStatus ippiColorTwist32f_8u_P3R(const Ipp8u* const pSrc[3], int srcStep, Ipp8u* const pDst[3], int dstStep,
                                   IppiSize roiSize, const Ipp32f twist[3][4]) {
    return twist_p3<Ipp8u>(pSrc, srcStep, pDst, dstStep, roiSize, twist);
}

IppStatus ippiColorTwist32f_16u_C3IR(Ipp16u* pSrcDst, int srcDstStep, IppiSize roiSize, const Ipp32f twist[3][4]) {
    return twist_c3<Ipp16u>(pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize, twist);
}

IppStatus ippiColorTwist32f_16u_C3R(const Ipp16u* pSrc, int srcStep, Ipp16u* pDst, int dstStep, IppiSize roiSize,
                                    const Ipp32f twist[3][4]) {
    return twist_c3<Ipp16u>(pSrc, srcStep, pDst, dstStep, roiSize, twist);
}

IppStatus ippiColorTwist32f_16u_IP3R(Ipp16u* const pSrcDst[3], int srcDstStep, IppiSize roiSize,
                                     const Ipp32f twist[3][4]) {
    return twist_ip3<Ipp16u>(pSrcDst, srcDstStep, roiSize, twist);
}

IppStatus ippiColorTwist32f_16u_P3R(const Ipp16u* const pSrc[3], int srcStep, Ipp16u* const pDst[3], int dstStep,
                                    IppiSize roiSize, const Ipp32f twist[3][4]) {
    return twist_p3<Ipp16u>(pSrc, srcStep, pDst, dstStep, roiSize, twist);
}

}  // extern "C"
