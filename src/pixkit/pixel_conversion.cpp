// Pixel conversions: a brightness offset on 8-bit images and packed 4:2:2 to RGB.
#include "kzpixconv.h"

#include "primkit.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <emmintrin.h>

namespace {

// Vectorised by hand: GCC before version 14 does not turn saturating byte
// arithmetic into the instructions made for it. The run
// is whole 8-byte blocks; what is left after the whole registers takes the
// plain loop. Source and destination may be the same buffer.
//
// destination[i] = min(source[i] + amount, 255) when Add holds, else
// max(source[i] - amount, 0).
template <bool Add>
void shift_saturating(const std::uint8_t* source, std::uint8_t* destination, std::ptrdiff_t n, std::uint8_t amount) {
    const __m128i step = _mm_set1_epi8(static_cast<char>(amount));
    std::ptrdiff_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i),
                         Add ? _mm_adds_epu8(v, step) : _mm_subs_epu8(v, step));
    }
    for (; i < n; ++i) {
        const int shifted = Add ? source[i] + amount : source[i] - amount;
        destination[i] = static_cast<std::uint8_t>(std::clamp(shifted, 0, 255));
    }
}

}  // namespace

KZResult KZ_OffsetMonoImage(const tagKZMonoImage* source, tagKZMonoImage* destination, int offset) {
    if (source == nullptr || destination == nullptr || source->data == nullptr || destination->data == nullptr) {
        return KZ_FAILURE;
    }
    // Byte arithmetic on two-byte samples would carry into their high bytes.
    if (source->bitDepth != 8) {
        return KZ_ERR_BIT_DEPTH;
    }
    if (source->height <= 0 || source->pitch <= 0) {
        return KZ_SUCCESS;
    }

    // The run goes over whole 8-byte blocks of the buffer, row padding included;
    // a shorter tail is left alone.
    const std::ptrdiff_t run = static_cast<std::ptrdiff_t>(source->height) * source->pitch / 8 * 8;
    const int clamped = std::clamp(offset, -255, 255);
    const auto amount = static_cast<std::uint8_t>(clamped < 0 ? -clamped : clamped);
    if (clamped > 0) {
        shift_saturating<true>(source->data, destination->data, run, amount);
    } else {
        shift_saturating<false>(source->data, destination->data, run, amount);
    }
    return KZ_SUCCESS;
}

KZResult KZ_YCrCb422ToRGB(const tagKZMonoImage* source, tagKZColorImage* destination) {
    if (source == nullptr || destination == nullptr) {
        return KZ_FAILURE;
    }
    // The depth and layout are judged from the records alone, before the pixels.
    if (source->bitDepth != 16) {
        return KZ_ERR_BIT_DEPTH;
    }
    if (destination->planar != 0) {
        return KZ_ERR_LAYOUT;
    }
    if (source->data == nullptr || destination->planes[0] == nullptr) {
        return KZ_FAILURE;
    }

    ippiCbYCr422ToRGB_8u_C2C3R(source->data, source->pitch, destination->planes[0], destination->pitch,
                               {source->width, source->height});
    return KZ_SUCCESS;
}
