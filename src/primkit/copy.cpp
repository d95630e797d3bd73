// Copies: row copies between steps, masked copies and plane interleaving.
#include "primkit.h"

#include "copy_internal.h"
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
// Output sample q of a run is channel q % 3 of pixel q / 3. The vector
// kernels take a block of one vector of each plane per step (64 one-byte or
// 32 two-byte pixels at AVX-512, 32 or 16 at AVX2) and write it as three
// output vectors; the other levels leave the loop to the vectoriser. An
// unpadded image is one run of pixels, any other image a run per row.
//
// An output of more than kInterleaveStreamingBytes goes out with streaming
// stores, which write whole lines to memory without first reading them into
// the cache, as an ordinary store does, and without pushing other data out of
// it. A smaller output keeps ordinary stores, so that the next stage finds
// it in the cache (copy_internal.h says why that size).
//
// Streaming stores need vector-aligned addresses, and a run may start
// anywhere: its pixels up to the first whose output is aligned take ordinary
// stores. A pixel is three samples and 3 is invertible modulo any power of
// two, so that pixel lies within the first block, unless two-byte samples sit
// at an odd address; such runs take ordinary stores throughout.

template <typename T>
[[gnu::always_inline]] inline void interleave_pixels(const unsigned char* __restrict p0,
                                                     const unsigned char* __restrict p1,
                                                     const unsigned char* __restrict p2, unsigned char* __restrict dst,
                                                     std::ptrdiff_t from, std::ptrdiff_t to) {
    for (std::ptrdiff_t x = from; x < to; ++x) {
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

// The first pixel of the run at dst from which blocks of kAlign / sizeof(T)
// pixels can go out with streaming stores of kAlign bytes, when stream asks
// for them and at least one whole block follows it; -1 otherwise.
template <typename T, int kAlign>
std::ptrdiff_t first_streamed_pixel(const unsigned char* dst, std::ptrdiff_t pixels, bool stream) {
    constexpr int kSize = static_cast<int>(sizeof(T));
    constexpr int kBlock = kAlign / kSize;
    constexpr int kInverseOf3 = [] {
        int i = 1;
        while (3 * i % kBlock != 1) ++i;
        return i;
    }();
    if (!stream) return -1;
    const int gap = static_cast<int>((kAlign - reinterpret_cast<std::uintptr_t>(dst) % kAlign) % kAlign);
    if (gap % kSize != 0) return -1;
    // 3 * kSize * first = gap modulo kAlign.
    const int first = gap / kSize * kInverseOf3 % kBlock;
    return first + kBlock <= pixels ? first : -1;
}

// A kernel for one run of pixels: the rows' starts in the three planes, the
// output, the run's length in pixels and whether to stream.
using InterleaveRun = void (*)(const unsigned char* const planes[3], unsigned char* dst, std::ptrdiff_t pixels,
                               bool stream);

template <typename T>
void interleave_runs(InterleaveRun run, const T* const src[3], int srcStep, T* destination, int dstStep, IppiSize size,
                     bool stream) {
    const std::ptrdiff_t rowBytes = static_cast<std::ptrdiff_t>(size.width) * static_cast<int>(sizeof(T));
    const bool unpadded = srcStep == rowBytes && dstStep == 3 * rowBytes;
    const int runs = unpadded ? 1 : size.height;
    const std::ptrdiff_t pixels = unpadded ? static_cast<std::ptrdiff_t>(size.width) * size.height : size.width;
    for (int y = 0; y < runs; ++y) {
        const unsigned char* p[3] = {row_at(src[0], srcStep, y), row_at(src[1], srcStep, y),
                                     row_at(src[2], srcStep, y)};
        run(p, row_at(destination, dstStep, y), pixels, stream);
    }
    // Streaming stores are weakly ordered; the fence puts them before any
    // later store, such as the one that hands the image to another thread.
    if (stream) _mm_sfence();
}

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

template <typename T>
constexpr const auto& interleave_indices() {
    if constexpr (sizeof(T) == 1) {
        return kByteInterleave;
    } else {
        return kWordInterleave;
    }
}

// AVX-512: each output vector is one two-source permute of the first two
// planes (its channel 0 and 1 samples) merged under a mask with a permute of
// the third. The permutes for samples of type T, in registers:
template <typename T>
struct Avx512Interleave {
    __m512i first[3];
    __m512i third[3];
    __mmask64 mask[3];

    KZ_TARGET_AVX512 Avx512Interleave() {
        const auto& t = interleave_indices<T>();
        for (int m = 0; m < 3; ++m) {
            first[m] = index_vector<64 / sizeof(T), std::make_unsigned_t<T>>(t.fromFirstTwo[m]);
            third[m] = index_vector<64 / sizeof(T), std::make_unsigned_t<T>>(t.fromThird[m]);
            mask[m] = t.thirdMask[m];
        }
    }

    // The output vectors of the block whose samples start at byte `at` of each plane.
    [[gnu::always_inline]] KZ_TARGET_AVX512 void operator()(const unsigned char* const p[3], std::ptrdiff_t at,
                                                            __m512i (&v)[3]) const {
        (*this)(_mm512_loadu_si512(p[0] + at), _mm512_loadu_si512(p[1] + at), _mm512_loadu_si512(p[2] + at), v);
    }

    // The output vectors of one vector of each plane.
    [[gnu::always_inline]] KZ_TARGET_AVX512 void operator()(__m512i a, __m512i b, __m512i c, __m512i (&v)[3]) const {
        for (int m = 0; m < 3; ++m) {
            if constexpr (sizeof(T) == 1) {
                v[m] = _mm512_mask_permutexvar_epi8(_mm512_permutex2var_epi8(a, first[m], b), mask[m], third[m], c);
            } else {
                v[m] = _mm512_mask_permutexvar_epi16(_mm512_permutex2var_epi16(a, first[m], b),
                                                     static_cast<__mmask32>(mask[m]), third[m], c);
            }
        }
    }
};

// The first `bytes` bytes (at most 192) of three output vectors, at any address.
[[gnu::always_inline]] KZ_TARGET_AVX512 inline void store_first_bytes(unsigned char* d, const __m512i (&v)[3],
                                                                      int bytes) {
    for (int m = 0; m < 3; ++m) {
        const int n = bytes - 64 * m;
        if (n <= 0) break;
        const __mmask64 keep = n >= 64 ? ~__mmask64{0} : (__mmask64{1} << n) - 1;
        _mm512_mask_storeu_epi8(d + 64 * m, keep, v[m]);
    }
}

// The head of a run before its first aligned output and its tail after the
// last whole block take masked stores of their own bytes only, so no line is
// written by both kinds of store.
template <typename T>
KZ_TARGET_AVX512 void interleave_run_avx512(const unsigned char* const p[3], unsigned char* dst, std::ptrdiff_t pixels,
                                            bool stream) {
    constexpr int kSize = static_cast<int>(sizeof(T));
    constexpr int kBlock = 64 / kSize;
    const Avx512Interleave<T> interleave;
    __m512i v[3];
    const std::ptrdiff_t first = first_streamed_pixel<T, 64>(dst, pixels, stream);
    std::ptrdiff_t x = 0;
    if (first > 0) {
        interleave(p, 0, v);
        store_first_bytes(dst, v, 3 * kSize * static_cast<int>(first));
    }
    if (first >= 0) {
        for (x = first; x + kBlock <= pixels; x += kBlock) {
            const std::ptrdiff_t at = kSize * x;
            interleave(p, at, v);
            for (int m = 0; m < 3; ++m) {
                _mm512_stream_si512(reinterpret_cast<__m512i*>(dst + 3 * at + 64 * m), v[m]);
            }
        }
    }
    for (; x + kBlock <= pixels; x += kBlock) {
        const std::ptrdiff_t at = kSize * x;
        interleave(p, at, v);
        for (int m = 0; m < 3; ++m) {
            _mm512_storeu_si512(dst + 3 * at + 64 * m, v[m]);
        }
    }
    if (x < pixels) {
        // Masked-off bytes are neither read nor written, even past the run.
        const std::ptrdiff_t at = kSize * x;
        const int rest = kSize * static_cast<int>(pixels - x);
        const __mmask64 load = (__mmask64{1} << rest) - 1;
        interleave(_mm512_maskz_loadu_epi8(load, p[0] + at), _mm512_maskz_loadu_epi8(load, p[1] + at),
                   _mm512_maskz_loadu_epi8(load, p[2] + at), v);
        store_first_bytes(dst + 3 * at, v, 3 * rest);
    }
}

// AVX2: each 128-bit lane interleaves a group of 16 bytes of each plane (16
// one-byte or 8 two-byte pixels) into 48 output bytes, and a block is two
// groups. Output vector 0 holds the first group's first 32 bytes, vector 1
// the first group's last 16 and the second's first 16, vector 2 the second
// group's last 32. Each is the OR of three in-lane byte shuffles, one per
// plane, of a vector that holds the groups those lanes need: the first group
// in both lanes, the two groups as they lie, the second group in both lanes.
struct LaneShuffles {
    alignas(32) std::uint8_t from[3][3][32];  // [output vector][plane][byte]
};

constexpr LaneShuffles make_lane_shuffles(int sampleBytes) {
    LaneShuffles t = {};
    for (int m = 0; m < 3; ++m) {
        for (int j = 0; j < 32; ++j) {
            const int byte = (32 * m + j) % 48;  // within its group
            const int q = byte / sampleBytes;
            const int pixel = q / 3;
            const int channel = q % 3;
            for (int c = 0; c < 3; ++c) {
                t.from[m][c][j] =
                    static_cast<std::uint8_t>(c == channel ? pixel * sampleBytes + byte % sampleBytes : 0x80);
            }
        }
    }
    return t;
}

constexpr LaneShuffles kByteLaneShuffles = make_lane_shuffles(1);
constexpr LaneShuffles kWordLaneShuffles = make_lane_shuffles(2);

// The block of pixels x .. x + 32 / sizeof(T) - 1 of a run.
template <typename T, bool kStream>
[[gnu::always_inline]] KZ_TARGET_AVX2 inline void interleave_block_avx2(const __m256i (&shuffle)[3][3],
                                                                        const unsigned char* const p[3],
                                                                        unsigned char* dst, std::ptrdiff_t x) {
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(sizeof(T)) * x;
    __m256i in[3][3];  // [output vector][plane]
    for (int c = 0; c < 3; ++c) {
        const unsigned char* s = p[c] + at;
        in[0][c] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
        in[1][c] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
        in[2][c] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16)));
    }
    unsigned char* d = dst + 3 * at;
    for (int m = 0; m < 3; ++m) {
        const __m256i v = _mm256_or_si256(
            _mm256_or_si256(_mm256_shuffle_epi8(in[m][0], shuffle[m][0]), _mm256_shuffle_epi8(in[m][1], shuffle[m][1])),
            _mm256_shuffle_epi8(in[m][2], shuffle[m][2]));
        if constexpr (kStream) {
            _mm256_stream_si256(reinterpret_cast<__m256i*>(d + 32 * m), v);
        } else {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 32 * m), v);
        }
    }
}

// Without byte-masked stores, the head of a run before its first aligned
// output and the tail after its last whole block go pixel by pixel.
template <typename T>
KZ_TARGET_AVX2 void interleave_run_avx2(const unsigned char* const p[3], unsigned char* dst, std::ptrdiff_t pixels,
                                        bool stream) {
    constexpr int kBlock = 32 / static_cast<int>(sizeof(T));
    const LaneShuffles& t = sizeof(T) == 1 ? kByteLaneShuffles : kWordLaneShuffles;
    __m256i shuffle[3][3];
    for (int m = 0; m < 3; ++m) {
        for (int c = 0; c < 3; ++c) {
            shuffle[m][c] = _mm256_load_si256(reinterpret_cast<const __m256i*>(t.from[m][c]));
        }
    }
    const std::ptrdiff_t first = first_streamed_pixel<T, 32>(dst, pixels, stream);
    std::ptrdiff_t x = 0;
    if (first >= 0) {
        interleave_pixels<T>(p[0], p[1], p[2], dst, 0, first);
        for (x = first; x + kBlock <= pixels; x += kBlock) interleave_block_avx2<T, true>(shuffle, p, dst, x);
    }
    for (; x + kBlock <= pixels; x += kBlock) interleave_block_avx2<T, false>(shuffle, p, dst, x);
    interleave_pixels<T>(p[0], p[1], p[2], dst, x, pixels);
}

template <typename T>
IppStatus interleave(const T* const src[3], int srcStep, T* dst, int dstStep, IppiSize size) {
    if (any_plane_null(src)) {
        return ippStsNullPtrErr;
    }
    if (IppStatus status = check_images(src[0], srcStep, dst, dstStep, size); status != ippStsNoErr) {
        return status;
    }
    const bool stream = 3 * sizeof(T) * static_cast<std::size_t>(size.width) * size.height > kInterleaveStreamingBytes;
    const CpuLevel level = kz::cpu_level();
    if (level == CpuLevel::kAvx512) {
        interleave_runs(interleave_run_avx512<T>, src, srcStep, dst, dstStep, size, stream);
        return ippStsNoErr;
    }
    if (level == CpuLevel::kAvx2) {
        interleave_runs(interleave_run_avx2<T>, src, srcStep, dst, dstStep, size, stream);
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
