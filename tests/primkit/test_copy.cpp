// Tests of the copies: row copies, masked copies, plane interleaving and byte copies.
#include "primkit.h"

#include "primkit_test_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

using kztest::Lcg;
using kztest::TestImage;

// Size of a test image and the padding after each source and destination row. The 16-bit tests
// multiply the pads by the sample size, so a step in bytes stays a whole number of samples.
struct Layout {
    int width;
    int height;
    int srcPad;
    int dstPad;
};

// Odd widths, padded and unpadded steps, and rows longer than a vector.
const Layout kLayouts[] = {
    {1, 1, 0, 0}, {7, 5, 3, 6}, {7, 5, 0, 0}, {16, 3, 0, 4}, {33, 4, 2, 0}, {129, 3, 8, 2},
};

template <typename T>
void expect_copied(const TestImage<T>& src, const TestImage<T>& dst) {
    // Only the region is compared here; the bytes outside it need a separate check against a
    // snapshot taken before the copy.
    for (int y = 0; y < src.height(); ++y) {
        for (int x = 0; x < src.width(); ++x) {
            ASSERT_EQ(dst.get(x, y), src.get(x, y)) << "at (" << x << ", " << y << ")";
        }
    }
}

TEST(RowCopy, CopiesEveryRowBetweenDifferentSteps) {
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(::testing::Message() << l.width << "x" << l.height << " pads " << l.srcPad << "/" << l.dstPad);
        // Source and destination have different seeds, so a row that is not copied shows up. Their
        // pads differ in four of the layouts, so using one step for both images shows up too.
        TestImage<Ipp8u> src8(l.width, l.height, 1, l.srcPad, 1);
        TestImage<Ipp8u> dst8(l.width, l.height, 1, l.dstPad, 2);
        const TestImage<Ipp8u> before8 = dst8;
        ASSERT_EQ(ippiCopy_8u_C1R(src8.data(), src8.step(), dst8.data(), dst8.step(), src8.size()), ippStsNoErr);
        expect_copied(src8, dst8);
        EXPECT_TRUE(dst8.unchanged_outside(before8));

        // The random fill includes every bit pattern, negative values and all.
        TestImage<Ipp16s> src16(l.width, l.height, 1, 2 * l.srcPad, 3);
        TestImage<Ipp16s> dst16(l.width, l.height, 1, 2 * l.dstPad, 4);
        const TestImage<Ipp16s> before16 = dst16;
        ASSERT_EQ(ippiCopy_16s_C1R(src16.data(), src16.step(), dst16.data(), dst16.step(), src16.size()), ippStsNoErr);
        expect_copied(src16, dst16);
        EXPECT_TRUE(dst16.unchanged_outside(before16));
    }
}

TEST(RowCopy, CopyOntoItselfChangesNothing) {
    TestImage<Ipp16s> image(9, 4, 1, 6, 5);
    const TestImage<Ipp16s> before = image;
    ASSERT_EQ(ippiCopy_16s_C1R(image.data(), image.step(), image.data(), image.step(), image.size()), ippStsNoErr);
    // before takes the place of the source, since image was both source and destination.
    expect_copied(before, image);
}

template <typename T>
void check_masked_copy(const Layout& l, std::uint32_t seed) {
    TestImage<T> src(l.width, l.height, 1, static_cast<int>(sizeof(T)) * l.srcPad, seed);
    TestImage<T> dst(l.width, l.height, 1, static_cast<int>(sizeof(T)) * l.dstPad, seed + 1);
    // The mask has one byte per pixel whatever the sample type, and a pad of its own, so the call
    // needs a separate step for it.
    TestImage<Ipp8u> mask(l.width, l.height, 1, 5, seed + 2);
    // About half the mask bytes zero; the others any nonzero value.
    for (int y = 0; y < l.height; ++y) {
        for (int x = 0; x < l.width; ++x) {
            // Odd bytes are cleared, so the set ones left are even values such as 2 or 128. A copy
            // that looked only at the lowest bit would take nothing.
            if (mask.get(x, y) & 1) {
                mask.set(x, y, 0, 0);
            }
        }
    }
    // The snapshot is needed twice: it gives the expected value where the mask is 0, and it shows
    // whether padding was written.
    const TestImage<T> before = dst;
    IppStatus status;
    if constexpr (sizeof(T) == 1) {
        status = ippiCopy_8u_C1MR(src.data(), src.step(), dst.data(), dst.step(), src.size(), mask.data(), mask.step());
    } else {
        status =
            ippiCopy_16s_C1MR(src.data(), src.step(), dst.data(), dst.step(), src.size(), mask.data(), mask.step());
    }
    ASSERT_EQ(status, ippStsNoErr);
    for (int y = 0; y < l.height; ++y) {
        for (int x = 0; x < l.width; ++x) {
            const T expected = mask.get(x, y) != 0 ? src.get(x, y) : before.get(x, y);
            ASSERT_EQ(dst.get(x, y), expected) << "at (" << x << ", " << y << ") mask " << int(mask.get(x, y));
        }
    }
    EXPECT_TRUE(dst.unchanged_outside(before));
}

TEST(MaskedCopy, CopiesOnlyWhereTheMaskIsSetAndLeavesTheRest) {
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(::testing::Message() << l.width << "x" << l.height);
        check_masked_copy<Ipp8u>(l, 10);
        check_masked_copy<Ipp16s>(l, 20);
    }
}

template <typename T>
void check_interleave(const Layout& l, std::uint32_t seed) {
    // The three planes share one pad because the call takes a single source step for them.
    const int pad = static_cast<int>(sizeof(T)) * l.srcPad;
    std::array<TestImage<T>, 3> planes = {TestImage<T>(l.width, l.height, 1, pad, seed),
                                          TestImage<T>(l.width, l.height, 1, pad, seed + 1),
                                          TestImage<T>(l.width, l.height, 1, pad, seed + 2)};
    // seed + 3 follows the three plane seeds, so the destination starts out with content of its
    // own.
    TestImage<T> dst(l.width, l.height, 3, static_cast<int>(sizeof(T)) * l.dstPad, seed + 3);
    const TestImage<T> before = dst;
    const T* const src[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
    IppStatus status;
    if constexpr (sizeof(T) == 1) {
        status = ippiCopy_8u_P3C3R(src, planes[0].step(), dst.data(), dst.step(), dst.size());
    } else {
        status = ippiCopy_16s_P3C3R(src, planes[0].step(), dst.data(), dst.step(), dst.size());
    }
    ASSERT_EQ(status, ippStsNoErr);
    for (int y = 0; y < l.height; ++y) {
        for (int x = 0; x < l.width; ++x) {
            for (int k = 0; k < 3; ++k) {
                ASSERT_EQ(dst.get(x, y, k), planes[k].get(x, y)) << "at (" << x << ", " << y << ") channel " << k;
            }
        }
    }
    EXPECT_TRUE(dst.unchanged_outside(before));
}

TEST(PlaneInterleave, PlaneKBecomesChannelK) {
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(::testing::Message() << l.width << "x" << l.height);
        check_interleave<Ipp8u>(l, 30);
        check_interleave<Ipp16s>(l, 40);
    }
}

TEST(ByteCopy, CopiesAndToleratesOverlap) {
    std::vector<Ipp8u> src(1000);
    Lcg rng(50);
    for (auto& b : src) {
        b = static_cast<Ipp8u>(rng.next());
    }
    std::vector<Ipp8u> dst(1000, 0);
    // One byte fewer than the buffer holds is copied, so the last byte, set to 0 beforehand, can
    // show a copy that runs too far.
    ASSERT_EQ(ippsCopy_8u(src.data(), dst.data(), 999), ippStsNoErr);
    EXPECT_TRUE(std::equal(src.begin(), src.begin() + 999, dst.begin()));
    EXPECT_EQ(dst[999], 0);

    std::vector<Ipp8u> shifted = src;
    // The destination starts 3 bytes into the source. A plain forward byte loop would overwrite
    // byte 3 before reading it and repeat the first three bytes. 3 + 997 = 1000 ends exactly at
    // the buffer's end.
    ASSERT_EQ(ippsCopy_8u(shifted.data(), shifted.data() + 3, 997), ippStsNoErr);
    // src still holds the original bytes, as shifted was a copy, so it gives the expected values.
    EXPECT_TRUE(std::equal(src.begin(), src.begin() + 997, shifted.begin() + 3));
}

TEST(CopyArguments, BadArgumentsReturnAStatusAndWriteNothing) {
    // The two images have different seeds, so a copy that ran despite a bad argument would change
    // dst.
    TestImage<Ipp8u> src(4, 4, 3, 0, 60);
    TestImage<Ipp8u> dst(4, 4, 3, 0, 61);
    const TestImage<Ipp8u> before = dst;
    Ipp8u mask[16] = {1};
    // Planes 0 and 1 are valid and the last is null, so checking the list pointer or its first
    // entry alone is not enough.
    const Ipp8u* planes[3] = {src.data(), src.data(), nullptr};
    Ipp8u* s = src.data();
    Ipp8u* d = dst.data();
    const int step = src.step();
    // The calls are made as the table is filled, and the loop only compares the stored statuses. A
    // pixel difference found afterwards therefore does not tell which call caused it.
    struct Case {
        const char* name;
        IppStatus got;
        IppStatus expected;
    } const kCases[] = {
        {"null source", ippiCopy_8u_C1R(nullptr, step, d, step, {4, 4}), ippStsNullPtrErr},
        {"null destination", ippiCopy_8u_C1R(s, step, nullptr, step, {4, 4}), ippStsNullPtrErr},
        {"zero width", ippiCopy_8u_C1R(s, step, d, step, {0, 4}), ippStsSizeErr},
        {"negative height", ippiCopy_8u_C1R(s, step, d, step, {4, -1}), ippStsSizeErr},
        {"zero step", ippiCopy_8u_C1R(s, 0, d, step, {4, 4}), ippStsStepErr},
        {"16s zero height",
         ippiCopy_16s_C1R(reinterpret_cast<Ipp16s*>(s), step, reinterpret_cast<Ipp16s*>(d), step, {2, 0}),
         ippStsSizeErr},
        {"null mask", ippiCopy_8u_C1MR(s, step, d, step, {4, 4}, nullptr, 4), ippStsNullPtrErr},
        {"mask step", ippiCopy_8u_C1MR(s, step, d, step, {4, 4}, mask, 0), ippStsStepErr},
        {"16s mask size",
         ippiCopy_16s_C1MR(reinterpret_cast<Ipp16s*>(s), step, reinterpret_cast<Ipp16s*>(d), step, {0, 0}, mask, 4),
         ippStsSizeErr},
        {"null plane", ippiCopy_8u_P3C3R(planes, step, d, step, {4, 4}), ippStsNullPtrErr},
        {"null plane list", ippiCopy_8u_P3C3R(nullptr, step, d, step, {4, 4}), ippStsNullPtrErr},
        {"byte copy null", ippsCopy_8u(nullptr, d, 4), ippStsNullPtrErr},
        {"byte copy length", ippsCopy_8u(s, d, 0), ippStsSizeErr},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.got, c.expected) << c.name;
    }
    // With a pad of 0 these 4 * 4 * 3 = 48 samples are the whole image, so a changed byte in a
    // row's tail is seen even for the calls that treat the data as one channel.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            for (int k = 0; k < 3; ++k) {
                ASSERT_EQ(dst.get(x, y, k), before.get(x, y, k)) << "at (" << x << ", " << y << ")";
            }
        }
    }
}

}  // namespace
