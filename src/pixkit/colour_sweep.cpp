// The three colour-processing passes in one sweep over interleaved rows, rounded as the primitives round.
//
// Every sample must come out exactly as three colour-twist passes of the
// primitives leave it, so no multiply and add may be fused (the library
// builds with -ffp-contract=off); the vectoriser may assume that
// floating-point operations do not trap (which changes no value) so that it
// can turn the saturation into selects.
#pragma GCC optimize("no-trapping-math")
#include "colour_internal.h"

#include "cpu_dispatch.h"
#include "primkit.h"

#include <immintrin.h>

#include <cmath>
#include <cstddef>
#include <cstring>

namespace pixkit {
namespace {

// Each pass ends as the primitive ends it: add the tolerance, saturate to the
// sample range, truncate. Between passes the sample is carried as a float,
// which holds every sample value exactly. Two shortcuts leave every result as
// the primitive's full row gives it: the diagonal passes skip their zero
// products, and the matrix pass skips adding its zero offset; adding +0 to a
// sum changes at most the sign of a zero, which the tolerance then removes,
// and the samples are finite and not negative, so every zero product is +0.

// The level a pass stores, before truncation: as primkit::twistLevel after
// its sum.
[[gnu::always_inline]] inline float saturated_level(float v, float maxValue)
{
    v = v + primkit::kTwistTolerance;
    v = v > 0.0f ? v : 0.0f;  // also NaN
    return v < maxValue ? v : maxValue;
}

// Levels lie in 0 .. the sample maximum, so converting to int truncates them
// and converting back gives the stored sample exactly.
[[gnu::always_inline]] inline float stored(float level)
{
    return static_cast<float>(static_cast<int>(level));
}

// The three passes on the channels of one pixel; returns the last pass's
// levels in c0, c1, c2.
[[gnu::always_inline]] inline void three_passes(const ColourPasses& p, float maxValue, float& c0, float& c1,
                                                float& c2)
{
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

template <typename T>
[[gnu::always_inline]] inline void sweep_pixels(const T* src, T* dst, int from, int to, const ColourPasses& p)
{
    for (int x = from; x < to; ++x) {
        const std::ptrdiff_t i = 3 * static_cast<std::ptrdiff_t>(x);
        float c0 = load_sample(src + i);
        float c1 = load_sample(src + i + 1);
        float c2 = load_sample(src + i + 2);
        three_passes(p, kMaxSample<T>, c0, c1, c2);
        store_sample(dst + i, static_cast<T>(static_cast<int>(c0)));
        store_sample(dst + i + 1, static_cast<T>(static_cast<int>(c1)));
        store_sample(dst + i + 2, static_cast<T>(static_cast<int>(c2)));
    }
}

// ---------------------------------------------------------------------------
// AVX2: eight float lanes per channel
//
// A run of three 16-byte vectors holds 16 one-byte or 8 two-byte pixels;
// sample q of the run is channel q % 3 of pixel q / 3, at position q mod V of
// vector q / V (V samples per vector). A channel is split out by blending the
// three vectors so that every position holds that channel's sample, then
// shuffling each pixel's sample into its own 32-bit lane; weaving back blends
// the three channels' samples after shuffling each into its place. The
// patterns follow from that rule and are built at compile time.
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
};

// The two passes' offsets with the tolerance added, as the fused forms use them.
float fused_offset(float offset)
{
    return offset + primkit::kTwistTolerance;
}

KZ_AVX2 Avx2Passes broadcast(const ColourPasses& p, float maxValue)
{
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
    v.tolerance = _mm256_set1_ps(primkit::kTwistTolerance);
    v.zero = _mm256_setzero_ps();
    v.maxValue = _mm256_set1_ps(maxValue);
    v.gainsOffsetFused = _mm256_set1_ps(fused_offset(p.gainsOffset));
    v.globalOffsetFused = _mm256_set1_ps(fused_offset(p.globalOffset));
    return v;
}

// How the gains pass and the gain-and-offset pass are computed.
enum class Diagonal {
    kExact,      // as the primitive: both bounds in each pass
    kUnbounded,  // no lower bound in the gains pass, saturation in the packs
    kFused,      // fused forms, saturation in the packs
};

bool gains_cannot_go_below_zero(const ColourPasses& p)
{
    for (float g : p.gains) {
        if (!(std::isfinite(g) && g >= 0.0f)) {
            return false;
        }
    }
    return p.gainsOffset >= 0.0f;
}

bool packs_can_saturate(const ColourPasses& p, float maxValue)
{
    return std::isfinite(p.globalGain) && std::isfinite(p.globalOffset) &&
           std::fabs(p.globalGain) * maxValue + std::fabs(p.globalOffset) < 1.0e9f;
}

// max(v, 0) gives its second operand for a NaN, as v > 0 ? v : 0 does.
template <bool kLowerBound = true>
KZ_AVX2 [[gnu::always_inline]] inline __m256 saturated_level(__m256 v, const Avx2Passes& c)
{
    v = _mm256_add_ps(v, c.tolerance);
    if constexpr (kLowerBound) {
        v = _mm256_max_ps(v, c.zero);
    }
    return _mm256_min_ps(v, c.maxValue);
}

KZ_AVX2 [[gnu::always_inline]] inline __m256 stored(__m256 level)
{
    return _mm256_round_ps(level, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}

template <Diagonal kMode>
KZ_AVX2 [[gnu::always_inline]] inline __m256 gains_pass(const Avx2Passes& c, int k, __m256 v)
{
    if constexpr (kMode == Diagonal::kFused) {
        return stored(_mm256_min_ps(_mm256_fmadd_ps(c.gains[k], v, c.gainsOffsetFused), c.maxValue));
    } else {
        const __m256 sum = _mm256_add_ps(_mm256_mul_ps(c.gains[k], v), c.gainsOffset);
        return stored(saturated_level<kMode == Diagonal::kExact>(sum, c));
    }
}

KZ_AVX2 [[gnu::always_inline]] inline __m256 matrix_pass(const Avx2Passes& c, int r, __m256 a0, __m256 a1,
                                                         __m256 a2)
{
    const __m256 v =
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(c.matrix[r][0], a0), _mm256_mul_ps(c.matrix[r][1], a1)),
                      _mm256_mul_ps(c.matrix[r][2], a2));
    return stored(saturated_level(v, c));
}

// The last pass's samples as 32-bit integers, saturated here or left for
// the packs.
template <Diagonal kMode>
KZ_AVX2 [[gnu::always_inline]] inline __m256i gain_offset_pass(const Avx2Passes& c, __m256 v)
{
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
KZ_AVX2 bool fused_forms_exact(const ColourPasses& p, float maxValue)
{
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

// Where pixel p's sample lies in a channel vector after the narrowing packs:
// the one-byte packs leave the pixels in the order 0-3, 8-11, 4-7, 12-15.
constexpr int packed_position(int sampleBytes, int p)
{
    if (sampleBytes == 2) {
        return p;
    }
    return p < 4 || p >= 12 ? p : p < 8 ? p + 4 : p - 4;
}

// splitFromB[k] and splitFromC[k] blend channel k's samples into one vector,
// widen[k][h] moves pixels 8h .. 8h + 7 of it into 32-bit lanes (both
// 128-bit lanes of the source holding the blended vector); weave[m] gathers
// output vector m's samples from each packed channel vector, weaveFrom1[m]
// and weaveFrom2[m] pick channel 1 and 2 where they belong.
struct Patterns {
    alignas(32) std::uint8_t splitFromB[3][32];
    alignas(32) std::uint8_t splitFromC[3][32];
    alignas(32) std::uint8_t widen[3][2][32];
    alignas(16) std::uint8_t weave[3][16];
    alignas(16) std::uint8_t weaveFrom1[3][16];
    alignas(16) std::uint8_t weaveFrom2[3][16];
};

constexpr Patterns make_patterns(int sampleBytes)
{
    Patterns t = {};
    const int V = 16 / sampleBytes;
    for (int byte = 0; byte < 16; ++byte) {
        const int j = byte / sampleBytes;     // sample position in a vector
        const int part = byte % sampleBytes;  // byte within the sample
        for (int k = 0; k < 3; ++k) {
            // Vector B holds samples V + j, vector C samples 2V + j.
            t.splitFromB[k][byte] = t.splitFromB[k][16 + byte] = (V + j) % 3 == k ? 0x80 : 0;
            t.splitFromC[k][byte] = t.splitFromC[k][16 + byte] = (2 * V + j) % 3 == k ? 0x80 : 0;
        }
        for (int m = 0; m < 3; ++m) {
            const int q = m * V + j;
            t.weave[m][byte] =
                static_cast<std::uint8_t>(packed_position(sampleBytes, q / 3) * sampleBytes + part);
            t.weaveFrom1[m][byte] = q % 3 == 1 ? 0x80 : 0;
            t.weaveFrom2[m][byte] = q % 3 == 2 ? 0x80 : 0;
        }
    }
    for (int k = 0; k < 3; ++k) {
        for (int h = 0; h < 2; ++h) {
            for (int byte = 0; byte < 32; ++byte) {
                // Lane i of the 32-bit lanes is pixel 8h + i; pixel p's
                // channel k is sample 3p + k, at position (3p + k) mod V.
                const int p = 8 * h + byte / 4;
                const int part = byte % 4;
                const int position = (3 * p + k) % V;
                t.widen[k][h][byte] =
                    part < sampleBytes ? static_cast<std::uint8_t>(position * sampleBytes + part) : 0x80;
            }
        }
    }
    return t;
}

constexpr Patterns kBytePatterns = make_patterns(1);
constexpr Patterns kWordPatterns = make_patterns(2);

KZ_AVX2 [[gnu::always_inline]] inline __m128i load(const std::uint8_t (&bytes)[16])
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
}

KZ_AVX2 [[gnu::always_inline]] inline __m256i load(const std::uint8_t (&bytes)[32])
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes));
}

// Channel k of the run, both 128-bit lanes holding it (as both lanes of
// every input vector hold that vector).
KZ_AVX2 [[gnu::always_inline]] inline __m256i split(const Patterns& t, int k, const __m256i (&in)[3])
{
    const __m256i ab = _mm256_blendv_epi8(in[0], in[1], load(t.splitFromB[k]));
    return _mm256_blendv_epi8(ab, in[2], load(t.splitFromC[k]));
}

KZ_AVX2 [[gnu::always_inline]] inline __m256 widen(const Patterns& t, int k, int h, __m256i channel)
{
    return _mm256_cvtepi32_ps(_mm256_shuffle_epi8(channel, load(t.widen[k][h])));
}

KZ_AVX2 [[gnu::always_inline]] inline __m128i weave(const Patterns& t, int m, const __m128i (&channels)[3])
{
    const __m128i s0 = _mm_shuffle_epi8(channels[0], load(t.weave[m]));
    const __m128i s1 = _mm_shuffle_epi8(channels[1], load(t.weave[m]));
    const __m128i s2 = _mm_shuffle_epi8(channels[2], load(t.weave[m]));
    return _mm_blendv_epi8(_mm_blendv_epi8(s0, s1, load(t.weaveFrom1[m])), s2, load(t.weaveFrom2[m]));
}

// Each 16-byte vector of the run into both 128-bit lanes.
KZ_AVX2 [[gnu::always_inline]] inline void load_run(const void* src, __m256i (&in)[3])
{
    const auto* p = static_cast<const __m128i*>(src);
    in[0] = _mm256_broadcastsi128_si256(_mm_loadu_si128(p));
    in[1] = _mm256_broadcastsi128_si256(_mm_loadu_si128(p + 1));
    in[2] = _mm256_broadcastsi128_si256(_mm_loadu_si128(p + 2));
}

KZ_AVX2 [[gnu::always_inline]] inline void store_run(void* dst, const __m128i (&out)[3])
{
    auto* p = static_cast<__m128i*>(dst);
    _mm_storeu_si128(p, out[0]);
    _mm_storeu_si128(p + 1, out[1]);
    _mm_storeu_si128(p + 2, out[2]);
}

// A row goes a block of pixels at a time, one pass per loop over the block,
// with the samples between passes held as floats in arrays on the stack:
// short, independent loop bodies let the processor overlap the long chains
// of dependent operations of neighbouring pixels.
constexpr int kBlock = 64;

struct Block {
    alignas(32) float c[3][kBlock];
};

KZ_AVX2 [[gnu::always_inline]] inline __m256 load8(const float* p)
{
    return _mm256_load_ps(p);
}

KZ_AVX2 [[gnu::always_inline]] inline void matrix_pass(const Avx2Passes& c, const Block& in, Block& out,
                                                       int n)
{
    for (int i = 0; i < n; i += 8) {
        const __m256 a0 = load8(in.c[0] + i);
        const __m256 a1 = load8(in.c[1] + i);
        const __m256 a2 = load8(in.c[2] + i);
        for (int r = 0; r < 3; ++r) {
            _mm256_store_ps(out.c[r] + i, matrix_pass(c, r, a0, a1, a2));
        }
    }
}

// Runs of 16 pixels: each channel's 16 bytes are two vectors of eight floats.
template <Diagonal kMode>
KZ_AVX2 void sweep_row_avx2(const std::uint8_t* src, std::uint8_t* dst, int width, const ColourPasses& p)
{
    const Avx2Passes c = broadcast(p, kMaxSample<std::uint8_t>);
    const Patterns& t = kBytePatterns;
    const int runs = width / 16 * 16;
    Block a, b;
    for (int x0 = 0; x0 < runs; x0 += kBlock) {
        const int n = runs - x0 < kBlock ? runs - x0 : kBlock;
        for (int i = 0; i < n; i += 16) {
            __m256i in[3];
            load_run(src + 3 * static_cast<std::ptrdiff_t>(x0 + i), in);
            for (int k = 0; k < 3; ++k) {
                const __m256i channel = split(t, k, in);
                _mm256_store_ps(a.c[k] + i, gains_pass<kMode>(c, k, widen(t, k, 0, channel)));
                _mm256_store_ps(a.c[k] + i + 8, gains_pass<kMode>(c, k, widen(t, k, 1, channel)));
            }
        }
        matrix_pass(c, a, b, n);
        for (int i = 0; i < n; i += 16) {
            __m128i channels[3];
            for (int k = 0; k < 3; ++k) {
                const __m256i low = gain_offset_pass<kMode>(c, load8(b.c[k] + i));
                const __m256i high = gain_offset_pass<kMode>(c, load8(b.c[k] + i + 8));
                // Signed saturation to 16 bits first: the unsigned pack to
                // bytes reads its words as signed.
                const __m256i words = _mm256_packs_epi32(low, high);
                channels[k] =
                    _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
            }
            const __m128i out[3] = {weave(t, 0, channels), weave(t, 1, channels), weave(t, 2, channels)};
            store_run(dst + 3 * static_cast<std::ptrdiff_t>(x0 + i), out);
        }
    }
    sweep_pixels(src, dst, runs, width, p);
}

// Runs of 8 pixels: each channel's eight words are one vector of eight floats.
template <Diagonal kMode>
KZ_AVX2 void sweep_row_avx2(const std::uint16_t* src, std::uint16_t* dst, int width, const ColourPasses& p)
{
    const Avx2Passes c = broadcast(p, kMaxSample<std::uint16_t>);
    const Patterns& t = kWordPatterns;
    const int runs = width / 8 * 8;
    Block a, b;
    for (int x0 = 0; x0 < runs; x0 += kBlock) {
        const int n = runs - x0 < kBlock ? runs - x0 : kBlock;
        for (int i = 0; i < n; i += 8) {
            __m256i in[3];
            load_run(src + 3 * static_cast<std::ptrdiff_t>(x0 + i), in);
            for (int k = 0; k < 3; ++k) {
                _mm256_store_ps(a.c[k] + i, gains_pass<kMode>(c, k, widen(t, k, 0, split(t, k, in))));
            }
        }
        matrix_pass(c, a, b, n);
        for (int i = 0; i < n; i += 8) {
            __m128i channels[3];
            for (int k = 0; k < 3; ++k) {
                const __m256i v = gain_offset_pass<kMode>(c, load8(b.c[k] + i));
                channels[k] = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
            }
            const __m128i out[3] = {weave(t, 0, channels), weave(t, 1, channels), weave(t, 2, channels)};
            store_run(dst + 3 * static_cast<std::ptrdiff_t>(x0 + i), out);
        }
    }
    sweep_pixels(src, dst, runs, width, p);
}

#undef KZ_AVX2

Diagonal diagonal_for(const ColourPasses& p, float maxValue)
{
    if (fused_forms_exact(p, maxValue)) {
        return Diagonal::kFused;
    }
    if (gains_cannot_go_below_zero(p) && packs_can_saturate(p, maxValue)) {
        return Diagonal::kUnbounded;
    }
    return Diagonal::kExact;
}

// The check runs over 65536 values for two-byte samples; a pipeline passes
// the same coefficients frame after frame, so each thread keeps its last
// answer per sample size.
Diagonal cached_diagonal_for(const ColourPasses& p, float maxValue)
{
    struct Last {
        bool valid = false;
        ColourPasses passes;
        Diagonal mode;
    };
    thread_local Last last[2];
    Last& l = last[maxValue == 255.0f ? 0 : 1];
    if (!l.valid || std::memcmp(&l.passes, &p, sizeof p) != 0) {
        l.passes = p;
        l.mode = diagonal_for(p, maxValue);
        l.valid = true;
    }
    return l.mode;
}

// Every row of an interleaved image through one row kernel.
template <typename T, typename Row>
void sweep_rows(const T* src, int srcPitch, T* dst, int dstPitch, IppiSize size, Row row)
{
    const auto* s = reinterpret_cast<const unsigned char*>(src);
    auto* d = reinterpret_cast<unsigned char*>(dst);
    for (int y = 0; y < size.height; ++y) {
        row(reinterpret_cast<const T*>(s + static_cast<std::ptrdiff_t>(y) * srcPitch),
            reinterpret_cast<T*>(d + static_cast<std::ptrdiff_t>(y) * dstPitch), size.width);
    }
}

// Every row through the plain pixel loop.
template <typename T>
void sweep_plain(const T* src, int srcPitch, T* dst, int dstPitch, IppiSize size, const ColourPasses& p)
{
    sweep_rows(src, srcPitch, dst, dstPitch, size,
               [&p](const T* s, T* d, int width) { sweep_pixels(s, d, 0, width, p); });
}

// Every row through the vector kernel the coefficients allow, where the processor has one.
template <typename T>
void sweep(const T* src, int srcPitch, T* dst, int dstPitch, IppiSize size, const ColourPasses& p)
{
    if (!kz::cpu_has_avx2_fma()) {
        sweep_plain(src, srcPitch, dst, dstPitch, size, p);
        return;
    }
    using RowKernel = void (*)(const T*, T*, int, const ColourPasses&);
    auto rows = [&](RowKernel kernel) {
        sweep_rows(src, srcPitch, dst, dstPitch, size,
                   [&](const T* s, T* d, int width) { kernel(s, d, width, p); });
    };
    switch (cached_diagonal_for(p, kMaxSample<T>)) {
    case Diagonal::kFused:
        rows(sweep_row_avx2<Diagonal::kFused>);
        break;
    case Diagonal::kUnbounded:
        rows(sweep_row_avx2<Diagonal::kUnbounded>);
        break;
    case Diagonal::kExact:
        rows(sweep_row_avx2<Diagonal::kExact>);
        break;
    }
}

}  // namespace

void colour_sweep_8u_plain(const std::uint8_t* src, int srcPitch, std::uint8_t* dst, int dstPitch,
                           IppiSize size, const ColourPasses& p)
{
    sweep_plain(src, srcPitch, dst, dstPitch, size, p);
}

void colour_sweep_16u_plain(const std::uint16_t* src, int srcPitch, std::uint16_t* dst, int dstPitch,
                            IppiSize size, const ColourPasses& p)
{
    sweep_plain(src, srcPitch, dst, dstPitch, size, p);
}

void colour_sweep_8u(const std::uint8_t* src, int srcPitch, std::uint8_t* dst, int dstPitch, IppiSize size,
                     const ColourPasses& p)
{
    sweep(src, srcPitch, dst, dstPitch, size, p);
}

void colour_sweep_16u(const std::uint16_t* src, int srcPitch, std::uint16_t* dst, int dstPitch, IppiSize size,
                      const ColourPasses& p)
{
    sweep(src, srcPitch, dst, dstPitch, size, p);
}

}  // namespace pixkit
