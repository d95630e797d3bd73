// Tests of the region means: exact sums, signed 16-bit samples, padded steps.
#include "primkit.h"

#include "primkit_test_image.h"

#include <gtest/gtest.h>

namespace {

using kztest::TestImage;

template <typename T>
void reference_mean(const TestImage<T>& image, int channels, double mean[3]) {
    long double sum[3] = {0, 0, 0};
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            for (int k = 0; k < channels; ++k) {
                sum[k] += image.get(x, y, k);
            }
        }
    }
    for (int k = 0; k < channels; ++k) {
        mean[k] = static_cast<double>(sum[k] / (static_cast<long double>(image.width()) * image.height()));
    }
}

struct Shape {
    int width;
    int height;
    int pad;
};

// Widths past the 16-pixel blocks of the three-channel sum and past the
// 32768-sample runs of the one-channel sum.
const Shape kShapes[] = {{1, 1, 0}, {7, 5, 2}, {16, 3, 0}, {17, 4, 6}, {101, 3, 4}, {70001, 2, 2}};

TEST(Mean, MatchesTheReferenceForEveryFormAndShape) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(::testing::Message() << s.width << "x" << s.height);
        double expected[3];
        double got[3] = {};

        const TestImage<Ipp8u> c1(s.width, s.height, 1, s.pad, 1);
        reference_mean(c1, 1, expected);
        ASSERT_EQ(ippiMean_8u_C1R(c1.data(), c1.step(), c1.size(), got), ippStsNoErr);
        EXPECT_DOUBLE_EQ(got[0], expected[0]);

        const TestImage<Ipp16s> s1(s.width, s.height, 1, 2 * s.pad, 2);
        reference_mean(s1, 1, expected);
        ASSERT_EQ(ippiMean_16s_C1R(s1.data(), s1.step(), s1.size(), got), ippStsNoErr);
        EXPECT_DOUBLE_EQ(got[0], expected[0]);

        const TestImage<Ipp8u> c3(s.width, s.height, 3, s.pad, 3);
        reference_mean(c3, 3, expected);
        ASSERT_EQ(ippiMean_8u_C3R(c3.data(), c3.step(), c3.size(), got), ippStsNoErr);
        for (int k = 0; k < 3; ++k) {
            EXPECT_DOUBLE_EQ(got[k], expected[k]) << "channel " << k;
        }

        const TestImage<Ipp16s> s3(s.width, s.height, 3, 2 * s.pad, 4);
        reference_mean(s3, 3, expected);
        ASSERT_EQ(ippiMean_16s_C3R(s3.data(), s3.step(), s3.size(), got), ippStsNoErr);
        for (int k = 0; k < 3; ++k) {
            EXPECT_DOUBLE_EQ(got[k], expected[k]) << "channel " << k;
        }
    }
}

TEST(Mean, ReadsSixteenBitSamplesAsSigned) {
    TestImage<Ipp16s> image(9, 3, 3, 2, 5);
    image.fill(-1);
    double c3[3] = {};
    ASSERT_EQ(ippiMean_16s_C3R(image.data(), image.step(), image.size(), c3), ippStsNoErr);
    EXPECT_EQ(c3[0], -1.0);
    EXPECT_EQ(c3[1], -1.0);
    EXPECT_EQ(c3[2], -1.0);

    // Full-scale extremes everywhere: sums far beyond 32 bits stay exact.
    TestImage<Ipp16s> extremes(3001, 700, 1, 0, 6);
    extremes.fill(-32768);
    double c1 = 0;
    ASSERT_EQ(ippiMean_16s_C1R(extremes.data(), extremes.step(), extremes.size(), &c1), ippStsNoErr);
    EXPECT_EQ(c1, -32768.0);
    extremes.fill(32767);
    ASSERT_EQ(ippiMean_16s_C1R(extremes.data(), extremes.step(), extremes.size(), &c1), ippStsNoErr);
    EXPECT_EQ(c1, 32767.0);
}

TEST(Mean, ChannelsAreKeptApart) {
    TestImage<Ipp8u> image(33, 5, 3, 1, 7);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.set(x, y, 0, 255);
            image.set(x, y, 1, 100);
            image.set(x, y, 2, static_cast<Ipp8u>(x % 2 == 0 ? 0 : 50));
        }
    }
    double mean[3] = {};
    ASSERT_EQ(ippiMean_8u_C3R(image.data(), image.step(), image.size(), mean), ippStsNoErr);
    EXPECT_EQ(mean[0], 255.0);
    EXPECT_EQ(mean[1], 100.0);
    EXPECT_DOUBLE_EQ(mean[2], 50.0 * 16 / 33);
}

TEST(Mean, BadArgumentsReturnAStatus) {
    Ipp8u pixels[12] = {};
    double mean[3] = {42, 42, 42};
    EXPECT_EQ(ippiMean_8u_C1R(nullptr, 4, {1, 1}, mean), ippStsNullPtrErr);
    EXPECT_EQ(ippiMean_8u_C1R(pixels, 4, {1, 1}, nullptr), ippStsNullPtrErr);
    EXPECT_EQ(ippiMean_16s_C1R(reinterpret_cast<Ipp16s*>(pixels), 4, {0, 1}, mean), ippStsSizeErr);
    EXPECT_EQ(ippiMean_8u_C3R(pixels, 0, {1, 1}, mean), ippStsStepErr);
    EXPECT_EQ(ippiMean_16s_C3R(reinterpret_cast<Ipp16s*>(pixels), 6, {1, -2}, mean), ippStsSizeErr);
    EXPECT_EQ(mean[0], 42);
}

}  // namespace
