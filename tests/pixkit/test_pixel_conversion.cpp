// Tests of the brightness offset and the packed 4:2:2 conversion.
#include "kzpixconv.h"

#include "deviant_reference.h"
#include "primkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using kztest::deviant_reference::fill_random;
using kztest::deviant_reference::Frame;

// Fill value for destination buffers: a byte that still holds it after a call counts as not
// written.
constexpr unsigned char kUntouched = 0xA5;

// ---------------------------------------------------------------------------
// Brightness offset

struct OffsetCase {
    const char* name;
    int offset;
    int before;
    int after;
};

// Offsets beyond 255 in either direction act as the limit, and each sum is then held to 0..255. So
// 250 + 20 = 270 gives 255, and 15 - 20 = -5 gives 0.
const OffsetCase kOffsetCases[] = {
    {"+300 acts as +255", 300, 0, 255},
    {"+300 on a bright byte", 300, 200, 255},
    {"+20", 20, 100, 120},
    {"+20 saturates", 20, 250, 255},
    {"-20 saturates", -20, 15, 0},
    {"-20", -20, 100, 80},
    {"-1000 acts as -255", -1000, 255, 0},
    {"0 copies", 0, 123, 123},
    {"-255", -255, 254, 0},
    {"+255", 255, 1, 255},
};

class OffsetTest : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(OffsetTest, SaturatesEveryByteOfWholeBlocks) {
    const OffsetCase c = GetParam();
    // 8 x 4 one-byte samples make 32 bytes, four blocks of eight, so there is no tail and every
    // byte must change. RunTest covers sizes that leave a remainder.
    Frame source(8, 4, 8);
    source.fill(c.before);
    Frame destination(8, 4, 8);
    EXPECT_EQ(KZ_OffsetMonoImage(&source.image, &destination.image, c.offset), KZ_SUCCESS);
    EXPECT_EQ(destination.bytes, std::vector<unsigned char>(32, static_cast<unsigned char>(c.after))) << c.name;

    // In place, the same.
    EXPECT_EQ(KZ_OffsetMonoImage(&source.image, &source.image, c.offset), KZ_SUCCESS);
    // The destination still holds the result of the first call and serves as the expected bytes.
    // The in-place call has to come second because it overwrites the source.
    EXPECT_EQ(source.bytes, destination.bytes) << c.name << ", in place";
}

INSTANTIATE_TEST_SUITE_P(Offset, OffsetTest, ::testing::ValuesIn(kOffsetCases));

struct RunCase {
    const char* name;
    int width;
    int height;
    int pad;
    size_t processed;  // bytes of whole blocks
};

// The image is processed as one run of pitch * height bytes, cut down to a multiple of eight, and
// not row by row. Three rows of 10 give 30 bytes, of which 24 are processed; 333 * 7 = 2331 gives
// 2328 and leaves a tail of 3.
const RunCase kRunCases[] = {
    {"3 rows of pitch 10: 3 whole blocks", 10, 3, 0, 24},
    {"row padding is processed like pixels", 5, 3, 3, 24},
    {"shorter than a block", 7, 1, 0, 0},
    {"exact blocks", 16, 2, 0, 32},
    {"long run", 333, 7, 0, 2328},
};

class RunTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunTest, LeavesTheTailAlone) {
    const RunCase c = GetParam();
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(5);
    Frame source(c.width, c.height, 8, c.pad);
    fill_random(source.bytes, rng);
    Frame destination(c.width, c.height, 8, c.pad);
    std::fill(destination.bytes.begin(), destination.bytes.end(), kUntouched);

    EXPECT_EQ(KZ_OffsetMonoImage(&source.image, &destination.image, -37), KZ_SUCCESS);
    for (size_t i = 0; i < destination.bytes.size(); ++i) {
        // The byte is promoted to int before the subtraction, so 20 - 37 is -17 and std::max turns
        // it into 0 instead of letting it wrap. Bytes from c.processed on must still hold the fill
        // value.
        const int want = i < c.processed ? std::max(source.bytes[i] - 37, 0) : kUntouched;
        ASSERT_EQ(destination.bytes[i], want) << c.name << ": byte " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Offset, RunTest, ::testing::ValuesIn(kRunCases));

TEST(Offset, RefusesMissingRecordsAndTwoByteSamples) {
    Frame image(8, 2, 8);
    image.fill(50);
    EXPECT_EQ(KZ_OffsetMonoImage(nullptr, &image.image, 10), KZ_FAILURE);
    EXPECT_EQ(KZ_OffsetMonoImage(&image.image, nullptr, 10), KZ_FAILURE);
    // A copy of the record shares everything but the pixel pointer, so the null pointer is the
    // only reason for the next two refusals.
    tagKZMonoImage noPixels = image.image;
    noPixels.data = nullptr;
    EXPECT_EQ(KZ_OffsetMonoImage(&noPixels, &image.image, 10), KZ_FAILURE);
    EXPECT_EQ(KZ_OffsetMonoImage(&image.image, &noPixels, 10), KZ_FAILURE);

    // Byte arithmetic would carry into the high byte of each sample.
    Frame deep(4, 2, 12);
    // Adding 10 to each byte separately with saturation would turn 0x00FF into 0x0AFF, while the
    // sample's true sum is 0x0109. The unchanged sample shows that the depth is checked before
    // anything is written.
    deep.fill(0x00FF);
    EXPECT_EQ(KZ_OffsetMonoImage(&deep.image, &deep.image, 10), KZ_ERR_BIT_DEPTH);
    EXPECT_EQ(deep.get(3, 1), 0x00FF);
    EXPECT_EQ(image.get(7, 1), 50);
}

// ---------------------------------------------------------------------------
// Packed 4:2:2 to RGB

struct Packed {
    std::vector<unsigned char> source;
    std::vector<unsigned char> rgb;
    tagKZMonoImage sourceImage{};
    tagKZColorImage rgbImage{};

    // Both records point into this object's own vectors. A copied Packed would have records that
    // still point at the original's pixels, and resizing a vector can leave its record dangling,
    // so the tests build one per case and keep the sizes.
    Packed(int width, int height) {
        sourceImage = {width, height, 2 * width, 16, nullptr};
        source.resize(static_cast<size_t>(2) * width * height);
        sourceImage.data = source.data();
        rgbImage.width = width;
        rgbImage.height = height;
        // One byte more than a row of pixels needs, so each row ends in a byte that must stay
        // kUntouched. The odd pitch also exposes code that assumes rows follow each other
        // directly.
        rgbImage.pitch = 3 * width + 1;
        rgbImage.bitDepth = 8;
        rgbImage.planar = 0;
        rgb.assign(static_cast<size_t>(rgbImage.pitch) * height, kUntouched);
        rgbImage.planes[0] = rgb.data();
    }
};

TEST(YCrCb422ToRGB, ConvertsWithThePrimitive) {
    Packed p(6, 3);
    std::mt19937 rng(3);
    fill_random(p.source, rng);
    // Starting from the same fill as p.rgb lets the whole buffers be compared, including the spare
    // byte at the end of each row.
    std::vector<unsigned char> expected(p.rgb.size(), kUntouched);
    ippiCbYCr422ToRGB_8u_C2C3R(p.source.data(), p.sourceImage.pitch, expected.data(), p.rgbImage.pitch, {6, 3});

    p.rgbImage.bitDepth = 12;  // not examined
    EXPECT_EQ(KZ_YCrCb422ToRGB(&p.sourceImage, &p.rgbImage), KZ_SUCCESS);
    EXPECT_EQ(p.rgb, expected);
}

TEST(YCrCb422ToRGB, NeutralChromaGivesGrey) {
    Packed p(2, 1);
    // Two pixels share one Cb and one Cr, and 128 means no colour difference, so only the lumas 90
    // and 200 remain. The list has the four bytes the vector already holds, which keeps
    // sourceImage.data pointing at them.
    p.source = {128, 90, 128, 200};  // Cb Y0 Cr Y1
    EXPECT_EQ(KZ_YCrCb422ToRGB(&p.sourceImage, &p.rgbImage), KZ_SUCCESS);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(p.rgb[k], p.rgb[0]) << "channel " << k << " of the first pixel";
        EXPECT_EQ(p.rgb[3 + k], p.rgb[3]) << "channel " << k << " of the second pixel";
    }
    EXPECT_LT(p.rgb[0], p.rgb[3]) << "the brighter luma gives the brighter grey";
}

struct RefusalCase {
    const char* name;
    int sourceDepth;
    int planar;
    KZResult result;
};

// The last row breaks both rules and reports the depth, which fixes the order of the two checks.
const RefusalCase kRefusalCases[] = {
    {"source of bitDepth 8", 8, 0, KZ_ERR_BIT_DEPTH},
    {"source of bitDepth 12", 12, 0, KZ_ERR_BIT_DEPTH},
    {"planar destination", 16, 1, KZ_ERR_LAYOUT},
    {"depth before layout", 8, 1, KZ_ERR_BIT_DEPTH},
};

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, WritesNothing) {
    const RefusalCase c = GetParam();
    Packed p(4, 2);
    p.sourceImage.bitDepth = c.sourceDepth;
    p.rgbImage.planar = c.planar;
    EXPECT_EQ(KZ_YCrCb422ToRGB(&p.sourceImage, &p.rgbImage), c.result) << c.name;
    EXPECT_EQ(p.rgb, std::vector<unsigned char>(p.rgb.size(), kUntouched)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(YCrCb422ToRGB, RefusalTest, ::testing::ValuesIn(kRefusalCases));

TEST(YCrCb422ToRGB, MissingRecordsFail) {
    Packed p(4, 2);
    EXPECT_EQ(KZ_YCrCb422ToRGB(nullptr, &p.rgbImage), KZ_FAILURE);
    EXPECT_EQ(KZ_YCrCb422ToRGB(&p.sourceImage, nullptr), KZ_FAILURE);
    // Depth and layout are valid here, so the missing pixels alone cause the failure.
    p.rgbImage.planes[0] = nullptr;
    EXPECT_EQ(KZ_YCrCb422ToRGB(&p.sourceImage, &p.rgbImage), KZ_FAILURE);
}

// Depth and layout are judged from the records, before their pixels.
TEST(YCrCb422ToRGB, RefusesDepthAndLayoutOfRecordsWithoutPixels) {
    Packed p(4, 2);
    p.sourceImage.data = nullptr;
    p.rgbImage.planes[0] = nullptr;
    p.sourceImage.bitDepth = 8;
    EXPECT_EQ(KZ_YCrCb422ToRGB(&p.sourceImage, &p.rgbImage), KZ_ERR_BIT_DEPTH);
    p.sourceImage.bitDepth = 16;
    p.rgbImage.planar = 1;
    EXPECT_EQ(KZ_YCrCb422ToRGB(&p.sourceImage, &p.rgbImage), KZ_ERR_LAYOUT);
    // With depth and layout now right, the same null pixel pointers finally give KZ_FAILURE; the
    // two earlier calls had them as well and reported the more specific errors.
    p.rgbImage.planar = 0;
    EXPECT_EQ(KZ_YCrCb422ToRGB(&p.sourceImage, &p.rgbImage), KZ_FAILURE);
}

}  // namespace
