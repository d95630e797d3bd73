// Tests of the demosaic's internals: the cell mask, the bilinear origin and the fetch helpers.
#include "pixkit/demosaic_internal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace pixkit;

// The whole table, as the library's load left it, and again after a rebuild.
TEST(BayerCellMask, MarksExactlyTheSitesWithEvenRowAndColumn)
{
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

TEST(BayerBilinearOrigin, StartsOnTheFirstRedSiteWithAllNeighbours)
{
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

TEST(BayerBilinearOrigin, FormsNoPointerForAFrameWithoutARegion)
{
    std::uint8_t pixel = 0;
    std::uint8_t planes[3] = {};
    const tagKZMonoImage raw = {1, 1, 1, 8, &pixel};
    const tagKZColorImage rgb = {1, 1, 1, 8, {planes, planes + 1, planes + 2}, 1};
    const std::uint8_t* org = &pixel;
    std::uint8_t* rgbOrg[3] = {planes, planes, planes};
    IppiSize roi = {};
    bayer_bilinear_origin(&raw, &rgb, 2, &org, rgbOrg, &roi);
    EXPECT_LT(roi.width, 1);
    EXPECT_LT(roi.height, 1);
    EXPECT_EQ(org, nullptr);
    EXPECT_EQ(rgbOrg[0], nullptr);
}

TEST(PixelAt, StepsInBytesForOneByteAndInSamplesForTwoByteSamples)
{
    const std::uint8_t bytes[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::uint16_t samples[9] = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    struct Case {
        int dx;
        int dy;
        int index;
    } const kCases[] = {{0, 0, 4}, {-1, 0, 3},  {1, 0, 5}, {0, -1, 1},
                        {0, 1, 7}, {-1, -1, 0}, {1, 1, 8}, {1, -1, 2}};
    for (const Case& c : kCases) {
        EXPECT_EQ(pixel_at_8u(bytes + 4, 3, c.dx, c.dy), bytes[c.index]) << c.dx << ", " << c.dy;
        EXPECT_EQ(pixel_at_16u(samples + 4, 3, c.dx, c.dy), samples[c.index]) << c.dx << ", " << c.dy;
    }
}

}  // namespace
