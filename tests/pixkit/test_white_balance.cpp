// Tests of the white-balance gains (grey world, mid-range) and of applying gains, against plain references.
#include "kzcolor.h"

#include "colour_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

using kztest::colour_reference::Image;

// Gives all pixels the same three values, so each channel's mean is its constant and the expected
// gains can be worked out by hand. The constants must fit in T, since the cast would cut them.
template <typename T>
Image<T> uniform_image(int w, int h, bool planar, unsigned c0, unsigned c1, unsigned c2) {
    Image<T> img(w, h, planar, 1);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            img.at(y, x, 0) = static_cast<T>(c0);
            img.at(y, x, 1) = static_cast<T>(c1);
            img.at(y, x, 2) = static_cast<T>(c2);
        }
    }
    return img;
}

// Starts the gains at -7, which no expected result uses, so a gain that was never written is
// noticed. The comparison is exact: callers pass ratios that a float holds exactly, or the output
// of the reference. A failed ASSERT leaves this helper, not the test that called it.
template <typename T>
void expect_gains(const Image<T>& img, KZWhiteBalanceAlgorithm algorithm, float g0, float g1, float g2) {
    float gains[3] = {-7, -7, -7};
    ASSERT_EQ(KZ_CalculateAutoWhiteBalance(&img.rec, gains, algorithm), KZ_SUCCESS);
    EXPECT_EQ(gains[0], g0);
    EXPECT_EQ(gains[1], g1);
    EXPECT_EQ(gains[2], g2);
}

// Each gain is the largest mean divided by the channel's own: 100 / 50 is 2 and 100 / 25 is 4. The
// second image puts the largest mean in channel 1, so the reference channel is found and not
// fixed.
TEST(GreyWorld, BrightestChannelGetsOneTheOthersTheRatio) {
    for (bool planar : {false, true}) {
        SCOPED_TRACE(planar ? "planar" : "interleaved");
        expect_gains(uniform_image<std::uint8_t>(6, 5, planar, 100, 50, 25), KZ_WB_GREY_WORLD, 1, 2, 4);
        expect_gains(uniform_image<std::uint16_t>(6, 5, planar, 1000, 4000, 2000), KZ_WB_GREY_WORLD, 4, 1, 2);
    }
}

// In the last case 40000 reads as 40000 - 65536 = -25536. Channel 0 then keeps gain 1, the largest
// mean is 1000, and channel 2 gets 1000 / 500 = 2.
TEST(GreyWorld, ABlackChannelKeepsGainOne) {
    // A zero mean would divide by zero: the channel has nothing to scale.
    expect_gains(uniform_image<std::uint8_t>(4, 4, false, 100, 0, 25), KZ_WB_GREY_WORLD, 1, 1, 4);
    // With all channels black there is no mean to scale towards, and all three gains stay at 1.
    expect_gains(uniform_image<std::uint8_t>(4, 4, true, 0, 0, 0), KZ_WB_GREY_WORLD, 1, 1, 1);
    // Two-byte samples of 32768 and above read as negative: no negative gain either.
    expect_gains(uniform_image<std::uint16_t>(4, 4, false, 40000, 1000, 500), KZ_WB_GREY_WORLD, 1, 1, 2);
}

TEST(CalculateAutoWhiteBalance, NoneLeavesTheGainsAndUnknownMethodsAreGreyWorld) {
    const Image<std::uint8_t> img = uniform_image<std::uint8_t>(3, 3, false, 100, 50, 25);
    // Values that no method would give for this image, so any write to the array shows.
    float gains[3] = {0.5f, 0.25f, 3.0f};
    ASSERT_EQ(KZ_CalculateAutoWhiteBalance(&img.rec, gains, KZ_WB_NONE), KZ_SUCCESS);
    EXPECT_EQ(gains[0], 0.5f);
    EXPECT_EQ(gains[1], 0.25f);
    EXPECT_EQ(gains[2], 3.0f);
    // Values outside the enum are not an error: the result is the grey-world one, 100 / 50 and 100
    // / 25.
    expect_gains(img, static_cast<KZWhiteBalanceAlgorithm>(5), 1, 2, 4);
    expect_gains(img, static_cast<KZWhiteBalanceAlgorithm>(-1), 1, 2, 4);
}

TEST(CalculateAutoWhiteBalance, NullArgumentsFail) {
    const Image<std::uint8_t> img(2, 2, false);
    float gains[3] = {1, 1, 1};
    EXPECT_EQ(KZ_CalculateAutoWhiteBalance(nullptr, gains, KZ_WB_GREY_WORLD), KZ_FAILURE);
    EXPECT_EQ(KZ_CalculateAutoWhiteBalance(&img.rec, nullptr, KZ_WB_GREY_WORLD), KZ_FAILURE);
}

TEST(MidRange, AverageOfTheQualifyingPixels) {
    // 1000 pixels (200, 100, 100): means 200, 100, 100.
    for (bool planar : {false, true}) {
        expect_gains(uniform_image<std::uint8_t>(40, 25, planar, 200, 100, 100), KZ_WB_MID_RANGE, 1, 2, 2);
    }
}

// A pixel is refused as a whole. In the two-byte image the 1023 rules out the 2000 and 3000 beside
// it; if those counted by themselves, channel 1 would get 3000 / 2000 = 1.5.
TEST(MidRange, NoQualifyingPixelGivesUnitGains) {
    Image<std::uint8_t> img = uniform_image<std::uint8_t>(8, 8, false, 63, 20, 0);
    expect_gains(img, KZ_WB_MID_RANGE, 1, 1, 1);
    expect_gains(uniform_image<std::uint16_t>(8, 8, true, 1023, 2000, 3000), KZ_WB_MID_RANGE, 1, 1, 1);
}

// The excluded value is a single point and not an upper limit: 252 is refused while 253 counts,
// and likewise 4080 and 4081.
TEST(MidRange, OnlyTheExactExcludedValueIsRefused) {
    struct Case {
        unsigned excluded;
        unsigned counted;
        bool twoByte;
    } const kCases[] = {{252, 253, false}, {4080, 4081, true}};
    for (const Case& c : kCases) {
        for (bool planar : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.excluded << (planar ? " planar" : " interleaved"));
            // Grey pixels, but for the tested value in channel 1 of the first:
            // refused, the gains stay 1; counted, channel 1's mean rises and
            // channel 0 gets a gain above 1.
            auto run = [&](auto sample, unsigned tested) {
                using T = decltype(sample);
                // A grey level that qualifies for the sample size, so the tested value alone
                // decides whether the first pixel counts.
                const unsigned base = c.twoByte ? 2000 : 100;
                Image<T> img = uniform_image<T>(4, 1, planar, base, base, base);
                // With 253 counted, channel 1's mean over the four pixels is (253 + 300) / 4 =
                // 138.25, and channel 0 gets about 1.38. With 252 the pixel drops out, the three
                // left are plain grey, and the gain is 1.
                img.at(0, 0, 1) = static_cast<T>(tested);
                float gains[3] = {};
                // EXPECT instead of ASSERT, because the lambda returns a value. On failure it
                // returns the zero from the initialiser, which fails the caller's check as well.
                EXPECT_EQ(KZ_CalculateAutoWhiteBalance(&img.rec, gains, KZ_WB_MID_RANGE), KZ_SUCCESS);
                return gains[0];
            };
            // The type of the first argument picks the sample type; its value is not used. The
            // branch is needed because the type must be known at compile time while twoByte is
            // read at run time.
            if (c.twoByte) {
                EXPECT_EQ(run(std::uint16_t{}, c.excluded), 1.0f);
                EXPECT_GT(run(std::uint16_t{}, c.counted), 1.0f);
            } else {
                EXPECT_EQ(run(std::uint8_t{}, c.excluded), 1.0f);
                EXPECT_GT(run(std::uint8_t{}, c.counted), 1.0f);
            }
        }
    }
}

// Rows longer than the kernel's runs: 70000 pixels of full-scale samples.
TEST(MidRange, SumsDoNotWrapOnLongRows) {
    // One row already sums to 70000 x 65535 = 4587450000, more than the 4294967295 that 32 bits
    // hold, so a 32-bit sum would wrap within the row.
    Image<std::uint16_t> img = uniform_image<std::uint16_t>(70000, 2, false, 65535, 32768, 16384);
    float want[3];
    kztest::colour_reference::mid_range(img, want);
    expect_gains(img, KZ_WB_MID_RANGE, want[0], want[1], want[2]);
    // Checks the reference itself against a value worked out by hand, so that a wrap shared by
    // both sides cannot pass. It also shows that mid-range takes samples of 32768 and above as
    // positive, unlike grey world.
    EXPECT_EQ(want[1], 65535.0f / 32768.0f);
}

// Compares the library with the plain reference on 40 images of random size and content. The lo
// and hi arguments bound the samples, and each caller chooses them to reach certain branches of
// the algorithm.
template <typename T>
void compare_with_reference(KZWhiteBalanceAlgorithm algorithm, unsigned lo, unsigned hi, std::uint32_t seed) {
    std::mt19937 rng(seed);
    for (int i = 0; i < 40; ++i) {
        const int w = std::uniform_int_distribution<int>(1, 90)(rng);
        const int h = std::uniform_int_distribution<int>(1, 6)(rng);
        // Alternates the layouts, so each gets 20 of the 40 images.
        const bool planar = i % 2 == 1;
        Image<T> img(w, h, planar, std::uniform_int_distribution<int>(0, 3)(rng));
        kztest::colour_reference::fill_random(img, rng, lo, hi);
        float want[3];
        if (algorithm == KZ_WB_MID_RANGE) {
            kztest::colour_reference::mid_range(img, want);
        } else {
            kztest::colour_reference::grey_world(img, want);
        }
        float got[3];
        // Neither array is initialised, so both calls must write all three gains. An ASSERT here
        // stops the helper before unset values are compared.
        ASSERT_EQ(KZ_CalculateAutoWhiteBalance(&img.rec, got, algorithm), KZ_SUCCESS);
        for (int k = 0; k < 3; ++k) {
            // Exact equality: a faster kernel has to round just as the reference does, not merely
            // come close.
            ASSERT_EQ(got[k], want[k]) << w << " x " << h << (planar ? " planar" : " interleaved") << ", channel " << k;
        }
    }
}

TEST(GreyWorld, RandomImagesMatchTheReference) {
    compare_with_reference<std::uint8_t>(KZ_WB_GREY_WORLD, 0, 255, 31);
    // Stops at 4095, well below 32768, so the negative reading of large two-byte samples plays no
    // part here.
    compare_with_reference<std::uint16_t>(KZ_WB_GREY_WORLD, 0, 4095, 32);
}

TEST(MidRange, RandomImagesMatchTheReference) {
    // Ranges around the bounds, so that some pixels qualify and some do not.
    compare_with_reference<std::uint8_t>(KZ_WB_MID_RANGE, 40, 255, 33);
    // A narrow range around 252, so the excluded value turns up often among samples that are
    // otherwise bright.
    compare_with_reference<std::uint8_t>(KZ_WB_MID_RANGE, 248, 255, 34);
    compare_with_reference<std::uint16_t>(KZ_WB_MID_RANGE, 900, 4095, 35);
    // Spans the excluded 4080 and goes on past 32768, where signed and unsigned readings of a
    // sample differ.
    compare_with_reference<std::uint16_t>(KZ_WB_MID_RANGE, 4075, 65535, 36);
}

TEST(ApplyWhiteBalanceGains, TruncatesAndSaturates) {
    struct Case {
        unsigned sample;
        float gain;
        unsigned want;
    };
    // Products are cut, not rounded: 100 x 1.999 = 199.9 gives 199, and 7 x 0.5 = 3.5 gives 3.
    // Beyond the range they stop at the ends: 300 gives 255, -180 gives 0. A NaN gain gives 0.
    const Case kBytes[] = {{200, 1.5f, 255},
                           {100, 1.999f, 199},
                           {100, 1.0f, 100},
                           {255, 1.0f, 255},
                           {7, 0.5f, 3},
                           {90, -2.0f, 0},
                           {90, std::numeric_limits<float>::quiet_NaN(), 0}};
    // The ceiling follows the sample size: 4000 x 1.5 = 6000 passes unchanged, while 80000 and
    // infinity stop at 65535.
    const Case kWords[] = {{4000, 1.5f, 6000},
                           {4000, 20.0f, 65535},
                           {65535, 1.0f, 65535},
                           {3, -1.0f, 0},
                           {1000, std::numeric_limits<float>::infinity(), 65535}};
    for (bool planar : {false, true}) {
        for (const Case& c : kBytes) {
            // Channels 0 and 2 carry the case. Channel 1 has gain 1 and must keep its 10, which
            // shows that gains do not spill into a neighbour.
            Image<std::uint8_t> img = uniform_image<std::uint8_t>(3, 2, planar, c.sample, 10, c.sample);
            const float gains[3] = {c.gain, 1.0f, c.gain};
            ASSERT_EQ(KZ_ApplyWhiteBalanceGains(&img.rec, gains), KZ_SUCCESS);
            // Looks at the last pixel, and the check on channel 2 looks at the first, so both ends
            // of the image are covered.
            EXPECT_EQ(img.at(1, 2, 0), c.want) << c.sample << " x " << c.gain;
            EXPECT_EQ(img.at(1, 2, 1), 10);
            EXPECT_EQ(img.at(0, 0, 2), c.want) << c.sample << " x " << c.gain;
        }
        for (const Case& c : kWords) {
            // The reverse of the byte cases: channel 1 carries the case and its neighbours must
            // stay at 10.
            Image<std::uint16_t> img = uniform_image<std::uint16_t>(3, 2, planar, 10, c.sample, 10);
            const float gains[3] = {1.0f, c.gain, 1.0f};
            ASSERT_EQ(KZ_ApplyWhiteBalanceGains(&img.rec, gains), KZ_SUCCESS);
            EXPECT_EQ(img.at(1, 1, 1), c.want) << c.sample << " x " << c.gain;
            EXPECT_EQ(img.at(1, 1, 0), 10);
        }
    }
}

TEST(ApplyWhiteBalanceGains, AProductJustBelowAnIntegerTruncatesDown) {
    // 100 x (the float just below 2) is 199.99999..., which single precision
    // rounds up to 200. Wide enough for whole vectors and a few pixels more.
    const float gain = std::nextafter(2.0f, 0.0f);
    const float gains[3] = {gain, gain, gain};
    for (bool planar : {false, true}) {
        Image<std::uint8_t> bytes = uniform_image<std::uint8_t>(35, 2, planar, 100, 100, 100);
        ASSERT_EQ(KZ_ApplyWhiteBalanceGains(&bytes.rec, gains), KZ_SUCCESS);
        // The exact product is about 5999.9996, so the two-byte result has to be 5999.
        Image<std::uint16_t> words = uniform_image<std::uint16_t>(35, 2, planar, 3000, 3000, 3000);
        ASSERT_EQ(KZ_ApplyWhiteBalanceGains(&words.rec, gains), KZ_SUCCESS);
        // Checks each column, since pixels handled in whole vectors and those left at the end of
        // the row may take different code.
        for (int x = 0; x < 35; ++x) {
            for (int k = 0; k < 3; ++k) {
                ASSERT_EQ(bytes.at(1, x, k), 199) << "column " << x << ", channel " << k;
                ASSERT_EQ(words.at(1, x, k), 5999) << "column " << x << ", channel " << k;
            }
        }
    }
}

// Only 0 and 1 are meaningful planar flags, and the operations read any other
// value differently: grey world and gain application take the image as
// planar only for exactly 1, mid-range for any nonzero flag. Three blocks of
// one level each tell the readings apart: read as planar they are the three
// channels, read as interleaved the first block alone holds every channel.
TEST(WhiteBalance, APlanarFlagOfTwoIsInterleavedExceptForMidRange) {
    // Four pixels of three channels make a 12-byte pitch, and three rows make a block of 36 bytes.
    // Each block is thus large enough to be a whole interleaved image or one plane with unused
    // bytes at the end of its rows.
    const int width = 4;
    const int height = 3;
    const int pitch = 3 * width;
    const std::size_t block = static_cast<std::size_t>(height) * pitch;
    std::vector<std::uint8_t> pixels(3 * block);
    const std::uint8_t levels[3] = {120, 240, 80};
    for (int k = 0; k < 3; ++k) {
        std::fill_n(pixels.begin() + k * block, block, levels[k]);
    }
    std::uint8_t* const base = pixels.data();
    tagKZColorImage img = {width, height, pitch, 8, {base, base + block, base + 2 * block}, 2};

    float gains[3] = {};
    ASSERT_EQ(KZ_CalculateAutoWhiteBalance(&img, gains, KZ_WB_GREY_WORLD), KZ_SUCCESS);
    // Read as interleaved, the image is the first block, where all channels are 120, so the means
    // are equal and the gains are 1.
    EXPECT_EQ(gains[0], 1.0f);
    EXPECT_EQ(gains[1], 1.0f);
    EXPECT_EQ(gains[2], 1.0f);
    ASSERT_EQ(KZ_CalculateAutoWhiteBalance(&img, gains, KZ_WB_MID_RANGE), KZ_SUCCESS);
    // Read as planar, the means are 120, 240 and 80, which gives 240 / 120 = 2, then 1, then 240 /
    // 80 = 3.
    EXPECT_EQ(gains[0], 2.0f);
    EXPECT_EQ(gains[1], 1.0f);
    EXPECT_EQ(gains[2], 3.0f);

    const float apply[3] = {0.5f, 1.0f, 2.0f};
    ASSERT_EQ(KZ_ApplyWhiteBalanceGains(&img, apply), KZ_SUCCESS);
    // The first block's 120 multiplied by each channel's gain: 60, 120 and 240.
    const std::uint8_t interleaved[3] = {60, 120, 240};
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Within the first block the channel is i % 3, so byte 4 is channel 1. The other two
        // blocks must be untouched: byte 40 lies in block 1 and still holds 240.
        const unsigned want = i < block ? interleaved[i % 3] : levels[i / block];
        ASSERT_EQ(pixels[i], want) << "byte " << i;
    }
}

TEST(ApplyWhiteBalanceGains, NullArgumentsFail) {
    Image<std::uint8_t> img(2, 2, true);
    const float gains[3] = {1, 1, 1};
    EXPECT_EQ(KZ_ApplyWhiteBalanceGains(nullptr, gains), KZ_FAILURE);
    EXPECT_EQ(KZ_ApplyWhiteBalanceGains(&img.rec, nullptr), KZ_FAILURE);
    // One missing plane is enough to fail a planar image, even though the record and the gains are
    // both present.
    img.rec.planes[2] = nullptr;
    EXPECT_EQ(KZ_ApplyWhiteBalanceGains(&img.rec, gains), KZ_FAILURE);
}

// Applies random gains to 40 random images, with the library and with the reference, and compares
// the pixels first and then the whole storage.
template <typename T>
void apply_random(std::uint32_t seed) {
    std::mt19937 rng(seed);
    // Reaches below zero and well above one, so random products hit both the floor and the ceiling
    // as well as the range between.
    std::uniform_real_distribution<float> gain(-0.5f, 24.0f);
    for (int i = 0; i < 40; ++i) {
        const int w = std::uniform_int_distribution<int>(1, 150)(rng);
        const int h = std::uniform_int_distribution<int>(1, 4)(rng);
        const bool planar = i % 2 == 1;
        Image<T> img(w, h, planar, std::uniform_int_distribution<int>(0, 3)(rng), static_cast<T>(0x5A5A));
        kztest::colour_reference::fill_random(img, rng, 0, sizeof(T) == 1 ? 255 : 65535);
        // Copied before any gain is applied, so both sides start from the same samples.
        Image<T> want(img);
        // Braced initialisers are evaluated from left to right, so the three draws have a fixed
        // order and a seed gives the same gains again.
        const float gains[3] = {gain(rng), gain(rng), gain(rng)};
        kztest::colour_reference::apply_gains(want, gains);
        ASSERT_EQ(KZ_ApplyWhiteBalanceGains(&img.rec, gains), KZ_SUCCESS);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                for (int k = 0; k < 3; ++k) {
                    ASSERT_EQ(img.at(y, x, k), want.at(y, x, k))
                        << w << " x " << h << (planar ? " planar" : " interleaved") << ": row " << y << ", column " << x
                        << ", channel " << k << ", gain " << gains[k];
                }
            }
        }
        // By now all pixels are known to match, so a difference that remains lies in the bytes
        // between the rows.
        ASSERT_EQ(img.samples, want.samples) << "row padding was written";
    }
}

TEST(ApplyWhiteBalanceGains, RandomImagesMatchTheReference) {
    apply_random<std::uint8_t>(41);
    apply_random<std::uint16_t>(42);
}

}  // namespace
