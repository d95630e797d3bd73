// White balance: grey-world and mid-range gains, and applying gains to the samples.
#include "white_balance_internal.h"

#include "cpu_dispatch.h"
#include "primkit.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace pixkit {
namespace {

template <typename T>
const T* row_of(const unsigned char* base, int pitch, std::ptrdiff_t y)
{
    return reinterpret_cast<const T*>(base + y * pitch);
}

// gains[k] = largest mean / mean k, in double precision. A channel without a
// positive mean (black, or read as negative from samples of 32768 and above)
// has nothing to scale: it keeps gain 1 instead of an infinite or negative one.
void gains_from_means(const double mean[3], float gains[3])
{
    const double larger = mean[0] > mean[1] ? mean[0] : mean[1];
    const double largest = larger > mean[2] ? larger : mean[2];
    for (int k = 0; k < 3; ++k) {
        gains[k] = mean[k] > 0.0 ? static_cast<float>(largest / mean[k]) : 1.0f;
    }
}

// Means of three planes or of one interleaved plane; a region the primitive
// refuses (empty) leaves them 0.
void channel_means(const unsigned char* const planes[3], int pitch, IppiSize roi, bool planar, bool oneByte,
                   double mean[3])
{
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

template <typename T, unsigned kLower, unsigned kExcluded>
[[gnu::always_inline]] inline void midrange_run(const T* __restrict c0, const T* __restrict c1,
                                                const T* __restrict c2, int stride, int n, MidRange& total)
{
    std::uint32_t s0 = 0, s1 = 0, s2 = 0, count = 0;
    for (int x = 0; x < n; ++x) {
        const unsigned a = c0[stride * x];
        const unsigned b = c1[stride * x];
        const unsigned c = c2[stride * x];
        const unsigned counts = static_cast<unsigned>(a >= kLower && b >= kLower && c >= kLower &&
                                                      a != kExcluded && b != kExcluded && c != kExcluded);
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

// The row's three channels start at c0, c1, c2, stride samples per pixel.
template <typename T, unsigned kLower, unsigned kExcluded>
[[gnu::always_inline]] inline void midrange_row(const T* c0, const T* c1, const T* c2, int stride, int width,
                                                MidRange& total)
{
    for (int x = 0; x < width; x += kRun) {
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(x) * stride;
        midrange_run<T, kLower, kExcluded>(c0 + at, c1 + at, c2 + at, stride, std::min(kRun, width - x),
                                           total);
    }
}

// The vectoriser needs the pixel stride as a constant: interleaved rows and
// planar rows get kernels of their own.
KZ_CPU_CLONES void midrange_row_8u_c3(const std::uint8_t* row, int width, MidRange& total)
{
    midrange_row<std::uint8_t, 64, 252>(row, row + 1, row + 2, 3, width, total);
}

KZ_CPU_CLONES void midrange_row_8u_p3(const std::uint8_t* c0, const std::uint8_t* c1, const std::uint8_t* c2,
                                      int width, MidRange& total)
{
    midrange_row<std::uint8_t, 64, 252>(c0, c1, c2, 1, width, total);
}

KZ_CPU_CLONES void midrange_row_16u_c3(const std::uint16_t* row, int width, MidRange& total)
{
    midrange_row<std::uint16_t, 1024, 4080>(row, row + 1, row + 2, 3, width, total);
}

KZ_CPU_CLONES void midrange_row_16u_p3(const std::uint16_t* c0, const std::uint16_t* c1,
                                       const std::uint16_t* c2, int width, MidRange& total)
{
    midrange_row<std::uint16_t, 1024, 4080>(c0, c1, c2, 1, width, total);
}

// The two-byte form steps rows by pitch / 2 samples.
template <typename T, typename RowC3, typename RowP3>
int midrange(const tagKZColorImage* image, float gains[3], RowC3 rowC3, RowP3 rowP3)
{
    const T* base = reinterpret_cast<const T*>(image->planes[0]);
    const std::ptrdiff_t step = sizeof(T) == 1 ? image->pitch : image->pitch / 2;
    const std::ptrdiff_t plane = step * image->height;
    MidRange total = {};
    for (int y = 0; y < image->height; ++y) {
        const T* row = base + y * step;
        if (image->planar == 0) {
            rowC3(row, image->width, total);
        } else {
            rowP3(row, row + plane, row + 2 * plane, image->width, total);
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
// The product of a sample and a float gain is exact in double precision, so
// truncating it gives the true integer part. One-byte samples go through a
// table per channel built from those products; two-byte samples are
// multiplied in doubles, a block of interleaved samples at a time against the
// gains repeated in channel order, so the loop runs over contiguous samples.

constexpr int kApplyBlock = 3 * 64;

template <typename T>
[[gnu::always_inline]] inline T gained(double sample, double gain)
{
    constexpr double kMax = static_cast<double>(static_cast<T>(~T{0}));
    double v = sample * gain;
    v = v > 0.0 ? v : 0.0;  // also NaN
    v = v < kMax ? v : kMax;
    return static_cast<T>(static_cast<int>(v));
}

struct ByteTables {
    std::uint8_t level[3][256];
};

ByteTables byte_tables(const float gains[3])
{
    ByteTables t;
    for (int k = 0; k < 3; ++k) {
        for (int v = 0; v < 256; ++v) {
            t.level[k][v] = gained<std::uint8_t>(v, gains[k]);
        }
    }
    return t;
}

void apply_row_8u_c3(std::uint8_t* row, int width, const ByteTables& t)
{
    for (int x = 0; x < width; ++x) {
        std::uint8_t* p = row + 3 * static_cast<std::ptrdiff_t>(x);
        p[0] = t.level[0][p[0]];
        p[1] = t.level[1][p[1]];
        p[2] = t.level[2][p[2]];
    }
}

void apply_row_8u(std::uint8_t* row, int width, const std::uint8_t (&level)[256])
{
    for (int x = 0; x < width; ++x) {
        row[x] = level[row[x]];
    }
}

// gains holds kApplyBlock doubles in the channel order of the samples: all
// one gain for a plane, the three gains repeated for an interleaved row.
KZ_CPU_CLONES void apply_row_16u(std::uint16_t* row, int samples, const double* gains)
{
    for (int i0 = 0; i0 < samples; i0 += kApplyBlock) {
        const int n = std::min(kApplyBlock, samples - i0);
        std::uint16_t* __restrict p = row + i0;
        for (int i = 0; i < n; ++i) {
            p[i] = gained<std::uint16_t>(p[i], gains[i]);
        }
    }
}

void apply_8u(tagKZColorImage* image, const float gains[3])
{
    const ByteTables t = byte_tables(gains);
    for (int y = 0; y < image->height; ++y) {
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(y) * image->pitch;
        if (image->planar == 1) {
            for (int k = 0; k < 3; ++k) {
                apply_row_8u(image->planes[k] + at, image->width, t.level[k]);
            }
        } else {
            apply_row_8u_c3(image->planes[0] + at, image->width, t);
        }
    }
}

void apply_16u(tagKZColorImage* image, const float gains[3])
{
    double interleaved[kApplyBlock];
    double plane[3][kApplyBlock];
    for (int i = 0; i < kApplyBlock; ++i) {
        interleaved[i] = gains[i % 3];
        for (int k = 0; k < 3; ++k) {
            plane[k][i] = gains[k];
        }
    }
    // Two-byte rows are addressed as pitch / 2 samples apart.
    const std::ptrdiff_t step = image->pitch / 2;
    for (int y = 0; y < image->height; ++y) {
        if (image->planar == 1) {
            for (int k = 0; k < 3; ++k) {
                apply_row_16u(reinterpret_cast<std::uint16_t*>(image->planes[k]) + y * step, image->width,
                              plane[k]);
            }
        } else {
            apply_row_16u(reinterpret_cast<std::uint16_t*>(image->planes[0]) + y * step, 3 * image->width,
                          interleaved);
        }
    }
}

}  // namespace

void awb_gray_world(const tagKZColorImage* image, float gains[3])
{
    const IppiSize szROI = {image->width, image->height};
    const unsigned char* const planes[3] = {image->planes[0], image->planes[1], image->planes[2]};
    double mean[3];
    channel_means(planes, image->pitch, szROI, image->planar == 1, image->bitDepth == 8, mean);
    gains_from_means(mean, gains);
}

int awb_midrange_8u(const tagKZColorImage* image, float gains[3])
{
    return midrange<std::uint8_t>(image, gains, midrange_row_8u_c3, midrange_row_8u_p3);
}

int awb_midrange_16u(const tagKZColorImage* image, float gains[3])
{
    return midrange<std::uint16_t>(image, gains, midrange_row_16u_c3, midrange_row_16u_p3);
}

int apply_wb_gains(tagKZColorImage* image, const float gains[3])
{
    if (image->bitDepth == 8) {
        apply_8u(image, gains);
    } else {
        apply_16u(image, gains);
    }
    return 0;
}

void awb_gray_world_raw(const KZRawImage* image, float gains[3])
{
    const IppiSize roi = {image->width, image->height};
    const std::ptrdiff_t plane = static_cast<std::ptrdiff_t>(image->height) * image->pitch;
    const unsigned char* const planes[3] = {image->data, image->data + plane, image->data + 2 * plane};
    double mean[3];
    channel_means(planes, image->pitch, roi, image->planar == 1, image->bitDepth == 8, mean);
    gains_from_means(mean, gains);
}

}  // namespace pixkit

using namespace pixkit;

extern "C" {

KZResult KZ_CalculateAutoWhiteBalance(const tagKZColorImage* image, float* gains,
                                      KZWhiteBalanceAlgorithm algorithm)
{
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

KZResult KZ_ApplyWhiteBalanceGains(tagKZColorImage* image, const float* gains)
{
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
