// Black-reference subtraction: a dark frame taken from every raw frame in place.
#include "kzpixconv.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

// image[i] = max(image[i] - reference[i], 0) over one run of bytes.
void SubtractBytes(std::uint8_t* __restrict image, const std::uint8_t* __restrict reference,
                   std::ptrdiff_t n) {
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        image[i] = image[i] > reference[i] ? static_cast<std::uint8_t>(image[i] - reference[i]) : 0;
    }
}

// image[i] = image[i] - reference[i] on signed 16-bit values, saturated to
// floor ... 32767. A floor of 0 gives the whole operation in one pass; the
// type's own floor gives the plain saturating subtraction.
template <int Floor>
void SubtractSamples(std::int16_t* __restrict image, const std::int16_t* __restrict reference,
                     std::ptrdiff_t n) {
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const int d = image[i] - reference[i];
        image[i] = static_cast<std::int16_t>(std::clamp(d, Floor, 32767));
    }
}

// Every sample of the width x height region below 0 becomes 0; rows are pitch bytes apart.
void FloorRegion(unsigned char* data, int width, int height, int pitch) {
    for (int r = 0; r < height; ++r) {
        auto* row = reinterpret_cast<std::int16_t*>(data + static_cast<std::ptrdiff_t>(r) * pitch);
        for (int c = 0; c < width; ++c) {
            row[c] = std::max<std::int16_t>(row[c], 0);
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
        SubtractSamples<0>(samples, dark, n);
    } else {
        // With padding, the run covers padding and stops short of the region's
        // last rows, which are floored all the same.
        SubtractSamples<-32768>(samples, dark, n);
        FloorRegion(image->data, image->width, image->height, image->pitch);
    }
    return KZ_SUCCESS;
}
