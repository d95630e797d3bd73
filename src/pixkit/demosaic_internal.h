// Unexported parts of the Bayer demosaic: the cell mask and the kernels behind KZ_BayerToRGBP3.
#pragma once

#include "kzbayer.h"
#include "primkit.h"
#include "unaligned.h"

#include <cstddef>
#include <cstdint>

namespace kz::pixkit {

// The replication's cell mask: byte (r, c) is 1 when r and c are both even,
// else 0. Its extent is the largest frame that replication handles.
inline constexpr int kBayerCellMaskRows = 3072;
inline constexpr int kBayerCellMaskColumns = 4096;
inline constexpr int kBayerCellMaskStep = 4096;
extern std::uint8_t BayerCellMask[kBayerCellMaskRows * kBayerCellMaskStep];

// Fills BayerCellMask; runs once when the library is loaded.
void build_bayer_cell_mask();

// 2 x 2 replication of a whole frame (width x height pixels, steps in bytes)
// into three planes. Precondition: phase is 0..3.
void bayer_replicate_8u(const std::uint8_t* src, int srcStep, std::uint8_t* const dst[3], int dstStep, IppiSize size,
                        int phase);
void bayer_replicate_16u(const std::uint8_t* src, int srcStep, std::uint8_t* const dst[3], int dstStep, IppiSize size,
                         int phase);

// The masked copy of the image primitives for one sample size, as function
// object: copies a sample of the region where the mask byte at the same
// region position is nonzero. Twelve such copies over the cell mask make the
// 2 x 2 replication; the replication kernels do the same in one pass over
// each cell row, and the internal tests hold them to the twelve copies.
template <typename T>
struct CopyC1MR;

template <>
struct CopyC1MR<std::uint8_t> {
    IppStatus operator()(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep, IppiSize roi,
                         const std::uint8_t* mask, int maskStep) const {
        return ippiCopy_8u_C1MR(src, srcStep, dst, dstStep, roi, mask, maskStep);
    }
};

template <>
struct CopyC1MR<std::uint16_t> {
    IppStatus operator()(const std::uint16_t* src, int srcStep, std::uint16_t* dst, int dstStep, IppiSize roi,
                         const std::uint8_t* mask, int maskStep) const {
        return ippiCopy_16s_C1MR(reinterpret_cast<const Ipp16s*>(src), srcStep, reinterpret_cast<Ipp16s*>(dst), dstStep,
                                 roi, mask, maskStep);
    }
};

// Where the bilinear region begins in raw (pBayerOrg) and in the three planes
// of rgb (pRGBOrg; the green and blue starts follow the red one at height x
// pitch steps), and its size, which is empty or negative for frames too small
// to hold a red site with all eight neighbours. Precondition: phase is 0..3.
void bayer_bilinear_origin(const tagKZMonoImage* raw, const tagKZColorImage* rgb, int phase,
                           const std::uint8_t** pBayerOrg, std::uint8_t* pRGBOrg[3], IppiSize* roi);

// Bilinear interpolation of a region whose top-left pixel is a red site and
// whose pixels all have their eight neighbours in the frame. Steps in bytes.
void bayer_bilinear_8u(const std::uint8_t* src, int srcStep, std::uint8_t* const dst[3], int dstStep, IppiSize roi);
void bayer_bilinear_16u(const std::uint8_t* src, int srcStep, std::uint8_t* const dst[3], int dstStep, IppiSize roi);

// The sample dx columns and dy rows away from p. The one-byte form takes its
// step in bytes, the two-byte form in samples.
[[gnu::always_inline]] inline std::uint8_t pixel_at_8u(const std::uint8_t* p, int step, int dx, int dy) {
    return p[dy * step + dx];
}

// p is the address of a sample. Read as bytes: two-byte rows an odd number of
// bytes apart lie off the sample alignment, so no uint16_t pointer is formed.
[[gnu::always_inline]] inline std::uint16_t pixel_at_16u(const void* p, int step, int dx, int dy) {
    return kz::load_at<std::uint16_t>(p, static_cast<std::ptrdiff_t>(dy) * step + dx);
}

}  // namespace kz::pixkit
