// Black-reference subtraction: a dark frame taken from every raw frame in place.
#include "kzpixconv.h"

#include "unaligned.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <emmintrin.h>

namespace {

// GCC before version 14 does not turn saturating arithmetic into the vector
// instructions made for it, so the whole-register part of each run uses them
// directly; the rest of the run takes the plain loop, which states the result.

// image[i] = max(image[i] - reference[i], 0) over one run of bytes.
void SubtractBytes(std::uint8_t* image, const std::uint8_t* reference, std::ptrdiff_t n) {
    std::ptrdiff_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(image + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(reference + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(image + i), _mm_subs_epu8(a, b));
    }
    for (; i < n; ++i) {
        image[i] = static_cast<std::uint8_t>(std::max(image[i] - reference[i], 0));
    }
}

// image[i] = image[i] - reference[i] on signed 16-bit values, saturated, then
// floored at 0: the whole operation in one pass.
void SubtractSamplesFloored(std::int16_t* image, const std::int16_t* reference, std::ptrdiff_t n) {
    const __m128i zero = _mm_setzero_si128();
    std::ptrdiff_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(image + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(reference + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(image + i), _mm_max_epi16(_mm_subs_epi16(a, b), zero));
    }
    for (; i < n; ++i) {
        image[i] = static_cast<std::int16_t>(std::clamp(image[i] - reference[i], 0, 32767));
    }
}

// image[i] = image[i] - reference[i] on signed 16-bit values, saturated.
void SubtractSamples(std::int16_t* image, const std::int16_t* reference, std::ptrdiff_t n) {
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        image[i] = static_cast<std::int16_t>(std::clamp(image[i] - reference[i], -32768, 32767));
    }
}

// Every sample of the width x height region below 0 becomes 0; rows are pitch
// bytes apart, and an odd pitch leaves rows off the sample alignment.
void FloorRegion(unsigned char* data, int width, int height, int pitch) {
    for (int r = 0; r < height; ++r) {
        auto* row = reinterpret_cast<std::int16_t*>(data + static_cast<std::ptrdiff_t>(r) * pitch);
        for (int c = 0; c < width; ++c) {
            kz::store_sample(row + c, std::max<std::int16_t>(kz::load_sample(row + c), 0));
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
        SubtractBytes(image->data, reference->data, n);
        return KZ_SUCCESS;
    }

    auto* samples = reinterpret_cast<std::int16_t*>(image->data);
    const auto* dark = reinterpret_cast<const std::int16_t*>(reference->data);
    if (image->pitch == 2 * image->width) {
        // Without row padding the run and the region are the same samples.
        SubtractSamplesFloored(samples, dark, n);
    } else {
        // With padding, the run covers padding and stops short of the region's
        // last rows, which are floored all the same.
        SubtractSamples(samples, dark, n);
        FloorRegion(image->data, image->width, image->height, image->pitch);
    }
    return KZ_SUCCESS;
}
