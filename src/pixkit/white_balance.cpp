// White balance: grey-world and mid-range gains, and applying gains to the samples.
#include "white_balance_internal.h"

#include "cpu_dispatch.h"
#include "primkit.h"
#include "unaligned.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace kz::pixkit {
namespace {

using kz::CpuLevel;
using kz::load_at;
using kz::store_at;

// gains[k] = largest mean / mean k, in double precision. A channel without a
// positive mean (black, or read as negative from samples of 32768 and above)
// has nothing to scale: it keeps gain 1 instead of an infinite or negative one.
void gains_from_means(const double mean[3], float gains[3]) {
    const double larger = mean[0] > mean[1] ? mean[0] : mean[1];
    const double largest = larger > mean[2] ? larger : mean[2];
    for (int k = 0; k < 3; ++k) {
        gains[k] = mean[k] > 0.0 ? static_cast<float>(largest / mean[k]) : 1.0f;
    }
}

// Means of three planes or of one interleaved plane; a region the primitive
// refuses (empty) leaves them 0.
void channel_means(const unsigned char* const planes[3], int pitch, IppiSize roi, bool planar, bool oneByte,
                   double mean[3]) {
    mean[0] = mean[1] = mean[2] = 0.0;
    if (planar) {
        for (int k = 0; k < 3; ++k) {
            if (oneByte) {
                ippiMean_8u_C1R(planes[k], pitch, roi, &mean[k]);
            } else {
                ippiMean_16s_C1R(reinterpret_cast<const Ipp16s*>(planes[k]), pitch, roi, &mean[k]);
            }
        }
    } else if (oneByte) {
        ippiMean_8u_C3R(planes[0], pitch, roi, mean);
    } else {
        ippiMean_16s_C3R(reinterpret_cast<const Ipp16s*>(planes[0]), pitch, roi, mean);
    }
}

// ---------------------------------------------------------------------------
// Mid-range sums
//
// A pixel counts when each sample is at least the lower bound and none is
// exactly the excluded value. The row kernel sums branch-free into 32-bit
// lanes over runs short enough not to wrap, and each run is added to the
// 64-bit totals, so the sums are exact for every frame size.

struct MidRange {
    std::uint64_t sum[3];
    std::uint64_t count;
};

// Pixels per run: 65536 samples below 2^16 fit a 32-bit sum.
constexpr int kRun = 65536;

// Channel k of pixel x of a run lies at sample stride * x of c[k]; runs are
// byte addresses.
template <typename T, unsigned kLower, unsigned kExcluded>
[[gnu::always_inline]] inline void midrange_run(const unsigned char* __restrict c0, const unsigned char* __restrict c1,
                                                const unsigned char* __restrict c2, int stride, int n,
                                                MidRange& total) {
    std::uint32_t s0 = 0, s1 = 0, s2 = 0, count = 0;
    for (int x = 0; x < n; ++x) {
        const unsigned a = load_at<T>(c0, stride * x);
        const unsigned b = load_at<T>(c1, stride * x);
        const unsigned c = load_at<T>(c2, stride * x);
        const unsigned counts = static_cast<unsigned>(a >= kLower && b >= kLower && c >= kLower && a != kExcluded &&
                                                      b != kExcluded && c != kExcluded);
        const unsigned keep = 0u - counts;
        s0 += a & keep;
        s1 += b & keep;
        s2 += c & keep;
        count += counts;
    }
    total.sum[0] += s0;
    total.sum[1] += s1;
    total.sum[2] += s2;
    total.count += count;
}

// The vectoriser needs the pixel stride as a constant: interleaved rows
// (kStride 3, the three channels consecutive) and planar rows (kStride 1)
// get kernels of their own.
template <typename T, int kStride>
struct MidrangeRow {
    [[gnu::always_inline]] void operator()(const unsigned char* c0, const unsigned char* c1, const unsigned char* c2,
                                           int width, MidRange* total) const {
        constexpr unsigned kLower = sizeof(T) == 1 ? 64 : 1024;
        constexpr unsigned kExcluded = sizeof(T) == 1 ? 252 : 4080;
        for (int x = 0; x < width; x += kRun) {
            const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(x) * kStride * static_cast<int>(sizeof(T));
            midrange_run<T, kLower, kExcluded>(c0 + at, c1 + at, c2 + at, kStride, std::min(kRun, width - x), *total);
        }
    }
};

// The two-byte form steps rows by pitch / 2 samples.
template <typename T>
int midrange(const tagKZColorImage* image, float gains[3]) {
    const std::ptrdiff_t step = sizeof(T) == 1 ? image->pitch : 2 * (image->pitch / 2);
    const std::ptrdiff_t planeBytes = static_cast<std::ptrdiff_t>(image->height) * image->pitch;
    const bool planar = image->planar != 0;
    const CpuLevel level = kz::cpu_level();
    MidRange total = {};
    for (int y = 0; y < image->height; ++y) {
        const unsigned char* row = image->planes[0] + y * step;
        if (!planar) {
            kz::run_at<MidrangeRow<T, 3>>(level, row, row + sizeof(T), row + 2 * sizeof(T), image->width, &total);
        } else {
            kz::run_at<MidrangeRow<T, 1>>(level, row, row + planeBytes, row + 2 * planeBytes, image->width, &total);
        }
    }
    if (total.count == 0) {
        gains[0] = gains[1] = gains[2] = 1.0f;
        return 0;
    }
    double mean[3];
    for (int k = 0; k < 3; ++k) {
        mean[k] = static_cast<double>(total.sum[k] / total.count);
    }
    gains_from_means(mean, gains);
    return 0;
}

// ---------------------------------------------------------------------------
// Applying gains
//
// The result is the integer part of the exact product sample x gain. In
// double precision that product is exact. In single precision, with eight
// lanes, it is rounded to nearest, which can only cross an integer when it
// rounds up onto that integer: the product then is an integer p while the
// exact product, whose difference from p a fused multiply-subtract gives
// exactly, lies below it, and the result is p - 1. Rows are walked as plain
// runs of samples against the gains in sample order (the three gains
// repeated for interleaved rows, one gain for a plane).

// Gains of 24 consecutive samples: eight interleaved pixels, or 24 samples of
// one plane.
struct GainRun {
    float gain[24];
};

GainRun interleaved_gains(const float gains[3]) {
    GainRun run;
    for (int i = 0; i < 24; ++i) {
        run.gain[i] = gains[i % 3];
    }
    return run;
}

GainRun plane_gains(float gain) {
    GainRun run;
    for (float& g : run.gain) {
        g = gain;
    }
    return run;
}

template <typename T>
constexpr double kMaxSampleValue = static_cast<double>(static_cast<T>(~T{0}));

template <typename T>
[[gnu::always_inline]] inline T gained(double sample, double gain) {
    double v = sample * gain;
    v = v > 0.0 ? v : 0.0;  // also NaN
    v = v < kMaxSampleValue<T> ? v : kMaxSampleValue<T>;
    return static_cast<T>(static_cast<int>(v));
}

// Samples from .. to of a row (a byte address), sample i with run.gain[i % 24].
template <typename T>
void apply_samples_plain(unsigned char* row, int from, int to, const GainRun& run) {
    for (int i = from; i < to; ++i) {
        store_at<T>(row, i, gained<T>(load_at<T>(row, i), run.gain[i % 24]));
    }
}

#define KZ_AVX2 KZ_TARGET_AVX2

[[gnu::always_inline]] KZ_AVX2 inline __m256 load8(const std::uint8_t* p, std::uint8_t) {
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}

[[gnu::always_inline]] KZ_AVX2 inline __m256 load8(const std::uint8_t* p, std::uint16_t) {
    return _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
}

// Signed saturation to 16 bits first: the unsigned pack to bytes reads its
// words as signed.
[[gnu::always_inline]] KZ_AVX2 inline void store8(std::uint8_t* p, __m256i v, std::uint8_t) {
    const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(words, words));
}

[[gnu::always_inline]] KZ_AVX2 inline void store8(std::uint8_t* p, __m256i v, std::uint16_t) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                     _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
}

// max(v, 0) gives its second operand for a NaN, so a NaN product ends as 0.
[[gnu::always_inline]] KZ_AVX2 inline __m256i truncated_product(__m256 sample, __m256 gain, __m256 maxValue) {
    const __m256 product = _mm256_mul_ps(sample, gain);
    __m256 t = _mm256_round_ps(product, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256 below = _mm256_fmsub_ps(sample, gain, product);  // exact product - rounded product
    const __m256 roundedUp =
        _mm256_and_ps(_mm256_cmp_ps(t, product, _CMP_EQ_OQ), _mm256_cmp_ps(below, _mm256_setzero_ps(), _CMP_LT_OQ));
    t = _mm256_sub_ps(t, _mm256_and_ps(roundedUp, _mm256_set1_ps(1.0f)));
    t = _mm256_max_ps(t, _mm256_setzero_ps());
    return _mm256_cvttps_epi32(_mm256_min_ps(t, maxValue));
}

// Whether, for one-byte samples, the single-precision product truncated to
// an integer and saturated by the packs gives every sample value of every
// gain exactly what the plain rule gives: then the correction and the float
// clamps can go. Checked over all 256 values per gain, once per image.
bool plain_truncation_exact(const GainRun& run) {
    for (int k = 0; k < 3; ++k) {
        const float g = run.gain[k];
        if (!(std::fabs(g) * 255.0f < 1.0e9f)) {
            return false;
        }
        for (int v = 0; v < 256; ++v) {
            const int t = static_cast<int>(static_cast<float>(v) * g);
            if (static_cast<std::uint8_t>(t < 0 ? 0 : t > 255 ? 255 : t) != gained<std::uint8_t>(v, g)) {
                return false;
            }
        }
    }
    return true;
}

KZ_AVX2 void apply_samples_avx2_truncating(unsigned char* row, int samples, const GainRun& run) {
    const __m256 g0 = _mm256_loadu_ps(run.gain);
    const __m256 g1 = _mm256_loadu_ps(run.gain + 8);
    const __m256 g2 = _mm256_loadu_ps(run.gain + 16);
    int i = 0;
    for (; i + 24 <= samples; i += 24) {
        unsigned char* p = row + i;
        store8(p, _mm256_cvttps_epi32(_mm256_mul_ps(load8(p, std::uint8_t{}), g0)), std::uint8_t{});
        store8(p + 8, _mm256_cvttps_epi32(_mm256_mul_ps(load8(p + 8, std::uint8_t{}), g1)), std::uint8_t{});
        store8(p + 16, _mm256_cvttps_epi32(_mm256_mul_ps(load8(p + 16, std::uint8_t{}), g2)), std::uint8_t{});
    }
    apply_samples_plain<std::uint8_t>(row, i, samples, run);
}

template <typename T>
KZ_AVX2 void apply_samples_avx2(unsigned char* row, int samples, const GainRun& run) {
    const __m256 g0 = _mm256_loadu_ps(run.gain);
    const __m256 g1 = _mm256_loadu_ps(run.gain + 8);
    const __m256 g2 = _mm256_loadu_ps(run.gain + 16);
    const __m256 maxValue = _mm256_set1_ps(static_cast<float>(kMaxSampleValue<T>));
    constexpr int kSize = static_cast<int>(sizeof(T));
    int i = 0;
    for (; i + 24 <= samples; i += 24) {
        unsigned char* p = row + kSize * i;
        const __m256i v0 = truncated_product(load8(p, T{}), g0, maxValue);
        const __m256i v1 = truncated_product(load8(p + 8 * kSize, T{}), g1, maxValue);
        const __m256i v2 = truncated_product(load8(p + 16 * kSize, T{}), g2, maxValue);
        store8(p, v0, T{});
        store8(p + 8 * kSize, v1, T{});
        store8(p + 16 * kSize, v2, T{});
    }
    apply_samples_plain<T>(row, i, samples, run);
}

#undef KZ_AVX2

// AVX-512. One-byte samples take a 256-entry table per channel, built with
// the plain rule and looked up with byte permutes: sample i of a run uses
// table i % 3, and three 64-byte vectors (192 samples) cover each phase of
// that pattern once. Two-byte samples take the AVX2 kernel's arithmetic
// sixteen lanes wide. The end of a row goes through masked loads and stores.

#define KZ_AVX512 KZ_TARGET_AVX512

[[gnu::always_inline]] KZ_AVX512 inline __m512i look_up(const __m512i (&t)[4], __m512i index) {
    const __m512i low = _mm512_permutex2var_epi8(t[0], index, t[1]);
    const __m512i high = _mm512_permutex2var_epi8(t[2], index, t[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high);
}

// Each channel's table, built once per image: sample i of a run uses table i % 3.
struct ByteTables {
    alignas(64) std::uint8_t bytes[3][256];
};

ByteTables byte_tables(const GainRun& run) {
    ByteTables t;
    for (int k = 0; k < 3; ++k) {
        for (int v = 0; v < 256; ++v) {
            t.bytes[k][v] = gained<std::uint8_t>(v, run.gain[k]);
        }
    }
    return t;
}

KZ_AVX512 void apply_samples_avx512_8u(unsigned char* row, int samples, const ByteTables& tables) {
    __m512i table[3][4];
    for (int k = 0; k < 3; ++k) {
        for (int q = 0; q < 4; ++q) {
            table[k][q] = _mm512_load_si512(tables.bytes[k] + 64 * q);
        }
    }
    // channelMask[v][k]: the bytes of vector v of a group whose sample uses table k.
    __mmask64 channelMask[3][3] = {};
    for (int v = 0; v < 3; ++v) {
        for (int j = 0; j < 64; ++j) {
            channelMask[v][(64 * v + j) % 3] |= __mmask64{1} << j;
        }
    }
    for (int i = 0; i < samples; i += 192) {
        for (int v = 0; v < 3; ++v) {
            const int at = i + 64 * v;
            const int n = samples - at;
            if (n <= 0) {
                break;
            }
            // Masked loads and stores only at the end: they are slower on some processors.
            const __mmask64 m = n >= 64 ? ~__mmask64{0} : (__mmask64{1} << n) - 1;
            const __m512i x = n >= 64 ? _mm512_loadu_si512(row + at) : _mm512_maskz_loadu_epi8(m, row + at);
            __m512i r = look_up(table[0], x);
            r = _mm512_mask_blend_epi8(channelMask[v][1], r, look_up(table[1], x));
            r = _mm512_mask_blend_epi8(channelMask[v][2], r, look_up(table[2], x));
            if (n >= 64) {
                _mm512_storeu_si512(row + at, r);
            } else {
                _mm512_mask_storeu_epi8(row + at, m, r);
            }
        }
    }
}

[[gnu::always_inline]] KZ_AVX512 inline __m512i truncated_product(__m512 sample, __m512 gain, __m512 maxValue) {
    const __m512 product = _mm512_mul_ps(sample, gain);
    __m512 t = _mm512_roundscale_ps(product, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m512 below = _mm512_fmsub_ps(sample, gain, product);  // exact product - rounded product
    const __mmask16 roundedUp =
        _mm512_cmp_ps_mask(t, product, _CMP_EQ_OQ) & _mm512_cmp_ps_mask(below, _mm512_setzero_ps(), _CMP_LT_OQ);
    t = _mm512_mask_sub_ps(t, roundedUp, t, _mm512_set1_ps(1.0f));
    t = _mm512_max_ps(t, _mm512_setzero_ps());
    return _mm512_cvttps_epi32(_mm512_min_ps(t, maxValue));
}

KZ_AVX512 void apply_samples_avx512_16u(unsigned char* row, int samples, const GainRun& run) {
    // Sample j of a run of 48 takes gain j % 24.
    float run48[48];
    for (int j = 0; j < 48; ++j) {
        run48[j] = run.gain[j % 24];
    }
    const __m512 gain[3] = {_mm512_loadu_ps(run48), _mm512_loadu_ps(run48 + 16), _mm512_loadu_ps(run48 + 32)};
    const __m512 maxValue = _mm512_set1_ps(65535.0f);
    for (int i = 0; i < samples; i += 48) {
        for (int v = 0; v < 3; ++v) {
            const int at = i + 16 * v;
            const int n = samples - at;
            if (n <= 0) {
                break;
            }
            const __mmask16 m = n >= 16 ? __mmask16(0xFFFF) : static_cast<__mmask16>((1u << n) - 1);
            unsigned char* p = row + 2 * static_cast<std::ptrdiff_t>(at);
            const __m256i words =
                n >= 16 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)) : _mm256_maskz_loadu_epi16(m, p);
            const __m512 x = _mm512_cvtepi32_ps(_mm512_cvtepu16_epi32(words));
            const __m256i out = _mm512_cvtepi32_epi16(truncated_product(x, gain[v], maxValue));
            if (n >= 16) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), out);
            } else {
                _mm256_mask_storeu_epi16(p, m, out);
            }
        }
    }
}

#undef KZ_AVX512

template <typename T>
struct PlainGains {
    [[gnu::always_inline]] void operator()(unsigned char* row, int samples, const GainRun* run) const {
        apply_samples_plain<T>(row, 0, samples, *run);
    }
};

template <typename T>
void apply_samples(CpuLevel level, unsigned char* row, int samples, const GainRun& run, const ByteTables& tables,
                   bool truncating) {
    switch (level) {
    case CpuLevel::kAvx512:
        if constexpr (sizeof(T) == 1) {
            return apply_samples_avx512_8u(row, samples, tables);
        } else {
            return apply_samples_avx512_16u(row, samples, run);
        }
    case CpuLevel::kAvx2:
        if constexpr (sizeof(T) == 1) {
            if (truncating) {
                return apply_samples_avx2_truncating(row, samples, run);
            }
        }
        return apply_samples_avx2<T>(row, samples, run);
    case CpuLevel::kSse42:
    case CpuLevel::kBaseline:
        break;
    }
    kz::run_at<PlainGains<T>>(level, row, samples, &run);
}

// Two-byte rows are addressed as pitch / 2 samples apart.
template <typename T>
void apply(tagKZColorImage* image, const float gains[3]) {
    const std::ptrdiff_t step = sizeof(T) == 1 ? image->pitch : 2 * (image->pitch / 2);
    const GainRun interleaved = interleaved_gains(gains);
    const GainRun planes[3] = {plane_gains(gains[0]), plane_gains(gains[1]), plane_gains(gains[2])};
    const CpuLevel level = kz::cpu_level();
    const bool tables = sizeof(T) == 1 && level == CpuLevel::kAvx512;
    const ByteTables interleavedTables = tables ? byte_tables(interleaved) : ByteTables{};
    ByteTables planeTables[3] = {};
    for (int k = 0; k < 3 && tables && image->planar == 1; ++k) {
        planeTables[k] = byte_tables(planes[k]);
    }
    const bool avx2Bytes = sizeof(T) == 1 && level == CpuLevel::kAvx2;
    const bool truncating = avx2Bytes && plain_truncation_exact(interleaved);
    for (int y = 0; y < image->height; ++y) {
        if (image->planar == 1) {
            for (int k = 0; k < 3; ++k) {
                apply_samples<T>(level, image->planes[k] + y * step, image->width, planes[k], planeTables[k],
                                 truncating);
            }
        } else {
            apply_samples<T>(level, image->planes[0] + y * step, 3 * image->width, interleaved, interleavedTables,
                             truncating);
        }
    }
}

}  // namespace

void awb_gray_world(const tagKZColorImage* image, float gains[3]) {
    const IppiSize szROI = {image->width, image->height};
    const unsigned char* const planes[3] = {image->planes[0], image->planes[1], image->planes[2]};
    double mean[3];
    channel_means(planes, image->pitch, szROI, image->planar == 1, image->bitDepth == 8, mean);
    gains_from_means(mean, gains);
}

int awb_midrange_8u(const tagKZColorImage* image, float gains[3]) { return midrange<std::uint8_t>(image, gains); }

int awb_midrange_16u(const tagKZColorImage* image, float gains[3]) { return midrange<std::uint16_t>(image, gains); }

int apply_wb_gains(tagKZColorImage* image, const float gains[3]) {
    if (image->bitDepth == 8) {
        apply<std::uint8_t>(image, gains);
    } else {
        apply<std::uint16_t>(image, gains);
    }
    return 0;
}

void awb_gray_world_raw(const KZRawImage* image, float gains[3]) {
    const IppiSize roi = {image->width, image->height};
    const std::ptrdiff_t plane = static_cast<std::ptrdiff_t>(image->height) * image->pitch;
    const unsigned char* const planes[3] = {image->data, image->data + plane, image->data + 2 * plane};
    double mean[3];
    channel_means(planes, image->pitch, roi, image->planar == 1, image->bitDepth == 8, mean);
    gains_from_means(mean, gains);
}

}  // namespace kz::pixkit

using namespace kz::pixkit;

extern "C" {

KZResult KZ_CalculateAutoWhiteBalance(const tagKZColorImage* image, float* gains, KZWhiteBalanceAlgorithm algorithm) {
    if (image == nullptr || gains == nullptr || image->planes[0] == nullptr) {
        return KZ_FAILURE;
    }
    if (algorithm == KZ_WB_NONE) {
        return KZ_SUCCESS;
    }
    if (algorithm == KZ_WB_MID_RANGE) {
        if (image->bitDepth == 8) {
            awb_midrange_8u(image, gains);
        } else {
            awb_midrange_16u(image, gains);
        }
        return KZ_SUCCESS;
    }
    awb_gray_world(image, gains);
    return KZ_SUCCESS;
}

KZResult KZ_ApplyWhiteBalanceGains(tagKZColorImage* image, const float* gains) {
    if (image == nullptr || gains == nullptr || image->planes[0] == nullptr) {
        return KZ_FAILURE;
    }
    if (image->planar == 1 && (image->planes[1] == nullptr || image->planes[2] == nullptr)) {
        return KZ_FAILURE;
    }
    apply_wb_gains(image, gains);
    return KZ_SUCCESS;
}

}  // extern "C"
