// Tests of the demosaic's internals: the cell mask, the bilinear origin and the fetch helpers.
#include "pixkit/demosaic_internal.h"

#include "bayer_reference.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace {

using namespace kz::pixkit;

// The whole table, as the library's load left it, and again after a rebuild.
TEST(BayerCellMask, MarksExactlyTheSitesWithEvenRowAndColumn) {
    for (int pass = 0; pass < 2; ++pass) {
        for (int r = 0; r < kBayerCellMaskRows; ++r) {
            const std::uint8_t* row = BayerCellMask + static_cast<std::ptrdiff_t>(r) * kBayerCellMaskStep;
            for (int c = 0; c < kBayerCellMaskColumns; ++c) {
                const std::uint8_t want = (r % 2 == 0 && c % 2 == 0) ? 1 : 0;
                if (row[c] != want) {
                    FAIL() << "pass " << pass << ", row " << r << ", column " << c << ": " << int(row[c]);
                }
            }
        }
        build_bayer_cell_mask();
    }
}

// The twelve masked copies through the primitives, over the library's own
// cell mask.
template <typename T>
void twelve_masked_copies(const std::uint8_t* src, int srcStep, std::uint8_t* const planes[3], int dstStep,
                          IppiSize size, int phase) {
    // One row and column are held back because a copy may begin one row or column into the source
    // or destination; a 2 x 2 frame thus leaves a 1 x 1 region with one marked site.
    const IppiSize mskroi = {size.width - 1, size.height - 1};
    const CopyC1MR<T> copy;
    for (const kztest::bayer_reference::ReplicationCopy& c : kztest::bayer_reference::replication_copies(phase)) {
        const auto* s = reinterpret_cast<const T*>(src + c.source.row * srcStep + c.source.column * sizeof(T));
        auto* d =
            reinterpret_cast<T*>(planes[c.plane] + c.destination.row * dstStep + c.destination.column * sizeof(T));
        // The mask marks one site in each 2 x 2 cell, so one copy carries one sample per cell to
        // one position of one plane. Three planes with four positions each make up the twelve.
        copy(s, srcStep, d, dstStep, mskroi, BayerCellMask, kBayerCellMaskStep);
    }
}

template <typename T>
void replication_is_the_twelve_copies() {
    std::mt19937 rng(3);
    // 2 x 2 is a single cell, odd sizes leave a row or column without a full cell, and 67 and 130
    // run past 64 samples.
    for (auto [w, h] : {std::pair{2, 2}, {5, 4}, {8, 7}, {67, 9}, {130, 6}}) {
        const int pitch = w * static_cast<int>(sizeof(T)) + 2;
        std::vector<std::uint8_t> raw(static_cast<std::size_t>(pitch) * h);
        for (std::uint8_t& b : raw) {
            b = static_cast<std::uint8_t>(rng());
        }
        for (int phase = 0; phase < 4; ++phase) {
            // Both blocks start as 0xEE and are compared whole, so the fused routine must also
            // leave alone what the copies leave alone, such as the padding.
            std::vector<std::uint8_t> fused(3 * static_cast<std::size_t>(pitch) * h, 0xEE);
            std::vector<std::uint8_t> copied(fused);
            // Planes sit back to back, pitch * h bytes apart. The array returned is a temporary
            // that lives until the end of the calling statement, long enough for the data()
            // pointer passed on.
            auto planes = [&](std::vector<std::uint8_t>& block) {
                return std::array<std::uint8_t*, 3>{block.data(), block.data() + pitch * h,
                                                    block.data() + 2 * pitch * h};
            };
            const IppiSize size = {w, h};
            if constexpr (sizeof(T) == 1) {
                bayer_replicate_8u(raw.data(), pitch, planes(fused).data(), pitch, size, phase);
            } else {
                bayer_replicate_16u(raw.data(), pitch, planes(fused).data(), pitch, size, phase);
            }
            twelve_masked_copies<T>(raw.data(), pitch, planes(copied).data(), pitch, size, phase);
            ASSERT_EQ(fused, copied) << w << " x " << h << ", phase " << phase;
        }
    }
}

TEST(BayerReplicate, GivesWhatTheTwelveMaskedCopiesGive) {
    replication_is_the_twelve_copies<std::uint8_t>();
    replication_is_the_twelve_copies<std::uint16_t>();
}

TEST(BayerBilinearOrigin, StartsOnTheFirstRedSiteWithAllNeighbours) {
    // A bilinear site needs neighbours on all sides, so the region starts no earlier than row and
    // column 1 and ends one short of the 10 x 7 frame. Phase 1 starts at row 1, column 2 and so
    // has 10 - 1 - 2 = 7 columns and 7 - 1 - 1 = 5 rows.
    struct Case {
        int phase;
        int row;
        int column;
        int width;
        int height;
    } const kCases[] = {{0, 1, 1, 8, 5}, {1, 1, 2, 7, 5}, {2, 2, 2, 7, 4}, {3, 2, 1, 8, 4}};
    for (int bitDepth : {8, 12}) {
        const int bytes = bitDepth == 8 ? 1 : 2;
        std::vector<std::uint8_t> rawPixels(10 * 7 * bytes);
        // The destination is taller and wider than the frame: the green and
        // blue starts follow from the destination's own height and pitch.
        const int dstHeight = 9;
        const int dstPitch = 12 * bytes;
        std::vector<std::uint8_t> planes(3 * dstHeight * dstPitch);
        const tagKZMonoImage raw = {10, 7, 10 * bytes, bitDepth, rawPixels.data()};
        // Only the first plane pointer is set, so the other two starts have to come from height
        // times pitch: 9 * 12 = 108 bytes per plane at 8 bits, where the frame's own height of 7
        // would give 84.
        const tagKZColorImage rgb = {12, dstHeight, dstPitch, bitDepth, {planes.data(), nullptr, nullptr}, 1};
        for (const Case& c : kCases) {
            const std::uint8_t* org = nullptr;
            std::uint8_t* rgbOrg[3] = {};
            IppiSize roi = {};
            bayer_bilinear_origin(&raw, &rgb, c.phase, &org, rgbOrg, &roi);
            SCOPED_TRACE(testing::Message() << "phase " << c.phase << ", depth " << bitDepth);
            EXPECT_EQ(org, rawPixels.data() + c.row * raw.pitch + c.column * bytes);
            const std::uint8_t* red = planes.data() + c.row * dstPitch + c.column * bytes;
            EXPECT_EQ(rgbOrg[0], red);
            EXPECT_EQ(rgbOrg[1], red + dstHeight * dstPitch);
            EXPECT_EQ(rgbOrg[2], red + 2 * dstHeight * dstPitch);
            EXPECT_EQ(roi.width, c.width);
            EXPECT_EQ(roi.height, c.height);
        }
    }
}

TEST(BayerBilinearOrigin, FormsNoPointerForAFrameWithoutARegion) {
    std::uint8_t pixel = 0;
    std::uint8_t planes[3] = {};
    const tagKZMonoImage raw = {1, 1, 1, 8, &pixel};
    const tagKZColorImage rgb = {1, 1, 1, 8, {planes, planes + 1, planes + 2}, 1};
    // The outputs begin non-null, so the nulls checked below must have been written by the call.
    // Phase 2 would start at row 2, column 2, outside this one-pixel frame.
    const std::uint8_t* org = &pixel;
    std::uint8_t* rgbOrg[3] = {planes, planes, planes};
    IppiSize roi = {};
    bayer_bilinear_origin(&raw, &rgb, 2, &org, rgbOrg, &roi);
    EXPECT_LT(roi.width, 1);
    EXPECT_LT(roi.height, 1);
    EXPECT_EQ(org, nullptr);
    EXPECT_EQ(rgbOrg[0], nullptr);
}

TEST(PixelAt, StepsInBytesForOneByteAndInSamplesForTwoByteSamples) {
    const std::uint8_t bytes[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::uint16_t samples[9] = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    struct Case {
        int dx;
        int dy;
        int index;
    } const kCases[] = {{0, 0, 4}, {-1, 0, 3}, {1, 0, 5}, {0, -1, 1}, {0, 1, 7}, {-1, -1, 0}, {1, 1, 8}, {1, -1, 2}};
    for (const Case& c : kCases) {
        // Both calls start at the centre of a 3 x 3 grid with a step of 3. For (1, -1) the index
        // is 4 + 1 - 3 = 2; in the two-byte array that step is three samples, or six bytes.
        EXPECT_EQ(pixel_at_8u(bytes + 4, 3, c.dx, c.dy), bytes[c.index]) << c.dx << ", " << c.dy;
        EXPECT_EQ(pixel_at_16u(samples + 4, 3, c.dx, c.dy), samples[c.index]) << c.dx << ", " << c.dy;
    }
}

}  // namespace
