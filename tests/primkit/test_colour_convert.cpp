// Tests of channel reordering and of the CbYCr 4:2:2 to RGB conversion.
#include "primkit.h"

#include "primkit_test_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace {

using kztest::TestImage;

// The first six entries are the permutations of three channels. The last two repeat a channel,
// which is allowed: an order needs entries from 0 to 2, not distinct ones.
const std::array<int, 3> kOrders[] = {{2, 1, 0}, {0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                      {1, 2, 0}, {2, 0, 1}, {2, 2, 0}, {1, 1, 1}};

TEST(SwapChannels, DestinationChannelKTakesSourceChannelOrderK) {
    for (const auto& order : kOrders) {
        for (bool inPlace : {true, false}) {
            SCOPED_TRACE(::testing::Message() << order[0] << order[1] << order[2] << (inPlace ? " in place" : ""));
            const TestImage<Ipp8u> src(21, 5, 3, 3, 100);
            // In place, dst starts as a copy of src, so src keeps the original for the comparison.
            // Otherwise dst has another pad and seed, so mixed-up steps or pixels left unwritten
            // show up.
            TestImage<Ipp8u> dst = inPlace ? src : TestImage<Ipp8u>(21, 5, 3, 7, 101);
            const TestImage<Ipp8u> before = dst;
            const IppStatus status =
                inPlace
                    ? ippiSwapChannels_8u_C3IR(dst.data(), dst.step(), dst.size(), order.data())
                    : ippiSwapChannels_8u_C3R(src.data(), src.step(), dst.data(), dst.step(), dst.size(), order.data());
            ASSERT_EQ(status, ippStsNoErr);
            for (int y = 0; y < src.height(); ++y) {
                for (int x = 0; x < src.width(); ++x) {
                    for (int k = 0; k < 3; ++k) {
                        ASSERT_EQ(dst.get(x, y, k), src.get(x, y, order[k]))
                            << "at (" << x << ", " << y << ") channel " << k;
                    }
                }
            }
            EXPECT_TRUE(dst.unchanged_outside(before));
        }
    }
}

TEST(SwapChannels, RefusesABadOrderAndWritesNothing) {
    TestImage<Ipp8u> image(5, 3, 3, 1, 102);
    const TestImage<Ipp8u> before = image;
    const int bad[3] = {2, 3, 0};
    const int negative[3] = {-1, 1, 0};
    // Out of range, though its digits spell a permutation.
    const int digits[3] = {0, 0, 12};
    const int good[3] = {2, 1, 0};
    EXPECT_EQ(ippiSwapChannels_8u_C3IR(image.data(), image.step(), image.size(), bad), ippStsChannelOrderErr);
    // Read as decimal digits, {0, 0, 12} gives 0 * 100 + 0 * 10 + 12 = 12, the same as {0, 1, 2},
    // so each entry has to be range-checked by itself.
    EXPECT_EQ(ippiSwapChannels_8u_C3IR(image.data(), image.step(), image.size(), digits), ippStsChannelOrderErr);
    EXPECT_EQ(ippiSwapChannels_8u_C3R(image.data(), image.step(), image.data(), image.step(), image.size(), negative),
              ippStsChannelOrderErr);
    EXPECT_EQ(ippiSwapChannels_8u_C3IR(image.data(), image.step(), image.size(), nullptr), ippStsNullPtrErr);
    EXPECT_EQ(ippiSwapChannels_8u_C3IR(nullptr, image.step(), image.size(), good), ippStsNullPtrErr);
    EXPECT_EQ(ippiSwapChannels_8u_C3IR(image.data(), image.step(), {0, 3}, good), ippStsSizeErr);
    EXPECT_EQ(ippiSwapChannels_8u_C3R(image.data(), 0, image.data(), image.step(), image.size(), good), ippStsStepErr);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            for (int k = 0; k < 3; ++k) {
                ASSERT_EQ(image.get(x, y, k), before.get(x, y, k));
            }
        }
    }
}

// Video-range BT.601 with the coefficients as exact fractions of 65536, so the
// double sum is exact and rounding it half up matches the fixed-point rule.
std::array<int, 3> reference_rgb(int y, int cb, int cr) {
    // Luma 16 is black and chroma 128 is neutral. White, y = 235, gives 76309 * 219 / 65536 =
    // 254.9999, which rounds to 255.
    const double luma = 76309.0 / 65536.0 * (y - 16);
    const double r = luma + 104597.0 / 65536.0 * (cr - 128);
    const double g = luma - 25675.0 / 65536.0 * (cb - 128) - 53279.0 / 65536.0 * (cr - 128);
    const double b = luma + 132201.0 / 65536.0 * (cb - 128);
    // Clamping comes after rounding, as codes outside the video range overshoot: y = 0 with
    // neutral chroma gives -18.63, rounded to -19 and held at 0.
    auto level = [](double v) { return std::clamp(static_cast<int>(std::floor(v + 0.5)), 0, 255); };
    return {level(r), level(g), level(b)};
}

void check_cb_y_cr(int width, int height, std::uint32_t seed) {
    // Random bytes cover every Cb, Y, Cr position of the pairs.
    const TestImage<Ipp8u> src(width, height, 2, 3, seed);
    TestImage<Ipp8u> dst(width, height, 3, 5, seed + 1);
    const TestImage<Ipp8u> before = dst;
    ASSERT_EQ(ippiCbYCr422ToRGB_8u_C2C3R(src.data(), src.step(), dst.data(), dst.step(), dst.size()), ippStsNoErr);
    for (int y = 0; y < src.height(); ++y) {
        for (int x = 0; x < src.width(); ++x) {
            // Two neighbouring pixels share one Cb and one Cr. The even pixel's first byte is Cb
            // and the odd pixel's is Cr, so pixels 4 and 5 both take Cb from pixel 4 and Cr from
            // pixel 5. The width must be even, or the last pixel would look for Cr beyond the row.
            const int pair = x / 2 * 2;
            const int cb = src.get(pair, y, 0);
            const int cr = src.get(pair + 1, y, 0);
            const int luma = src.get(x, y, 1);
            const auto rgb = reference_rgb(luma, cb, cr);
            for (int k = 0; k < 3; ++k) {
                ASSERT_EQ(dst.get(x, y, k), rgb[k]) << "at (" << x << ", " << y << ") channel " << k;
            }
        }
    }
    EXPECT_TRUE(dst.unchanged_outside(before));
}

// Widths of 2, 18 and 262 are 1, 9 and 131 pairs, and 131 is two blocks of 64 and a remainder of
// 3. Seeds go up by two because the helper also uses seed + 1 for the destination.
TEST(CbYCr422ToRgb, MatchesTheReferenceForEveryPairLayout) {
    check_cb_y_cr(2, 1, 110);
    check_cb_y_cr(18, 6, 112);
    // More pairs than one 64-pair block.
    check_cb_y_cr(262, 3, 114);
}

TEST(CbYCr422ToRgb, KnownColoursComeOutRight) {
    // Video-range codes of BT.601 colours and the RGB they stand for.
    struct Colour {
        const char* name;
        Ipp8u y, cb, cr;
        std::array<int, 3> rgb;
    } const kColours[] = {
        {"black", 16, 128, 128, {0, 0, 0}},       {"white", 235, 128, 128, {255, 255, 255}},
        {"grey", 126, 128, 128, {128, 128, 128}}, {"red", 81, 90, 240, {255, 0, 0}},
        {"green", 145, 54, 34, {0, 255, 0}},      {"blue", 41, 240, 110, {0, 0, 255}},
    };
    for (const Colour& c : kColours) {
        // Two pixels of one pair, the second darker: they share the chroma.
        const Ipp8u src[4] = {c.cb, c.y, c.cr, 16};
        Ipp8u dst[6] = {};
        // Steps are in bytes: one pair takes 4 bytes of source and 6 of RGB.
        ASSERT_EQ(ippiCbYCr422ToRGB_8u_C2C3R(src, 4, dst, 6, {2, 1}), ippStsNoErr);
        for (int k = 0; k < 3; ++k) {
            // Codes are whole numbers, so a primary lands within a level or two.
            EXPECT_LE(std::abs(dst[k] - c.rgb[k]), 2) << c.name << " channel " << k;
            // With y = 16 the luma term is zero, so the second pixel shows the chroma terms alone:
            // for red, 104597 * 112 / 65536 = 178.76 gives 179, while green and blue fall below 0
            // and become 0.
            EXPECT_EQ(dst[3 + k], reference_rgb(16, c.cb, c.cr)[k]) << c.name << " second pixel, channel " << k;
        }
    }
    // Neutral chroma leaves only luma, so a grey and a white pixel sharing one pair must come out
    // exact, with no tolerance.
    const Ipp8u grey[4] = {128, 126, 128, 235};
    Ipp8u rgb[6] = {};
    ASSERT_EQ(ippiCbYCr422ToRGB_8u_C2C3R(grey, 4, rgb, 6, {2, 1}), ippStsNoErr);
    EXPECT_EQ((std::array<int, 6>{rgb[0], rgb[1], rgb[2], rgb[3], rgb[4], rgb[5]}),
              (std::array<int, 6>{128, 128, 128, 255, 255, 255}));
}

TEST(CbYCr422ToRgb, RefusesOddWidthsAndBadArguments) {
    Ipp8u src[8] = {};
    Ipp8u dst[12] = {7};
    // Steps of 6 and 9 bytes fit three pixels, so the odd width is the sole reason for the
    // refusal: a third pixel has only half a pair.
    EXPECT_EQ(ippiCbYCr422ToRGB_8u_C2C3R(src, 6, dst, 9, {3, 1}), ippStsSizeErr);
    EXPECT_EQ(ippiCbYCr422ToRGB_8u_C2C3R(src, 4, dst, 6, {0, 1}), ippStsSizeErr);
    EXPECT_EQ(ippiCbYCr422ToRGB_8u_C2C3R(nullptr, 4, dst, 6, {2, 1}), ippStsNullPtrErr);
    EXPECT_EQ(ippiCbYCr422ToRGB_8u_C2C3R(src, 4, dst, 0, {2, 1}), ippStsStepErr);
    EXPECT_EQ(dst[0], 7);
}

}  // namespace
