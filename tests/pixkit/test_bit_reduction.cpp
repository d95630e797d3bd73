// Tests of the mono and colour bit reductions.
#include "kzbitreduction.h"

#include "deviant_reference.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

using kztest::deviant_reference::fill_random;
using kztest::deviant_reference::Frame;

// Destination buffers are filled with this before a call, so a byte that still holds it afterwards
// counts as not written. It is nonzero, so a stray write of 0 shows as well.
constexpr unsigned char kUntouched = 0xA5;

// A colour image in one exactly sized buffer: planar (three planes one after
// another) or interleaved, with optional row padding.
struct ColorFrame {
    // Owns the pixels. The pointers in image.planes lead into this vector, so it must not be
    // resized once the constructor is done.
    std::vector<unsigned char> bytes;
    tagKZColorImage image{};
    // Tests raise image.bitDepth of a one-byte destination to 10 or 12 after it is built; get()
    // still has to step by one byte there, so it goes by this field and not by the depth.
    int sampleBytes;  // as built, whatever image.bitDepth is later set to

    // A depth of 8 gives one byte per sample and every other depth two. padBytes is added to each
    // row, and in planar images to the rows of all three planes.
    ColorFrame(int width, int height, int bitDepth, int planar, int padBytes = 0, unsigned char fill = 0) {
        sampleBytes = bitDepth == 8 ? 1 : 2;
        image.width = width;
        image.height = height;
        image.bitDepth = bitDepth;
        image.planar = planar;
        // In bytes: 11 pixels at 12 bits take 11 * 2 * 3 = 66 interleaved, or 11 * 2 = 22 in each
        // plane.
        image.pitch = width * sampleBytes * (planar ? 1 : 3) + padBytes;
        const size_t plane = static_cast<size_t>(height) * image.pitch;
        // The vector gets its final size before its address is taken below; the plane pointers
        // would dangle if it grew later.
        bytes.assign(plane * (planar ? 3 : 1), fill);
        for (int k = 0; k < 3; ++k) {
            image.planes[k] = planar ? bytes.data() + k * plane : nullptr;
        }
        // Both layouts keep their first sample here. For interleaved images this replaces the null
        // that the loop has just stored, and planes 1 and 2 stay null.
        image.planes[0] = bytes.data();
    }
    // A copied record would still point into the pixels of the frame it was copied from, so
    // copying is ruled out.
    ColorFrame(const ColorFrame&) = delete;
    ColorFrame& operator=(const ColorFrame&) = delete;

    // Sample i of row y of plane k (planar) or of the interleaved row (k = 0).
    int get(int k, int y, int i) const {
        // For an interleaved image i counts channel samples, so channel c of pixel x is i = 3 * x
        // + c, and k must be 0 because the other plane pointers are null.
        const unsigned char* row = image.planes[k] + static_cast<size_t>(y) * image.pitch;
        if (sampleBytes == 1) {
            return row[i];
        }
        std::uint16_t v;
        // Copying the two bytes avoids reading a 16-bit value through a pointer that may not be
        // aligned for one. The byte order is the machine's own.
        std::memcpy(&v, row + 2 * i, 2);
        return v;
    }
    // Stores two bytes whatever sampleBytes says, so it is meant for frames built with a depth
    // other than 8. The tests call it on sources of 9 to 16 bits.
    void set(int k, int y, int i, int value) {
        unsigned char* row = image.planes[k] + static_cast<size_t>(y) * image.pitch;
        const auto v = static_cast<std::uint16_t>(value);
        std::memcpy(row + 2 * i, &v, 2);
    }
};

// ---------------------------------------------------------------------------
// Values

struct ValueCase {
    int sourceDepth;
    // The shift is sourceDepth - destinationDepth. The output stays one byte per sample even where
    // this is 10 or 12.
    int destinationDepth;
    int sample;
    // The low byte of the shifted sample: 4112 >> 4 is 257, which leaves 1.
    int wrapped;    // mono and planar colour
    // The shifted sample limited to 255, so the same 257 becomes 255.
    int saturated;  // interleaved colour
};

// Samples above the nominal range of the depth are included, since that is where wrapping and
// saturating part: 4096 >> 4 is 256, giving 0 or 255. With equal depths nothing is shifted, so
// 0x0123 gives 0x23 or 255. The 0x80FF and 0xFFFF rows also require samples to be taken as
// unsigned; a signed reading would saturate them to 0.
const ValueCase kValueCases[] = {
    {12, 8, 0, 0, 0},
    {12, 8, 15, 0, 0},
    {12, 8, 16, 1, 1},
    {12, 8, 4095, 255, 255},
    {12, 8, 4096, 0, 255},
    {12, 8, 0xFFFF, 255, 255},
    {12, 8, 4112, 1, 255},
    {16, 8, 0xFFFF, 255, 255},
    {16, 8, 0x80FF, 0x80, 0x80},
    {10, 8, 1023, 255, 255},
    {10, 8, 1024, 0, 255},
    {12, 12, 0x0123, 0x23, 255},
    {12, 12, 0x00C8, 0xC8, 0xC8},
    {9, 8, 511, 255, 255},
    {12, 10, 4095, 0xFF, 255},
};

// Rows of 11 pixels: whole vector registers and a rest.
constexpr int kValueWidth = 11;

// One table drives three tests, so each sample is checked in mono, interleaved and planar form,
// and the difference between wrapping and saturating rests on the same inputs.
class ValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueTest, Mono) {
    const ValueCase c = GetParam();
    Frame source(kValueWidth, 3, c.sourceDepth);
    source.fill(c.sample);
    Frame destination(kValueWidth, 3, 8);
    // Set after construction, so the buffer keeps one byte per sample while the function computes
    // its shift from this depth.
    destination.image.bitDepth = c.destinationDepth;
    ASSERT_EQ(KZ_BitReduction_Mono(&source.image, &destination.image, 0), KZ_SUCCESS);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < kValueWidth; ++x) {
            // Indexes the bytes directly because the record's depth may now say 10 or 12 although
            // a sample takes one byte.
            EXPECT_EQ(destination.bytes[y * destination.image.pitch + x], c.wrapped) << "(" << x << ", " << y << ")";
        }
    }
}

TEST_P(ValueTest, ColorInterleavedSaturates) {
    const ValueCase c = GetParam();
    ColorFrame source(kValueWidth, 3, c.sourceDepth, 0);
    for (int y = 0; y < 3; ++y) {
        // An interleaved row holds 3 * 11 = 33 samples, and the three channels are treated alike.
        for (int i = 0; i < 3 * kValueWidth; ++i) {
            source.set(0, y, i, c.sample);
        }
    }
    ColorFrame destination(kValueWidth, 3, 8, 0);
    destination.image.bitDepth = c.destinationDepth;
    ASSERT_EQ(KZ_BitReduction_Color(&source.image, &destination.image, 0), KZ_SUCCESS);
    for (int y = 0; y < 3; ++y) {
        for (int i = 0; i < 3 * kValueWidth; ++i) {
            EXPECT_EQ(destination.get(0, y, i), c.saturated) << "row " << y << ", sample " << i;
        }
    }
}

TEST_P(ValueTest, ColorPlanarWraps) {
    const ValueCase c = GetParam();
    ColorFrame source(kValueWidth, 3, c.sourceDepth, 1);
    for (int k = 0; k < 3; ++k) {
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < kValueWidth; ++x) {
                source.set(k, y, x, c.sample);
            }
        }
    }
    ColorFrame destination(kValueWidth, 3, 8, 1);
    destination.image.bitDepth = c.destinationDepth;
    ASSERT_EQ(KZ_BitReduction_Color(&source.image, &destination.image, 0), KZ_SUCCESS);
    for (int k = 0; k < 3; ++k) {
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < kValueWidth; ++x) {
                // Planar colour is held to the mono result, not to the interleaved one, although
                // both colour layouts go through the same function.
                EXPECT_EQ(destination.get(k, y, x), c.wrapped) << "plane " << k << " (" << x << ", " << y << ")";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BitReduction, ValueTest, ::testing::ValuesIn(kValueCases));

// ---------------------------------------------------------------------------
// Geometry: every sample of the source's region lands at its own place in the
// destination, each image walked with its own pitch, and nothing else is
// written.

struct GeometryCase {
    const char* name;
    int width;
    int height;
    // Both paddings are bytes added to a row. They differ within a case, so using one image's
    // pitch to walk the other would read or write at the wrong place.
    int sourcePad;
    int destinationPad;
};

const GeometryCase kGeometryCases[] = {
    {"unpadded", 16, 4, 0, 0},          {"odd width", 13, 5, 0, 0},   {"source padded", 7, 6, 6, 0},
    {"destination padded", 9, 3, 0, 3}, {"both padded", 35, 4, 2, 5}, {"odd source pitch", 6, 4, 1, 0},
    {"one pixel", 1, 1, 0, 0},
};

class GeometryTest : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(GeometryTest, Mono) {
    const GeometryCase c = GetParam();
    // The fixed seed makes the source bytes the same on each run, so a failure can be repeated.
    std::mt19937 rng(11);
    Frame source(c.width, c.height, 12, c.sourcePad);
    fill_random(source.bytes, rng);
    Frame destination(c.width, c.height, 8, c.destinationPad);
    std::fill(destination.bytes.begin(), destination.bytes.end(), kUntouched);
    ASSERT_EQ(KZ_BitReduction_Mono(&source.image, &destination.image, 0), KZ_SUCCESS);

    const int step = source.image.pitch / 2;  // row step in samples, rounded down
    for (int y = 0; y < c.height; ++y) {
        // Runs over the whole pitch and not just the width, so the padding is checked along with
        // the pixels.
        for (int x = 0; x < destination.image.pitch; ++x) {
            const unsigned char got = destination.bytes[y * destination.image.pitch + x];
            if (x < c.width) {
                // Rows are found by whole samples. A pitch of 13 bytes gives a step of 6, so row 1
                // is expected from byte 12, not from byte 13.
                const size_t at = 2 * (static_cast<size_t>(y) * step + x);
                // Puts the sample together low byte first; the shift binds tighter than the |.
                const int sample = source.bytes[at] | source.bytes[at + 1] << 8;
                ASSERT_EQ(got, static_cast<unsigned char>(sample >> 4)) << c.name << " (" << x << ", " << y << ")";
            } else {
                ASSERT_EQ(got, kUntouched) << c.name << ": padding at (" << x << ", " << y << ")";
            }
        }
    }
}

TEST_P(GeometryTest, Color) {
    const GeometryCase c = GetParam();
    for (const int planar : {0, 1}) {
        std::mt19937 rng(13);
        // Clearing the lowest bit keeps the source pitch even, so rows start on a sample boundary:
        // a pad of 1 becomes 0 and a pad of 6 stays 6. The case with an odd source pitch therefore
        // runs without source padding here.
        ColorFrame source(c.width, c.height, 12, planar, c.sourcePad & ~1);
        fill_random(source.bytes, rng);
        ColorFrame destination(c.width, c.height, 8, planar, c.destinationPad, kUntouched);
        ASSERT_EQ(KZ_BitReduction_Color(&source.image, &destination.image, 0), KZ_SUCCESS);

        // Samples per row, which is also the number of destination bytes before the padding, as
        // the output has one byte per sample.
        const int samples = planar ? c.width : 3 * c.width;
        for (int k = 0; k < (planar ? 3 : 1); ++k) {
            for (int y = 0; y < c.height; ++y) {
                for (int i = 0; i < destination.image.pitch; ++i) {
                    const int got = destination.get(k, y, i);
                    if (i >= samples) {
                        ASSERT_EQ(got, kUntouched) << c.name << ": padding of plane " << k << ", row " << y;
                        continue;
                    }
                    const int v = source.get(k, y, i) >> 4;
                    // The expected value is worked out apart from the function under test: the low
                    // byte for planes, a limit of 255 for interleaved rows.
                    const int want = planar ? (v & 0xFF) : std::min(v, 255);
                    ASSERT_EQ(got, want) << c.name << (planar ? ", planar" : ", interleaved") << ": plane " << k
                                         << ", row " << y << ", sample " << i;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BitReduction, GeometryTest, ::testing::ValuesIn(kGeometryCases));

// ---------------------------------------------------------------------------
// Refusals

struct DepthCase {
    int source;
    int destination;
    // Both the mono and the colour function have to return this code for the pair.
    KZResult result;
};

// The shift may be neither negative nor wider than a sample, and one-byte
// samples are not read as two-byte ones.
const DepthCase kDepthCases[] = {
    {12, 8, KZ_SUCCESS},       {16, 8, KZ_SUCCESS},        {9, 8, KZ_SUCCESS},        {12, 12, KZ_SUCCESS},
    {8, 8, KZ_ERR_BIT_DEPTH},  {12, 16, KZ_ERR_BIT_DEPTH}, {17, 8, KZ_ERR_BIT_DEPTH}, {40, 8, KZ_ERR_BIT_DEPTH},
    {12, 4, KZ_ERR_BIT_DEPTH}, {12, 0, KZ_ERR_BIT_DEPTH},  {0, 8, KZ_ERR_BIT_DEPTH},  {12, -8, KZ_ERR_BIT_DEPTH},
};

// The table also refuses pairs whose shift alone would fit in a sample: 12 to 4 is a shift of 8
// and 17 to 8 a shift of 9. An 8-bit source is refused even at a shift of 0.
class DepthTest : public ::testing::TestWithParam<DepthCase> {};

TEST_P(DepthTest, RefusesShiftsOutsideTheSample) {
    const DepthCase c = GetParam();
    Frame source(4, 2, 12);
    source.fill(0x0FF0);
    // The frames are built at 12 and 8 bits and relabelled afterwards, so their buffers stay large
    // enough for the pairs that are accepted.
    source.image.bitDepth = c.source;
    Frame destination(4, 2, 8);
    std::fill(destination.bytes.begin(), destination.bytes.end(), kUntouched);
    destination.image.bitDepth = c.destination;
    EXPECT_EQ(KZ_BitReduction_Mono(&source.image, &destination.image, 0), c.result);

    ColorFrame colorSource(4, 2, 12, 0);
    colorSource.image.bitDepth = c.source;
    ColorFrame colorDestination(4, 2, 8, 0, 0, kUntouched);
    colorDestination.image.bitDepth = c.destination;
    EXPECT_EQ(KZ_BitReduction_Color(&colorSource.image, &colorDestination.image, 0), c.result);

    // A refusal must come before the first write, so the whole buffers are compared, not a single
    // sample.
    if (c.result != KZ_SUCCESS) {
        EXPECT_EQ(destination.bytes, std::vector<unsigned char>(destination.bytes.size(), kUntouched));
        EXPECT_EQ(colorDestination.bytes, std::vector<unsigned char>(colorDestination.bytes.size(), kUntouched));
    }
}

INSTANTIATE_TEST_SUITE_P(BitReduction, DepthTest, ::testing::ValuesIn(kDepthCases));

TEST(BitReduction, MonoRefusesAnOptionAndWritesNothing) {
    Frame source(4, 2, 12);
    source.fill(4095);
    Frame destination(4, 2, 8);
    std::fill(destination.bytes.begin(), destination.bytes.end(), kUntouched);
    // The three calls share a destination, so one comparison after the loop covers them. The
    // source of 4095 would have written 255, which differs from the fill.
    for (const int option : {1, -1, 2}) {
        EXPECT_EQ(KZ_BitReduction_Mono(&source.image, &destination.image, option), KZ_NOT_SUPPORTED);
    }
    EXPECT_EQ(destination.bytes, std::vector<unsigned char>(destination.bytes.size(), kUntouched));

    // The option is judged before the images.
    EXPECT_EQ(KZ_BitReduction_Mono(nullptr, nullptr, 1), KZ_NOT_SUPPORTED);
    // A depth of 8 on both sides would by itself give KZ_ERR_BIT_DEPTH, so the code expected here
    // shows that the option is checked before the depth too.
    source.image.bitDepth = 8;
    EXPECT_EQ(KZ_BitReduction_Mono(&source.image, &destination.image, 1), KZ_NOT_SUPPORTED);
}

TEST(BitReduction, ColorIgnoresTheOption) {
    ColorFrame source(4, 2, 12, 0);
    ColorFrame destination(4, 2, 8, 0, 0, kUntouched);
    EXPECT_EQ(KZ_BitReduction_Color(&source.image, &destination.image, 7), KZ_SUCCESS);
    // The last sample of the last row, 4 * 3 - 1 = 11. The source is all zeros, so 0 in place of
    // the fill shows that the work was done.
    EXPECT_EQ(destination.get(0, 1, 11), 0);
}

TEST(BitReduction, ColorRefusesLayoutsThatDiffer) {
    ColorFrame planar(4, 2, 12, 1);
    ColorFrame interleaved(4, 2, 12, 0);
    ColorFrame planar8(4, 2, 8, 1, 0, kUntouched);
    ColorFrame interleaved8(4, 2, 8, 0, 0, kUntouched);
    // Tried in both directions, since the interleaved image has null second and third planes
    // whichever side it is on.
    EXPECT_EQ(KZ_BitReduction_Color(&planar.image, &interleaved8.image, 0), KZ_ERR_LAYOUT);
    EXPECT_EQ(KZ_BitReduction_Color(&interleaved.image, &planar8.image, 0), KZ_ERR_LAYOUT);
    EXPECT_EQ(planar8.bytes, std::vector<unsigned char>(planar8.bytes.size(), kUntouched));
    EXPECT_EQ(interleaved8.bytes, std::vector<unsigned char>(interleaved8.bytes.size(), kUntouched));

    // Any nonzero planar flag means three planes.
    planar.image.planar = 2;
    // The flags are now 2 and 1, so the layouts must be compared as zero or nonzero and not for
    // equal values.
    EXPECT_EQ(KZ_BitReduction_Color(&planar.image, &planar8.image, 0), KZ_SUCCESS);
}

TEST(BitReduction, MissingRecordsFail) {
    Frame mono(4, 2, 12);
    Frame mono8(4, 2, 8);
    EXPECT_EQ(KZ_BitReduction_Mono(nullptr, &mono8.image, 0), KZ_FAILURE);
    EXPECT_EQ(KZ_BitReduction_Mono(&mono.image, nullptr, 0), KZ_FAILURE);
    // Works on a copy of the record, so mono8 keeps its own pixel pointer.
    tagKZMonoImage noPixels = mono8.image;
    noPixels.data = nullptr;
    EXPECT_EQ(KZ_BitReduction_Mono(&mono.image, &noPixels, 0), KZ_FAILURE);

    ColorFrame color(4, 2, 12, 1);
    ColorFrame color8(4, 2, 8, 1);
    EXPECT_EQ(KZ_BitReduction_Color(nullptr, &color8.image, 0), KZ_FAILURE);
    EXPECT_EQ(KZ_BitReduction_Color(&color.image, nullptr, 0), KZ_FAILURE);
    // Just the last plane is missing; a check of the first plane alone would let this through.
    color8.image.planes[2] = nullptr;
    EXPECT_EQ(KZ_BitReduction_Color(&color.image, &color8.image, 0), KZ_FAILURE);
}

}  // namespace
