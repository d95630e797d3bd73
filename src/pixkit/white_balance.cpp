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
#include <cstring>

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
// The result is the integer part of the exact product sample x gain, clamped
// to the sample range; a negative or NaN product gives 0. In double precision
// that product is exact; the vector kernels reach the same results in
// narrower arithmetic, each as its banner shows. Rows are walked as plain
// runs of samples against the gains in sample order (the three gains
// repeated for interleaved rows, one gain for a plane), so gain i % 3 of a
// run is the gain of sample i.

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

// One-byte samples: sixteen-bit fixed point
//
// A gain g becomes K = whole * 2^16 + fraction, and a sample v becomes
//     min(v * whole + (v * fraction >> 16), 255) = min(floor(v * K / 2^16), 255),
// where v * whole < 2^16 for whole <= 255, so two word products and a sum
// give it exactly. A K with the rule's results for all 256 samples exists
// for every gain. Gains of 255 and above give a nonzero sample 255, as 255
// does, and gains that are not positive (or NaN) give 0, as 0 does. Between
// them, the gains that give every sample the rule's result form an interval
// around g: from the largest result(v) / v to the smallest (result(v) + 1) / v
// over the samples below 255. Two distinct fractions with denominators of at
// most 255 lie at least 1 / 65025 > 2^-16 apart, so of the two multiples of
// 2^-16 beside g one lies inside; the upper one can only give results above
// the rule's, so a single pass over the samples decides between them.

struct ByteGain {
    std::uint16_t whole;
    std::uint16_t fraction;
};

ByteGain byte_gain(float gain) {
    const double g = gain > 0.0f ? static_cast<double>(std::min(gain, 255.0f)) : 0.0;
    std::uint32_t k = static_cast<std::uint32_t>(std::ceil(g * 65536.0));
    for (std::uint32_t v = 1; v < 256; ++v) {
        if (std::min<std::uint32_t>(v * k >> 16, 255) != gained<std::uint8_t>(v, gain)) {
            --k;
            break;
        }
    }
    return {static_cast<std::uint16_t>(k >> 16), static_cast<std::uint16_t>(k & 0xFFFF)};
}

// The gains of the words of one group of 3 vectors of kWords words each,
// after unpacking: word j of half h of vector p widens byte
// 16 * (j / 8) + 8 * h + j % 8 of that vector.
template <int kWords>
struct ByteLanes {
    alignas(64) std::uint16_t whole[3][2][kWords];
    alignas(64) std::uint16_t fraction[3][2][kWords];
};

template <int kWords>
ByteLanes<kWords> byte_lanes(const GainRun& run) {
    const ByteGain forms[3] = {byte_gain(run.gain[0]), byte_gain(run.gain[1]), byte_gain(run.gain[2])};
    ByteLanes<kWords> lanes;
    for (int p = 0; p < 3; ++p) {
        for (int h = 0; h < 2; ++h) {
            for (int j = 0; j < kWords; ++j) {
                const ByteGain& form = forms[(2 * kWords * p + 16 * (j / 8) + 8 * h + j % 8) % 3];
                lanes.whole[p][h][j] = form.whole;
                lanes.fraction[p][h][j] = form.fraction;
            }
        }
    }
    return lanes;
}

// Two-byte samples: single precision with an exact floor
//
// The product p rounded to single precision and its remainder r = exact
// product - p, which a fused multiply-subtract gives with its sign, pin the
// exact product: in [p, the float after p) when r >= 0, between the float
// before p and p when r < 0, whatever the rounding mode. No integer below
// 2^24 lies strictly between two neighbouring floats, so the integer part
// of the exact product is that of p, or of the float before p, which for
// p >= 0 is p's bit pattern less one. Truncation to 32 bits then packs with
// unsigned saturation: a negative product ends as 0 (the correction only
// moves it toward 0, or makes a NaN of -0), and so does a NaN one, which
// truncates to INT_MIN. Products of 2^24 and above saturate either way.

// The gains of the dwords of one group of 3 vectors of kLanes dwords each,
// after unpacking: dword j of half h of vector p widens sample
// 8 * (j / 4) + 4 * h + j % 4 of that vector.
template <int kLanes>
struct WordLanes {
    alignas(64) float gain[3][2][kLanes];
    bool large;  // a gain of 2^15 or more, whose products can pass 2^31
};

template <int kLanes>
WordLanes<kLanes> word_lanes(const GainRun& run) {
    WordLanes<kLanes> lanes;
    for (int p = 0; p < 3; ++p) {
        for (int h = 0; h < 2; ++h) {
            for (int j = 0; j < kLanes; ++j) {
                lanes.gain[p][h][j] = run.gain[(2 * kLanes * p + 8 * (j / 4) + 4 * h + j % 4) % 24];
            }
        }
    }
    lanes.large = false;
    for (const float g : run.gain) {
        lanes.large = lanes.large || g >= 32768.0f;
    }
    return lanes;
}

#define KZ_AVX2 KZ_TARGET_AVX2

// The AVX2 kernels step through a run in 32-byte vectors, three to a group
// so that each vector of a group keeps the gains of its phase of the run's
// pattern. The vectors unpack their samples to wider lanes within each
// 128-bit half and pack them back the same way, so the lanes' gains are laid
// out in that order. A last, partial vector goes through a buffer: no byte
// outside the run is read or written.
template <typename Step>
[[gnu::always_inline]] KZ_AVX2 inline void in_vectors(unsigned char* run, int bytes, Step step) {
    int i = 0;
    for (; i + 96 <= bytes; i += 96) {
        step(run + i, 0);
        step(run + i + 32, 1);
        step(run + i + 64, 2);
    }
    for (int phase = 0; i < bytes; ++phase, i += 32) {
        if (bytes - i >= 32) {
            step(run + i, phase);
        } else {
            alignas(32) unsigned char part[32] = {};
            std::memcpy(part, run + i, static_cast<std::size_t>(bytes - i));
            step(part, phase);
            std::memcpy(run + i, part, static_cast<std::size_t>(bytes - i));
        }
    }
}

[[gnu::always_inline]] KZ_AVX2 inline __m256i gained_words(__m256i v, __m256i whole, __m256i fraction) {
    const __m256i product = _mm256_add_epi16(_mm256_mullo_epi16(v, whole), _mm256_mulhi_epu16(v, fraction));
    return _mm256_min_epu16(product, _mm256_set1_epi16(255));
}

KZ_AVX2 void apply_samples_avx2_8u(unsigned char* row, int samples, const ByteLanes<16>& lanes) {
    __m256i whole[3][2];
    __m256i fraction[3][2];
    for (int p = 0; p < 3; ++p) {
        for (int h = 0; h < 2; ++h) {
            whole[p][h] = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.whole[p][h]));
            fraction[p][h] = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.fraction[p][h]));
        }
    }
    in_vectors(row, samples, [&](unsigned char* at, int p) KZ_AVX2 {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i low = gained_words(_mm256_unpacklo_epi8(x, _mm256_setzero_si256()), whole[p][0], fraction[p][0]);
        const __m256i high = gained_words(_mm256_unpackhi_epi8(x, _mm256_setzero_si256()), whole[p][1], fraction[p][1]);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm256_packus_epi16(low, high));
    });
}

// Large gains clamp before the truncation, which would take 2^31 and above
// for INT_MIN; min_ps returns its second operand, a NaN, when either is one.
template <bool kLarge>
[[gnu::always_inline]] KZ_AVX2 inline __m256i floor_product(__m256 sample, __m256 gain) {
    const __m256 product = _mm256_mul_ps(sample, gain);
    const __m256 remainder = _mm256_fmsub_ps(sample, gain, product);
    const __m256i below = _mm256_castps_si256(_mm256_cmp_ps(remainder, _mm256_setzero_ps(), _CMP_LT_OQ));
    __m256 floorOf = _mm256_castsi256_ps(_mm256_add_epi32(_mm256_castps_si256(product), below));
    if constexpr (kLarge) {
        floorOf = _mm256_min_ps(_mm256_set1_ps(65535.0f), floorOf);
    }
    return _mm256_cvttps_epi32(floorOf);
}

template <bool kLarge>
KZ_AVX2 void apply_samples_avx2_16u(unsigned char* row, int samples, const WordLanes<8>& lanes) {
    __m256 gain[3][2];
    for (int p = 0; p < 3; ++p) {
        for (int h = 0; h < 2; ++h) {
            gain[p][h] = _mm256_load_ps(lanes.gain[p][h]);
        }
    }
    in_vectors(row, 2 * samples, [&](unsigned char* at, int p) KZ_AVX2 {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256 low = _mm256_cvtepi32_ps(_mm256_unpacklo_epi16(x, _mm256_setzero_si256()));
        const __m256 high = _mm256_cvtepi32_ps(_mm256_unpackhi_epi16(x, _mm256_setzero_si256()));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(at),
            _mm256_packus_epi32(floor_product<kLarge>(low, gain[p][0]), floor_product<kLarge>(high, gain[p][1])));
    });
}

#undef KZ_AVX2

// AVX-512: the AVX2 kernels' arithmetic in 64-byte vectors, three to a
// group as there; the end of a row goes through masked loads and stores.

#define KZ_AVX512 KZ_TARGET_AVX512

[[gnu::always_inline]] KZ_AVX512 inline __m512i gained_words(__m512i v, __m512i whole, __m512i fraction) {
    const __m512i product = _mm512_add_epi16(_mm512_mullo_epi16(v, whole), _mm512_mulhi_epu16(v, fraction));
    return _mm512_min_epu16(product, _mm512_set1_epi16(255));
}

KZ_AVX512 void apply_samples_avx512_8u(unsigned char* row, int samples, const ByteLanes<32>& lanes) {
    __m512i whole[3][2];
    __m512i fraction[3][2];
    for (int p = 0; p < 3; ++p) {
        for (int h = 0; h < 2; ++h) {
            whole[p][h] = _mm512_load_si512(lanes.whole[p][h]);
            fraction[p][h] = _mm512_load_si512(lanes.fraction[p][h]);
        }
    }
    for (int i = 0; i < samples; i += 192) {
        for (int p = 0; p < 3; ++p) {
            const int at = i + 64 * p;
            const int n = samples - at;
            if (n <= 0) {
                break;
            }
            // Masked loads and stores only at the end: they are slower on some processors.
            const __mmask64 m = n >= 64 ? ~__mmask64{0} : (__mmask64{1} << n) - 1;
            const __m512i x = n >= 64 ? _mm512_loadu_si512(row + at) : _mm512_maskz_loadu_epi8(m, row + at);
            const __m512i low =
                gained_words(_mm512_unpacklo_epi8(x, _mm512_setzero_si512()), whole[p][0], fraction[p][0]);
            const __m512i high =
                gained_words(_mm512_unpackhi_epi8(x, _mm512_setzero_si512()), whole[p][1], fraction[p][1]);
            const __m512i r = _mm512_packus_epi16(low, high);
            if (n >= 64) {
                _mm512_storeu_si512(row + at, r);
            } else {
                _mm512_mask_storeu_epi8(row + at, m, r);
            }
        }
    }
}

template <bool kLarge>
[[gnu::always_inline]] KZ_AVX512 inline __m512i floor_product(__m512 sample, __m512 gain) {
    const __m512 product = _mm512_mul_ps(sample, gain);
    const __m512 remainder = _mm512_fmsub_ps(sample, gain, product);
    const __mmask16 below = _mm512_cmp_ps_mask(remainder, _mm512_setzero_ps(), _CMP_LT_OQ);
    const __m512i bits = _mm512_castps_si512(product);
    __m512 floorOf = _mm512_castsi512_ps(_mm512_mask_sub_epi32(bits, below, bits, _mm512_set1_epi32(1)));
    if constexpr (kLarge) {
        floorOf = _mm512_min_ps(_mm512_set1_ps(65535.0f), floorOf);
    }
    return _mm512_cvttps_epi32(floorOf);
}

template <bool kLarge>
KZ_AVX512 void apply_samples_avx512_16u(unsigned char* row, int samples, const WordLanes<16>& lanes) {
    __m512 gain[3][2];
    for (int p = 0; p < 3; ++p) {
        for (int h = 0; h < 2; ++h) {
            gain[p][h] = _mm512_load_ps(lanes.gain[p][h]);
        }
    }
    for (int i = 0; i < samples; i += 96) {
        for (int p = 0; p < 3; ++p) {
            const int at = i + 32 * p;
            const int n = samples - at;
            if (n <= 0) {
                break;
            }
            const __mmask32 m = n >= 32 ? ~__mmask32{0} : (__mmask32{1} << n) - 1;
            unsigned char* q = row + 2 * static_cast<std::ptrdiff_t>(at);
            const __m512i x = n >= 32 ? _mm512_loadu_si512(q) : _mm512_maskz_loadu_epi16(m, q);
            const __m512 low = _mm512_cvtepi32_ps(_mm512_unpacklo_epi16(x, _mm512_setzero_si512()));
            const __m512 high = _mm512_cvtepi32_ps(_mm512_unpackhi_epi16(x, _mm512_setzero_si512()));
            const __m512i r =
                _mm512_packus_epi32(floor_product<kLarge>(low, gain[p][0]), floor_product<kLarge>(high, gain[p][1]));
            if (n >= 32) {
                _mm512_storeu_si512(q, r);
            } else {
                _mm512_mask_storeu_epi16(q, m, r);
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

// A run's gains in the forms the current level's kernels take, built once
// per image; the forms of other levels stay unset.
struct RunGains {
    GainRun plain;
    ByteLanes<32> wideBytes;  // AVX-512, one-byte samples
    ByteLanes<16> bytes;      // AVX2, one-byte samples
    WordLanes<16> wideWords;  // AVX-512, two-byte samples
    WordLanes<8> words;       // AVX2, two-byte samples
};

template <typename T>
void set_run_gains(CpuLevel level, const GainRun& plain, RunGains& run) {
    run.plain = plain;
    constexpr bool kBytes = sizeof(T) == 1;
    if (level == CpuLevel::kAvx512) {
        if (kBytes) {
            run.wideBytes = byte_lanes<32>(plain);
        } else {
            run.wideWords = word_lanes<16>(plain);
        }
    } else if (level == CpuLevel::kAvx2) {
        if (kBytes) {
            run.bytes = byte_lanes<16>(plain);
        } else {
            run.words = word_lanes<8>(plain);
        }
    }
}

template <typename T>
void apply_samples(CpuLevel level, unsigned char* row, int samples, const RunGains& run) {
    switch (level) {
    case CpuLevel::kAvx512:
        if constexpr (sizeof(T) == 1) {
            return apply_samples_avx512_8u(row, samples, run.wideBytes);
        } else if (run.wideWords.large) {
            return apply_samples_avx512_16u<true>(row, samples, run.wideWords);
        } else {
            return apply_samples_avx512_16u<false>(row, samples, run.wideWords);
        }
    case CpuLevel::kAvx2:
        if constexpr (sizeof(T) == 1) {
            return apply_samples_avx2_8u(row, samples, run.bytes);
        } else if (run.words.large) {
            return apply_samples_avx2_16u<true>(row, samples, run.words);
        } else {
            return apply_samples_avx2_16u<false>(row, samples, run.words);
        }
    case CpuLevel::kSse42:
    case CpuLevel::kBaseline:
        break;
    }
    kz::run_at<PlainGains<T>>(level, row, samples, &run.plain);
}

// Two-byte rows are addressed as pitch / 2 samples apart.
template <typename T>
void apply(tagKZColorImage* image, const float gains[3]) {
    const std::ptrdiff_t step = sizeof(T) == 1 ? image->pitch : 2 * (image->pitch / 2);
    const CpuLevel level = kz::cpu_level();
    const bool planar = image->planar == 1;
    RunGains runs[3];
    if (planar) {
        for (int k = 0; k < 3; ++k) {
            set_run_gains<T>(level, plane_gains(gains[k]), runs[k]);
        }
    } else {
        set_run_gains<T>(level, interleaved_gains(gains), runs[0]);
    }
    for (int y = 0; y < image->height; ++y) {
        if (planar) {
            for (int k = 0; k < 3; ++k) {
                apply_samples<T>(level, image->planes[k] + y * step, image->width, runs[k]);
            }
        } else {
            apply_samples<T>(level, image->planes[0] + y * step, 3 * image->width, runs[0]);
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
