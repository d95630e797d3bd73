// Plain references for tests of the colour processing and white balance: images in code, loops by the rules.
#pragma once

#include "kzimage.h"
#include "primkit.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace kztest::colour_reference {

// A colour image in a vector: planar (one block, plane k at k * height *
// pitch) or interleaved, with rows padded by padSamples samples.
template <typename T>
struct Image {
    int width;
    int height;
    int stride;  // samples per row
    bool planar;
    std::vector<T> samples;
    // The planes point into samples, so the record holds good only while that vector keeps its
    // buffer: a resize needs another bind().
    tagKZColorImage rec{};

    // Padding counts samples, not bytes or pixels: width 5 with padSamples 2 gives a stride of 7
    // when planar and 17 when interleaved. The size of samples is computed from stride, so stride
    // has to stay declared before it.
    Image(int w, int h, bool isPlanar, int padSamples = 0, T fill = 0)
        : width(w),
          height(h),
          stride((isPlanar ? w : 3 * w) + padSamples),
          planar(isPlanar),
          samples(static_cast<std::size_t>(isPlanar ? 3 : 1) * h * stride, fill) {
        rec.width = w;
        rec.height = h;
        rec.pitch = stride * static_cast<int>(sizeof(T));
        rec.bitDepth = sizeof(T) == 1 ? 8 : 12;
        rec.planar = isPlanar ? 1 : 0;
        // Comes last because the plane offsets are worked out from rec.pitch.
        bind();
    }
    // The copied record still points at the other image's samples until bind() redirects it;
    // assignment is deleted, as the default one would leave it that way.
    Image(const Image& other)
        : width(other.width),
          height(other.height),
          stride(other.stride),
          planar(other.planar),
          samples(other.samples),
          rec(other.rec) {
        bind();
    }
    Image& operator=(const Image&) = delete;

    // Points the record at this image's own samples.
    void bind() {
        auto* base = reinterpret_cast<unsigned char*>(samples.data());
        // In bytes, unlike stride: 4 rows of 7 two-byte samples put plane 1 at byte 56 and plane 2
        // at byte 112.
        const std::size_t plane = static_cast<std::size_t>(height) * rec.pitch;
        rec.planes[0] = base;
        rec.planes[1] = planar ? base + plane : nullptr;
        rec.planes[2] = planar ? base + 2 * plane : nullptr;
    }

    // With height 4, row 2, column 3, channel 1 is sample (4 + 2) * 7 + 3 = 45 at a planar stride
    // of 7, and 2 * 17 + 9 + 1 = 44 at an interleaved stride of 17.
    T& at(int row, int column, int channel) {
        return planar ? samples[(static_cast<std::size_t>(channel) * height + row) * stride + column]
                      : samples[static_cast<std::size_t>(row) * stride + 3 * column + channel];
    }
    T at(int row, int column, int channel) const { return const_cast<Image*>(this)->at(row, column, channel); }
};

// Both bounds are inclusive and lo must not exceed hi. Values are drawn by row, column, then
// channel whatever the layout, so equal seeds give a planar and an interleaved image the same
// picture. Padding keeps its fill value.
template <typename T>
void fill_random(Image<T>& image, std::mt19937& rng, unsigned lo, unsigned hi) {
    std::uniform_int_distribution<unsigned> value(lo, hi);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            for (int k = 0; k < 3; ++k) {
                image.at(y, x, k) = static_cast<T>(value(rng));
            }
        }
    }
}

// The colour processing as three separate passes of the colour-twist
// primitives: gains (rounded), matrix, global gain and offset.
template <typename T>
void twist(Image<T>& image, const float m[3][4]) {
    // Works in place; each row of m holds one output channel's three coefficients and then its
    // added constant.
    const IppiSize roi = {image.width, image.height};
    const tagKZColorImage& r = image.rec;
    if constexpr (sizeof(T) == 1) {
        if (image.planar) {
            Ipp8u* const p[3] = {r.planes[0], r.planes[1], r.planes[2]};
            ippiColorTwist32f_8u_IP3R(p, r.pitch, roi, m);
        } else {
            ippiColorTwist32f_8u_C3IR(r.planes[0], r.pitch, roi, m);
        }
    } else {
        auto* p0 = reinterpret_cast<Ipp16u*>(r.planes[0]);
        if (image.planar) {
            Ipp16u* const p[3] = {p0, reinterpret_cast<Ipp16u*>(r.planes[1]), reinterpret_cast<Ipp16u*>(r.planes[2])};
            ippiColorTwist32f_16u_IP3R(p, r.pitch, roi, m);
        } else {
            ippiColorTwist32f_16u_C3IR(p0, r.pitch, roi, m);
        }
    }
}

// Each pass stores integer samples before the next reads them, so folding the three matrices into
// one would give different results.
template <typename T>
void three_passes(Image<T>& image, const float matrix[9], const float rgbGains[3], float globalGain, int globalOffset,
                  const float wbGains[3]) {
    float gains[3][4] = {};
    float mat[3][4] = {};
    float gainOffset[3][4] = {};
    for (int k = 0; k < 3; ++k) {
        // Both gains go into one factor, so the sample is rounded once, not twice.
        gains[k][k] = wbGains[k] * rgbGains[k];
        gains[k][3] = 0.5f;
        for (int c = 0; c < 3; ++c) {
            mat[k][c] = matrix[3 * k + c];
        }
        gainOffset[k][k] = globalGain;
        gainOffset[k][3] = static_cast<float>(globalOffset);
    }
    twist(image, gains);
    twist(image, mat);
    twist(image, gainOffset);
}

// Largest mean over each mean; a mean not above 0 gives 1.
inline void gains_from_means(const double mean[3], float gains[3]) {
    // Means 50, 100 and 80 give gains 2, 1 and 1.25; no gain falls below 1.
    double largest = mean[0];
    for (int k = 1; k < 3; ++k) {
        largest = mean[k] > largest ? mean[k] : largest;
    }
    for (int k = 0; k < 3; ++k) {
        gains[k] = mean[k] > 0 ? static_cast<float>(largest / mean[k]) : 1.0f;
    }
}

// Grey world, two-byte samples read as signed as the mean primitive reads them.
template <typename T>
void grey_world(const Image<T>& image, float gains[3]) {
    double mean[3] = {};
    for (int k = 0; k < 3; ++k) {
        std::int64_t sum = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const T s = image.at(y, x, k);
                // A two-byte sample of 40000 counts as -25536, so a bright channel can end with a
                // negative mean and therefore gain 1.
                sum += sizeof(T) == 1 ? static_cast<std::int64_t>(s) : static_cast<std::int16_t>(s);
            }
        }
        const double n = static_cast<double>(image.width) * image.height;
        mean[k] = n > 0 ? static_cast<double>(sum) / n : 0.0;
    }
    gains_from_means(mean, gains);
}

// A pixel counts for all three channels or for none, which is why one count serves the three sums.
template <typename T>
void mid_range(const Image<T>& image, float gains[3]) {
    const unsigned lower = sizeof(T) == 1 ? 64 : 1024;
    const unsigned excluded = sizeof(T) == 1 ? 252 : 4080;
    std::uint64_t sum[3] = {};
    std::uint64_t count = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            bool counts = true;
            for (int k = 0; k < 3; ++k) {
                const unsigned s = image.at(y, x, k);
                // Only the exact excluded value is left out: one-byte samples of 251 and 253 both
                // pass.
                counts = counts && s >= lower && s != excluded;
            }
            if (counts) {
                for (int k = 0; k < 3; ++k) {
                    sum[k] += image.at(y, x, k);
                }
                ++count;
            }
        }
    }
    if (count == 0) {
        gains[0] = gains[1] = gains[2] = 1.0f;
        return;
    }
    double mean[3];
    for (int k = 0; k < 3; ++k) {
        // The division is in integers, so the mean loses its fraction before the gains are formed:
        // 1000 / 3 gives 333.
        mean[k] = static_cast<double>(sum[k] / count);
    }
    gains_from_means(mean, gains);
}

// sample * gain truncated toward zero, saturated to the sample range; 0 for
// a negative or NaN product.
template <typename T>
T gained(T sample, float gain) {
    // The product is exact at this width, so truncation sees its true value: 10 * 0.7f lies just
    // below 7 and gives 6, where a float product would round up to 7.
    const long double product = static_cast<long double>(sample) * gain;
    const long double max = sizeof(T) == 1 ? 255.0L : 65535.0L;
    // Written as a negation so that NaN, which fails every comparison, is caught here and never
    // reaches the integer cast.
    if (!(product > 0)) {
        return 0;
    }
    // The limit is applied before the cast, since converting an out-of-range value is undefined:
    // for one byte, 200 * 1.5 gives 255 and 101 * 1.5 gives 151.
    return static_cast<T>(product >= max ? max : std::trunc(product));
}

// Overwrites the samples, so gains measured from the same image have to be computed first.
template <typename T>
void apply_gains(Image<T>& image, const float gains[3]) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            for (int k = 0; k < 3; ++k) {
                image.at(y, x, k) = gained(image.at(y, x, k), gains[k]);
            }
        }
    }
}

}  // namespace kztest::colour_reference
