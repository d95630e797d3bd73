// Copies: row copies between steps, masked copies and plane interleaving.
#include "primkit.h"

#include "primkit_internal.h"

#include <immintrin.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace kz::primkit {
namespace {

IppStatus copy_rows(const void* src, int srcStep, void* dst, int dstStep, IppiSize size, int bytesPerSample) {
    if (IppStatus status = check_images(src, srcStep, dst, dstStep, size); status != ippStsNoErr) {
        return status;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(size.width) * bytesPerSample;
    if (src == dst && srcStep == dstStep) {
        return ippStsNoErr;
    }
    const auto* s = static_cast<const unsigned char*>(src);
    auto* d = static_cast<unsigned char*>(dst);
    if (srcStep == dstStep && static_cast<std::size_t>(srcStep) == rowBytes) {
        // Unpadded images of one layout are a single run of bytes.
        std::memcpy(d, s, rowBytes * size.height);
        return ippStsNoErr;
    }
    for (int y = 0; y < size.height; ++y) {
        std::memcpy(row_at(d, dstStep, y), row_at(s, srcStep, y), rowBytes);
    }
    return ippStsNoErr;
}

// Precondition: the rows of src, dst and mask do not overlap.
template <typename T>
struct MaskedCopyRow {
    [[gnu::always_inline]] void operator()(const unsigned char* __restrict src, unsigned char* __restrict dst,
                                           const Ipp8u* __restrict mask, int width) const {
        // A bit select rather than a conditional store, which the vectoriser
        // would have to leave as a branch.
        using U = std::make_unsigned_t<T>;
        for (int x = 0; x < width; ++x) {
            const U keep = mask[x] != 0 ? U(0) : U(~U(0));
            const U v = static_cast<U>((load_at<U>(src, x) & U(~keep)) | (load_at<U>(dst, x) & keep));
            store_at<U>(dst, x, v);
        }
    }
};

template <typename T>
IppStatus masked_copy(const T* src, int srcStep, T* dst, int dstStep, IppiSize size, const Ipp8u* mask, int maskStep) {
    if (mask == nullptr) {
        return ippStsNullPtrErr;
    }
    if (IppStatus status = check_images(src, srcStep, dst, dstStep, size); status != ippStsNoErr) {
        return status;
    }
    if (maskStep < 1) {
        return ippStsStepErr;
    }
    const CpuLevel level = kz::cpu_level();
    for (int y = 0; y < size.height; ++y) {
        kz::run_at<MaskedCopyRow<T>>(level, row_at(src, srcStep, y), row_at(dst, dstStep, y), row_at(mask, maskStep, y),
                                     size.width);
    }
    return ippStsNoErr;
}

// ---------------------------------------------------------------------------
// Plane interleaving
//
// Output sample q of a run is channel q % 3 of pixel q / 3. The AVX-512
// kernels take 64 one-byte or 32 two-byte pixels of each plane per step and
// build each of the three output vectors with one two-source permute (its
// channel 0 and 1 samples) merged with a permute of the third plane; the
// other levels leave the loop to the vectoriser.

template <typename T>
[[gnu::always_inline]] inline void interleave_pixels(const unsigned char* __restrict p0,
                                                     const unsigned char* __restrict p1,
                                                     const unsigned char* __restrict p2, unsigned char* __restrict dst,
                                                     int from, int to) {
    for (int x = from; x < to; ++x) {
        store_at<T>(dst, 3 * x + 0, load_at<T>(p0, x));
        store_at<T>(dst, 3 * x + 1, load_at<T>(p1, x));
        store_at<T>(dst, 3 * x + 2, load_at<T>(p2, x));
    }
}

template <typename T>
struct InterleaveRow {
    [[gnu::always_inline]] void operator()(const unsigned char* p0, const unsigned char* p1, const unsigned char* p2,
                                           unsigned char* dst, int width) const {
        interleave_pixels<T>(p0, p1, p2, dst, 0, width);
    }
};

// The permute indices of output vector m (V samples per vector): from the
// first two planes (index + V selects the second), and from the third.
template <int V>
struct InterleaveIndices {
    alignas(64) std::uint16_t fromFirstTwo[3][V];
    alignas(64) std::uint16_t fromThird[3][V];
    std::uint64_t thirdMask[3];
};

template <int V>
constexpr InterleaveIndices<V> make_interleave_indices() {
    InterleaveIndices<V> t = {};
    for (int m = 0; m < 3; ++m) {
        t.thirdMask[m] = 0;
        for (int j = 0; j < V; ++j) {
            const int q = m * V + j;
            const int pixel = q / 3;
            const int channel = q % 3;
            t.fromFirstTwo[m][j] = static_cast<std::uint16_t>(channel == 1 ? V + pixel : pixel);
            t.fromThird[m][j] = static_cast<std::uint16_t>(pixel);
            if (channel == 2) {
                t.thirdMask[m] |= std::uint64_t{1} << j;
            }
        }
    }
    return t;
}

constexpr InterleaveIndices<64> kByteInterleave = make_interleave_indices<64>();
constexpr InterleaveIndices<32> kWordInterleave = make_interleave_indices<32>();

template <int V, typename Byte>
KZ_TARGET_AVX512 inline __m512i index_vector(const std::uint16_t (&idx)[V]) {
    alignas(64) Byte narrow[64];
    for (int j = 0; j < V; ++j) {
        if constexpr (sizeof(Byte) == 1) {
            narrow[j] = static_cast<Byte>(idx[j]);
        } else {
            narrow[j] = idx[j];
        }
    }
    return _mm512_load_si512(narrow);
}

KZ_TARGET_AVX512 void interleave8u_avx512(const Ipp8u* const src[3], int srcStep, Ipp8u* destination, int dstStep,
                                          IppiSize size) {
    const InterleaveIndices<64>& t = kByteInterleave;
    __m512i first[3], third[3];
    __mmask64 mask[3];
    for (int m = 0; m < 3; ++m) {
        first[m] = index_vector<64, std::uint8_t>(t.fromFirstTwo[m]);
        third[m] = index_vector<64, std::uint8_t>(t.fromThird[m]);
        mask[m] = t.thirdMask[m];
    }
    const int width = size.width;
    for (int y = 0; y < size.height; ++y) {
        const unsigned char* p0 = row_at(src[0], srcStep, y);
        const unsigned char* p1 = row_at(src[1], srcStep, y);
        const unsigned char* p2 = row_at(src[2], srcStep, y);
        unsigned char* dst = row_at(destination, dstStep, y);
        int x = 0;
        for (; x + 64 <= width; x += 64) {
            const __m512i a = _mm512_loadu_si512(p0 + x);
            const __m512i b = _mm512_loadu_si512(p1 + x);
            const __m512i c = _mm512_loadu_si512(p2 + x);
            unsigned char* d = dst + 3 * static_cast<std::ptrdiff_t>(x);
            for (int m = 0; m < 3; ++m) {
                const __m512i ab = _mm512_permutex2var_epi8(a, first[m], b);
                _mm512_storeu_si512(d + 64 * m, _mm512_mask_permutexvar_epi8(ab, mask[m], third[m], c));
            }
        }
        interleave_pixels<Ipp8u>(p0, p1, p2, dst, x, width);
    }
}

KZ_TARGET_AVX512 void interleave16u_avx512(const Ipp16s* const src[3], int srcStep, Ipp16s* destination, int dstStep,
                                           IppiSize size) {
    const InterleaveIndices<32>& t = kWordInterleave;
    __m512i first[3], third[3];
    __mmask32 mask[3];
    for (int m = 0; m < 3; ++m) {
        first[m] = index_vector<32, std::uint16_t>(t.fromFirstTwo[m]);
        third[m] = index_vector<32, std::uint16_t>(t.fromThird[m]);
        mask[m] = static_cast<__mmask32>(t.thirdMask[m]);
    }
    const int width = size.width;
    for (int y = 0; y < size.height; ++y) {
        const unsigned char* p0 = row_at(src[0], srcStep, y);
        const unsigned char* p1 = row_at(src[1], srcStep, y);
        const unsigned char* p2 = row_at(src[2], srcStep, y);
        unsigned char* dst = row_at(destination, dstStep, y);
        int x = 0;
        for (; x + 32 <= width; x += 32) {
            const __m512i a = _mm512_loadu_si512(p0 + 2 * static_cast<std::ptrdiff_t>(x));
            const __m512i b = _mm512_loadu_si512(p1 + 2 * static_cast<std::ptrdiff_t>(x));
            const __m512i c = _mm512_loadu_si512(p2 + 2 * static_cast<std::ptrdiff_t>(x));
            unsigned char* d = dst + 6 * static_cast<std::ptrdiff_t>(x);
            for (int m = 0; m < 3; ++m) {
                const __m512i ab = _mm512_permutex2var_epi16(a, first[m], b);
                _mm512_storeu_si512(d + 64 * m, _mm512_mask_permutexvar_epi16(ab, mask[m], third[m], c));
            }
        }
        interleave_pixels<Ipp16u>(p0, p1, p2, dst, x, width);
    }
}

// AVX2: each 128-bit lane interleaves 16 bytes of each plane (16 one-byte or
// 8 two-byte pixels) into 48 output bytes: output vector m of the lane is the
// OR of three byte shuffles, one per plane, that place its samples and zero
// the rest. The two lanes hold consecutive pixel groups.
struct LaneShuffles {
    alignas(32) std::uint8_t from[3][3][32];  // [output vector][plane][lane byte]
};

constexpr LaneShuffles make_lane_shuffles(int sampleBytes) {
    LaneShuffles t = {};
    for (int m = 0; m < 3; ++m) {
        for (int j = 0; j < 16; ++j) {
            const int byte = 16 * m + j;
            const int q = byte / sampleBytes;
            const int pixel = q / 3;
            const int channel = q % 3;
            for (int c = 0; c < 3; ++c) {
                const std::uint8_t v =
                    static_cast<std::uint8_t>(c == channel ? pixel * sampleBytes + byte % sampleBytes : 0x80);
                t.from[m][c][j] = v;
                t.from[m][c][16 + j] = v;
            }
        }
    }
    return t;
}

constexpr LaneShuffles kByteLaneShuffles = make_lane_shuffles(1);
constexpr LaneShuffles kWordLaneShuffles = make_lane_shuffles(2);

template <typename T>
KZ_TARGET_AVX2 void interleave_avx2(const T* const src[3], int srcStep, T* destination, int dstStep, IppiSize size) {
    constexpr int kSize = static_cast<int>(sizeof(T));
    constexpr int kLanePixels = 16 / kSize;
    const LaneShuffles& t = kSize == 1 ? kByteLaneShuffles : kWordLaneShuffles;
    __m256i shuffle[3][3];
    for (int m = 0; m < 3; ++m) {
        for (int c = 0; c < 3; ++c) {
            shuffle[m][c] = _mm256_load_si256(reinterpret_cast<const __m256i*>(t.from[m][c]));
        }
    }
    for (int y = 0; y < size.height; ++y) {
        const unsigned char* p[3] = {row_at(src[0], srcStep, y), row_at(src[1], srcStep, y),
                                     row_at(src[2], srcStep, y)};
        unsigned char* dst = row_at(destination, dstStep, y);
        int x = 0;
        for (; x + 2 * kLanePixels <= size.width; x += 2 * kLanePixels) {
            __m256i in[3];
            for (int c = 0; c < 3; ++c) {
                in[c] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p[c] + kSize * x));
            }
            unsigned char* d = dst + 3 * kSize * static_cast<std::ptrdiff_t>(x);
            for (int m = 0; m < 3; ++m) {
                const __m256i v = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(in[0], shuffle[m][0]),
                                                                  _mm256_shuffle_epi8(in[1], shuffle[m][1])),
                                                  _mm256_shuffle_epi8(in[2], shuffle[m][2]));
                // Lane 0 is the first group's output vector m, lane 1 the second's.
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16 * m), _mm256_castsi256_si128(v));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 48 + 16 * m), _mm256_extracti128_si256(v, 1));
            }
        }
        interleave_pixels<T>(p[0], p[1], p[2], dst, x, size.width);
    }
}

template <typename T>
IppStatus interleave(const T* const src[3], int srcStep, T* dst, int dstStep, IppiSize size) {
    if (any_plane_null(src)) {
        return ippStsNullPtrErr;
    }
    if (IppStatus status = check_images(src[0], srcStep, dst, dstStep, size); status != ippStsNoErr) {
        return status;
    }
    const CpuLevel level = kz::cpu_level();
    if (level == CpuLevel::kAvx512) {
        if constexpr (sizeof(T) == 1) {
            interleave8u_avx512(src, srcStep, dst, dstStep, size);
        } else {
            interleave16u_avx512(src, srcStep, dst, dstStep, size);
        }
        return ippStsNoErr;
    }
    if (level == CpuLevel::kAvx2) {
        interleave_avx2(src, srcStep, dst, dstStep, size);
        return ippStsNoErr;
    }
    for (int y = 0; y < size.height; ++y) {
        kz::run_at<InterleaveRow<T>>(level, row_at(src[0], srcStep, y), row_at(src[1], srcStep, y),
                                     row_at(src[2], srcStep, y), row_at(dst, dstStep, y), size.width);
    }
    return ippStsNoErr;
}

}  // namespace
}  // namespace kz::primkit

using namespace kz::primkit;

extern "C" {

IppStatus ippiCopy_8u_C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return copy_rows(pSrc, srcStep, pDst, dstStep, roiSize, 1);
}

IppStatus ippiCopy_16s_C1R(const Ipp16s* pSrc, int srcStep, Ipp16s* pDst, int dstStep, IppiSize roiSize) {
    return copy_rows(pSrc, srcStep, pDst, dstStep, roiSize, 2);
}

IppStatus ippiCopy_8u_C1MR(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                           const Ipp8u* pMask, int maskStep) {
    return masked_copy(pSrc, srcStep, pDst, dstStep, roiSize, pMask, maskStep);
}

IppStatus ippiCopy_16s_C1MR(const Ipp16s* pSrc, int srcStep, Ipp16s* pDst, int dstStep, IppiSize roiSize,
                            const Ipp8u* pMask, int maskStep) {
    return masked_copy(pSrc, srcStep, pDst, dstStep, roiSize, pMask, maskStep);
}

IppStatus ippiCopy_8u_P3C3R(const Ipp8u* const pSrc[3], int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return interleave(pSrc, srcStep, pDst, dstStep, roiSize);
}

IppStatus ippiCopy_16s_P3C3R(const Ipp16s* const pSrc[3], int srcStep, Ipp16s* pDst, int dstStep, IppiSize roiSize) {
    return interleave(pSrc, srcStep, pDst, dstStep, roiSize);
}

IppStatus ippsCopy_8u(const Ipp8u* pSrc, Ipp8u* pDst, int len) {
    if (pSrc == nullptr || pDst == nullptr) {
        return ippStsNullPtrErr;
    }
    if (len < 1) {
        return ippStsSizeErr;
    }
    std::memmove(pDst, pSrc, static_cast<std::size_t>(len));
    return ippStsNoErr;
}

}  // extern "C"
