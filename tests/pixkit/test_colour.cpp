// Tests of the saturation matrix and the colour processing against the colour-twist primitives' three passes.
#include "kzcolor.h"

#include "colour_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>

namespace {

using kztest::colour_reference::Image;

// Each expected entry is the luma weight of its column times (1 - saturation), plus the saturation
// on the diagonal. With saturation 2 the first entry is 0.299 * -1 + 2 = 1.701 and the second
// 0.587 * -1 = -0.587. Saturation 1 gives the identity, and 0 gives three equal rows, so all
// channels come out as luma.
TEST(BuildColorMatrix, FollowsTheSaturationAroundTheLumaWeights) {
    struct Case {
        float saturation;
        double expected[9];
    } const kCases[] = {
        {1.0f, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {0.0f, {0.299, 0.587, 0.114, 0.299, 0.587, 0.114, 0.299, 0.587, 0.114}},
        {2.0f, {1.701, -0.587, -0.114, -0.299, 1.413, -0.114, -0.299, -0.587, 1.886}},
    };
    for (const Case& c : kCases) {
        float m[9];
        KZ_BuildColorMatrix(c.saturation, m);
        for (int i = 0; i < 9; ++i) {
            // Compared without a tolerance, so the function must deliver the float nearest to each
            // decimal value.
            EXPECT_EQ(m[i], static_cast<float>(c.expected[i])) << "saturation " << c.saturation << ", element " << i;
        }
    }
    // Nothing is asserted here: the line passes as long as a null matrix does not crash the call.
    KZ_BuildColorMatrix(1.0f, nullptr);
}

// The luma weights add up to 1, so a row adds up to (1 - s) + s = 1, and a pixel with three equal
// channels keeps its value. The tolerance covers float rounding.
TEST(BuildColorMatrix, EveryRowKeepsGreyGrey) {
    for (float s : {0.0f, 0.5f, 1.3f, 3.0f}) {
        float m[9];
        KZ_BuildColorMatrix(s, m);
        for (int r = 0; r < 3; ++r) {
            EXPECT_NEAR(m[3 * r] + m[3 * r + 1] + m[3 * r + 2], 1.0f, 1e-6f) << s << ", row " << r;
        }
    }
}

struct Coefficients {
    float matrix[9];
    float rgbGains[3];
    float globalGain;
    int globalOffset;
    // Input and output: read as given under KZ_WB_NONE, overwritten with the measured gains under
    // KZ_WB_GREY_WORLD.
    float wbGains[3];
};

Coefficients identity_coefficients() { return {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 1, 1}, 1.0f, 0, {1, 1, 1}}; }

// Processes in place when dst is null. The set is taken by non-const reference because the white
// balance gains can be written back into it. Template deduction cannot match a bare nullptr to
// Image<T>*, which is why callers cast it.
template <typename T>
KZResult process(Image<T>& src, Image<T>* dst, Coefficients& s, KZWhiteBalanceAlgorithm wb = KZ_WB_NONE) {
    return KZ_ColorProcessing(&src.rec, dst ? &dst->rec : nullptr, s.matrix, s.rgbGains, s.globalGain, s.globalOffset,
                              s.wbGains, wb);
}

template <typename T>
::testing::AssertionResult same_pixels(const Image<T>& got, const Image<T>& want) {
    for (int y = 0; y < want.height; ++y) {
        for (int x = 0; x < want.width; ++x) {
            for (int k = 0; k < 3; ++k) {
                if (got.at(y, x, k) != want.at(y, x, k)) {
                    return ::testing::AssertionFailure()
                           << "row " << y << ", column " << x << ", channel " << k << ": got " << +got.at(y, x, k)
                           << ", want " << +want.at(y, x, k);
                }
            }
        }
    }
    // The pixels are known to be equal by now, so a remaining difference lies outside them. This
    // needs both images to have the same layout.
    if (got.samples != want.samples) {
        return ::testing::AssertionFailure() << "row padding differs";
    }
    return ::testing::AssertionSuccess();
}

TEST(ColorProcessing, ARefusedLayoutWritesAndMeasuresNothing) {
    std::mt19937 rng(1);
    Image<std::uint8_t> src(5, 4, true);
    kztest::colour_reference::fill_random(src, rng, 0, 255);
    Image<std::uint8_t> dst(5, 4, false, 0, 7);
    const Image<std::uint8_t> dstBefore(dst);
    Coefficients s = identity_coefficients();
    // A gain of 3 together with the grey-world request checks the order of steps: gains measured
    // before the layout check would have replaced it.
    s.wbGains[1] = 3.0f;
    EXPECT_EQ(process(src, &dst, s, KZ_WB_GREY_WORLD), KZ_ERR_LAYOUT);
    EXPECT_TRUE(same_pixels(dst, dstBefore));
    EXPECT_EQ(s.wbGains[0], 1.0f);
    EXPECT_EQ(s.wbGains[1], 3.0f);
}

// Each call lacks one required argument in turn: source, matrix, channel gains, white balance
// gains. The null destination is not what makes them fail, since null there selects processing in
// place.
TEST(ColorProcessing, NullArgumentsFail) {
    Image<std::uint8_t> img(2, 2, false);
    Coefficients s = identity_coefficients();
    EXPECT_EQ(KZ_ColorProcessing(nullptr, nullptr, s.matrix, s.rgbGains, 1, 0, s.wbGains, KZ_WB_NONE), KZ_FAILURE);
    EXPECT_EQ(KZ_ColorProcessing(&img.rec, nullptr, nullptr, s.rgbGains, 1, 0, s.wbGains, KZ_WB_NONE), KZ_FAILURE);
    EXPECT_EQ(KZ_ColorProcessing(&img.rec, nullptr, s.matrix, nullptr, 1, 0, s.wbGains, KZ_WB_NONE), KZ_FAILURE);
    EXPECT_EQ(KZ_ColorProcessing(&img.rec, nullptr, s.matrix, s.rgbGains, 1, 0, nullptr, KZ_WB_NONE), KZ_FAILURE);
}

template <typename T>
void identity_keeps_every_sample(bool planar) {
    Image<T> img(70, 3, planar, 2);
    // Every level of the range, the extremes included.
    const unsigned levels = sizeof(T) == 1 ? 256 : 65536;
    unsigned level = 0;
    for (T& s : img.samples) {
        s = static_cast<T>(level);
        // One-byte samples step by 1 and meet all 256 levels, as there are at least 70 * 3 * 3 =
        // 630 samples. Two-byte samples step by 331, which is odd, so no level comes twice within
        // 65536 samples.
        level = (level + (sizeof(T) == 1 ? 1 : 331)) % levels;
    }
    img.at(0, 0, 0) = static_cast<T>(levels - 1);
    const Image<T> before(img);
    Coefficients s = identity_coefficients();
    ASSERT_EQ(process(img, static_cast<Image<T>*>(nullptr), s), KZ_SUCCESS);
    EXPECT_TRUE(same_pixels(img, before)) << (planar ? "planar" : "interleaved");
}

TEST(ColorProcessing, IdentitySetUpLeavesEverySampleUnchanged) {
    for (bool planar : {false, true}) {
        identity_keeps_every_sample<std::uint8_t>(planar);
        identity_keeps_every_sample<std::uint16_t>(planar);
    }
}

TEST(ColorProcessing, GreyWorldGainsAreMeasuredOnTheSourceFirst) {
    // Channel means 100, 50, 25: grey world gives 1, 2, 4.
    Image<std::uint8_t> img(4, 4, false);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            img.at(y, x, 0) = 100;
            img.at(y, x, 1) = 50;
            img.at(y, x, 2) = 25;
        }
    }
    Coefficients s = identity_coefficients();
    // A leftover value that must not survive: applied to the pixels, it would take channel 0 from
    // 100 to 900, which saturates at 255, instead of leaving it at 100.
    s.wbGains[0] = 9.0f;
    ASSERT_EQ(process(img, static_cast<Image<std::uint8_t>*>(nullptr), s, KZ_WB_GREY_WORLD), KZ_SUCCESS);
    EXPECT_EQ(s.wbGains[0], 1.0f);
    EXPECT_EQ(s.wbGains[1], 2.0f);
    EXPECT_EQ(s.wbGains[2], 4.0f);
    EXPECT_EQ(img.at(3, 3, 0), 100);
    EXPECT_EQ(img.at(3, 3, 1), 100);
    EXPECT_EQ(img.at(3, 3, 2), 100);

    // Algorithm 0 takes the gains as given.
    Image<std::uint8_t> given(1, 1, false, 0, 100);
    Coefficients g = identity_coefficients();
    g.wbGains[2] = 1.5f;
    ASSERT_EQ(process(given, static_cast<Image<std::uint8_t>*>(nullptr), g, KZ_WB_NONE), KZ_SUCCESS);
    EXPECT_EQ(g.wbGains[2], 1.5f);
    EXPECT_EQ(given.at(0, 0, 2), 150);
}

// Coefficient sets that reach every rounding and saturation branch: gains
// below 0 and far above 1, matrices with negative entries, offsets on both
// sides, and gains that are not numbers.
std::vector<Coefficients> coefficient_sets(std::mt19937& rng) {
    // Eight fixed sets come first, then six drawn from rng. The draws advance the caller's
    // generator, so another random set also changes the images the caller draws afterwards.
    std::vector<Coefficients> out;
    out.push_back({{1.3f, -0.2f, -0.1f, -0.15f, 1.25f, -0.1f, -0.05f, -0.3f, 1.35f},
                   {1.1f, 1.0f, 1.4f},
                   1.05f,
                   2,
                   {1.25f, 1.0f, 1.6f}});
    out.push_back(
        {{0.299f, 0.587f, 0.114f, 0.299f, 0.587f, 0.114f, 0.299f, 0.587f, 0.114f}, {1, 1, 1}, 1.0f, 0, {1, 1, 1}});
    out.push_back({{2, -1, 0.5f, 0, 1, 0, -3, 0.25f, 4}, {-1.5f, 20.0f, 0.0f}, -0.7f, 300, {1, 1, 1}});
    out.push_back({{1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 1, 1}, 3.0f, -40, {0.333f, 2.5f, 17.0f}});
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Comparisons with a NaN are false, so the way a clamp is written decides which limit a NaN
    // ends at. The kernels must agree with the reference on that.
    out.push_back({{1, nan, 0, 0, 1, 0, 0, 0, inf}, {nan, inf, -inf}, 1.0f, 0, {1, 1, 1}});
    // A slope this steep crosses the one-byte range within two levels: 16 gives -200, 17 gives 100
    // and 18 gives 400.
    out.push_back({{1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 1, 1}, 300.0f, -5000, {1, 1, 1}});
    // A value of 1 already becomes 1e10, more than a 32-bit integer holds, so limiting has to come
    // before a conversion to such an integer.
    out.push_back({{1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 1, 1}, 1e10f, 7, {1, 1, 1}});
    out.push_back({{1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 1, 1}, inf, 0, {1, 1, 1}});
    std::uniform_real_distribution<float> coefficient(-2.0f, 3.0f);
    std::uniform_real_distribution<float> gain(0.0f, 4.0f);
    std::uniform_int_distribution<int> offset(-100, 100);
    for (int i = 0; i < 6; ++i) {
        Coefficients s;
        for (float& m : s.matrix) {
            m = coefficient(rng);
        }
        for (int k = 0; k < 3; ++k) {
            s.rgbGains[k] = gain(rng);
            s.wbGains[k] = gain(rng);
        }
        s.globalGain = gain(rng);
        s.globalOffset = offset(rng);
        out.push_back(s);
    }
    return out;
}

// Runs each coefficient set at eight widths, in place and into a destination. Widths 63, 64 and 65
// sit around a multiple of 64, so loops that work in blocks also have to finish a remainder.
template <typename T>
void compare_with_three_passes(bool planar, std::uint32_t seed) {
    std::mt19937 rng(seed);
    const unsigned maxValue = sizeof(T) == 1 ? 255 : 65535;
    for (const Coefficients& set : coefficient_sets(rng)) {
        for (int width : {1, 2, 7, 63, 64, 65, 130, 200}) {
            const int height = std::uniform_int_distribution<int>(1, 4)(rng);
            Image<T> src(width, height, planar, std::uniform_int_distribution<int>(0, 3)(rng));
            kztest::colour_reference::fill_random(src, rng, 0, width % 2 ? 4095 : maxValue);
            Image<T> want(src);
            kztest::colour_reference::three_passes(want, set.matrix, set.rgbGains, set.globalGain, set.globalOffset,
                                                   set.wbGains);

            Image<T> inPlace(src);
            // process needs a set it may modify. KZ_WB_NONE leaves the gains as given, so the same
            // copy serves the second call below.
            Coefficients s = set;
            ASSERT_EQ(process(inPlace, static_cast<Image<T>*>(nullptr), s), KZ_SUCCESS);
            ASSERT_TRUE(same_pixels(inPlace, want))
                << (planar ? "planar" : "interleaved") << ", in place, width " << width;

            // The fill is 0x5A or 0x5A5A by sample size, so that an unwritten pixel shows up. The
            // rows may be padded differently from those of want, hence the comparison pixel by
            // pixel below instead of same_pixels.
            Image<T> dst(width, height, planar, 0, static_cast<T>(0x5A5A));
            const Image<T> srcBefore(src);
            ASSERT_EQ(process(src, &dst, s), KZ_SUCCESS);
            ASSERT_TRUE(same_pixels(src, srcBefore)) << "the source changed";
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    for (int k = 0; k < 3; ++k) {
                        ASSERT_EQ(dst.at(y, x, k), want.at(y, x, k))
                            << (planar ? "planar" : "interleaved") << ", into a destination, width " << width
                            << ": row " << y << ", column " << x << ", channel " << k;
                    }
                }
            }
        }
    }
}

TEST(ColorProcessing, InterleavedOneByteImagesMatchThreeTwistPasses) {
    compare_with_three_passes<std::uint8_t>(false, 21);
}

TEST(ColorProcessing, InterleavedTwoByteImagesMatchThreeTwistPasses) {
    compare_with_three_passes<std::uint16_t>(false, 22);
}

TEST(ColorProcessing, PlanarImagesMatchThreeTwistPasses) {
    compare_with_three_passes<std::uint8_t>(true, 23);
    compare_with_three_passes<std::uint16_t>(true, 24);
}

// The gains pass computed with one rounding (a fused multiply-add with both
// additions folded) and with the primitive's three.
float one_rounding(float gain, float sample, float offset, float maxValue) {
    const float v = std::fma(gain, sample, offset + 0.01f);
    return std::trunc(v < maxValue ? v : maxValue);
}

float three_roundings(float gain, float sample, float offset, float maxValue) {
    float v = gain * sample;
    v = v + offset;
    v = v + 0.01f;
    // The comparison is false for a NaN, so a NaN becomes 0, as does negative infinity; positive
    // infinity passes and is cut to maxValue on the next line.
    v = v > 0.0f ? v : 0.0f;
    return std::trunc(v < maxValue ? v : maxValue);
}

// A gain for which one rounding differs from three at some sample, and that
// sample: the kernels may take a cheaper form only where it is exact.
template <typename T>
std::pair<float, unsigned> gain_where_one_rounding_differs(std::mt19937& rng) {
    const float maxValue = sizeof(T) == 1 ? 255.0f : 65535.0f;
    std::uniform_real_distribution<float> gain(1.0f, 3.0f);
    // Truncation turns a difference in the last bit into a whole level only next to a whole
    // number, so most samples hide it. Gains are therefore drawn at random and each is tried on
    // every level.
    for (int attempt = 0; attempt < 100000; ++attempt) {
        const float g = gain(rng);
        for (unsigned s = 0; s <= static_cast<unsigned>(maxValue); ++s) {
            const float sample = static_cast<float>(s);
            if (one_rounding(g, sample, 0.5f, maxValue) != three_roundings(g, sample, 0.5f, maxValue)) {
                return {g, s};
            }
        }
    }
    // Records the failure without leaving the function; the harmless gain of 1 lets the caller run
    // on.
    ADD_FAILURE() << "no such gain found";
    return {1.0f, 0};
}

template <typename T>
void gains_that_need_three_roundings(std::uint32_t seed) {
    std::mt19937 rng(seed);
    for (int i = 0; i < 3; ++i) {
        const auto [gain, sample] = gain_where_one_rounding_differs<T>(rng);
        // The telling sample in every channel, among others.
        Image<T> img(40, 2, false);
        kztest::colour_reference::fill_random(img, rng, 0, sizeof(T) == 1 ? 255 : 65535);
        for (int x = 0; x < 40; x += 3) {
            img.at(1, x, x % 3) = static_cast<T>(sample);
        }
        Coefficients c = {{1.1f, -0.1f, 0, 0, 1, 0, 0.05f, 0, 0.95f}, {gain, gain, gain}, 1.0f, 0, {1, 1, 1}};
        Image<T> want(img);
        kztest::colour_reference::three_passes(want, c.matrix, c.rgbGains, c.globalGain, c.globalOffset, c.wbGains);
        ASSERT_EQ(process(img, static_cast<Image<T>*>(nullptr), c), KZ_SUCCESS);
        ASSERT_TRUE(same_pixels(img, want)) << "gain " << gain << ", sample " << sample;
        // The same gain as the global gain, where it meets the matrix pass's output.
        Image<T> again(want);
        kztest::colour_reference::fill_random(again, rng, 0, sizeof(T) == 1 ? 255 : 65535);
        for (int x = 0; x < 40; ++x) {
            again.at(0, x, x % 3) = static_cast<T>(sample);
        }
        // Identity matrix and unit gains elsewhere bring the chosen sample to the global gain
        // unchanged, so the case that needs three roundings really occurs there.
        Coefficients g = {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 1, 1}, gain, 0, {1, 1, 1}};
        Image<T> wantAgain(again);
        kztest::colour_reference::three_passes(wantAgain, g.matrix, g.rgbGains, g.globalGain, g.globalOffset,
                                               g.wbGains);
        ASSERT_EQ(process(again, static_cast<Image<T>*>(nullptr), g), KZ_SUCCESS);
        ASSERT_TRUE(same_pixels(again, wantAgain)) << "global gain " << gain << ", sample " << sample;
    }
}

TEST(ColorProcessing, GainsWhereOneRoundingIsNotEnoughStayExact) {
    gains_that_need_three_roundings<std::uint8_t>(25);
    gains_that_need_three_roundings<std::uint16_t>(26);
}

}  // namespace
