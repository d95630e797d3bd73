// Tests of the synchronous display path.
#include "kzvfe.h"

#include "kzbayer.h"
#include "kzimageops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Builds a zero-filled config and sets the fields these tests vary. The mode, phase and
// interpolation arrive as ints and are cast, so a test can pass a value without naming its enum
// constant. Nothing is checked here: bad sizes and depths go through unchanged for KZ_InitVFE to
// judge.
tagKZVFEConfig make_config(int width, int height, int bitDepth, int colorMode, int phase = 2, int interp = 1) {
    tagKZVFEConfig config{};
    config.format.width = width;
    config.format.height = height;
    config.format.bitDepth = bitDepth;
    config.runStatus.colorMode = static_cast<KZColorMode>(colorMode);
    config.profile.bayerPhase = static_cast<KZBayerPhase>(phase);
    config.profile.bayerInterpAlgo = static_cast<KZBayerInterpAlgorithm>(interp);
    return config;
}

// A raw frame as a capture buffer holds it: rows of width samples, no padding.
std::vector<unsigned char> make_frame(int width, int height, int bitDepth, unsigned seed) {
    const int sampleBytes = bitDepth == 8 ? 1 : 2;
    std::vector<unsigned char> frame(static_cast<size_t>(width) * height * sampleBytes);
    std::mt19937 rng(seed);
    // The largest sample the depth can hold: 255 for 8 bits, 4095 for 12, 65535 for 16. Taking the
    // random number modulo top + 1 keeps each sample inside the depth, and the fixed seed gives
    // the same frame on each run.
    const unsigned top = bitDepth == 8 ? 0xFF : (1u << bitDepth) - 1;
    for (size_t i = 0; i < frame.size(); i += sampleBytes) {
        const auto v = static_cast<std::uint16_t>(rng() % (top + 1));
        // Copies one or two bytes of the 16-bit value. The host is taken to be little-endian, so
        // the single byte copied at 8 bits is the low one, which holds the sample.
        std::memcpy(&frame[i], &v, sampleBytes);
    }
    return frame;
}

// Reads sample i of a row given as bytes; i counts samples, so at 12 bits sample 3 comes from
// bytes 6 and 7. The memcpy avoids a 16-bit load through a byte pointer that may not be aligned.
int sample(const unsigned char* row, int i, int bitDepth) {
    if (bitDepth == 8) {
        return row[i];
    }
    std::uint16_t v;
    std::memcpy(&v, row + 2 * i, 2);
    return v;
}

// A context that is set up and always released.
class Context {
public:
    // The constructor asserts nothing and keeps the result instead, so failure tests can use the
    // same class. The context is already zeroed when KZ_InitVFE sees it, because member
    // initialisers run before the constructor body.
    explicit Context(const tagKZVFEConfig& config) : config_(config) { result_ = KZ_InitVFE(&config_, &context_); }
    // Runs after a failed set-up as well, so KZ_ExitVFE has to cope with a context that was never
    // completed.
    ~Context() { KZ_ExitVFE(&config_, &context_); }
    // The context holds raw pointers to its images. A copy would hold the same pointers, and both
    // destructors would hand them to KZ_ExitVFE.
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    KZResult result() const { return result_; }
    // Returned by non-const reference so that a test can change settings between two runs of one
    // context.
    tagKZVFEConfig& config() { return config_; }
    // Lets a test write &*context to get the record's address for the KZ calls; &context would be
    // the address of this wrapper.
    tagKZVFEContext& operator*() { return context_; }
    tagKZVFEContext* operator->() { return &context_; }

private:
    tagKZVFEConfig config_;
    tagKZVFEContext context_{};
    KZResult result_;
};

// Bytes per row that a reader of the bitmap takes: the row of samples rounded
// up to 4 bytes.
int bitmap_row_bytes(const BITMAPINFOHEADER& header) { return (header.biWidth * header.biBitCount + 31) / 32 * 4; }

// The interleaved 8-bit pixels of a colour run, built from the demosaic itself.
std::vector<unsigned char> expected_colour(std::vector<unsigned char>& frame, const tagKZVFEConfig& config) {
    const tagKZU_CAMIFFormat& f = config.format;
    // Wraps the frame without copying it. The pitch is in bytes and has no padding: 15 samples of
    // 12 bits give 30.
    tagKZMonoImage raw{f.width, f.height, f.width * (f.bitDepth == 8 ? 1 : 2), f.bitDepth, frame.data()};
    tagKZColorImage planar{};
    planar.width = f.width;
    planar.height = f.height;
    planar.bitDepth = f.bitDepth;
    planar.planar = 1;
    // The size, depth and layout must be set before this call, which supplies the planes and the
    // pitch that the loop below reads. EXPECT is used because ASSERT cannot appear in a function
    // that returns a value.
    EXPECT_EQ(KZ_AllocColorImage(&planar), KZ_SUCCESS);
    EXPECT_EQ(KZ_BayerToRGBP3(&raw, &planar, config.profile.bayerPhase, config.profile.bayerInterpAlgo), KZ_SUCCESS);
    std::vector<unsigned char> rgb(static_cast<size_t>(3) * f.width * f.height);
    // Drops the low bits so that the top eight remain: at 12 bits the shift is 4 and 4095 becomes
    // 255; at 16 bits the shift is 8.
    const int shift = f.bitDepth == 8 ? 0 : f.bitDepth - 8;
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            for (int k = 0; k < 3; ++k) {
                const int v = sample(planar.planes[k] + static_cast<size_t>(y) * planar.pitch, x, f.bitDepth);
                // Interleaves the planes in the order 0, 1, 2. The min saturates a value above the
                // depth's range where the cast alone would wrap it: 4112 >> 4 is 257, which would
                // become 1.
                rgb[(static_cast<size_t>(y) * f.width + x) * 3 + k] =
                    static_cast<unsigned char>(std::min(v >> shift, 255));
            }
        }
    }
    KZ_FreeColorImage(&planar);
    return rgb;
}

// The bitmap's pixels as a reader takes them, rows of bitmap_row_bytes, less the padding.
std::vector<unsigned char> bitmap_pixels(const tagKZPackedDIB& dib) {
    // The row length comes from the header alone, not from the image's pitch, because a reader of
    // the bitmap has nothing else to go by. For 13 pixels of 24 bits, 312 + 31 is 343, divided by
    // 32 gives 10, times 4 gives 40 bytes.
    const int rowBytes = bitmap_row_bytes(dib.bmiHeader);
    // The bytes of a row that carry pixels: 13 pixels of 24 bits use 39 of the 40, and the last
    // one is skipped.
    const int used = dib.bmiHeader.biWidth * dib.bmiHeader.biBitCount / 8;
    std::vector<unsigned char> pixels;
    // The height is negative for a bitmap stored top row first, so its negation is the row count.
    // A positive height would yield no pixels, and the size check in the caller would fail.
    for (int y = 0; y < -dib.bmiHeader.biHeight; ++y) {
        const unsigned char* row = dib.pixels + static_cast<size_t>(y) * rowBytes;
        pixels.insert(pixels.end(), row, row + used);
    }
    return pixels;
}

// ---------------------------------------------------------------------------
// Header

TEST(VFE, ColourHeaderAndPixels) {
    Context context(make_config(640, 480, 8, 2));
    ASSERT_EQ(context.result(), KZ_SUCCESS);
    const BITMAPINFOHEADER& h = context->dib.bmiHeader;
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 640);
    // A negative height marks the first row in memory as the top one, which matches the order of
    // rows in the frame.
    EXPECT_EQ(h.biHeight, -480);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 24);
    // Zero means uncompressed RGB, and for that format the image size below may be left at zero.
    EXPECT_EQ(h.biCompression, 0u);
    EXPECT_EQ(h.biSizeImage, 0u);
    // The header is complete after set-up, but there is nothing to show until a run fills in the
    // pixel pointer.
    EXPECT_EQ(context->dib.pixels, nullptr);

    const tagKZMonoImage& raw = context->rawImage;
    EXPECT_EQ(raw.width, 640);
    EXPECT_EQ(raw.height, 480);
    EXPECT_EQ(raw.pitch, 640);
    EXPECT_EQ(raw.bitDepth, 8);
    EXPECT_EQ(raw.data, nullptr);
    // The two images differ in layout: the demosaic fills separate planes, while the bitmap needs
    // the three channels side by side.
    EXPECT_EQ(context->planarImage.planar, 1);
    EXPECT_EQ(context->rgbImage.planar, 0);

    std::vector<unsigned char> frame = make_frame(640, 480, 8, 1);
    EXPECT_EQ(KZ_RunVFESync(frame.data(), &context.config(), &*context), KZ_SUCCESS);
    EXPECT_EQ(context->dib.pixels, context->rgbImage.planes[0]);
    // The context keeps the caller's pointer instead of a copy, so the frame must outlive any use
    // of rawImage.
    EXPECT_EQ(context->rawImage.data, frame.data());
}

TEST(VFE, MonochromeHeaderHasAGreyPalette) {
    Context context(make_config(64, 48, 8, 1));
    ASSERT_EQ(context.result(), KZ_SUCCESS);
    EXPECT_EQ(context->dib.bmiHeader.biBitCount, 8);
    EXPECT_EQ(context->dib.bmiHeader.biHeight, -48);
    // An 8-bit pixel is an index into this table. Entry i must be the grey of level i, or the
    // sample values would not appear as their own brightness.
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD& q = context->dib.bmiColors[i];
        ASSERT_TRUE(q.rgbBlue == i && q.rgbGreen == i && q.rgbRed == i && q.rgbReserved == 0) << "entry " << i;
    }
}

// ---------------------------------------------------------------------------
// What a run presents, for every mode and depth, with widths whose rows need
// padding: the bitmap points at the start of an image whose pitch is the
// bitmap's row length, so a reader of height rows stays inside it.

struct RunCase {
    // Printed with each failed check to tell which entry of the table was running.
    const char* name;
    int width;
    int height;
    int bitDepth;
    int colorMode;
};

// Rows in bytes, before and after padding: 13 colour pixels take 39 and 40, 14 take 42 and 44, and
// 21 grey ones take 21 and 24. The 12-pixel colour row is 36 bytes and needs none.
const RunCase kRunCases[] = {
    {"colour, 8 bits", 14, 10, 8, 2},         {"colour, 8 bits, odd width", 13, 9, 8, 2},
    {"colour, 12 bits", 15, 10, 12, 2},       {"colour, 16 bits", 10, 8, 16, 2},
    {"colour mode 0 is colour", 12, 8, 8, 0}, {"monochrome, 8 bits", 13, 7, 8, 1},
    {"monochrome, 12 bits", 14, 6, 12, 1},    {"monochrome, 10 bits", 21, 5, 10, 1},
};

class RunTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunTest, PresentsEightBitRowsOfTheBitmapsLength) {
    const RunCase c = GetParam();
    Context context(make_config(c.width, c.height, c.bitDepth, c.colorMode));
    ASSERT_EQ(context.result(), KZ_SUCCESS) << c.name;
    std::vector<unsigned char> frame = make_frame(c.width, c.height, c.bitDepth, 7);
    ASSERT_EQ(KZ_RunVFESync(frame.data(), &context.config(), &*context), KZ_SUCCESS) << c.name;

    const tagKZPackedDIB& dib = context->dib;
    // Mode 1 alone is monochrome; the table also holds mode 0, which has to behave as colour.
    const bool grey = c.colorMode == 1;
    ASSERT_EQ(dib.bmiHeader.biBitCount, grey ? 8 : 24) << c.name;
    const int pitch = grey ? context->grayImage.pitch : context->rgbImage.pitch;
    const unsigned char* start = grey ? context->grayImage.data : context->rgbImage.planes[0];
    EXPECT_EQ(dib.pixels, start) << c.name;
    // Were the pitch different from the length a reader derives, each row would start further off
    // than the last and the picture would slant.
    EXPECT_EQ(pitch, bitmap_row_bytes(dib.bmiHeader)) << c.name;

    std::vector<unsigned char> expected;
    if (grey) {
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                // Raw rows are unpadded, so row y starts at y times the width times the sample
                // size, unlike the rows of the bitmap.
                const int v =
                    sample(frame.data() + static_cast<size_t>(y) * c.width * (c.bitDepth == 8 ? 1 : 2), x, c.bitDepth);
                // Keeps the top eight bits: at 10 bits the shift is 2, and 1023 becomes 255.
                expected.push_back(static_cast<unsigned char>(c.bitDepth == 8 ? v : v >> (c.bitDepth - 8)));
            }
        }
    } else {
        expected = expected_colour(frame, context.config());
    }
    const std::vector<unsigned char> got = bitmap_pixels(dib);
    // Has to stop the test on a mismatch, because the loop below indexes both vectors with one
    // counter.
    ASSERT_EQ(got.size(), expected.size());
    const int channels = grey ? 1 : 3;
    for (size_t i = 0; i < got.size(); ++i) {
        // Turns the byte index back into a position. In a colour image 13 wide, byte 50 is channel
        // 2 of pixel 16, which is column 3 of row 1.
        const size_t pixel = i / channels;
        ASSERT_EQ(got[i], expected[i]) << c.name << ": (" << pixel % c.width << ", " << pixel / c.width << ") channel "
                                       << i % channels;
    }
}

INSTANTIATE_TEST_SUITE_P(VFE, RunTest, ::testing::ValuesIn(kRunCases));

TEST(VFE, EachRunUsesItsOwnBayerPhase) {
    Context context(make_config(16, 12, 8, 2, 0, 1));
    ASSERT_EQ(context.result(), KZ_SUCCESS);
    std::vector<unsigned char> frame = make_frame(16, 12, 8, 3);

    ASSERT_EQ(KZ_RunVFESync(frame.data(), &context.config(), &*context), KZ_SUCCESS);
    // bitmap_pixels copies the bytes, so the second run can overwrite the image without changing
    // this result.
    const std::vector<unsigned char> first = bitmap_pixels(context->dib);
    EXPECT_EQ(first, expected_colour(frame, context.config()));

    // The settings change with no new KZ_InitVFE, so the run itself has to read the phase and the
    // interpolation from the config it is given.
    context.config().profile.bayerPhase = KZ_BAYER_PHASE_2;
    context.config().profile.bayerInterpAlgo = KZ_BAYER_REPLICATION;
    ASSERT_EQ(KZ_RunVFESync(frame.data(), &context.config(), &*context), KZ_SUCCESS);
    const std::vector<unsigned char> second = bitmap_pixels(context->dib);
    EXPECT_EQ(second, expected_colour(frame, context.config()));
    // Shows that the new settings change the picture for this frame; otherwise a run that kept the
    // old ones would pass too.
    EXPECT_NE(first, second);
}

// ---------------------------------------------------------------------------
// Failures

TEST(VFE, RefusesDepthsItCannotShowAndAllocatesNothing) {
    // Includes 7 and 17, the values just outside the range from 8 to 16, as well as zero and a
    // negative depth.
    for (const int depth : {0, 4, 7, 17, 32, -12}) {
        Context context(make_config(16, 8, depth, 2));
        EXPECT_EQ(context.result(), KZ_ERR_BIT_DEPTH) << depth << " bits";
        EXPECT_EQ(context->planarImage.planes[0], nullptr);
        EXPECT_EQ(context->rgbImage.planes[0], nullptr);
        // A real frame with two bytes per sample, so the failure of the run comes from the context
        // and not from a missing frame.
        std::vector<unsigned char> frame(16 * 8 * 2);
        EXPECT_EQ(KZ_RunVFESync(frame.data(), &context.config(), &*context), KZ_FAILURE) << depth << " bits";
    }
}

TEST(VFE, FailedAllocationLeavesNothingBehind) {
    for (const int mode : {1, 2}) {
        // A zero width, a negative height, and a size of 2^40 samples, whose byte count does not
        // fit in 32 bits.
        for (const auto& size : {std::pair{0, 8}, std::pair{8, -1}, std::pair{1 << 20, 1 << 20}}) {
            Context context(make_config(size.first, size.second, 12, mode));
            EXPECT_EQ(context.result(), KZ_FAILURE) << size.first << " x " << size.second;
            EXPECT_EQ(context->planarImage.planes[0], nullptr);
            EXPECT_EQ(context->rgbImage.planes[0], nullptr);
            EXPECT_EQ(context->grayImage.data, nullptr);
            // Room for a single 12-bit sample. The run has to refuse before it reads a frame of
            // the configured size.
            unsigned char sample[2] = {};
            EXPECT_EQ(KZ_RunVFESync(sample, &context.config(), &*context), KZ_FAILURE);
        }
    }
}

// Uses bare records instead of Context because each call here needs its own choice of null
// argument.
TEST(VFE, MissingRecordsFail) {
    tagKZVFEConfig config = make_config(8, 8, 8, 2);
    tagKZVFEContext context{};
    EXPECT_EQ(KZ_InitVFE(nullptr, &context), KZ_FAILURE);
    EXPECT_EQ(KZ_InitVFE(&config, nullptr), KZ_FAILURE);
    ASSERT_EQ(KZ_InitVFE(&config, &context), KZ_SUCCESS);
    std::vector<unsigned char> frame(64);
    EXPECT_EQ(KZ_RunVFESync(nullptr, &config, &context), KZ_FAILURE);
    EXPECT_EQ(KZ_RunVFESync(frame.data(), nullptr, &context), KZ_FAILURE);
    EXPECT_EQ(KZ_RunVFESync(frame.data(), &config, nullptr), KZ_FAILURE);
    EXPECT_EQ(KZ_ExitVFE(&config, nullptr), KZ_FAILURE);
    // Releasing needs the context alone, so a null config is accepted. This call is also the one
    // that frees what the successful set-up allocated.
    EXPECT_EQ(KZ_ExitVFE(nullptr, &context), KZ_SUCCESS);
}

TEST(VFE, ExitEmptiesTheContextAndMayRepeat) {
    tagKZVFEConfig config = make_config(8, 8, 12, 2);
    tagKZVFEContext context{};
    ASSERT_EQ(KZ_InitVFE(&config, &context), KZ_SUCCESS);
    std::vector<unsigned char> frame = make_frame(8, 8, 12, 1);
    ASSERT_EQ(KZ_RunVFESync(frame.data(), &config, &context), KZ_SUCCESS);
    EXPECT_EQ(KZ_ExitVFE(&config, &context), KZ_SUCCESS);
    EXPECT_EQ(context.dib.pixels, nullptr);
    EXPECT_EQ(context.rgbImage.planes[0], nullptr);
    // A second exit finds the pointers already cleared, so nothing is freed twice.
    EXPECT_EQ(KZ_ExitVFE(&config, &context), KZ_SUCCESS);
    EXPECT_EQ(KZ_RunVFESync(frame.data(), &config, &context), KZ_FAILURE);
}

}  // namespace
