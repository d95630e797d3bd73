// The three colour-processing passes in one sweep over interleaved rows, rounded as the primitives round.
//
// Every sample must come out exactly as three colour-twist passes of the
// primitives leave it, so no multiply and add may be fused (the library
// builds with -ffp-contract=off).
#include "colour_internal.h"

#include "cpu_dispatch.h"
#include "primkit.h"
#include "unaligned.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace kz::pixkit {
namespace {

// Each pass ends as the primitive ends it: add the tolerance, saturate to the
// sample range, truncate. Between passes the sample is carried as a float,
// which holds every sample value exactly. Two shortcuts leave every result as
// the primitive's full row gives it: the diagonal passes skip their zero
// products, and the matrix pass skips adding its zero offset; adding +0 to a
// sum changes at most the sign of a zero, which the tolerance then removes,
// and the samples are finite and not negative, so every zero product is +0.

// The level a pass stores, before truncation: as kz::primkit::twist_level after
// its sum.
[[gnu::always_inline]] inline float saturated_level(float v, float maxValue) {
    v = v + kz::primkit::kTwistTolerance;
    v = v > 0.0f ? v : 0.0f;  // also NaN
    return v < maxValue ? v : maxValue;
}

// Levels lie in 0 .. the sample maximum, so converting to int truncates them
// and converting back gives the stored sample exactly.
[[gnu::always_inline]] inline float stored(float level) { return static_cast<float>(static_cast<int>(level)); }

// The three passes on the channels of one pixel; returns the last pass's
// levels in c0, c1, c2.
[[gnu::always_inline]] inline void three_passes(const ColourPasses& p, float maxValue, float& c0, float& c1,
                                                float& c2) {
    const float a0 = stored(saturated_level(p.gains[0] * c0 + p.gainsOffset, maxValue));
    const float a1 = stored(saturated_level(p.gains[1] * c1 + p.gainsOffset, maxValue));
    const float a2 = stored(saturated_level(p.gains[2] * c2 + p.gainsOffset, maxValue));
    const auto& m = p.matrix;
    const float b0 = stored(saturated_level(m[0][0] * a0 + m[0][1] * a1 + m[0][2] * a2, maxValue));
    const float b1 = stored(saturated_level(m[1][0] * a0 + m[1][1] * a1 + m[1][2] * a2, maxValue));
    const float b2 = stored(saturated_level(m[2][0] * a0 + m[2][1] * a1 + m[2][2] * a2, maxValue));
    c0 = saturated_level(p.globalGain * b0 + p.globalOffset, maxValue);
    c1 = saturated_level(p.globalGain * b1 + p.globalOffset, maxValue);
    c2 = saturated_level(p.globalGain * b2 + p.globalOffset, maxValue);
}

template <typename T>
constexpr float kMaxSample = static_cast<float>(static_cast<T>(~T{0}));

using kz::load_at;
using kz::store_at;

// Pixels from .. to of a row; rows are byte addresses.
template <typename T>
[[gnu::always_inline]] inline void sweep_pixels(const unsigned char* src, unsigned char* dst, int from, int to,
                                                const ColourPasses& p) {
    for (int x = from; x < to; ++x) {
        const std::ptrdiff_t i = 3 * static_cast<std::ptrdiff_t>(x);
        float c0 = load_at<T>(src, i);
        float c1 = load_at<T>(src, i + 1);
        float c2 = load_at<T>(src, i + 2);
        three_passes(p, kMaxSample<T>, c0, c1, c2);
        store_at<T>(dst, i, static_cast<T>(static_cast<int>(c0)));
        store_at<T>(dst, i + 1, static_cast<T>(static_cast<int>(c1)));
        store_at<T>(dst, i + 2, static_cast<T>(static_cast<int>(c2)));
    }
}

// The plain kernel, which the vectoriser shapes for the baseline and SSE4.2 levels.
template <typename T>
struct PlainRow {
    [[gnu::always_inline]] void operator()(const unsigned char* src, unsigned char* dst, int width,
                                           const ColourPasses* p) const {
        sweep_pixels<T>(src, dst, 0, width, *p);
    }
};

// ---------------------------------------------------------------------------
// AVX2: eight float lanes per channel
//
// A run of three 16-byte vectors holds 16 one-byte or 8 two-byte pixels;
// sample q of the run is channel q % 3 of pixel q / 3, at position q mod V of
// vector q / V (V samples per vector). Each 128-bit lane takes a run of its
// own. A channel is split out by blending the three vectors so that every
// position holds that channel's sample, then shuffling each pixel's sample
// into its own 32-bit lane; weaving back packs the channels and blends them
// after one shuffle each (the step kernels below). The patterns follow from these rules
// and are built at compile time.
//
// The gains pass and the gain-and-offset pass each map one sample to one
// sample, which allows cheaper forms when the coefficients permit, with the
// same results (Diagonal below): gains that are finite and not negative
// cannot take the gains pass below 0, so its lower bound can go; when every
// level of the last pass stays well inside the int range, the saturating
// packs that narrow the samples do its saturation; and a fused multiply-add
// with the two additions folded gives both passes in fewer operations
// wherever a check over every sample value finds it equal to the
// two-rounding form.

#define KZ_AVX2 __attribute__((target("avx2,fma")))

struct Avx2Passes {
    __m256 gains[3];
    __m256 gainsOffset;
    __m256 matrix[3][3];
    __m256 globalGain;
    __m256 globalOffset;
    __m256 tolerance;
    __m256 zero;
    __m256 maxValue;
    __m256 gainsOffsetFused;   // gainsOffset + tolerance
    __m256 globalOffsetFused;  // globalOffset + tolerance
    int lowest;                // the last pass's sample for level 0
};

int lowest_sample(const ColourPasses& p, float maxValue) {
    return static_cast<int>(saturated_level(p.globalGain * 0.0f + p.globalOffset, maxValue));
}

// The two passes' offsets with the tolerance added, as the fused forms use them.
float fused_offset(float offset) { return offset + kz::primkit::kTwistTolerance; }

KZ_AVX2 Avx2Passes broadcast(const ColourPasses& p, float maxValue) {
    Avx2Passes v;
    for (int k = 0; k < 3; ++k) {
        v.gains[k] = _mm256_set1_ps(p.gains[k]);
        for (int c = 0; c < 3; ++c) {
            v.matrix[k][c] = _mm256_set1_ps(p.matrix[k][c]);
        }
    }
    v.gainsOffset = _mm256_set1_ps(p.gainsOffset);
    v.globalGain = _mm256_set1_ps(p.globalGain);
    v.globalOffset = _mm256_set1_ps(p.globalOffset);
    v.tolerance = _mm256_set1_ps(kz::primkit::kTwistTolerance);
    v.zero = _mm256_setzero_ps();
    v.maxValue = _mm256_set1_ps(maxValue);
    v.gainsOffsetFused = _mm256_set1_ps(fused_offset(p.gainsOffset));
    v.globalOffsetFused = _mm256_set1_ps(fused_offset(p.globalOffset));
    v.lowest = lowest_sample(p, maxValue);
    return v;
}

// How the gains pass and the gain-and-offset pass are computed.
enum class Diagonal {
    kExact,      // as the primitive: both bounds in each pass
    kUnbounded,  // no lower bound in the gains pass, saturation in the packs
    kFused,      // fused forms, saturation in the packs
};

bool gains_cannot_go_below_zero(const ColourPasses& p) {
    for (float g : p.gains) {
        if (!(std::isfinite(g) && g >= 0.0f)) {
            return false;
        }
    }
    return p.gainsOffset >= 0.0f;
}

bool packs_can_saturate(const ColourPasses& p, float maxValue) {
    return std::isfinite(p.globalGain) && std::isfinite(p.globalOffset) &&
           std::fabs(p.globalGain) * maxValue + std::fabs(p.globalOffset) < 1.0e9f;
}

// Whether the matrix pass may leave its levels unbounded, with the same
// results, the last pass bounding them instead: with a gain that is not
// negative that pass never decreases, so when it takes the sample maximum to
// the maximum, every level above ends there too through the packs'
// saturation, and every level below 0 ends at or below what 0 gives, which a
// maximum with that sample restores. With finite coefficients every
// unbounded level stays so small that the packs still saturate its result.
bool last_pass_bounds_the_matrix(const ColourPasses& p, float maxValue) {
    if (!(std::isfinite(p.globalGain) && p.globalGain >= 0.0f && std::isfinite(p.globalOffset))) {
        return false;
    }
    if (saturated_level(p.globalGain * maxValue + p.globalOffset, maxValue) != maxValue) {
        return false;
    }
    double widest = 0.0;
    for (const auto& row : p.matrix) {
        double sum = 0.0;
        for (float m : row) {
            if (!std::isfinite(m)) {
                return false;
            }
            sum += std::fabs(static_cast<double>(m));
        }
        widest = std::max(widest, sum);
    }
    // A margin for the roundings of the sum and the tolerance.
    const double highest = widest * maxValue * 1.001 + 1.0;
    return p.globalGain * highest + std::fabs(p.globalOffset) < 1.0e9;
}

// max(v, 0) gives its second operand for a NaN, as v > 0 ? v : 0 does.
template <bool kLowerBound = true>
[[gnu::always_inline]] KZ_AVX2 inline __m256 saturated_level(__m256 v, const Avx2Passes& c) {
    v = _mm256_add_ps(v, c.tolerance);
    if constexpr (kLowerBound) {
        v = _mm256_max_ps(v, c.zero);
    }
    return _mm256_min_ps(v, c.maxValue);
}

[[gnu::always_inline]] KZ_AVX2 inline __m256 stored(__m256 level) {
    return _mm256_round_ps(level, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}

template <Diagonal kMode>
[[gnu::always_inline]] KZ_AVX2 inline __m256 gains_pass(const Avx2Passes& c, int k, __m256 v) {
    if constexpr (kMode == Diagonal::kFused) {
        return stored(_mm256_min_ps(_mm256_fmadd_ps(c.gains[k], v, c.gainsOffsetFused), c.maxValue));
    } else {
        const __m256 sum = _mm256_add_ps(_mm256_mul_ps(c.gains[k], v), c.gainsOffset);
        return stored(saturated_level<kMode == Diagonal::kExact>(sum, c));
    }
}

// Open levels keep neither bound; the last pass bounds them (see
// last_pass_bounds_the_matrix).
template <bool kOpen>
[[gnu::always_inline]] KZ_AVX2 inline __m256 matrix_pass(const Avx2Passes& c, int r, __m256 a0, __m256 a1, __m256 a2) {
    const __m256 v = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(c.matrix[r][0], a0), _mm256_mul_ps(c.matrix[r][1], a1)),
                                   _mm256_mul_ps(c.matrix[r][2], a2));
    if constexpr (kOpen) {
        return stored(_mm256_add_ps(v, c.tolerance));
    } else {
        return stored(saturated_level(v, c));
    }
}

// The last pass's samples as 32-bit integers, saturated here or left for
// the packs.
template <Diagonal kMode>
[[gnu::always_inline]] KZ_AVX2 inline __m256i gain_offset_pass(const Avx2Passes& c, __m256 v) {
    if constexpr (kMode == Diagonal::kFused) {
        return _mm256_cvttps_epi32(_mm256_fmadd_ps(c.globalGain, v, c.globalOffsetFused));
    } else {
        v = _mm256_add_ps(_mm256_mul_ps(c.globalGain, v), c.globalOffset);
        if constexpr (kMode == Diagonal::kUnbounded) {
            return _mm256_cvttps_epi32(_mm256_add_ps(v, c.tolerance));
        } else {
            return _mm256_cvttps_epi32(saturated_level(v, c));
        }
    }
}

// Whether the fused forms give every sample of both passes exactly as the
// two-rounding forms, checked over every sample value, eight at a time. The
// packs' saturation is an integer clamp to 0 .. maxValue.
KZ_AVX2 bool fused_forms_exact(const ColourPasses& p, float maxValue) {
    if (!packs_can_saturate(p, maxValue)) {
        return false;
    }
    const Avx2Passes c = broadcast(p, maxValue);
    const __m256i lowest = _mm256_setzero_si256();
    const __m256i highest = _mm256_set1_epi32(static_cast<int>(maxValue));
    const __m256i step = _mm256_set1_epi32(8);
    __m256i samples = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i differs = _mm256_setzero_si256();
    for (int s = 0; s <= static_cast<int>(maxValue); s += 8) {
        const __m256 v = _mm256_cvtepi32_ps(samples);
        for (int k = 0; k < 3; ++k) {
            const __m256 exact = gains_pass<Diagonal::kExact>(c, k, v);
            const __m256 fused = gains_pass<Diagonal::kFused>(c, k, v);
            differs = _mm256_or_si256(differs, _mm256_castps_si256(_mm256_cmp_ps(exact, fused, _CMP_NEQ_UQ)));
        }
        const __m256i exact = gain_offset_pass<Diagonal::kExact>(c, v);
        const __m256i fused =
            _mm256_min_epi32(_mm256_max_epi32(gain_offset_pass<Diagonal::kFused>(c, v), lowest), highest);
        differs = _mm256_or_si256(differs, _mm256_xor_si256(exact, fused));
        samples = _mm256_add_epi32(samples, step);
    }
    return _mm256_testz_si256(differs, differs) != 0;
}

// A step takes two runs, the first in the low 128-bit lane of every vector,
// the second in the high one: 32 one-byte or 16 two-byte pixels, V = 16 /
// sample bytes samples per lane. Channel k's float vector q holds pixels
// 4q .. 4q + 3 of both runs, so that the packs leave the first run's samples
// in the low lane and the second's in the high lane, in pixel order.
// Weaving then needs one byte shuffle per channel: position t of block m of
// a lane's 48 output bytes is channel (V * m + t) % 3, so for each t the
// three blocks take three different channels, and one shuffle of each
// channel serves all three blocks, which blends then pick from.
struct StepPatterns {
    alignas(32) std::uint8_t splitFromB[3][32];  // [channel]: the split's blend masks
    alignas(32) std::uint8_t splitFromC[3][32];
    alignas(32) std::uint8_t widen[3][4][32];  // [channel][pixel quad], V / 4 quads
    alignas(32) std::uint8_t weave[3][32];     // [channel]
    alignas(32) std::uint8_t pickSecond[32];   // sample position t % 3 == 1
    alignas(32) std::uint8_t pickThird[32];    // t % 3 == 2
};

constexpr StepPatterns make_step_patterns(int sampleBytes) {
    StepPatterns w = {};
    const int V = 16 / sampleBytes;
    for (int at = 0; at < 32; ++at) {
        const int byte = at % 16;             // within the lane
        const int t = byte / sampleBytes;     // sample position
        const int part = byte % sampleBytes;  // byte within the sample
        for (int k = 0; k < 3; ++k) {
            // Vector B holds samples V + t of the run, vector C samples 2V + t.
            w.splitFromB[k][at] = (V + t) % 3 == k ? 0x80 : 0;
            w.splitFromC[k][at] = (2 * V + t) % 3 == k ? 0x80 : 0;
            // Dword byte / 4 of quad q is pixel 4q + byte / 4, channel k:
            // sample 3p + k of the run, at position (3p + k) mod V after the split.
            for (int q = 0; q < V / 4; ++q) {
                const int pixel = 4 * q + byte / 4;
                const int position = (3 * pixel + k) % V;
                w.widen[k][q][at] =
                    static_cast<std::uint8_t>(byte % 4 < sampleBytes ? sampleBytes * position + byte % 4 : 0x80);
            }
            // Channel k serves the block m with (V * m + t) % 3 == k.
            int m = 0;
            while ((V * m + t) % 3 != k) {
                ++m;
            }
            w.weave[k][at] = static_cast<std::uint8_t>(sampleBytes * ((V * m + t) / 3) + part);
        }
        w.pickSecond[at] = t % 3 == 1 ? 0x80 : 0;
        w.pickThird[at] = t % 3 == 2 ? 0x80 : 0;
    }
    return w;
}

constexpr StepPatterns kByteSteps = make_step_patterns(1);
constexpr StepPatterns kWordSteps = make_step_patterns(2);

[[gnu::always_inline]] KZ_AVX2 inline __m256i load(const std::uint8_t (&bytes)[32]) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes));
}

// The three 16-byte vectors of two runs, the first run in the low lanes.
[[gnu::always_inline]] KZ_AVX2 inline void load_runs(const unsigned char* src, __m256i (&in)[3]) {
    const auto* p = reinterpret_cast<const __m128i*>(src);
    for (int v = 0; v < 3; ++v) {
        in[v] = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(p + v)), _mm_loadu_si128(p + 3 + v), 1);
    }
}

// Channel k of each lane's run: position t holds the sample of the run's
// vector (A, B or C) whose position t is channel k's.
[[gnu::always_inline]] KZ_AVX2 inline __m256i split(const StepPatterns& w, int k, const __m256i (&in)[3]) {
    const __m256i ab = _mm256_blendv_epi8(in[0], in[1], load(w.splitFromB[k]));
    return _mm256_blendv_epi8(ab, in[2], load(w.splitFromC[k]));
}

// The three output blocks of each lane from the channels' shuffled samples
// v, block m taking channel (V * m + t) % 3 at position t, step = V % 3;
// then the blocks go out lane by lane.
[[gnu::always_inline]] KZ_AVX2 inline void blend_blocks(const StepPatterns& w, const __m256i (&v)[3], int step,
                                                        unsigned char* dst) {
    const __m256i second = load(w.pickSecond);
    const __m256i third = load(w.pickThird);
    const __m256i b0 = _mm256_blendv_epi8(_mm256_blendv_epi8(v[0], v[1], second), v[2], third);
    const int m1 = step;          // channel at t % 3 == 0 of block 1
    const int m2 = 2 * step % 3;  // ... of block 2
    const __m256i b1 = _mm256_blendv_epi8(_mm256_blendv_epi8(v[m1], v[(m1 + 1) % 3], second), v[(m1 + 2) % 3], third);
    const __m256i b2 = _mm256_blendv_epi8(_mm256_blendv_epi8(v[m2], v[(m2 + 1) % 3], second), v[(m2 + 2) % 3], third);
    auto* d = reinterpret_cast<__m256i*>(dst);
    _mm256_storeu_si256(d, _mm256_permute2x128_si256(b0, b1, 0x20));
    _mm256_storeu_si256(d + 1, _mm256_permute2x128_si256(b2, b0, 0x30));
    _mm256_storeu_si256(d + 2, _mm256_permute2x128_si256(b1, b2, 0x31));
}

// A row goes a block of pixels at a time, one pass per loop over the block,
// with the samples between passes held as floats in arrays on the stack:
// short, independent loop bodies let the processor overlap the long chains
// of dependent operations of neighbouring pixels.
constexpr int kBlock = 64;

struct Block {
    alignas(32) float c[3][kBlock];
};

[[gnu::always_inline]] KZ_AVX2 inline __m256 load8(const float* p) { return _mm256_load_ps(p); }

template <bool kOpen>
[[gnu::always_inline]] KZ_AVX2 inline void matrix_pass(const Avx2Passes& c, const Block& in, Block& out, int n) {
    for (int i = 0; i < n; i += 8) {
        const __m256 a0 = load8(in.c[0] + i);
        const __m256 a1 = load8(in.c[1] + i);
        const __m256 a2 = load8(in.c[2] + i);
        for (int r = 0; r < 3; ++r) {
            _mm256_store_ps(out.c[r] + i, matrix_pass<kOpen>(c, r, a0, a1, a2));
        }
    }
}

// One step's channel samples, narrowed with saturation to sample type T and,
// for open levels, raised to at least the last pass's sample for level 0.
template <typename T, bool kOpen>
[[gnu::always_inline]] KZ_AVX2 inline __m256i narrowed(const __m256i (&quads)[4], int lowest) {
    if constexpr (sizeof(T) == 1) {
        // Signed saturation to 16 bits first: the unsigned pack to bytes
        // reads its words as signed.
        const __m256i samples =
            _mm256_packus_epi16(_mm256_packs_epi32(quads[0], quads[1]), _mm256_packs_epi32(quads[2], quads[3]));
        return kOpen ? _mm256_max_epu8(samples, _mm256_set1_epi8(static_cast<char>(lowest))) : samples;
    } else {
        const __m256i samples = _mm256_packus_epi32(quads[0], quads[1]);
        return kOpen ? _mm256_max_epu16(samples, _mm256_set1_epi16(static_cast<short>(lowest))) : samples;
    }
}

template <typename T, Diagonal kMode, bool kOpen>
KZ_AVX2 void sweep_row_avx2(const unsigned char* src, unsigned char* dst, int width, const ColourPasses& p) {
    constexpr int kSize = static_cast<int>(sizeof(T));
    constexpr int kLane = 16 / kSize;  // samples per lane
    constexpr int kStep = 2 * kLane;   // pixels per step
    constexpr int kQuads = kLane / 4;
    const StepPatterns& w = kSize == 1 ? kByteSteps : kWordSteps;
    const Avx2Passes c = broadcast(p, kMaxSample<T>);
    const int runs = width / kStep * kStep;
    Block a, b;
    for (int x0 = 0; x0 < runs; x0 += kBlock) {
        const int n = runs - x0 < kBlock ? runs - x0 : kBlock;
        for (int i = 0; i < n; i += kStep) {
            __m256i in[3];
            load_runs(src + 3 * kSize * static_cast<std::ptrdiff_t>(x0 + i), in);
            for (int k = 0; k < 3; ++k) {
                const __m256i channel = split(w, k, in);
                for (int q = 0; q < kQuads; ++q) {
                    const __m256 levels = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(channel, load(w.widen[k][q])));
                    _mm256_store_ps(a.c[k] + i + 8 * q, gains_pass<kMode>(c, k, levels));
                }
            }
        }
        matrix_pass<kOpen>(c, a, b, n);
        for (int i = 0; i < n; i += kStep) {
            __m256i channels[3];
            for (int k = 0; k < 3; ++k) {
                __m256i quads[4] = {};
                for (int q = 0; q < kQuads; ++q) {
                    quads[q] = gain_offset_pass<kMode>(c, load8(b.c[k] + i + 8 * q));
                }
                channels[k] = _mm256_shuffle_epi8(narrowed<T, kOpen>(quads, c.lowest), load(w.weave[k]));
            }
            blend_blocks(w, channels, kLane % 3, dst + 3 * kSize * static_cast<std::ptrdiff_t>(x0 + i));
        }
    }
    sweep_pixels<T>(src, dst, runs, width, p);
}

// ---------------------------------------------------------------------------
// AVX-512: groups of 64 one-byte or 32 two-byte pixels
//
// A group is three 64-byte vectors. Each channel is gathered into one vector
// by a two-source byte or word permute of the first two vectors merged with a
// permute of the third, and woven back the same way (Weave below). For
// one-byte samples the gains pass and the gain-and-offset pass each map a
// sample to a sample, so they are 256-entry tables built with the exact
// scalar rule and looked up with byte permutes: only the matrix pass is
// float arithmetic. Two-byte samples take the passes as the AVX2 kernels do,
// sixteen lanes at a time. The last group of a row is loaded and stored
// through masks, so no byte beyond the row is touched.

#define KZ_AVX512 KZ_TARGET_AVX512

// Permute indices for gathering channel k (split) and for weaving output
// vector m (weave), V samples per vector.
template <int V>
struct GroupIndices {
    std::uint16_t splitFromFirstTwo[3][V];  // sample 3p + k of the first two vectors
    std::uint16_t splitFromThird[3][V];     // ... or of the third
    std::uint64_t splitThirdMask[3];
    std::uint16_t weaveFromFirstTwo[3][V];  // channel 0 (p) or 1 (V + p)
    std::uint16_t weaveFromThird[3][V];     // channel 2
    std::uint64_t weaveThirdMask[3];
};

template <int V>
constexpr GroupIndices<V> make_group_indices() {
    GroupIndices<V> t = {};
    for (int k = 0; k < 3; ++k) {
        t.splitThirdMask[k] = 0;
        t.weaveThirdMask[k] = 0;
        for (int p = 0; p < V; ++p) {
            const int q = 3 * p + k;
            t.splitFromFirstTwo[k][p] = static_cast<std::uint16_t>(q < 2 * V ? q : 0);
            t.splitFromThird[k][p] = static_cast<std::uint16_t>(q < 2 * V ? 0 : q - 2 * V);
            if (q >= 2 * V) {
                t.splitThirdMask[k] |= std::uint64_t{1} << p;
            }
        }
        for (int j = 0; j < V; ++j) {
            const int q = k * V + j;
            const int pixel = q / 3;
            const int channel = q % 3;
            t.weaveFromFirstTwo[k][j] = static_cast<std::uint16_t>(channel == 1 ? V + pixel : pixel);
            t.weaveFromThird[k][j] = static_cast<std::uint16_t>(pixel);
            if (channel == 2) {
                t.weaveThirdMask[k] |= std::uint64_t{1} << j;
            }
        }
    }
    return t;
}

constexpr GroupIndices<64> kByteGroup = make_group_indices<64>();
constexpr GroupIndices<32> kWordGroup = make_group_indices<32>();

template <int V>
KZ_AVX512 inline __m512i index_vector(const std::uint16_t (&idx)[V]) {
    alignas(64) std::uint8_t bytes[64];
    for (int j = 0; j < V; ++j) {
        if constexpr (V == 64) {
            bytes[j] = static_cast<std::uint8_t>(idx[j]);
        } else {
            std::memcpy(bytes + 2 * j, &idx[j], 2);
        }
    }
    return _mm512_load_si512(bytes);
}

// The permutes of one sample size, in registers.
struct GroupPermutes {
    __m512i splitAB[3], splitC[3], weaveAB[3], weaveC[3];
    std::uint64_t splitMask[3], weaveMask[3];
};

template <int V>
KZ_AVX512 GroupPermutes load_permutes(const GroupIndices<V>& t) {
    GroupPermutes g;
    for (int k = 0; k < 3; ++k) {
        g.splitAB[k] = index_vector<V>(t.splitFromFirstTwo[k]);
        g.splitC[k] = index_vector<V>(t.splitFromThird[k]);
        g.weaveAB[k] = index_vector<V>(t.weaveFromFirstTwo[k]);
        g.weaveC[k] = index_vector<V>(t.weaveFromThird[k]);
        g.splitMask[k] = t.splitThirdMask[k];
        g.weaveMask[k] = t.weaveThirdMask[k];
    }
    return g;
}

// Byte masks of the three vectors of a group of n bytes (n at most 192).
struct GroupMasks {
    __mmask64 vector[3];
};

inline GroupMasks group_masks(std::ptrdiff_t n) {
    GroupMasks m;
    for (int v = 0; v < 3; ++v) {
        const std::ptrdiff_t bytes = n - 64 * v;
        m.vector[v] = bytes >= 64 ? ~__mmask64{0} : bytes <= 0 ? __mmask64{0} : (__mmask64{1} << bytes) - 1;
    }
    return m;
}

// Whole groups take plain loads and stores, which are faster than masked
// ones on some processors; the masks serve the last group of a row.
[[gnu::always_inline]] KZ_AVX512 inline void load_group(const unsigned char* src, bool whole, const GroupMasks& m,
                                                        __m512i (&in)[3]) {
    for (int v = 0; v < 3; ++v) {
        in[v] = whole ? _mm512_loadu_si512(src + 64 * v) : _mm512_maskz_loadu_epi8(m.vector[v], src + 64 * v);
    }
}

[[gnu::always_inline]] KZ_AVX512 inline void store_group(unsigned char* dst, bool whole, const GroupMasks& m,
                                                         const __m512i (&out)[3]) {
    for (int v = 0; v < 3; ++v) {
        if (whole) {
            _mm512_storeu_si512(dst + 64 * v, out[v]);
        } else {
            _mm512_mask_storeu_epi8(dst + 64 * v, m.vector[v], out[v]);
        }
    }
}

// A 256-entry byte table in four registers.
struct ByteTable {
    __m512i part[4];
};

[[gnu::always_inline]] KZ_AVX512 inline __m512i look_up(const ByteTable& t, __m512i index) {
    const __m512i low = _mm512_permutex2var_epi8(t.part[0], index, t.part[1]);
    const __m512i high = _mm512_permutex2var_epi8(t.part[2], index, t.part[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high);
}

// One-byte samples: what the gains pass makes of each channel's levels, and
// the gain-and-offset pass of every level, by the scalar rule.
struct ByteTables {
    alignas(64) std::uint8_t gains[3][256];
    alignas(64) std::uint8_t gainOffset[256];
};

ByteTables byte_tables(const ColourPasses& p) {
    ByteTables t;
    for (int v = 0; v < 256; ++v) {
        const float c = static_cast<float>(v);
        for (int k = 0; k < 3; ++k) {
            t.gains[k][v] =
                static_cast<std::uint8_t>(static_cast<int>(saturated_level(p.gains[k] * c + p.gainsOffset, 255.0f)));
        }
        t.gainOffset[v] =
            static_cast<std::uint8_t>(static_cast<int>(saturated_level(p.globalGain * c + p.globalOffset, 255.0f)));
    }
    return t;
}

KZ_AVX512 ByteTable load_table(const std::uint8_t (&bytes)[256]) {
    ByteTable t;
    for (int i = 0; i < 4; ++i) {
        t.part[i] = _mm512_load_si512(bytes + 64 * i);
    }
    return t;
}

struct Avx512Matrix {
    __m512 m[3][3];
    __m512 tolerance, zero, maxValue;
};

KZ_AVX512 Avx512Matrix broadcast_matrix(const ColourPasses& p, float maxValue) {
    Avx512Matrix v;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            v.m[r][c] = _mm512_set1_ps(p.matrix[r][c]);
        }
    }
    v.tolerance = _mm512_set1_ps(kz::primkit::kTwistTolerance);
    v.zero = _mm512_setzero_ps();
    v.maxValue = _mm512_set1_ps(maxValue);
    return v;
}

// max(v, 0) gives its second operand for a NaN, as v > 0 ? v : 0 does.
template <bool kLowerBound = true>
[[gnu::always_inline]] KZ_AVX512 inline __m512 saturated_level(__m512 v, __m512 tolerance, __m512 zero,
                                                               __m512 maxValue) {
    v = _mm512_add_ps(v, tolerance);
    if constexpr (kLowerBound) {
        v = _mm512_max_ps(v, zero);
    }
    return _mm512_min_ps(v, maxValue);
}

// The matrix pass's level of output channel r, before truncation; open as
// the AVX2 matrix pass's.
template <bool kOpen = false>
[[gnu::always_inline]] KZ_AVX512 inline __m512 matrix_level(const Avx512Matrix& c, int r, __m512 a0, __m512 a1,
                                                            __m512 a2) {
    const __m512 v = _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(c.m[r][0], a0), _mm512_mul_ps(c.m[r][1], a1)),
                                   _mm512_mul_ps(c.m[r][2], a2));
    if constexpr (kOpen) {
        return _mm512_add_ps(v, c.tolerance);
    } else {
        return saturated_level(v, c.tolerance, c.zero, c.maxValue);
    }
}

[[gnu::always_inline]] KZ_AVX512 inline __m512i split(const GroupPermutes& g, int k, const __m512i (&in)[3],
                                                      bool words) {
    if (words) {
        const __m512i ab = _mm512_permutex2var_epi16(in[0], g.splitAB[k], in[1]);
        return _mm512_mask_permutexvar_epi16(ab, static_cast<__mmask32>(g.splitMask[k]), g.splitC[k], in[2]);
    }
    const __m512i ab = _mm512_permutex2var_epi8(in[0], g.splitAB[k], in[1]);
    return _mm512_mask_permutexvar_epi8(ab, g.splitMask[k], g.splitC[k], in[2]);
}

[[gnu::always_inline]] KZ_AVX512 inline void weave(const GroupPermutes& g, const __m512i (&channel)[3], bool words,
                                                   __m512i (&out)[3]) {
    for (int m = 0; m < 3; ++m) {
        if (words) {
            const __m512i ab = _mm512_permutex2var_epi16(channel[0], g.weaveAB[m], channel[1]);
            out[m] = _mm512_mask_permutexvar_epi16(ab, static_cast<__mmask32>(g.weaveMask[m]), g.weaveC[m], channel[2]);
        } else {
            const __m512i ab = _mm512_permutex2var_epi8(channel[0], g.weaveAB[m], channel[1]);
            out[m] = _mm512_mask_permutexvar_epi8(ab, g.weaveMask[m], g.weaveC[m], channel[2]);
        }
    }
}

KZ_AVX512 void sweep_rows_avx512_8u(const unsigned char* src, int srcPitch, unsigned char* dst, int dstPitch,
                                    IppiSize size, const ColourPasses& p) {
    const GroupPermutes g = load_permutes(kByteGroup);
    const ByteTables bytes = byte_tables(p);
    const ByteTable gains[3] = {load_table(bytes.gains[0]), load_table(bytes.gains[1]), load_table(bytes.gains[2])};
    const ByteTable gainOffset = load_table(bytes.gainOffset);
    const Avx512Matrix c = broadcast_matrix(p, 255.0f);
    const std::ptrdiff_t rowBytes = 3 * static_cast<std::ptrdiff_t>(size.width);
    for (int y = 0; y < size.height; ++y) {
        const unsigned char* s = src + static_cast<std::ptrdiff_t>(y) * srcPitch;
        unsigned char* d = dst + static_cast<std::ptrdiff_t>(y) * dstPitch;
        for (std::ptrdiff_t i = 0; i < rowBytes; i += 192) {
            const bool whole = rowBytes - i >= 192;
            const GroupMasks masks = group_masks(rowBytes - i);
            __m512i in[3];
            load_group(s + i, whole, masks, in);
            // Channel k's 64 levels after the gains pass, as 4 x 16 floats.
            __m512 a[3][4];
            for (int k = 0; k < 3; ++k) {
                const __m512i levels = look_up(gains[k], split(g, k, in, false));
                // The lane numbers must be constants where the loop is not unrolled.
                const __m128i quarter[4] = {_mm512_extracti32x4_epi32(levels, 0), _mm512_extracti32x4_epi32(levels, 1),
                                            _mm512_extracti32x4_epi32(levels, 2), _mm512_extracti32x4_epi32(levels, 3)};
                for (int q = 0; q < 4; ++q) {
                    a[k][q] = _mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(quarter[q]));
                }
            }
            __m512i channel[3];
            for (int r = 0; r < 3; ++r) {
                __m128i part[4];
                for (int q = 0; q < 4; ++q) {
                    // Levels lie in 0 .. 255: conversion truncates them, narrowing keeps them.
                    part[q] = _mm512_cvtepi32_epi8(_mm512_cvttps_epi32(matrix_level(c, r, a[0][q], a[1][q], a[2][q])));
                }
                __m512i levels = _mm512_castsi128_si512(part[0]);
                levels = _mm512_inserti32x4(levels, part[1], 1);
                levels = _mm512_inserti32x4(levels, part[2], 2);
                levels = _mm512_inserti32x4(levels, part[3], 3);
                channel[r] = look_up(gainOffset, levels);
            }
            __m512i out[3];
            weave(g, channel, false, out);
            store_group(d + i, whole, masks, out);
        }
    }
}

struct Avx512Diagonal {
    __m512 gains[3], gainsOffset, gainsOffsetFused, globalGain, globalOffset, globalOffsetFused;
};

KZ_AVX512 Avx512Diagonal broadcast_diagonal(const ColourPasses& p) {
    Avx512Diagonal v;
    for (int k = 0; k < 3; ++k) {
        v.gains[k] = _mm512_set1_ps(p.gains[k]);
    }
    v.gainsOffset = _mm512_set1_ps(p.gainsOffset);
    v.gainsOffsetFused = _mm512_set1_ps(fused_offset(p.gainsOffset));
    v.globalGain = _mm512_set1_ps(p.globalGain);
    v.globalOffset = _mm512_set1_ps(p.globalOffset);
    v.globalOffsetFused = _mm512_set1_ps(fused_offset(p.globalOffset));
    return v;
}

[[gnu::always_inline]] KZ_AVX512 inline __m512 truncated(__m512 level) {
    return _mm512_roundscale_ps(level, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}

// As gains_pass and gain_offset_pass of the AVX2 kernels, sixteen lanes wide.
template <Diagonal kMode>
[[gnu::always_inline]] KZ_AVX512 inline __m512 gains_pass(const Avx512Diagonal& d, const Avx512Matrix& c, int k,
                                                          __m512 v) {
    if constexpr (kMode == Diagonal::kFused) {
        return truncated(_mm512_min_ps(_mm512_fmadd_ps(d.gains[k], v, d.gainsOffsetFused), c.maxValue));
    } else {
        const __m512 sum = _mm512_add_ps(_mm512_mul_ps(d.gains[k], v), d.gainsOffset);
        return truncated(saturated_level<kMode == Diagonal::kExact>(sum, c.tolerance, c.zero, c.maxValue));
    }
}

template <Diagonal kMode>
[[gnu::always_inline]] KZ_AVX512 inline __m512i gain_offset_pass(const Avx512Diagonal& d, const Avx512Matrix& c,
                                                                 __m512 v) {
    if constexpr (kMode == Diagonal::kFused) {
        return _mm512_cvttps_epi32(_mm512_fmadd_ps(d.globalGain, v, d.globalOffsetFused));
    } else {
        v = _mm512_add_ps(_mm512_mul_ps(d.globalGain, v), d.globalOffset);
        if constexpr (kMode == Diagonal::kUnbounded) {
            return _mm512_cvttps_epi32(_mm512_add_ps(v, c.tolerance));
        } else {
            return _mm512_cvttps_epi32(saturated_level(v, c.tolerance, c.zero, c.maxValue));
        }
    }
}

template <Diagonal kMode, bool kOpen>
KZ_AVX512 void sweep_rows_avx512_16u(const unsigned char* src, int srcPitch, unsigned char* dst, int dstPitch,
                                     IppiSize size, const ColourPasses& p) {
    const GroupPermutes g = load_permutes(kWordGroup);
    const Avx512Matrix c = broadcast_matrix(p, 65535.0f);
    const Avx512Diagonal dg = broadcast_diagonal(p);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i lowest = _mm512_set1_epi16(static_cast<short>(lowest_sample(p, 65535.0f)));
    const std::ptrdiff_t rowBytes = 6 * static_cast<std::ptrdiff_t>(size.width);
    for (int y = 0; y < size.height; ++y) {
        const unsigned char* s = src + static_cast<std::ptrdiff_t>(y) * srcPitch;
        unsigned char* d = dst + static_cast<std::ptrdiff_t>(y) * dstPitch;
        for (std::ptrdiff_t i = 0; i < rowBytes; i += 192) {
            const bool whole = rowBytes - i >= 192;
            const GroupMasks masks = group_masks(rowBytes - i);
            __m512i in[3];
            load_group(s + i, whole, masks, in);
            __m512 a[3][2];
            for (int k = 0; k < 3; ++k) {
                const __m512i samples = split(g, k, in, true);
                const __m256i half[2] = {_mm512_extracti64x4_epi64(samples, 0), _mm512_extracti64x4_epi64(samples, 1)};
                for (int h = 0; h < 2; ++h) {
                    a[k][h] = gains_pass<kMode>(dg, c, k, _mm512_cvtepi32_ps(_mm512_cvtepu16_epi32(half[h])));
                }
            }
            __m512i channel[3];
            for (int r = 0; r < 3; ++r) {
                __m256i half[2];
                for (int h = 0; h < 2; ++h) {
                    const __m512 b = truncated(matrix_level<kOpen>(c, r, a[0][h], a[1][h], a[2][h]));
                    // Saturation to 0 .. 65535 as an integer clamp: the value
                    // is below 2^31 in size wherever the packs may saturate.
                    half[h] = _mm512_cvtusepi32_epi16(_mm512_max_epi32(gain_offset_pass<kMode>(dg, c, b), zero));
                }
                channel[r] = _mm512_inserti64x4(_mm512_castsi256_si512(half[0]), half[1], 1);
                if constexpr (kOpen) {
                    channel[r] = _mm512_max_epu16(channel[r], lowest);
                }
            }
            __m512i out[3];
            weave(g, channel, true, out);
            store_group(d + i, whole, masks, out);
        }
    }
}

#undef KZ_AVX512
#undef KZ_AVX2
// The forms the coefficients allow: how the two one-to-one passes are
// computed and whether the matrix pass leaves its levels open.
struct Forms {
    Diagonal diagonal;
    bool openLevels;
};

Forms forms_for(const ColourPasses& p, float maxValue) {
    Diagonal diagonal = Diagonal::kExact;
    if (fused_forms_exact(p, maxValue)) {
        diagonal = Diagonal::kFused;
    } else if (gains_cannot_go_below_zero(p) && packs_can_saturate(p, maxValue)) {
        diagonal = Diagonal::kUnbounded;
    }
    return {diagonal, diagonal != Diagonal::kExact && last_pass_bounds_the_matrix(p, maxValue)};
}

// The check runs over 65536 values for two-byte samples; a pipeline passes
// the same coefficients frame after frame, so each thread keeps its last
// answer per sample size.
Forms cached_forms_for(const ColourPasses& p, float maxValue) {
    struct Last {
        bool valid = false;
        ColourPasses passes;
        Forms forms;
    };
    thread_local Last last[2];
    Last& l = last[maxValue == 255.0f ? 0 : 1];
    if (!l.valid || std::memcmp(&l.passes, &p, sizeof p) != 0) {
        l.passes = p;
        l.forms = forms_for(p, maxValue);
        l.valid = true;
    }
    return l.forms;
}

// The kernels of one level and sample size, for every form.
using RowKernel = void (*)(const unsigned char*, unsigned char*, int, const ColourPasses&);
using ImageKernel = void (*)(const unsigned char*, int, unsigned char*, int, IppiSize, const ColourPasses&);

template <typename T>
struct Avx2Rows {
    template <Diagonal kMode, bool kOpen>
    static constexpr RowKernel kernel() {
        return sweep_row_avx2<T, kMode, kOpen>;
    }
};

struct Avx512WordImages {
    template <Diagonal kMode, bool kOpen>
    static constexpr ImageKernel kernel() {
        return sweep_rows_avx512_16u<kMode, kOpen>;
    }
};

// The exact forms never leave the levels open: the packs do not saturate there.
template <typename Family>
auto kernel_for(Forms forms) {
    switch (forms.diagonal) {
    case Diagonal::kFused:
        return forms.openLevels ? Family::template kernel<Diagonal::kFused, true>()
                                : Family::template kernel<Diagonal::kFused, false>();
    case Diagonal::kUnbounded:
        return forms.openLevels ? Family::template kernel<Diagonal::kUnbounded, true>()
                                : Family::template kernel<Diagonal::kUnbounded, false>();
    case Diagonal::kExact:
        break;
    }
    return Family::template kernel<Diagonal::kExact, false>();
}

// Every row of an interleaved image through one row kernel; rows are byte addresses.
template <typename Row>
void sweep_rows(const unsigned char* src, int srcPitch, unsigned char* dst, int dstPitch, IppiSize size, Row row) {
    for (int y = 0; y < size.height; ++y) {
        row(src + static_cast<std::ptrdiff_t>(y) * srcPitch, dst + static_cast<std::ptrdiff_t>(y) * dstPitch,
            size.width);
    }
}

// Every row through the kernel of the current level and the form the coefficients allow.
template <typename T>
void sweep(const unsigned char* src, int srcPitch, unsigned char* dst, int dstPitch, IppiSize size,
           const ColourPasses& p) {
    const kz::CpuLevel level = kz::cpu_level();
    if (level == kz::CpuLevel::kAvx512 && sizeof(T) == 1) {
        sweep_rows_avx512_8u(src, srcPitch, dst, dstPitch, size, p);
        return;
    }
    if (level < kz::CpuLevel::kAvx2) {
        sweep_rows(src, srcPitch, dst, dstPitch, size, [&](const unsigned char* s, unsigned char* d, int width) {
            kz::run_at<PlainRow<T>>(level, s, d, width, &p);
        });
        return;
    }
    const Forms forms = cached_forms_for(p, kMaxSample<T>);
    if (level == kz::CpuLevel::kAvx512) {
        kernel_for<Avx512WordImages>(forms)(src, srcPitch, dst, dstPitch, size, p);
        return;
    }
    const RowKernel kernel = kernel_for<Avx2Rows<T>>(forms);
    sweep_rows(src, srcPitch, dst, dstPitch, size,
               [&](const unsigned char* s, unsigned char* d, int width) { kernel(s, d, width, p); });
}

}  // namespace

void colour_sweep_8u(const std::uint8_t* src, int srcPitch, std::uint8_t* dst, int dstPitch, IppiSize size,
                     const ColourPasses& p) {
    sweep<std::uint8_t>(src, srcPitch, dst, dstPitch, size, p);
}

void colour_sweep_16u(const std::uint8_t* src, int srcPitch, std::uint8_t* dst, int dstPitch, IppiSize size,
                      const ColourPasses& p) {
    sweep<std::uint16_t>(src, srcPitch, dst, dstPitch, size, p);
}

}  // namespace kz::pixkit
