// Pixel-format conversions: channel reordering and packed CbYCr 4:2:2 to RGB.
#include "primkit.h"

#include "primkit_internal.h"

#include <immintrin.h>

#include <algorithm>
#include <cstddef>

namespace kz::primkit {
namespace {

// Channel reordering: dst channel k of a pixel = src channel order[k]. Every
// kernel reads a whole group of pixels into a register before it writes any
// of them, so the same kernels serve in place; each gathers the bytes with a
// byte shuffle inside a group of whole pixels: 21 pixels (63 bytes) of a
// 64-byte register at AVX-512, 5 pixels (15 bytes) of each 16-byte lane
// below.

// Shuffle indices over a group of `pixels` pixels; the bytes past the group
// keep their place.
template <int kBytes>
struct ShuffleIndices {
    alignas(64) Ipp8u index[kBytes];
};

template <int kBytes>
ShuffleIndices<kBytes> shuffle_indices(const int order[3], int pixels, int lane) {
    ShuffleIndices<kBytes> t;
    for (int j = 0; j < kBytes; ++j) {
        const int within = j % lane;
        const int base = j - within;
        t.index[j] = static_cast<Ipp8u>(within < 3 * pixels ? within / 3 * 3 + order[within % 3] : within);
        if (lane == kBytes) {
            t.index[j] = static_cast<Ipp8u>(t.index[j] + base);
        }
    }
    return t;
}

[[gnu::always_inline]] inline void reorder_pixels(const Ipp8u* src, Ipp8u* dst, int from, int to, const int order[3]) {
    for (int x = from; x < to; ++x) {
        const Ipp8u c[3] = {src[3 * x + 0], src[3 * x + 1], src[3 * x + 2]};
        dst[3 * x + 0] = c[order[0]];
        dst[3 * x + 1] = c[order[1]];
        dst[3 * x + 2] = c[order[2]];
    }
}

// Groups of 64 pixels, three 64-byte vectors: output vector m takes its
// bytes from input vectors m - 1 .. m + 1 of the group, through a
// two-source permute of the vectors m and m + 1 (m - 1 and m for the last)
// and, for the middle vector, a permute of the first merged in. No load
// overlaps an earlier store, which would stall its forwarding.
struct GroupReorder {
    __m512i fromPair[3];  // over (in[0], in[1]), (in[1], in[2]), (in[1], in[2])
    __m512i fromFirst;    // middle vector: the bytes that come from in[0]
    __mmask64 firstMask;
};

KZ_TARGET_AVX512 GroupReorder group_reorder(const int order[3]) {
    alignas(64) Ipp8u pair[3][64];
    alignas(64) Ipp8u first[64] = {};
    GroupReorder g;
    g.firstMask = 0;
    for (int m = 0; m < 3; ++m) {
        const int base = m == 0 ? 0 : 64;  // the first source vector of the pair
        for (int j = 0; j < 64; ++j) {
            const int q = 64 * m + j;
            const int from = q / 3 * 3 + order[q % 3];
            if (from < base) {
                first[j] = static_cast<Ipp8u>(from);
                g.firstMask |= __mmask64{1} << j;
                pair[m][j] = 0;
            } else {
                pair[m][j] = static_cast<Ipp8u>(from - base);
            }
        }
        g.fromPair[m] = _mm512_load_si512(pair[m]);
    }
    g.fromFirst = _mm512_load_si512(first);
    return g;
}

KZ_TARGET_AVX512 void reorder_avx512(const Ipp8u* source, int srcStep, Ipp8u* destination, int dstStep, IppiSize size,
                                     const int order[3]) {
    const GroupReorder g = group_reorder(order);
    const std::ptrdiff_t bytes = 3 * static_cast<std::ptrdiff_t>(size.width);
    for (int y = 0; y < size.height; ++y) {
        const Ipp8u* src = row_at(source, srcStep, y);
        Ipp8u* dst = row_at(destination, dstStep, y);
        for (std::ptrdiff_t i = 0; i < bytes; i += 192) {
            // The last group goes through masks, which touch no byte past the row
            // (and are slower on some processors, so whole groups go without).
            const std::ptrdiff_t n = bytes - i;
            const bool whole = n >= 192;
            __mmask64 mask[3];
            __m512i in[3];
            for (int v = 0; v < 3; ++v) {
                const std::ptrdiff_t left = n - 64 * v;
                mask[v] = left >= 64 ? ~__mmask64{0} : left <= 0 ? __mmask64{0} : (__mmask64{1} << left) - 1;
                in[v] =
                    whole ? _mm512_loadu_si512(src + i + 64 * v) : _mm512_maskz_loadu_epi8(mask[v], src + i + 64 * v);
            }
            const __m512i out[3] = {
                _mm512_permutex2var_epi8(in[0], g.fromPair[0], in[1]),
                _mm512_mask_permutexvar_epi8(_mm512_permutex2var_epi8(in[1], g.fromPair[1], in[2]), g.firstMask,
                                             g.fromFirst, in[0]),
                _mm512_permutex2var_epi8(in[1], g.fromPair[2], in[2]),
            };
            for (int v = 0; v < 3; ++v) {
                if (whole) {
                    _mm512_storeu_si512(dst + i + 64 * v, out[v]);
                } else {
                    _mm512_mask_storeu_epi8(dst + i + 64 * v, mask[v], out[v]);
                }
            }
        }
    }
}

// Two groups of 15 bytes in the two lanes, 30 bytes apart from the next two;
// a lane's 16th byte is the next group's first, loaded and stored unchanged
// before that group's own store, so it ends right.
KZ_TARGET_AVX2 void reorder_avx2(const Ipp8u* source, int srcStep, Ipp8u* destination, int dstStep, IppiSize size,
                                 const int order[3]) {
    const ShuffleIndices<32> t = shuffle_indices<32>(order, 5, 16);
    const __m256i index = _mm256_load_si256(reinterpret_cast<const __m256i*>(t.index));
    const int bytes = 3 * size.width;
    for (int y = 0; y < size.height; ++y) {
        const Ipp8u* src = row_at(source, srcStep, y);
        Ipp8u* dst = row_at(destination, dstStep, y);
        // Each group is loaded before the previous one is stored: a load that
        // overlaps a store still in flight would wait for it.
        auto load = [&](int at) KZ_TARGET_AVX2 {
            return _mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at + 15)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at)));
        };
        int i = 0;
        if (bytes >= 31) {
            __m256i next = load(0);
            for (; i + 31 <= bytes; i += 30) {
                const __m256i v = _mm256_shuffle_epi8(next, index);
                if (i + 61 <= bytes) {
                    next = load(i + 30);
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm256_castsi256_si128(v));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 15), _mm256_extracti128_si256(v, 1));
            }
        }
        reorder_pixels(src, dst, i / 3, size.width, order);
    }
}

KZ_TARGET_SSE42 void reorder_sse42(const Ipp8u* source, int srcStep, Ipp8u* destination, int dstStep, IppiSize size,
                                   const int order[3]) {
    const ShuffleIndices<16> t = shuffle_indices<16>(order, 5, 16);
    const __m128i index = _mm_load_si128(reinterpret_cast<const __m128i*>(t.index));
    const int bytes = 3 * size.width;
    for (int y = 0; y < size.height; ++y) {
        const Ipp8u* src = row_at(source, srcStep, y);
        Ipp8u* dst = row_at(destination, dstStep, y);
        int i = 0;
        if (bytes >= 16) {
            __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
            for (; i + 16 <= bytes; i += 15) {
                const __m128i v = _mm_shuffle_epi8(next, index);
                if (i + 31 <= bytes) {
                    next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 15));
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
            }
        }
        reorder_pixels(src, dst, i / 3, size.width, order);
    }
}

void reorder_baseline(const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep, IppiSize size, const int order[3]) {
    for (int y = 0; y < size.height; ++y) {
        reorder_pixels(row_at(src, srcStep, y), row_at(dst, dstStep, y), 0, size.width, order);
    }
}

IppStatus swap_channels(const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep, IppiSize size, const int order[3]) {
    if (order == nullptr) {
        return ippStsNullPtrErr;
    }
    if (IppStatus status = check_images(src, srcStep, dst, dstStep, size); status != ippStsNoErr) {
        return status;
    }
    for (int k = 0; k < 3; ++k) {
        if (order[k] < 0 || order[k] > 2) {
            return ippStsChannelOrderErr;
        }
    }
    const int o[3] = {order[0], order[1], order[2]};
    switch (kz::cpu_level()) {
    case CpuLevel::kAvx512:
        reorder_avx512(src, srcStep, dst, dstStep, size, o);
        break;
    case CpuLevel::kAvx2:
        reorder_avx2(src, srcStep, dst, dstStep, size, o);
        break;
    case CpuLevel::kSse42:
        reorder_sse42(src, srcStep, dst, dstStep, size, o);
        break;
    case CpuLevel::kBaseline:
        reorder_baseline(src, srcStep, dst, dstStep, size, o);
        break;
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

inline Ipp8u saturate_fixed(int v) { return static_cast<Ipp8u>(std::clamp(v >> 16, 0, 255)); }

// Pairs per block: the pairs are converted into three planar runs of levels,
// which are then interleaved; each of the two loops vectorises where one fused
// loop with its six-byte stores would not.
constexpr int kPairBlock = 64;

// Row of `pairs` pixel pairs, each Cb Y0 Cr Y1.
struct CbYCrRow {
    [[gnu::always_inline]] void operator()(const Ipp8u* __restrict src, Ipp8u* __restrict dst, int pairs) const {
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
                red[2 * i] = saturate_fixed(y0 + r);
                red[2 * i + 1] = saturate_fixed(y1 + r);
                green[2 * i] = saturate_fixed(y0 + g);
                green[2 * i + 1] = saturate_fixed(y1 + g);
                blue[2 * i] = saturate_fixed(y0 + b);
                blue[2 * i + 1] = saturate_fixed(y1 + b);
            }
            Ipp8u* d = dst + 6 * p0;
            for (int x = 0; x < 2 * n; ++x) {
                d[3 * x + 0] = red[x];
                d[3 * x + 1] = green[x];
                d[3 * x + 2] = blue[x];
            }
        }
    }
};

}  // namespace
}  // namespace kz::primkit

using namespace kz::primkit;

extern "C" {

IppStatus ippiSwapChannels_8u_C3IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, const int dstOrder[3]) {
    return swap_channels(pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize, dstOrder);
}

IppStatus ippiSwapChannels_8u_C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                  const int dstOrder[3]) {
    return swap_channels(pSrc, srcStep, pDst, dstStep, roiSize, dstOrder);
}

IppStatus ippiCbYCr422ToRGB_8u_C2C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    if (IppStatus status = check_images(pSrc, srcStep, pDst, dstStep, roiSize); status != ippStsNoErr) {
        return status;
    }
    if (roiSize.width % 2 != 0) {
        return ippStsSizeErr;
    }
    const CpuLevel level = kz::cpu_level();
    for (int y = 0; y < roiSize.height; ++y) {
        kz::run_at<CbYCrRow>(level, row_at(pSrc, srcStep, y), row_at(pDst, dstStep, y), roiSize.width / 2);
    }
    return ippStsNoErr;
}

}  // extern "C"
