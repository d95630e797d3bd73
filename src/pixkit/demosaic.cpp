// Bayer demosaic into three planes: 2 x 2 replication and bilinear interpolation.
#include "demosaic_internal.h"

#include "cpu_dispatch.h"
#include "unaligned.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace kz::pixkit {

alignas(64) std::uint8_t BayerCellMask[kBayerCellMaskRows * kBayerCellMaskStep];

// Odd rows stay as static storage left them (all 0): writing them would only
// commit 6 MiB of zero pages in every process that loads the library.
void build_bayer_cell_mask() {
    for (int r = 0; r < kBayerCellMaskRows; r += 2) {
        std::uint8_t* row = BayerCellMask + static_cast<std::ptrdiff_t>(r) * kBayerCellMaskStep;
        for (int c = 0; c < kBayerCellMaskColumns; ++c) {
            row[c] = (c % 2 == 0) ? 1 : 0;
        }
    }
}

namespace {

[[gnu::constructor]] void on_library_load() { build_bayer_cell_mask(); }

// ---------------------------------------------------------------------------
// 2 x 2 replication
//
//      cell      red plane   green plane   blue plane
//     B  G0       R  R        G0 G0         B  B
//     G1 R        R  R        G1 G1         B  B        (phase 0)
//
// Every cell whose top-left pixel lies in the (width - 1) x (height - 1) copy
// region, clipped to the cell mask, gives all four red samples its red site,
// all four blue samples its blue site, its top green row the top green site
// and its bottom green row the bottom green site: what twelve masked copies
// over the cell mask give (CopyC1MR), done here in one pass per cell row.
// Clipping to the mask keeps larger frames from reading past it; their cells
// beyond 4096 columns or 3072 rows keep what they held.

using kz::load_at;
using kz::store_at;

// Sites of the frame's first cell, (row, column) per phase.
struct CellSites {
    int red[2];
    int blue[2];
    int greenTop[2];
    int greenBottom[2];
};

constexpr CellSites kCellSites[4] = {
    {{1, 1}, {0, 0}, {0, 1}, {1, 0}},
    {{1, 0}, {0, 1}, {0, 0}, {1, 1}},
    {{0, 0}, {1, 1}, {0, 1}, {1, 0}},
    {{0, 1}, {1, 0}, {0, 0}, {1, 1}},
};

// Position x of a site row as replicated: the mask row alternates 1, 0, so a
// marked position takes its own site sample and the position after it
// repeats that sample, which is what the copies to a cell's left and right
// column give. The choice is written as a bit blend, which vectorises.
template <typename T>
[[gnu::always_inline]] inline T replicated(const unsigned char* __restrict site, const std::uint8_t* __restrict mask,
                                           int x) {
    const T marked = static_cast<T>(0 - static_cast<T>(mask[x] != 0));
    return static_cast<T>((load_at<T>(site, x) & marked) | (load_at<T>(site, x - 1) & static_cast<T>(~marked)));
}

// Rows are byte addresses of samples of type T. Precondition: width is even
// and at least 2; site[0 .. width - 2] lie in the frame; mask holds width
// bytes; no destination row overlaps another row or a source row. The
// kernel takes every row as its own restrict parameter: the vectoriser needs
// to know that no two of the ten rows overlap.
template <typename T>
struct ReplicateCellRow {
    [[gnu::always_inline]] void operator()(const unsigned char* __restrict red, const unsigned char* __restrict blue,
                                           const unsigned char* __restrict greenTop,
                                           const unsigned char* __restrict greenBottom,
                                           const std::uint8_t* __restrict mask, unsigned char* __restrict red0,
                                           unsigned char* __restrict red1, unsigned char* __restrict blue0,
                                           unsigned char* __restrict blue1, unsigned char* __restrict green0,
                                           unsigned char* __restrict green1, int width) const {
        // The first and the last cell are written apart: their other
        // position would have the vector loop read one sample outside the row.
        auto whole_cell = [&](int x) {
            for (unsigned char* row : {red0, red1}) {
                store_at<T>(row, x, load_at<T>(red, x));
                store_at<T>(row, x + 1, load_at<T>(red, x));
            }
            for (unsigned char* row : {blue0, blue1}) {
                store_at<T>(row, x, load_at<T>(blue, x));
                store_at<T>(row, x + 1, load_at<T>(blue, x));
            }
            store_at<T>(green0, x, load_at<T>(greenTop, x));
            store_at<T>(green0, x + 1, load_at<T>(greenTop, x));
            store_at<T>(green1, x, load_at<T>(greenBottom, x));
            store_at<T>(green1, x + 1, load_at<T>(greenBottom, x));
        };
        whole_cell(0);
        const int last = width - 2;
        // The rows' restrict qualifiers do not survive the inlining into
        // each level's entry, so the loop states their independence itself.
#pragma GCC ivdep
        for (int x = 2; x < last; ++x) {
            const T r = replicated<T>(red, mask, x);
            const T b = replicated<T>(blue, mask, x);
            store_at<T>(red0, x, r);
            store_at<T>(red1, x, r);
            store_at<T>(blue0, x, b);
            store_at<T>(blue1, x, b);
            store_at<T>(green0, x, replicated<T>(greenTop, mask, x));
            store_at<T>(green1, x, replicated<T>(greenBottom, mask, x));
        }
        if (last > 0) {
            whole_cell(last);
        }
    }
};

template <typename T>
void replicate(const std::uint8_t* src, int srcStep, std::uint8_t* const dst[3], int dstStep, IppiSize size,
               int phase) {
    const int copyWidth = std::min(size.width - 1, kBayerCellMaskColumns);
    const int copyHeight = std::min(size.height - 1, kBayerCellMaskRows);
    if (copyWidth < 1 || copyHeight < 1) {
        return;
    }
    // Cells start at the even positions of the copy region.
    const int width = 2 * ((copyWidth + 1) / 2);
    const int cellRows = (copyHeight + 1) / 2;
    const CellSites& sites = kCellSites[phase];
    const kz::CpuLevel level = kz::cpu_level();
    for (int m = 0; m < cellRows; ++m) {
        const int y = 2 * m;
        auto site = [&](const int(&at)[2]) {
            return src + static_cast<std::ptrdiff_t>(y + at[0]) * srcStep + at[1] * static_cast<int>(sizeof(T));
        };
        auto row = [&](std::uint8_t* plane, int dy) { return plane + static_cast<std::ptrdiff_t>(y + dy) * dstStep; };
        kz::run_at<ReplicateCellRow<T>>(
            level, site(sites.red), site(sites.blue), site(sites.greenTop), site(sites.greenBottom),
            BayerCellMask + static_cast<std::ptrdiff_t>(y) * kBayerCellMaskStep, row(dst[0], 0), row(dst[0], 1),
            row(dst[2], 0), row(dst[2], 1), row(dst[1], 0), row(dst[1], 1), width);
    }
}

// ---------------------------------------------------------------------------
// Bilinear interpolation
//
//     NW  N  NE        NS = N + S      D1 = NW + SE      pair sums held in
//     W   C  E         EW = E + W      D2 = NE + SW      16 bits unsigned
//     SW  S  SE
//
//     site                  red               green                      blue
//     red                   C                 (NS + EW) >> 2             (D1 + D2) >> 2
//     green in a red row    EW >> 1           ((D1 + D2) >> 2 + C) >> 1  NS >> 1
//     green in a blue row   NS >> 1           ((D1 + D2) >> 2 + C) >> 1  EW >> 1
//     blue                  (D1 + D2) >> 2    (NS + EW) >> 2             C
//
// Region rows alternate red rows (red, green, ...) and blue rows (green,
// blue, ...), starting with a red row. A row computes every term at every
// pixel and picks by column parity, which keeps the loop free of branches.
// The body works in 16-bit lanes, 32 one-byte or 16 two-byte samples at a
// time; the last few pixels of a row go one by one through the same terms.

// The 32-byte lane vectors never cross a call: every helper and lambda that
// takes or gives one is inlined, so their calling convention without AVX,
// which the compiler warns about, never comes into play.
#pragma GCC diagnostic ignored "-Wpsabi"
using u16x16 = std::uint16_t __attribute__((vector_size(32)));
#define KZ_INLINE_LAMBDA __attribute__((always_inline))

// floor((a + b) / 2) without leaving 16 bits, so that the 32-bit sums of two
// pair sums come out right in 16-bit lanes.
template <typename V>
[[gnu::always_inline]] inline V half_sum(V a, V b) {
    return static_cast<V>((a >> 1) + (b >> 1) + (a & b & 1));
}

template <typename V>
struct BilinearTerms {
    V c, ns, ew, diagonal, cross, green;
};

// at(dx, dy) gives the neighbour (dx, dy) as a V.
template <typename V, typename At>
[[gnu::always_inline]] inline BilinearTerms<V> bilinear_terms(At at) {
    BilinearTerms<V> t;
    t.c = at(0, 0);
    t.ns = static_cast<V>(at(0, -1) + at(0, 1));
    t.ew = static_cast<V>(at(-1, 0) + at(1, 0));
    const V d1 = static_cast<V>(at(-1, -1) + at(1, 1));
    const V d2 = static_cast<V>(at(1, -1) + at(-1, 1));
    t.diagonal = static_cast<V>(half_sum(d1, d2) >> 1);
    t.cross = static_cast<V>(half_sum(t.ns, t.ew) >> 1);
    t.green = half_sum(t.diagonal, t.c);
    return t;
}

// The three outputs of one pixel or lane, even selecting the row's first kind
// of site (red in a red row, green in a blue row). pick(even, a, b) gives a
// where even holds, else b.
template <bool kRedRow, typename V, typename Pick>
[[gnu::always_inline]] inline void bilinear_outputs(const BilinearTerms<V>& t, const V& even, Pick pick, V& r, V& g,
                                                    V& b) {
    const V halfNS = static_cast<V>(t.ns >> 1);
    const V halfEW = static_cast<V>(t.ew >> 1);
    if constexpr (kRedRow) {
        r = pick(even, t.c, halfEW);
        g = pick(even, t.cross, t.green);
        b = pick(even, t.diagonal, halfNS);
    } else {
        r = pick(even, halfNS, t.diagonal);
        g = pick(even, t.green, t.cross);
        b = pick(even, halfEW, t.c);
    }
}

[[gnu::always_inline]] inline u16x16 load16(const std::uint8_t* p) {
    u16x16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// One-byte samples go 32 at a time: the bytes of each 16-byte half are spread
// into 16-bit lanes, low eight into one vector, high eight into the other
// (the unpack instructions' order, kept through the arithmetic), and packed
// back the same way. Both vectors start on an even column.
using u8x32 = std::uint8_t __attribute__((vector_size(32)));

[[gnu::always_inline]] inline u16x16 load_low16(const std::uint8_t* p) {
    u8x32 v;
    std::memcpy(&v, p, sizeof v);
    const u8x32 zero = {};
    return reinterpret_cast<u16x16>(__builtin_shufflevector(v, zero, 0, 32, 1, 33, 2, 34, 3, 35, 4, 36, 5, 37, 6, 38, 7,
                                                            39, 16, 48, 17, 49, 18, 50, 19, 51, 20, 52, 21, 53, 22, 54,
                                                            23, 55));
}

[[gnu::always_inline]] inline u16x16 load_high16(const std::uint8_t* p) {
    u8x32 v;
    std::memcpy(&v, p, sizeof v);
    const u8x32 zero = {};
    return reinterpret_cast<u16x16>(__builtin_shufflevector(v, zero, 8, 40, 9, 41, 10, 42, 11, 43, 12, 44, 13, 45, 14,
                                                            46, 15, 47, 24, 56, 25, 57, 26, 58, 27, 59, 28, 60, 29, 61,
                                                            30, 62, 31, 63));
}

[[gnu::always_inline]] inline void store32(std::uint8_t* p, u16x16 low, u16x16 high) {
    const u8x32 l = reinterpret_cast<u8x32>(low);
    const u8x32 h = reinterpret_cast<u8x32>(high);
    const u8x32 v = __builtin_shufflevector(l, h, 0, 2, 4, 6, 8, 10, 12, 14, 32, 34, 36, 38, 40, 42, 44, 46, 16, 18, 20,
                                            22, 24, 26, 28, 30, 48, 50, 52, 54, 56, 58, 60, 62);
    std::memcpy(p, &v, sizeof v);
}

[[gnu::always_inline]] inline void store16(std::uint8_t* p, u16x16 v) { std::memcpy(p, &v, sizeof v); }

// Rows are byte addresses, step the row distance in bytes; T is the sample.
template <typename T, bool kRedRow>
struct BilinearRow {
    [[gnu::always_inline]] void operator()(const std::uint8_t* __restrict s, int step, std::uint8_t* __restrict r,
                                           std::uint8_t* __restrict g, std::uint8_t* __restrict b, int width) const {
        constexpr int kLanes = 16;
        constexpr int kSize = static_cast<int>(sizeof(T));
        const u16x16 evenLanes = {0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0,
                                  0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0};
        auto blend = [](const u16x16& even, const u16x16& a, const u16x16& odd)
                         KZ_INLINE_LAMBDA { return (a & even) | (odd & ~even); };
        int j = 0;
        if constexpr (kSize == 1) {
            for (; j + 2 * kLanes <= width; j += 2 * kLanes) {
                const std::uint8_t* p = s + j;
                const auto low = bilinear_terms<u16x16>(
                    [&](int dx, int dy) KZ_INLINE_LAMBDA { return load_low16(p + dy * step + dx); });
                const auto high = bilinear_terms<u16x16>(
                    [&](int dx, int dy) KZ_INLINE_LAMBDA { return load_high16(p + dy * step + dx); });
                u16x16 lr, lg, lb, hr, hg, hb;
                bilinear_outputs<kRedRow>(low, evenLanes, blend, lr, lg, lb);
                bilinear_outputs<kRedRow>(high, evenLanes, blend, hr, hg, hb);
                store32(r + j, lr, hr);
                store32(g + j, lg, hg);
                store32(b + j, lb, hb);
            }
        } else {
            for (; j + kLanes <= width; j += kLanes) {
                const std::uint8_t* p = s + kSize * j;
                const auto t = bilinear_terms<u16x16>(
                    [&](int dx, int dy) KZ_INLINE_LAMBDA { return load16(p + dy * step + kSize * dx); });
                u16x16 vr, vg, vb;
                bilinear_outputs<kRedRow>(t, evenLanes, blend, vr, vg, vb);
                store16(r + kSize * j, vr);
                store16(g + kSize * j, vg);
                store16(b + kSize * j, vb);
            }
        }
        auto choose = [](bool even, std::uint16_t a, std::uint16_t odd) { return even ? a : odd; };
        for (; j < width; ++j) {
            const std::uint8_t* p = s + kSize * j;
            const auto t = bilinear_terms<std::uint16_t>([&](int dx, int dy) -> std::uint16_t {
                if constexpr (kSize == 1) {
                    return pixel_at_8u(p, step, dx, dy);
                } else {
                    return pixel_at_16u(p, step / kSize, dx, dy);
                }
            });
            std::uint16_t sr, sg, sb;
            bilinear_outputs<kRedRow, std::uint16_t>(t, j % 2 == 0, choose, sr, sg, sb);
            store_at<T>(r, j, static_cast<T>(sr));
            store_at<T>(g, j, static_cast<T>(sg));
            store_at<T>(b, j, static_cast<T>(sb));
        }
    }
};

// Region row i starts at src + i x srcStep (bytes), and likewise in the planes.
template <typename T>
void bilinear(const std::uint8_t* src, int srcStep, std::uint8_t* const dst[3], int dstStep, IppiSize roi) {
    const kz::CpuLevel level = kz::cpu_level();
    for (int i = 0; i < roi.height; ++i) {
        const std::uint8_t* s = src + static_cast<std::ptrdiff_t>(i) * srcStep;
        const std::ptrdiff_t d = static_cast<std::ptrdiff_t>(i) * dstStep;
        if (i % 2 == 0) {
            kz::run_at<BilinearRow<T, true>>(level, s, srcStep, dst[0] + d, dst[1] + d, dst[2] + d, roi.width);
        } else {
            kz::run_at<BilinearRow<T, false>>(level, s, srcStep, dst[0] + d, dst[1] + d, dst[2] + d, roi.width);
        }
    }
}

}  // namespace

void bayer_replicate_8u(const std::uint8_t* src, int srcStep, std::uint8_t* const dst[3], int dstStep, IppiSize size,
                        int phase) {
    replicate<std::uint8_t>(src, srcStep, dst, dstStep, size, phase);
}

void bayer_replicate_16u(const std::uint8_t* src, int srcStep, std::uint8_t* const dst[3], int dstStep, IppiSize size,
                         int phase) {
    replicate<std::uint16_t>(src, srcStep, dst, dstStep, size, phase);
}

namespace {

// First red site with all eight neighbours in the frame, per phase.
struct BilinearOrigin {
    int row;
    int column;
};

constexpr BilinearOrigin kBilinearOrigin[4] = {{1, 1}, {1, 2}, {2, 2}, {2, 1}};

}  // namespace

void bayer_bilinear_origin(const tagKZMonoImage* raw, const tagKZColorImage* rgb, int phase,
                           const std::uint8_t** pBayerOrg, std::uint8_t* pRGBOrg[3], IppiSize* roi) {
    const BilinearOrigin origin = kBilinearOrigin[phase];
    // The region ends one pixel before the last row and column.
    roi->width = raw->width - origin.column - 1;
    roi->height = raw->height - origin.row - 1;
    if (roi->width < 1 || roi->height < 1) {
        // The origin may lie outside so small a frame: no pointer is formed.
        *pBayerOrg = nullptr;
        pRGBOrg[0] = pRGBOrg[1] = pRGBOrg[2] = nullptr;
        return;
    }
    const std::ptrdiff_t sampleBytes = raw->bitDepth == 8 ? 1 : 2;
    *pBayerOrg = raw->data + origin.row * static_cast<std::ptrdiff_t>(raw->pitch) + origin.column * sampleBytes;
    const std::ptrdiff_t planeBytes = static_cast<std::ptrdiff_t>(rgb->height) * rgb->pitch;
    pRGBOrg[0] = rgb->planes[0] + origin.row * static_cast<std::ptrdiff_t>(rgb->pitch) + origin.column * sampleBytes;
    pRGBOrg[1] = pRGBOrg[0] + planeBytes;
    pRGBOrg[2] = pRGBOrg[1] + planeBytes;
}

void bayer_bilinear_8u(const std::uint8_t* src, int srcStep, std::uint8_t* const dst[3], int dstStep, IppiSize roi) {
    bilinear<std::uint8_t>(src, srcStep, dst, dstStep, roi);
}

void bayer_bilinear_16u(const std::uint8_t* src, int srcStep, std::uint8_t* const dst[3], int dstStep, IppiSize roi) {
    // Rows are pitch / 2 samples apart, as the two-byte kernel steps them.
    bilinear<std::uint16_t>(src, 2 * (srcStep / 2), dst, 2 * (dstStep / 2), roi);
}

}  // namespace kz::pixkit

using namespace kz::pixkit;

extern "C" KZResult KZ_BayerToRGBP3(const tagKZMonoImage* raw, tagKZColorImage* rgb, KZBayerPhase phase,
                                    KZBayerInterpAlgorithm interp) {
    if (raw == nullptr || rgb == nullptr) {
        return KZ_FAILURE;
    }
    if (rgb->planar != 1) {
        return KZ_ERR_LAYOUT;
    }
    if (raw->data == nullptr || rgb->planes[0] == nullptr) {
        return KZ_FAILURE;
    }
    if (phase < 0 || phase > 3) {
        return KZ_NOT_SUPPORTED;
    }
    const bool oneByte = raw->bitDepth == 8;
    if (interp == KZ_BAYER_REPLICATION) {
        if (rgb->planes[1] == nullptr || rgb->planes[2] == nullptr) {
            return KZ_FAILURE;
        }
        const IppiSize szROI = {raw->width, raw->height};
        if (oneByte) {
            bayer_replicate_8u(raw->data, raw->pitch, rgb->planes, rgb->pitch, szROI, phase);
        } else {
            bayer_replicate_16u(raw->data, raw->pitch, rgb->planes, rgb->pitch, szROI, phase);
        }
        return KZ_SUCCESS;
    }
    const std::uint8_t* pBayerOrg = nullptr;
    std::uint8_t* pRGBOrg[3] = {};
    IppiSize roi = {};
    bayer_bilinear_origin(raw, rgb, phase, &pBayerOrg, pRGBOrg, &roi);
    if (roi.width < 1 || roi.height < 1) {
        return KZ_SUCCESS;
    }
    if (oneByte) {
        bayer_bilinear_8u(pBayerOrg, raw->pitch, pRGBOrg, rgb->pitch, roi);
    } else {
        bayer_bilinear_16u(pBayerOrg, raw->pitch, pRGBOrg, rgb->pitch, roi);
    }
    return KZ_SUCCESS;
}
