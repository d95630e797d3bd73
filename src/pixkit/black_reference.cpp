// Black-reference subtraction: a dark frame taken from every raw frame in place.
#include "kzblackreference.h"

#include "cpu_dispatch.h"
#include "unaligned.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <immintrin.h>

namespace {

using kz::CpuLevel;

// GCC before version 14 does not turn saturating arithmetic into the vector
// instructions made for it, so the whole-register part of each run uses them
// directly, at the widest level the processor has; the rest of the run takes
// the plain loop, which states the result.

// image[i] = max(image[i] - reference[i], 0) over one run of bytes.
void subtract_bytes_tail(std::uint8_t* image, const std::uint8_t* reference, std::ptrdiff_t i, std::ptrdiff_t n) {
    for (; i < n; ++i) {
        image[i] = static_cast<std::uint8_t>(std::max(image[i] - reference[i], 0));
    }
}

KZ_TARGET_AVX512 void subtract_bytes_avx512(std::uint8_t* image, const std::uint8_t* reference, std::ptrdiff_t n) {
    std::ptrdiff_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m512i a = _mm512_loadu_si512(image + i);
        const __m512i b = _mm512_loadu_si512(reference + i);
        _mm512_storeu_si512(image + i, _mm512_subs_epu8(a, b));
    }
    subtract_bytes_tail(image, reference, i, n);
}

KZ_TARGET_AVX2 void subtract_bytes_avx2(std::uint8_t* image, const std::uint8_t* reference, std::ptrdiff_t n) {
    std::ptrdiff_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(image + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(reference + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(image + i), _mm256_subs_epu8(a, b));
    }
    subtract_bytes_tail(image, reference, i, n);
}

void subtract_bytes_sse2(std::uint8_t* image, const std::uint8_t* reference, std::ptrdiff_t n) {
    std::ptrdiff_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(image + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(reference + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(image + i), _mm_subs_epu8(a, b));
    }
    subtract_bytes_tail(image, reference, i, n);
}

void subtract_bytes(std::uint8_t* image, const std::uint8_t* reference, std::ptrdiff_t n) {
    switch (kz::cpu_level()) {
    case CpuLevel::kAvx512:
        return subtract_bytes_avx512(image, reference, n);
    case CpuLevel::kAvx2:
        return subtract_bytes_avx2(image, reference, n);
    case CpuLevel::kSse42:
    case CpuLevel::kBaseline:
        break;
    }
    subtract_bytes_sse2(image, reference, n);
}

// Two-byte runs are byte addresses: the buffers need not be sample aligned.
// image[i] = image[i] - reference[i] on signed 16-bit values, saturated, then
// floored at 0: the whole operation in one pass.
void subtract_floored_tail(std::uint8_t* image, const std::uint8_t* reference, std::ptrdiff_t i, std::ptrdiff_t n) {
    for (; i < n; ++i) {
        const int v = kz::load_at<std::int16_t>(image, i) - kz::load_at<std::int16_t>(reference, i);
        kz::store_at<std::int16_t>(image, i, static_cast<std::int16_t>(std::clamp(v, 0, 32767)));
    }
}

KZ_TARGET_AVX512 void subtract_floored_avx512(std::uint8_t* image, const std::uint8_t* reference, std::ptrdiff_t n) {
    const __m512i zero = _mm512_setzero_si512();
    std::ptrdiff_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m512i a = _mm512_loadu_si512(image + 2 * i);
        const __m512i b = _mm512_loadu_si512(reference + 2 * i);
        _mm512_storeu_si512(image + 2 * i, _mm512_max_epi16(_mm512_subs_epi16(a, b), zero));
    }
    subtract_floored_tail(image, reference, i, n);
}

KZ_TARGET_AVX2 void subtract_floored_avx2(std::uint8_t* image, const std::uint8_t* reference, std::ptrdiff_t n) {
    const __m256i zero = _mm256_setzero_si256();
    std::ptrdiff_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(image + 2 * i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(reference + 2 * i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(image + 2 * i), _mm256_max_epi16(_mm256_subs_epi16(a, b), zero));
    }
    subtract_floored_tail(image, reference, i, n);
}

void subtract_floored_sse2(std::uint8_t* image, const std::uint8_t* reference, std::ptrdiff_t n) {
    const __m128i zero = _mm_setzero_si128();
    std::ptrdiff_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(image + 2 * i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(reference + 2 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(image + 2 * i), _mm_max_epi16(_mm_subs_epi16(a, b), zero));
    }
    subtract_floored_tail(image, reference, i, n);
}

void subtract_samples_floored(std::uint8_t* image, const std::uint8_t* reference, std::ptrdiff_t n) {
    switch (kz::cpu_level()) {
    case CpuLevel::kAvx512:
        return subtract_floored_avx512(image, reference, n);
    case CpuLevel::kAvx2:
        return subtract_floored_avx2(image, reference, n);
    case CpuLevel::kSse42:
    case CpuLevel::kBaseline:
        break;
    }
    subtract_floored_sse2(image, reference, n);
}

// image[i] = image[i] - reference[i] on signed 16-bit values, saturated.
void subtract_samples(std::uint8_t* image, const std::uint8_t* reference, std::ptrdiff_t n) {
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const int v = kz::load_at<std::int16_t>(image, i) - kz::load_at<std::int16_t>(reference, i);
        kz::store_at<std::int16_t>(image, i, static_cast<std::int16_t>(std::clamp(v, -32768, 32767)));
    }
}

// Every sample of the width x height region below 0 becomes 0; rows are pitch
// bytes apart, and an odd pitch leaves rows off the sample alignment.
void floor_region(unsigned char* data, int width, int height, int pitch) {
    for (int r = 0; r < height; ++r) {
        unsigned char* row = data + static_cast<std::ptrdiff_t>(r) * pitch;
        for (int c = 0; c < width; ++c) {
            kz::store_at<std::int16_t>(row, c, std::max<std::int16_t>(kz::load_at<std::int16_t>(row, c), 0));
        }
    }
}

}  // namespace

KZResult KZ_SubtractBlackReference(tagKZMonoImage* image, const tagKZMonoImage* reference) {
    if (image == nullptr || image->data == nullptr || reference == nullptr || reference->data == nullptr) {
        return KZ_FAILURE;
    }
    if (image->width <= 0 || image->height <= 0) {
        return KZ_SUCCESS;
    }

    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(image->width) * image->height;
    if (image->bitDepth == 8) {
        subtract_bytes(image->data, reference->data, n);
        return KZ_SUCCESS;
    }

    std::uint8_t* samples = image->data;
    const std::uint8_t* dark = reference->data;
    if (image->pitch == 2 * image->width) {
        // Without row padding the run and the region are the same samples.
        subtract_samples_floored(samples, dark, n);
    } else {
        // With padding, the run covers padding and stops short of the region's
        // last rows, which are floored all the same.
        subtract_samples(samples, dark, n);
        floor_region(image->data, image->width, image->height, image->pitch);
    }
    return KZ_SUCCESS;
}
