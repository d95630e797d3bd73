// Unexported parts of the colour processing: the colour-twist passes and the gain-and-offset kernels.
#pragma once

#include "kzcolor.h"
#include "primkit.h"
#include "unaligned.h"

#include <cstdint>
#include <cstring>

namespace kz::pixkit {

// One colour-twist pass with a ready 3 x 4 matrix (output channel r =
// fMat[r][0] * c0 + fMat[r][1] * c1 + fMat[r][2] * c2 + fMat[r][3]), through
// the primitive for src's layout and depth; dst null works in place on src.
// KZ_ERR_LAYOUT when dst's planar flag differs from src's.
KZResult color_twist(tagKZColorImage* src, tagKZColorImage* dst, const float fMat[3][4]);

// The three passes of KZ_ColorProcessing, one each: per-channel gains
// (rounded to nearest), the colour matrix, the global gain and offset.
KZResult color_twist_gains(tagKZColorImage* src, tagKZColorImage* dst, const float gains[3]);
KZResult color_twist_matrix(tagKZColorImage* src, tagKZColorImage* dst, const float matrix[9]);
KZResult color_twist_gain_offset(tagKZColorImage* src, tagKZColorImage* dst, float gain, int offset);

// The three passes of KZ_ColorProcessing as one sweep over interleaved rows
// reads them: per-channel gains and the gains pass's offset (0.5), the 3 x 3
// matrix, the global gain and offset.
struct ColourPasses {
    float gains[3];
    float gainsOffset;
    float matrix[3][3];
    float globalGain;
    float globalOffset;
};

// An interleaved image (size in pixels, pitches in bytes; two-byte samples
// addressed as bytes, so any pitch is sound) through the three passes, every
// sample exactly as three colour-twist passes of the primitives would leave
// it. src may be dst; the images must not overlap otherwise. Each level's
// kernel takes the fastest form that the coefficients allow; the plain
// forms (the baseline level) run on any processor.
void colour_sweep_8u(const std::uint8_t* src, int srcPitch, std::uint8_t* dst, int dstPitch, IppiSize size,
                     const ColourPasses& p);
void colour_sweep_16u(const std::uint8_t* src, int srcPitch, std::uint8_t* dst, int dstPitch, IppiSize size,
                      const ColourPasses& p);

// Gain-and-offset kernels that keep only the low 8 or 16 bits of
// sample * gain + offset (truncated toward zero) instead of saturating. The
// C3 forms walk width x 3 samples per row, the P3 forms the three planes one
// after another from plane 0 (3 x height rows); each image is stepped by its
// own pitch. Nothing in the library calls them. Return 0.
int gain_offset_8u_c3(const tagKZColorImage* src, tagKZColorImage* dst, float gain, std::uint16_t offset);
int gain_offset_16u_c3(const tagKZColorImage* src, tagKZColorImage* dst, float gain, std::uint16_t offset);
int gain_offset_8u_p3(const tagKZColorImage* src, tagKZColorImage* dst, float gain, std::uint16_t offset);
int gain_offset_16u_p3(const tagKZColorImage* src, tagKZColorImage* dst, float gain, std::uint16_t offset);

}  // namespace kz::pixkit
