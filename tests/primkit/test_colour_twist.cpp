// Tests of the colour twist: every form against a plain reference, saturation,
// in-place equivalence and the truncation tolerance.
#include "primkit.h"

#include "primkit_test_image.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace {

using kztest::TestImage;

using Matrix = Ipp32f[3][4];

// The rule as the header states it, written out longhand.
template <typename T>
T reference_twist(const Matrix& m, int r, T s0, T s1, T s2) {
    // The tests compare for exact equality, so the sum is built in float, one product at a time
    // and in channel order. Another order or double precision could change the last bits and, near
    // a whole number, the truncated level.
    const float c0 = static_cast<float>(s0);
    const float c1 = static_cast<float>(s1);
    const float c2 = static_cast<float>(s2);
    float v = m[r][0] * c0;
    v = v + m[r][1] * c1;
    v = v + m[r][2] * c2;
    v = v + m[r][3];
    // The small bias makes up for float error before truncation: a sum of 99.9999 that stands for
    // 100 becomes 100.0099 and keeps its level, while 99.5 still drops to 99.
    v = v + 0.01f;
    const float maxValue = static_cast<float>(std::numeric_limits<T>::max());
    // Written as a negation so that NaN, for which the comparison is false, also takes this branch
    // and gives 0.
    if (!(v > 0.0f)) {
        return 0;
    }
    // The upper bound has to be handled before the cast below, since converting a float beyond the
    // range of T is undefined. Infinity ends here too.
    if (v >= maxValue) {
        return std::numeric_limits<T>::max();
    }
    return static_cast<T>(std::trunc(v));
}

// Saturation-like matrices with offsets: negative weights, gains above one.
const Matrix kMatrices[] = {
    {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},
    {{1.701f, -0.587f, -0.114f, 0.0f}, {-0.299f, 1.413f, -0.114f, 0.0f}, {-0.299f, -0.587f, 1.886f, 0.0f}},
    {{1.37f, 0, 0, 0.5f}, {0, 0.83f, 0, 0.5f}, {0, 0, 2.4f, 0.5f}},
    {{0.2f, 0.3f, 0.5f, -12.0f}, {-1.0f, 2.0f, 0.25f, 7.5f}, {0.0f, 0.0f, 0.0f, 300.0f}},
};

// SameImage calls the out-of-place function with the destination passed as source as well, which
// must give the same result as the true in-place function.
enum class Form { InPlace, OutOfPlace, SameImage };

// Picks the library call for the sample size and form. src is read only for OutOfPlace; for the
// other two forms the caller must already have put the source pixels in dst.
template <typename T>
IppStatus twist_c3(Form form, const TestImage<T>& src, TestImage<T>& dst, const Matrix& m) {
    // The constexpr is required: the branch for the other sample size would pass pointers of the
    // wrong type and not compile.
    if constexpr (sizeof(T) == 1) {
        switch (form) {
        case Form::InPlace:
            return ippiColorTwist32f_8u_C3IR(dst.data(), dst.step(), dst.size(), m);
        case Form::SameImage:
            return ippiColorTwist32f_8u_C3R(dst.data(), dst.step(), dst.data(), dst.step(), dst.size(), m);
        case Form::OutOfPlace:
            break;
        }
        return ippiColorTwist32f_8u_C3R(src.data(), src.step(), dst.data(), dst.step(), dst.size(), m);
    } else {
        switch (form) {
        case Form::InPlace:
            return ippiColorTwist32f_16u_C3IR(dst.data(), dst.step(), dst.size(), m);
        case Form::SameImage:
            return ippiColorTwist32f_16u_C3R(dst.data(), dst.step(), dst.data(), dst.step(), dst.size(), m);
        case Form::OutOfPlace:
            break;
        }
        return ippiColorTwist32f_16u_C3R(src.data(), src.step(), dst.data(), dst.step(), dst.size(), m);
    }
}

template <typename T>
void check_interleaved(Form form, int width, int height, int pad, std::uint32_t seed) {
    // The last matrix ignores the input for channel 2 and yields 300, which saturates to 255 for
    // Ipp8u but stays 300 for Ipp16u, so one table tests both ranges.
    for (const Matrix& m : kMatrices) {
        // src is not written to, so it still holds the original pixels when dst has been
        // overwritten in place. Out of place, the larger pad of dst makes the two steps differ.
        const TestImage<T> src(width, height, 3, pad, seed);
        // In place the destination starts as the source.
        TestImage<T> dst = form == Form::OutOfPlace ? TestImage<T>(width, height, 3, pad + 2, seed + 1) : src;
        const TestImage<T> before = dst;
        ASSERT_EQ(twist_c3(form, src, dst, m), ippStsNoErr);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                for (int r = 0; r < 3; ++r) {
                    const T expected = reference_twist<T>(m, r, src.get(x, y, 0), src.get(x, y, 1), src.get(x, y, 2));
                    ASSERT_EQ(dst.get(x, y, r), expected) << "at (" << x << ", " << y << ") channel " << r;
                }
            }
        }
        ASSERT_TRUE(dst.unchanged_outside(before));
    }
}

TEST(ColourTwistInterleaved, MatchesTheReferenceInEveryForm) {
    for (Form form : {Form::InPlace, Form::OutOfPlace, Form::SameImage}) {
        SCOPED_TRACE(static_cast<int>(form));
        check_interleaved<Ipp8u>(form, 1, 1, 0, 1);
        check_interleaved<Ipp8u>(form, 13, 5, 3, 2);
        check_interleaved<Ipp8u>(form, 37, 3, 0, 3);
        // Rows of one and of several 64-pixel blocks, the last one partial.
        check_interleaved<Ipp8u>(form, 64, 2, 1, 7);
        check_interleaved<Ipp8u>(form, 139, 2, 3, 8);
        check_interleaved<Ipp16u>(form, 1, 1, 0, 4);
        check_interleaved<Ipp16u>(form, 13, 5, 6, 5);
        check_interleaved<Ipp16u>(form, 37, 3, 2, 6);
        check_interleaved<Ipp16u>(form, 139, 2, 4, 9);
    }
}

// Three single-channel images of equal size and pad, filled from seed, seed + 1 and seed + 2, so
// that swapped planes give wrong results. Equal pads give the planes one common step, which
// matters because the planar calls take a single step for the three.
template <typename T>
struct Planes {
    Planes(int width, int height, int pad, std::uint32_t seed)
        : p{TestImage<T>(width, height, 1, pad, seed), TestImage<T>(width, height, 1, pad, seed + 1),
            TestImage<T>(width, height, 1, pad, seed + 2)} {}
    std::array<TestImage<T>, 3> p;
};

template <typename T>
IppStatus twist_p3(Form form, Planes<T>& src, Planes<T>& dst, const Matrix& m) {
    const T* const s[3] = {src.p[0].data(), src.p[1].data(), src.p[2].data()};
    T* const d[3] = {dst.p[0].data(), dst.p[1].data(), dst.p[2].data()};
    const int step = dst.p[0].step();
    const IppiSize size = dst.p[0].size();
    const T* const same[3] = {d[0], d[1], d[2]};
    if constexpr (sizeof(T) == 1) {
        switch (form) {
        case Form::InPlace:
            return ippiColorTwist32f_8u_IP3R(d, step, size, m);
        case Form::SameImage:
            return ippiColorTwist32f_8u_P3R(same, step, d, step, size, m);
        case Form::OutOfPlace:
            break;
        }
        return ippiColorTwist32f_8u_P3R(s, src.p[0].step(), d, step, size, m);
    } else {
        switch (form) {
        case Form::InPlace:
            return ippiColorTwist32f_16u_IP3R(d, step, size, m);
        case Form::SameImage:
            return ippiColorTwist32f_16u_P3R(same, step, d, step, size, m);
        case Form::OutOfPlace:
            break;
        }
        return ippiColorTwist32f_16u_P3R(s, src.p[0].step(), d, step, size, m);
    }
}

template <typename T>
void check_planar(Form form, int width, int height, int pad, std::uint32_t seed) {
    for (const Matrix& m : kMatrices) {
        Planes<T> src(width, height, pad, seed);
        // The offset of 7 keeps the destination's seeds, seed + 7 to seed + 9, apart from the
        // source's seed to seed + 2, so planes left unwritten do not pass for a result.
        Planes<T> dst = form == Form::OutOfPlace ? Planes<T>(width, height, pad + 4, seed + 7) : src;
        const Planes<T> before = dst;
        ASSERT_EQ(twist_p3(form, src, dst, m), ippStsNoErr);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                for (int r = 0; r < 3; ++r) {
                    // Output plane r is row r of the matrix applied to the samples of the three
                    // source planes at the same position, so an in-place twist must read the three
                    // before it writes one.
                    const T expected =
                        reference_twist<T>(m, r, src.p[0].get(x, y), src.p[1].get(x, y), src.p[2].get(x, y));
                    ASSERT_EQ(dst.p[r].get(x, y), expected) << "at (" << x << ", " << y << ") plane " << r;
                }
            }
        }
        for (int k = 0; k < 3; ++k) {
            ASSERT_TRUE(dst.p[k].unchanged_outside(before.p[k]));
        }
    }
}

TEST(ColourTwistPlanar, MatchesTheReferenceInEveryForm) {
    for (Form form : {Form::InPlace, Form::OutOfPlace, Form::SameImage}) {
        SCOPED_TRACE(static_cast<int>(form));
        check_planar<Ipp8u>(form, 1, 1, 0, 11);
        check_planar<Ipp8u>(form, 13, 5, 3, 12);
        // Widths 67, 128 and 131 are 64 + 3, 2 * 64 and 2 * 64 + 3, so rows end both on and just
        // past a multiple of 64.
        check_planar<Ipp8u>(form, 67, 2, 1, 13);
        check_planar<Ipp8u>(form, 128, 2, 0, 17);
        check_planar<Ipp16u>(form, 1, 1, 0, 14);
        check_planar<Ipp16u>(form, 13, 5, 2, 15);
        check_planar<Ipp16u>(form, 67, 2, 0, 16);
        check_planar<Ipp16u>(form, 131, 2, 2, 18);
    }
}

// One pixel through the in-place interleaved form.
template <typename T>
std::array<T, 3> twist_pixel(const Matrix& m, T c0, T c1, T c2) {
    T pixel[3] = {c0, c1, c2};
    if constexpr (sizeof(T) == 1) {
        // EXPECT is used because ASSERT returns without a value and so does not compile in a
        // function that returns one.
        EXPECT_EQ(ippiColorTwist32f_8u_C3IR(pixel, 3, {1, 1}, m), ippStsNoErr);
    } else {
        EXPECT_EQ(ippiColorTwist32f_16u_C3IR(pixel, 6, {1, 1}, m), ippStsNoErr);
    }
    return {pixel[0], pixel[1], pixel[2]};
}

TEST(ColourTwistSaturation, ClampsAtBothEndsOfTheSampleRange) {
    // Channel 0 is doubled, channel 1 loses 300 and channel 2 is negated. For 200, 255, 10 this
    // gives 400, -45 and -10, hence 255, 0, 0.
    const Matrix gainAndOffset = {{2, 0, 0, 0}, {0, 1, 0, -300}, {0, 0, -1, 0}};
    EXPECT_EQ(twist_pixel<Ipp8u>(gainAndOffset, 200, 255, 10), (std::array<Ipp8u, 3>{255, 0, 0}));
    EXPECT_EQ(twist_pixel<Ipp8u>(gainAndOffset, 127, 301 - 46, 0), (std::array<Ipp8u, 3>{254, 0, 0}));
    EXPECT_EQ(twist_pixel<Ipp16u>(gainAndOffset, 40000, 299, 1), (std::array<Ipp16u, 3>{65535, 0, 0}));
    EXPECT_EQ(twist_pixel<Ipp16u>(gainAndOffset, 32767, 65535, 0), (std::array<Ipp16u, 3>{65534, 65235, 0}));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The samples sent through this matrix must be nonzero: infinity times 0 is NaN and would give
    // 0 instead of the maximum.
    const Matrix odd = {{nan, 0, 0, 0}, {0, inf, 0, 0}, {0, 0, -inf, 0}};
    EXPECT_EQ(twist_pixel<Ipp8u>(odd, 9, 9, 9), (std::array<Ipp8u, 3>{0, 255, 0}));
    EXPECT_EQ(twist_pixel<Ipp16u>(odd, 9, 9, 9), (std::array<Ipp16u, 3>{0, 65535, 0}));
}

// Rows that sum to 1, built in double and stored as float the way a saturation
// matrix is: their float error must not drop a grey level.
void saturationMatrix(double s, Matrix& m) {
    // Row r sums to w[r] + (1 - w[r]) * s + (1 - w[r]) * (1 - s) = 1 for any s. s = 1 gives the
    // identity, and s = 0 makes the three rows equal to the weights. With s = 2 the first entry is
    // 0.299 + 0.701 * 2 = 1.701.
    const double w[3] = {0.299, 0.587, 0.114};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            m[r][c] = static_cast<float>(r == c ? w[c] + (1.0 - w[c]) * s : w[c] * (1.0 - s));
        }
        m[r][3] = 0.0f;
    }
}

TEST(ColourTwistTolerance, GreyKeepsItsLevelThroughRowsThatSumToOne) {
    for (double s : {0.0, 0.5, 1.0, 1.3, 2.0, 3.7}) {
        Matrix m;
        saturationMatrix(s, m);
        for (int level = 0; level <= 255; ++level) {
            const auto g = static_cast<Ipp8u>(level);
            ASSERT_EQ(twist_pixel<Ipp8u>(m, g, g, g), (std::array<Ipp8u, 3>{g, g, g}))
                << "s " << s << " level " << level;
        }
        for (int level = 0; level <= 4095; ++level) {
            const auto g = static_cast<Ipp16u>(level);
            ASSERT_EQ(twist_pixel<Ipp16u>(m, g, g, g), (std::array<Ipp16u, 3>{g, g, g}))
                << "s " << s << " level " << level;
        }
    }
}

TEST(ColourTwistTolerance, IdentityKeepsEverySampleAndHalfOffsetRounds) {
    const Matrix identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    // The counter is an int because an Ipp16u would wrap from 65535 to 0 and the loop would not
    // end. Near the top neighbouring floats are 1/256 apart, so the 0.01 still registers and yet
    // is too small to reach the next level.
    for (int v = 0; v <= 65535; ++v) {
        const auto s = static_cast<Ipp16u>(v);
        ASSERT_EQ(twist_pixel<Ipp16u>(identity, s, s, s), (std::array<Ipp16u, 3>{s, s, s})) << v;
    }
    // A gains pass adds 0.5 to round: 3 * 1.5 = 4.5 gives 5, 3 * 1.4 = 4.2 gives 4,
    // and without the 0.5 the fraction is dropped.
    const Matrix gains = {{1.5f, 0, 0, 0.5f}, {0, 1.4f, 0, 0.5f}, {0, 0, 1.5f, 0}};
    EXPECT_EQ(twist_pixel<Ipp8u>(gains, 3, 3, 3), (std::array<Ipp8u, 3>{5, 4, 4}));
}

TEST(ColourTwistArguments, BadArgumentsReturnAStatusAndWriteNothing) {
    TestImage<Ipp8u> image(4, 4, 3, 0, 90);
    const TestImage<Ipp8u> before = image;
    // This matrix turns v into 2v + 1, so a call that ran in spite of its bad argument would
    // change each sample below 255 that it reached.
    const Matrix m = {{2, 0, 0, 1}, {0, 2, 0, 1}, {0, 0, 2, 1}};
    Ipp8u* p = image.data();
    // The image has 4 * 4 * 3 = 48 bytes without padding, which also serve as three planes of 16
    // bytes with a step of 4.
    Ipp8u* const planes[3] = {p, p + 16, nullptr};
    const Ipp8u* const src[3] = {p, p + 16, p + 32};
    auto* p16 = reinterpret_cast<Ipp16u*>(p);
    const int step = image.step();
    // The calls run while the table is being initialised, so the results are already there when
    // the loop compares them, and one check of the pixels afterwards covers the whole table.
    struct Case {
        const char* name;
        IppStatus got;
        IppStatus expected;
    } const kCases[] = {
        {"null image", ippiColorTwist32f_8u_C3IR(nullptr, step, {4, 4}, m), ippStsNullPtrErr},
        {"null matrix", ippiColorTwist32f_8u_C3IR(p, step, {4, 4}, nullptr), ippStsNullPtrErr},
        {"zero width", ippiColorTwist32f_8u_C3R(p, step, p, step, {0, 4}, m), ippStsSizeErr},
        {"zero step", ippiColorTwist32f_8u_C3R(p, 0, p, step, {4, 4}, m), ippStsStepErr},
        {"null plane", ippiColorTwist32f_8u_IP3R(planes, 4, {4, 4}, m), ippStsNullPtrErr},
        {"null destination plane", ippiColorTwist32f_8u_P3R(src, 4, planes, 4, {4, 4}, m), ippStsNullPtrErr},
        {"16u height", ippiColorTwist32f_16u_C3IR(p16, step, {2, 0}, m), ippStsSizeErr},
        {"16u step", ippiColorTwist32f_16u_C3R(p16, step, p16, -6, {2, 2}, m), ippStsStepErr},
        {"16u null planes", ippiColorTwist32f_16u_IP3R(nullptr, 4, {2, 2}, m), ippStsNullPtrErr},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.got, c.expected) << c.name;
    }
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            for (int k = 0; k < 3; ++k) {
                ASSERT_EQ(image.get(x, y, k), before.get(x, y, k)) << "at (" << x << ", " << y << ")";
            }
        }
    }
}

}  // namespace
