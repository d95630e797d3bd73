// Tests of the colour internals: the twist passes, the plain sweep, the wrapping gain-and-offset kernels and
// the grey world on the older record.
#include "pixkit/colour_internal.h"
#include "pixkit/white_balance_internal.h"

#include "colour_reference.h"
#include "cpu_levels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using kztest::colour_reference::Image;
using namespace kz::pixkit;

// Checks the colour kernels on small images whose right answers are worked out by hand or computed
// by a plain reference. The twist passes run in place on one pixel, the sweep must equal three
// separate reference passes at each CPU level, the gain-and-offset kernels must wrap where the
// twists saturate, and the grey world reads a record with a single pixel pointer. The refusal test
// fills its destination with 7 beforehand, so a write ahead of the layout check would show.
TEST(ColorTwist, RefusesADestinationOfAnotherLayout) {
    Image<std::uint8_t> src(3, 3, false, 0, 9);
    Image<std::uint8_t> dst(3, 3, true, 0, 7);
    const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    EXPECT_EQ(color_twist(&src.rec, &dst.rec, identity), KZ_ERR_LAYOUT);
    EXPECT_EQ(color_twist_gains(&src.rec, &dst.rec, identity[0]), KZ_ERR_LAYOUT);
    for (std::uint8_t s : dst.samples) {
        ASSERT_EQ(s, 7);
    }
}

TEST(ColorTwist, EachPassBuildsItsMatrix) {
    struct Case {
        const char* pass;
        unsigned in[3];
        unsigned want[3];
    };
    // Gains 1.5, 0.5, 2 round to nearest; the matrix truncates; gain 2 and
    // offset 5 make 2 s + 5.
    const Case kCases[] = {{"gains", {101, 7, 100}, {152, 4, 200}},
                           {"matrix", {100, 50, 10}, {55, 50, 10}},
                           {"gain and offset", {10, 0, 200}, {25, 5, 255}}};
    // 101 x 1.5 = 151.5 rounds up to 152 and 7 x 0.5 = 3.5 to 4. In the matrix pass the first
    // output is 50 + 5 + 0.5 = 55.5, cut to 55, while the other two rows copy their channel. In
    // the last case 2 x 200 + 5 = 405 saturates at 255.
    const float gains[3] = {1.5f, 0.5f, 2.0f};
    const float matrix[9] = {0.5f, 0.1f, 0.05f, 0, 1, 0, 0, 0, 1};
    for (bool planar : {false, true}) {
        for (const Case& c : kCases) {
            Image<std::uint8_t> img(1, 1, planar);
            for (int k = 0; k < 3; ++k) {
                img.at(0, 0, k) = static_cast<std::uint8_t>(c.in[k]);
            }
            const std::string pass = c.pass;
            // With a null destination the passes write back into the source, so the result is read
            // from img itself.
            const KZResult r = pass == "gains"    ? color_twist_gains(&img.rec, nullptr, gains)
                               : pass == "matrix" ? color_twist_matrix(&img.rec, nullptr, matrix)
                                                  : color_twist_gain_offset(&img.rec, nullptr, 2.0f, 5);
            ASSERT_EQ(r, KZ_SUCCESS);
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(img.at(0, 0, k), c.want[k]) << c.pass << ", channel " << k;
            }
        }
    }
}

// The sweep at one vector level, for coefficients that take each of its
// forms: levels that leave the sample range in every pass, a last pass that
// saturates the top (so the matrix pass may leave its levels open) or does
// not, lifts level 0, or falls as its level rises.
struct SweepCase {
    const char* name;
    ColourPasses p;
};

// The last two numbers of an entry are the final gain and offset. For bytes, 1.05 x 255 - 3 =
// 264.75 passes the top, 1.0 x 255 + 0 meets it exactly, 0.5 x 255 + 2 = 129.5 stays below it, and
// -1 x 255 + 300 = 45 against 300 at level 0 makes the falling case.
const SweepCase kSweepCases[] = {
    {"saturation matrix, last pass closes the top",
     {{1.375f, 1.0f, 2.24f}, 0.5f, {{1.2f, -0.15f, -0.05f}, {-0.1f, 1.3f, -0.2f}, {0, -0.4f, 1.4f}}, 1.05f, -3.0f}},
    {"last pass lifts level 0",
     {{1.375f, 1.0f, 2.24f}, 0.5f, {{1.2f, -0.15f, -0.05f}, {-0.1f, 1.3f, -0.2f}, {0, -0.4f, 1.4f}}, 1.05f, 2.0f}},
    {"last pass just reaches the top",
     {{1.5f, 1.0f, 2.0f}, 0.5f, {{1.6f, 0.3f, 0.2f}, {-0.5f, 1.8f, 0.1f}, {0.4f, 0.4f, 0.9f}}, 1.0f, 0.0f}},
    {"last pass keeps below the top",
     {{1.5f, 1.0f, 2.0f}, 0.5f, {{1.6f, 0.3f, 0.2f}, {-0.5f, 1.8f, 0.1f}, {0.4f, 0.4f, 0.9f}}, 0.5f, 2.0f}},
    {"last pass falls",
     {{1.1f, 0.9f, 1.3f}, 0.5f, {{1.2f, -0.1f, 0.3f}, {0.2f, 1.1f, -0.3f}, {0.1f, 0.2f, 1.5f}}, -1.0f, 300.0f}},
};

// Compares one in-place sweep with the reference result for a copy of the same random image. The
// whole sample buffers are compared, so a write into the row padding fails too.
template <typename T>
void sweep_matches_three_passes(const ColourPasses& p, std::uint32_t seed) {
    std::mt19937 rng(seed);
    float matrix[9];
    for (int i = 0; i < 9; ++i) {
        matrix[i] = p.matrix[i / 3][i % 3];
    }
    const float wb[3] = {1, 1, 1};
    // Widths on and around 16, 32 and 64 make rows end both in full vectors and in remainders.
    for (int width : {1, 5, 15, 16, 17, 31, 32, 33, 40, 64, 65, 96, 131}) {
        Image<T> img(width, 3, false, 1);
        kztest::colour_reference::fill_random(img, rng, 0, sizeof(T) == 1 ? 255 : 65535);
        // The copy has to be taken before the sweep, which overwrites its own source.
        Image<T> want(img);
        kztest::colour_reference::three_passes(want, matrix, p.gains, p.globalGain, static_cast<int>(p.globalOffset),
                                               wb);
        if constexpr (sizeof(T) == 1) {
            colour_sweep_8u(img.rec.planes[0], img.rec.pitch, img.rec.planes[0], img.rec.pitch, {width, 3}, p);
        } else {
            colour_sweep_16u(img.rec.planes[0], img.rec.pitch, img.rec.planes[0], img.rec.pitch, {width, 3}, p);
        }
        ASSERT_EQ(img.samples, want.samples) << "width " << width;
    }
}

TEST(ColourSweep, EveryLevelMatchesThreeTwistPasses) {
    for (kz::CpuLevel level : kztest::cpu_levels()) {
        const kztest::ScopedCpuLevel cap(level);
        SCOPED_TRACE(kztest::level_name(level));
        for (const SweepCase& c : kSweepCases) {
            SCOPED_TRACE(c.name);
            // A fixed seed restarts the generator in each call, so a case meets the same pixels at
            // each level.
            sweep_matches_three_passes<std::uint8_t>(c.p, 51);
            sweep_matches_three_passes<std::uint16_t>(c.p, 52);
        }
    }
}

TEST(GainOffsetKernels, KeepTheLowBitsWithoutSaturating) {
    struct Case {
        unsigned sample;
        float gain;
        std::uint16_t offset;
        unsigned want8;
        unsigned want16;
    } const kCases[] = {
        {200, 2.0f, 10, 410 & 0xFF, 410},     // above 255 wraps
        {40000, 2.0f, 0, 0, 80000 & 0xFFFF},  // above 65535 wraps (two-byte only)
        {5, -1.0f, 0, 256 - 5, 65536 - 5},    // negative wraps
        {7, 1.9f, 0, 13, 13},                 // 13.3 truncates
        {3, -0.9f, 0, 256 - 2, 65536 - 2},    // -2.7 truncates toward zero
    };
    for (const Case& c : kCases) {
        for (bool planar : {false, true}) {
            // Source and destination get different padding, so a kernel that stepped both by one
            // pitch would misplace the second row.
            Image<std::uint8_t> s8(2, 2, planar, 1, static_cast<std::uint8_t>(c.sample));
            Image<std::uint8_t> d8(2, 2, planar, 3, 0);
            Image<std::uint16_t> s16(2, 2, planar, 1, static_cast<std::uint16_t>(c.sample));
            Image<std::uint16_t> d16(2, 2, planar, 0, 0);
            if (planar) {
                EXPECT_EQ(gain_offset_8u_p3(&s8.rec, &d8.rec, c.gain, c.offset), 0);
                EXPECT_EQ(gain_offset_16u_p3(&s16.rec, &d16.rec, c.gain, c.offset), 0);
            } else {
                EXPECT_EQ(gain_offset_8u_c3(&s8.rec, &d8.rec, c.gain, c.offset), 0);
                EXPECT_EQ(gain_offset_16u_c3(&s16.rec, &d16.rec, c.gain, c.offset), 0);
            }
            for (int y = 0; y < 2; ++y) {
                for (int x = 0; x < 2; ++x) {
                    for (int k = 0; k < 3; ++k) {
                        // 40000 does not fit a byte and its cast leaves 64, so for that case only
                        // the two-byte result is compared.
                        if (c.sample < 256) {
                            EXPECT_EQ(d8.at(y, x, k), c.want8) << c.sample << " x " << c.gain;
                        }
                        EXPECT_EQ(d16.at(y, x, k), c.want16) << c.sample << " x " << c.gain;
                    }
                }
            }
            // Only the pixels are written, not the destination's row padding.
            EXPECT_EQ(d8.samples.back(), 0);
        }
    }
}

TEST(GreyWorldOnTheOlderRecord, PlanesFollowTheFirstOrPixelsInterleave) {
    for (int planar : {0, 1}) {
        for (bool twoByte : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << (planar ? "planar" : "interleaved") << (twoByte ? ", 12-bit" : ", 8-bit"));
            const int width = 5;
            const int height = 3;
            const int sampleBytes = twoByte ? 2 : 1;
            const int pitch = (planar ? width : 3 * width) * sampleBytes + 2;
            // The 0xEE filler stays in the two bytes after each row; a mean that took them in
            // would move the gains.
            std::vector<std::uint8_t> pixels(static_cast<std::size_t>(planar ? 3 : 1) * height * pitch, 0xEE);
            const unsigned levels[3] = {100, 50, 25};
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    for (int k = 0; k < 3; ++k) {
                        // Planes lie one after another, each height rows long. The 12-bit planar
                        // pitch is 5 * 2 + 2 = 12, so channel 1, row 2, column 3 starts at (1 * 3
                        // + 2) * 12 + 3 * 2 = 66.
                        const std::size_t sample = planar ? (static_cast<std::size_t>(k) * height + y) * pitch +
                                                                static_cast<std::size_t>(x) * sampleBytes
                                                          : static_cast<std::size_t>(y) * pitch +
                                                                static_cast<std::size_t>(3 * x + k) * sampleBytes;
                        pixels[sample] = static_cast<std::uint8_t>(levels[k]);
                        if (twoByte) {
                            pixels[sample + 1] = 0;
                        }
                    }
                }
            }
            const KZRawImage raw = {width, height, pitch, pixels.data(), twoByte ? 12 : 8, 3, planar};
            float gains[3] = {};
            awb_gray_world_raw(&raw, gains);
            // Each gain lifts its channel's mean to the 100 of the first: 100 / 100, 100 / 50 and
            // 100 / 25. These quotients are exact in binary, which permits plain equality.
            EXPECT_EQ(gains[0], 1.0f);
            EXPECT_EQ(gains[1], 2.0f);
            EXPECT_EQ(gains[2], 4.0f);
        }
    }
}

}  // namespace
