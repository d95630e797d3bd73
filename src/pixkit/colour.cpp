// Colour matrix and colour processing: the saturation matrix and the three colour-twist passes.
#include "colour_internal.h"

#include "primkit.h"

#include <cmath>
#include <cstddef>

namespace kz::pixkit {
namespace {

// A 3 x 4 colour transform: output channel r is the sum of m[r][c] times input channel c, plus
// m[r][3]. The builders below start from zeros, so a cell they don't set contributes nothing.
struct Twist {
    float m[3][4];
};

// Diagonal gains, with 0.5 added to each channel. The offset has to stay equal across the rows,
// because process_interleaved carries over row 0's value for all three.
Twist gains_twist(const float gains[3]) {
    Twist t = {};
    for (int k = 0; k < 3; ++k) {
        t.m[k][k] = gains[k];
        t.m[k][3] = 0.5f;
    }
    return t;
}

// Takes nine floats in row-major order, the layout KZ_BuildColorMatrix writes; the offset column
// stays 0.
Twist matrix_twist(const float matrix[9]) {
    Twist t = {};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            t.m[r][c] = matrix[3 * r + c];
        }
    }
    return t;
}

// One gain and one offset for all three channels, which lets process_interleaved read both from
// row 0.
Twist gain_offset_twist(float gain, int offset) {
    Twist t = {};
    for (int k = 0; k < 3; ++k) {
        t.m[k][k] = gain;
        t.m[k][3] = static_cast<float>(offset);
    }
    return t;
}

// Reinterprets the address without converting samples, so pitches passed alongside the result
// remain in bytes.
template <typename T>
T* plane_as(unsigned char* p) {
    return reinterpret_cast<T*>(p);
}

// Precondition: src and dst are interleaved and of one size; dst is src or an
// image that does not overlap it.
void process_interleaved(const tagKZColorImage* src, tagKZColorImage* dst, const Twist& gains, const Twist& matrix,
                         const Twist& gainOffset) {
    // The sweep takes a flat record instead of three matrices: the diagonal of the gains, the nine
    // matrix cells, and one offset, gain and offset from row 0. An off-diagonal cell in gains or
    // gainOffset would be lost here.
    ColourPasses p = {};
    for (int k = 0; k < 3; ++k) {
        p.gains[k] = gains.m[k][k];
        for (int c = 0; c < 3; ++c) {
            p.matrix[k][c] = matrix.m[k][c];
        }
    }
    p.gainsOffset = gains.m[0][3];
    p.globalGain = gainOffset.m[0][0];
    p.globalOffset = gainOffset.m[0][3];
    const IppiSize size = {src->width, src->height};
    // The source depth alone picks the sample size: anything other than 8 is swept as two-byte
    // samples, so dst must hold samples of the same size.
    if (src->bitDepth == 8) {
        colour_sweep_8u(src->planes[0], src->pitch, dst->planes[0], dst->pitch, size, p);
    } else {
        colour_sweep_16u(src->planes[0], src->pitch, dst->planes[0], dst->pitch, size, p);
    }
}

// ---------------------------------------------------------------------------
// Gain and offset without saturation

// sample * gain + offset, truncated toward zero, reduced modulo 2^bits. A
// product beyond what an integer can hold, or not a number, gives 0.
template <typename T>
T wrapped(T sample, float gain, std::uint16_t offset) {
    // For one-byte samples, 200 with gain 1.5 and offset 10 gives 310, stored as 310 - 256 = 54; a
    // result of -5 is stored as 251.
    const double v = std::trunc(static_cast<double>(sample) * gain + offset);
    // Written as a negated "less than" so that NaN, which fails every comparison, also ends here.
    // The bound lies just under 2^63, which keeps the conversion to int64_t defined.
    if (!(std::fabs(v) < 9.0e18)) {
        return 0;
    }
    return static_cast<T>(static_cast<std::int64_t>(v));
}

// Walks rows from planes[0] alone; the caller's samplesPerRow and rows decide whether that covers
// interleaved or stacked planar data. Each sample is read before its own position is written, so
// src and dst may be the same image.
template <typename T>
void gain_offset_rows(const tagKZColorImage* src, tagKZColorImage* dst, float gain, std::uint16_t offset,
                      int samplesPerRow, int rows) {
    for (int y = 0; y < rows; ++y) {
        const unsigned char* s = src->planes[0] + static_cast<std::ptrdiff_t>(y) * src->pitch;
        unsigned char* d = dst->planes[0] + static_cast<std::ptrdiff_t>(y) * dst->pitch;
        for (int i = 0; i < samplesPerRow; ++i) {
            kz::store_at<T>(d, i, wrapped(kz::load_at<T>(s, i), gain, offset));
        }
    }
}

}  // namespace

// Picks the primitive by layout, sample size and whether dst is null, which means in place. src is
// dereferenced unchecked, and its size and depth govern the call, so dst needs room for as many
// samples of the same size.
KZResult color_twist(tagKZColorImage* src, tagKZColorImage* dst, const float fMat[3][4]) {
    if (dst != nullptr && dst->planar != src->planar) {
        return KZ_ERR_LAYOUT;
    }
    const IppiSize roi = {src->width, src->height};
    const bool oneByte = src->bitDepth == 8;
    if (src->planar == 0) {
        if (dst == nullptr) {
            if (oneByte) {
                ippiColorTwist32f_8u_C3IR(src->planes[0], src->pitch, roi, fMat);
            } else {
                ippiColorTwist32f_16u_C3IR(plane_as<Ipp16u>(src->planes[0]), src->pitch, roi, fMat);
            }
        } else if (oneByte) {
            ippiColorTwist32f_8u_C3R(src->planes[0], src->pitch, dst->planes[0], dst->pitch, roi, fMat);
        } else {
            ippiColorTwist32f_16u_C3R(plane_as<Ipp16u>(src->planes[0]), src->pitch, plane_as<Ipp16u>(dst->planes[0]),
                                      dst->pitch, roi, fMat);
        }
        return KZ_SUCCESS;
    }
    if (oneByte) {
        Ipp8u* const s[3] = {src->planes[0], src->planes[1], src->planes[2]};
        if (dst == nullptr) {
            ippiColorTwist32f_8u_IP3R(s, src->pitch, roi, fMat);
        } else {
            Ipp8u* const d[3] = {dst->planes[0], dst->planes[1], dst->planes[2]};
            ippiColorTwist32f_8u_P3R(s, src->pitch, d, dst->pitch, roi, fMat);
        }
        return KZ_SUCCESS;
    }
    Ipp16u* const s[3] = {plane_as<Ipp16u>(src->planes[0]), plane_as<Ipp16u>(src->planes[1]),
                          plane_as<Ipp16u>(src->planes[2])};
    if (dst == nullptr) {
        ippiColorTwist32f_16u_IP3R(s, src->pitch, roi, fMat);
    } else {
        Ipp16u* const d[3] = {plane_as<Ipp16u>(dst->planes[0]), plane_as<Ipp16u>(dst->planes[1]),
                              plane_as<Ipp16u>(dst->planes[2])};
        ippiColorTwist32f_16u_P3R(s, src->pitch, d, dst->pitch, roi, fMat);
    }
    return KZ_SUCCESS;
}

KZResult color_twist_gains(tagKZColorImage* src, tagKZColorImage* dst, const float gains[3]) {
    const Twist t = gains_twist(gains);
    return color_twist(src, dst, t.m);
}

KZResult color_twist_matrix(tagKZColorImage* src, tagKZColorImage* dst, const float matrix[9]) {
    const Twist t = matrix_twist(matrix);
    return color_twist(src, dst, t.m);
}

KZResult color_twist_gain_offset(tagKZColorImage* src, tagKZColorImage* dst, float gain, int offset) {
    const Twist t = gain_offset_twist(gain, offset);
    return color_twist(src, dst, t.m);
}

// An interleaved row is a run of 3 * width samples, since all channels get the same gain and
// offset.
int gain_offset_8u_c3(const tagKZColorImage* src, tagKZColorImage* dst, float gain, std::uint16_t offset) {
    gain_offset_rows<std::uint8_t>(src, dst, gain, offset, 3 * src->width, src->height);
    return 0;
}

int gain_offset_16u_c3(const tagKZColorImage* src, tagKZColorImage* dst, float gain, std::uint16_t offset) {
    gain_offset_rows<std::uint16_t>(src, dst, gain, offset, 3 * src->width, src->height);
    return 0;
}

// Treats the three planes as one image 3 * height rows tall. That requires planes[1] and planes[2]
// to follow planes[0] directly, each height * pitch bytes long, in both images.
int gain_offset_8u_p3(const tagKZColorImage* src, tagKZColorImage* dst, float gain, std::uint16_t offset) {
    gain_offset_rows<std::uint8_t>(src, dst, gain, offset, src->width, 3 * src->height);
    return 0;
}

int gain_offset_16u_p3(const tagKZColorImage* src, tagKZColorImage* dst, float gain, std::uint16_t offset) {
    gain_offset_rows<std::uint16_t>(src, dst, gain, offset, src->width, 3 * src->height);
    return 0;
}

}  // namespace kz::pixkit

using namespace kz::pixkit;

extern "C" {

// Blends each channel with the luma. Saturation 1 gives the identity and 0 gives three equal luma
// rows, hence grey. At 0.5 the first row is 0.6495, 0.2935, 0.057. Every row sums to 1 at any
// saturation, so grey pixels keep their value. matrix must have room for nine floats.
void KZ_BuildColorMatrix(float saturation, float* matrix) {
    if (matrix == nullptr) {
        return;
    }
    // Luma weight of each channel and the share of the saturation on the diagonal.
    static constexpr double kLuma[3] = {0.299, 0.587, 0.114};
    static constexpr double kChroma[3] = {0.701, 0.413, 0.886};
    const double s = saturation;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const double element = r == c ? kLuma[c] + kChroma[c] * s : kLuma[c] * (1.0 - s);
            matrix[3 * r + c] = static_cast<float>(element);
        }
    }
}

// Applies gains, then matrix, then global gain and offset; a null dst means src is overwritten.
// For planar images planes[1] and planes[2] must be valid too, as the checks look at planes[0].
KZResult KZ_ColorProcessing(tagKZColorImage* src, tagKZColorImage* dst, const float* matrix, const float* rgbGains,
                            float globalGain, int globalOffset, float* wbGains, KZWhiteBalanceAlgorithm wbAlgorithm) {
    if (src == nullptr || matrix == nullptr || rgbGains == nullptr || wbGains == nullptr) {
        return KZ_FAILURE;
    }
    // Checked ahead of any work, so a layout mismatch leaves both the pixels and wbGains
    // untouched.
    if (dst != nullptr && dst->planar != src->planar) {
        return KZ_ERR_LAYOUT;
    }
    if (src->planes[0] == nullptr || (dst != nullptr && dst->planes[0] == nullptr)) {
        return KZ_FAILURE;
    }
    // Has to precede the passes, which may overwrite src. With KZ_WB_NONE the caller's wbGains are
    // used as they stand.
    if (wbAlgorithm != KZ_WB_NONE) {
        KZ_CalculateAutoWhiteBalance(src, wbGains, wbAlgorithm);
    }
    float fComboCoef[3];
    for (int k = 0; k < 3; ++k) {
        // Multiplying the gains first means one rounding and one saturation. An 8-bit 200 with
        // gains 1.5 and 0.5 is scaled by 0.75, rather than clipped at 255 and then halved.
        fComboCoef[k] = wbGains[k] * rgbGains[k];
    }
    if (src->planar == 0) {
        // The pipeline's images: one sweep does the three passes per pixel,
        // rounding and saturating after each as the primitives do, and reads
        // and writes the image once instead of three times.
        process_interleaved(src, dst != nullptr ? dst : src, gains_twist(fComboCoef), matrix_twist(matrix),
                            gain_offset_twist(globalGain, globalOffset));
        return KZ_SUCCESS;
    }
    // Planar images take the three passes of the primitives, which already
    // stream each plane contiguously; with a separate destination the first
    // pass fills it and the other two work on it in place.
    color_twist_gains(src, dst, fComboCoef);
    // From here on the first pass's output is the input, so src must not be read again when dst is
    // separate.
    tagKZColorImage* target = dst != nullptr ? dst : src;
    color_twist_matrix(target, nullptr, matrix);
    color_twist_gain_offset(target, nullptr, globalGain, globalOffset);
    return KZ_SUCCESS;
}

}  // extern "C"
