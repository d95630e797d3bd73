// Bit reduction: frames of two-byte samples to 8-bit images for display.
#include "kzbitreduction.h"

#include "bit_reduction_internal.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <emmintrin.h>

namespace {

const std::uint16_t* sample_row(const unsigned char* data, int pitch, int row) {
    // The row step in samples is pitch / 2, rounded down, as for every two-byte image.
    return reinterpret_cast<const std::uint16_t*>(data) + static_cast<std::ptrdiff_t>(row) * (pitch / 2);
}

unsigned char* byte_row(unsigned char* data, int pitch, int row) {
    return data + static_cast<std::ptrdiff_t>(row) * pitch;
}

// Low 8 bits of each shifted sample: what lies above the declared depth wraps.
void reduce_row_wrapping(const std::uint16_t* __restrict source, unsigned char* __restrict destination, int n,
                         int shift) {
    for (int i = 0; i < n; ++i) {
        destination[i] = static_cast<unsigned char>(source[i] >> shift);
    }
}

// Each shifted sample, saturated at 255. GCC before version 14 widens the
// saturation to 32-bit lanes, so the whole registers are reduced directly,
// min(v, 255) taken as v - max(v - 255, 0) on unsigned words; the rest of the
// row takes the plain loop.
void reduce_row_saturating(const std::uint16_t* __restrict source, unsigned char* __restrict destination, int n,
                           int shift) {
    const __m128i count = _mm_cvtsi32_si128(shift);
    const __m128i top = _mm_set1_epi16(255);
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i low = _mm_srl_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i)), count);
        __m128i high = _mm_srl_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i + 8)), count);
        low = _mm_sub_epi16(low, _mm_subs_epu16(low, top));
        high = _mm_sub_epi16(high, _mm_subs_epu16(high, top));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), _mm_packus_epi16(low, high));
    }
    for (; i < n; ++i) {
        destination[i] = static_cast<unsigned char>(std::min(source[i] >> shift, 255));
    }
}

void reduce_plane(const unsigned char* source, int sourcePitch, unsigned char* destination, int destinationPitch,
                  int width, int height, int shift) {
    for (int r = 0; r < height; ++r) {
        reduce_row_wrapping(sample_row(source, sourcePitch, r), byte_row(destination, destinationPitch, r), width,
                            shift);
    }
}

}  // namespace

namespace kz::pixkit {

KZResult reduction_shift(int sourceDepth, int destinationDepth, int* shift) {
    if (sourceDepth < 9 || sourceDepth > 16 || destinationDepth < 8 || destinationDepth > sourceDepth) {
        return KZ_ERR_BIT_DEPTH;
    }
    *shift = sourceDepth - destinationDepth;
    return KZ_SUCCESS;
}

void reduce_interleaving(const tagKZColorImage& source, tagKZColorImage& destination, int shift) {
    for (int r = 0; r < source.height; ++r) {
        const std::uint16_t* __restrict red = sample_row(source.planes[0], source.pitch, r);
        const std::uint16_t* __restrict green = sample_row(source.planes[1], source.pitch, r);
        const std::uint16_t* __restrict blue = sample_row(source.planes[2], source.pitch, r);
        unsigned char* __restrict out = byte_row(destination.planes[0], destination.pitch, r);
        for (int c = 0; c < source.width; ++c) {
            out[3 * c + 0] = static_cast<unsigned char>(std::min(red[c] >> shift, 255));
            out[3 * c + 1] = static_cast<unsigned char>(std::min(green[c] >> shift, 255));
            out[3 * c + 2] = static_cast<unsigned char>(std::min(blue[c] >> shift, 255));
        }
    }
}

}  // namespace kz::pixkit

using kz::pixkit::reduction_shift;

KZResult KZ_BitReduction_Mono(const tagKZMonoImage* source, tagKZMonoImage* destination, int option) {
    // An option is refused whatever the images are.
    if (option != 0) {
        return KZ_NOT_SUPPORTED;
    }
    if (source == nullptr || destination == nullptr || source->data == nullptr || destination->data == nullptr) {
        return KZ_FAILURE;
    }
    int shift = 0;
    if (const KZResult result = reduction_shift(source->bitDepth, destination->bitDepth, &shift);
        result != KZ_SUCCESS) {
        return result;
    }

    reduce_plane(source->data, source->pitch, destination->data, destination->pitch, source->width, source->height,
                 shift);
    return KZ_SUCCESS;
}

KZResult KZ_BitReduction_Color(const tagKZColorImage* source, tagKZColorImage* destination, int /*option*/) {
    if (source == nullptr || destination == nullptr) {
        return KZ_FAILURE;
    }
    int shift = 0;
    if (const KZResult result = reduction_shift(source->bitDepth, destination->bitDepth, &shift);
        result != KZ_SUCCESS) {
        return result;
    }
    // A planar source into an interleaved destination would write through
    // plane pointers the destination does not have, and the reverse would run
    // three samples per pixel through rows of one.
    const bool planar = source->planar != 0;
    if (planar != (destination->planar != 0)) {
        return KZ_ERR_LAYOUT;
    }
    for (int k = 0; k < (planar ? 3 : 1); ++k) {
        if (source->planes[k] == nullptr || destination->planes[k] == nullptr) {
            return KZ_FAILURE;
        }
    }

    if (planar) {
        for (int k = 0; k < 3; ++k) {
            reduce_plane(source->planes[k], source->pitch, destination->planes[k], destination->pitch, source->width,
                         source->height, shift);
        }
    } else {
        for (int r = 0; r < source->height; ++r) {
            reduce_row_saturating(sample_row(source->planes[0], source->pitch, r),
                                  byte_row(destination->planes[0], destination->pitch, r), 3 * source->width, shift);
        }
    }
    return KZ_SUCCESS;
}
