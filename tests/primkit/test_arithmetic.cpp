// Tests of saturating subtraction and of the lower threshold.
#include "primkit.h"

#include "primkit_test_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using kztest::Lcg;
using kztest::TestImage;

// The generator is built anew from the seed on each call, so equal arguments give equal samples
// and a failure can be reproduced. The two operands of one test need different seeds, or their
// difference is zero throughout.
template <typename T>
std::vector<T> random_samples(int n, std::uint32_t seed) {
    Lcg rng(seed);
    std::vector<T> v(static_cast<std::size_t>(n));
    for (auto& s : v) {
        s = static_cast<T>(rng.next());
    }
    return v;
}

TEST(Subtract, EdgeValuesSaturate) {
    struct Case8 {
        Ipp8u image, reference, expected;
    } const k8[] = {{0, 255, 0}, {255, 0, 255}, {100, 30, 70}, {30, 100, 0}, {7, 7, 0}, {255, 255, 0}};
    for (const Case8& c : k8) {
        Ipp8u image = c.image;
        // The first argument is subtracted from the second, and the second also receives the
        // result, so image must be a fresh copy for each case. With 30 and 100 the difference -70
        // saturates to 0.
        ASSERT_EQ(ippsSub_8u_ISfs(&c.reference, &image, 1, 0), ippStsNoErr);
        EXPECT_EQ(image, c.expected) << int(c.image) << " - " << int(c.reference);
    }
    struct Case16 {
        Ipp16s image, reference, expected;
    } const k16[] = {
        {-32768, 1, -32768}, {32767, -1, 32767}, {-32768, -32768, 0},    {0, -32768, 32767},      {-1, 32767, -32768},
        {4095, 100, 3995},   {100, 4095, -3995}, {32767, -32768, 32767}, {-32768, 32767, -32768}, {-5, -5, 0},
    };
    // Two pairs sit right at the limit: 0 - -32768 is 32768, one too many, and saturates to 32767,
    // while -1 - 32767 is exactly -32768 and needs no clamping.
    for (const Case16& c : k16) {
        Ipp16s image = c.image;
        ASSERT_EQ(ippsSub_16s_ISfs(&c.reference, &image, 1, 0), ippStsNoErr);
        EXPECT_EQ(image, c.expected) << c.image << " - " << c.reference;
    }
}

TEST(Subtract, MatchesTheReferenceOverOddLengths) {
    for (int len : {1, 15, 37, 1000, 4099}) {
        const auto ref8 = random_samples<Ipp8u>(len, 1);
        const auto img8 = random_samples<Ipp8u>(len, 2);
        auto out8 = img8;
        ASSERT_EQ(ippsSub_8u_ISfs(ref8.data(), out8.data(), len, 0), ippStsNoErr);
        for (int i = 0; i < len; ++i) {
            // Both operands are promoted to int, so the difference can go negative before it is
            // held at 0. It cannot exceed 255, so no upper bound is needed, unlike the 16-bit
            // check below, where it spans -65535 to 65535.
            ASSERT_EQ(out8[i], std::max(img8[i] - ref8[i], 0)) << "length " << len << " at " << i;
        }
        const auto ref16 = random_samples<Ipp16s>(len, 3);
        const auto img16 = random_samples<Ipp16s>(len, 4);
        auto out16 = img16;
        ASSERT_EQ(ippsSub_16s_ISfs(ref16.data(), out16.data(), len, 0), ippStsNoErr);
        for (int i = 0; i < len; ++i) {
            ASSERT_EQ(out16[i], std::clamp(img16[i] - ref16[i], -32768, 32767)) << "length " << len << " at " << i;
        }
    }
}

TEST(Subtract, ImageMinusItselfIsZero) {
    auto img = random_samples<Ipp16s>(50, 5);
    // Both pointers name one buffer, so a sample must be read as both operands before its result
    // is stored.
    ASSERT_EQ(ippsSub_16s_ISfs(img.data(), img.data(), 50, 0), ippStsNoErr);
    EXPECT_TRUE(std::all_of(img.begin(), img.end(), [](Ipp16s v) { return v == 0; }));
}

TEST(Subtract, ScaleFactorRoundsHalvesToEvenAndSaturates) {
    // The difference is multiplied by 2 to the power of minus scale: 7 - 2 = 5 at scale 1 gives
    // 2.5, and 100 at scale -1 gives 200. Scales of 40 and -40 exceed the width of a 32-bit
    // integer and still must end at 0 and 255.
    struct Case {
        Ipp8u image, reference;
        int scale;
        Ipp8u expected;
    } const kCases[] = {
        {7, 2, 1, 2},   // 2.5 -> 2
        {7, 0, 1, 4},   // 3.5 -> 4
        {13, 0, 2, 3},  // 3.25 -> 3
        {14, 0, 2, 4},  // 3.5 -> 4
        {100, 0, -1, 200}, {200, 0, -1, 255}, {255, 0, 40, 0}, {1, 0, -40, 255}, {3, 9, 1, 0},
    };
    for (const Case& c : kCases) {
        Ipp8u image = c.image;
        ASSERT_EQ(ippsSub_8u_ISfs(&c.reference, &image, 1, c.scale), ippStsNoErr);
        EXPECT_EQ(image, c.expected) << int(c.image) << " - " << int(c.reference) << " scale " << c.scale;
    }
    const Ipp16s reference[4] = {0, 0, 0, 0};
    Ipp16s image[4] = {-5, -7, 20000, -20000};
    ASSERT_EQ(ippsSub_16s_ISfs(reference, image, 4, 1), ippStsNoErr);
    // -5 and -7 halve to -2.5 and -3.5, which go to the even neighbours -2 and -4. Rounding halves
    // away from zero would give -3 for the first.
    EXPECT_EQ((std::vector<Ipp16s>(image, image + 4)), (std::vector<Ipp16s>{-2, -4, 10000, -10000}));
    Ipp16s big[2] = {20000, -20000};
    ASSERT_EQ(ippsSub_16s_ISfs(reference, big, 2, -1), ippStsNoErr);
    EXPECT_EQ(big[0], 32767);
    EXPECT_EQ(big[1], -32768);
}

TEST(Subtract, BadArgumentsReturnAStatusAndWriteNothing) {
    Ipp8u a[4] = {1, 2, 3, 4};
    Ipp8u b[4] = {9, 9, 9, 9};
    Ipp16s c[2] = {1, 2};
    EXPECT_EQ(ippsSub_8u_ISfs(nullptr, b, 4, 0), ippStsNullPtrErr);
    EXPECT_EQ(ippsSub_8u_ISfs(a, nullptr, 4, 0), ippStsNullPtrErr);
    EXPECT_EQ(ippsSub_8u_ISfs(a, b, 0, 0), ippStsSizeErr);
    EXPECT_EQ(ippsSub_16s_ISfs(c, c, -1, 0), ippStsSizeErr);
    // Had a refused call gone ahead, b[0] would be 9 - 1 = 8 and c[0], subtracted from itself,
    // would be 0.
    EXPECT_EQ(b[0], 9);
    EXPECT_EQ(c[0], 1);
}

TEST(Threshold, RaisesEverySampleBelowTheThresholdInsideTheRegion) {
    for (Ipp16s threshold : {Ipp16s{0}, Ipp16s{-100}, Ipp16s{4095}, Ipp16s{-32768}, Ipp16s{32767}}) {
        // The offset of 40000 keeps the seed positive for the lowest threshold, -32768 + 40000 =
        // 7232, and gives each threshold its own image.
        TestImage<Ipp16s> image(19, 5, 1, 6, static_cast<std::uint32_t>(threshold + 40000));
        const TestImage<Ipp16s> before = image;
        ASSERT_EQ(ippiThreshold_LT_16s_C1IR(image.data(), image.step(), image.size(), threshold), ippStsNoErr);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                ASSERT_EQ(image.get(x, y), std::max(before.get(x, y), threshold))
                    << "threshold " << threshold << " at (" << x << ", " << y << ")";
            }
        }
        EXPECT_TRUE(image.unchanged_outside(before));
    }
}

TEST(Threshold, BadArgumentsReturnAStatus) {
    Ipp16s v[4] = {-1, -1, -1, -1};
    EXPECT_EQ(ippiThreshold_LT_16s_C1IR(nullptr, 8, {4, 1}, 0), ippStsNullPtrErr);
    EXPECT_EQ(ippiThreshold_LT_16s_C1IR(v, 8, {4, 0}, 0), ippStsSizeErr);
    EXPECT_EQ(ippiThreshold_LT_16s_C1IR(v, 0, {4, 1}, 0), ippStsStepErr);
    // A threshold of 0 would have raised this -1 to 0 if one of the calls had run.
    EXPECT_EQ(v[0], -1);
}

}  // namespace
