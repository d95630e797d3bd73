// Tests of black-reference subtraction.
#include "kzblackreference.h"

#include "deviant_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

namespace {

using kztest::deviant_reference::fill_random;
using kztest::deviant_reference::Frame;

// Both frames are filled with one value each, so a case describes a single subtraction and result
// is what every sample of the image must then hold.
struct PairCase {
    int depth;
    int image;
    int reference;
    int result;
};

// Two-byte samples are subtracted as signed 16-bit values, saturated, then
// floored at 0: a sample at or above 32768 counts as negative.
const PairCase kPairCases[] = {
    {12, 100, 150, 0},       {12, 150, 100, 50},
    {12, 4095, 0, 4095},     {12, 4095, 4095, 0},
    {16, 0x9000, 0, 0},      {16, 0x7FFF, 0xFFFF, 0x7FFF},
    {16, 0x8000, 0x7FFF, 0}, {16, 0x7000, 0x9000, 0x7FFF},
    {8, 10, 20, 0},          {8, 20, 10, 10},
    {8, 255, 0, 255},        {8, 0, 255, 0},
};

class SamplePairTest : public ::testing::TestWithParam<PairCase> {};

// The 16-bit rows reach both ends of the range. 0x7000 - 0x9000 is 28672 + 28672 = 57344, limited
// to 32767, while 0x8000 - 0x7FFF is -65535, limited to -32768 and then floored to 0. With 8-bit
// samples, which are unsigned, 255 - 0 stays 255.
TEST_P(SamplePairTest, SubtractsAndFloorsAtZero) {
    const PairCase c = GetParam();
    // 19 x 3 samples: whole vector registers and a rest.
    Frame image(19, 3, c.depth);
    Frame reference(19, 3, c.depth);
    image.fill(c.image);
    reference.fill(c.reference);
    // The result replaces the samples of the first argument, so there is no separate destination
    // to inspect.
    EXPECT_EQ(KZ_SubtractBlackReference(&image.image, &reference.image), KZ_SUCCESS);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 19; ++x) {
            ASSERT_EQ(image.get(x, y), c.result) << "(" << x << ", " << y << ")";
        }
    }
    EXPECT_EQ(reference.get(18, 2), c.reference) << "the reference is read only";
}

INSTANTIATE_TEST_SUITE_P(BlackReference, SamplePairTest, ::testing::ValuesIn(kPairCases));

// The samples of a buffer as one run, without regard to rows.
int run_sample(const Frame& f, size_t i) {
    if (f.image.bitDepth == 8) {
        return f.bytes[i];
    }
    // Low byte first, and unsigned: callers that want the signed value cast it to 16 bits
    // themselves.
    return f.bytes[2 * i] | f.bytes[2 * i + 1] << 8;
}

// Negative values are stored in two's complement, so -300 becomes the bytes 0xD4 and 0xFE, and a
// cast of run_sample to 16 bits gives -300 back.
void set_run_sample(Frame& f, size_t i, int v) {
    if (f.image.bitDepth == 8) {
        f.bytes[i] = static_cast<unsigned char>(v);
    } else {
        f.bytes[2 * i] = static_cast<unsigned char>(v);
        f.bytes[2 * i + 1] = static_cast<unsigned char>(v >> 8);
    }
}

// The subtraction as stated: the first width * height samples of both buffers
// as one run; for two-byte samples signed and saturated, then every sample of
// the image's region (rows by its pitch) below 0 set to 0.
void reference_subtract(Frame& image, const Frame& reference) {
    // The count leaves the padding out, but the run does not skip it. With 13 x 7 two-byte samples
    // and rows of 30 bytes, the run is 182 bytes: six whole rows with their padding and one sample
    // of the seventh.
    const size_t n = static_cast<size_t>(image.image.width) * image.image.height;
    for (size_t i = 0; i < n; ++i) {
        if (image.image.bitDepth == 8) {
            set_run_sample(image, i, std::max(run_sample(image, i) - run_sample(reference, i), 0));
        } else {
            const int d =
                static_cast<std::int16_t>(run_sample(image, i)) - static_cast<std::int16_t>(run_sample(reference, i));
            // Without this limit a difference of 32768 would be stored as 0x8000, and the pass
            // below would turn it into 0 instead of leaving 32767.
            set_run_sample(image, i, std::clamp(d, -32768, 32767));
        }
    }
    // This pass goes by rows and columns, unlike the one above. Padding inside the run may
    // therefore keep a negative value, while pixels beyond the run are not subtracted but still
    // become 0 if they are 0x8000 or more. 8-bit samples were floored during the subtraction.
    if (image.image.bitDepth != 8) {
        for (int y = 0; y < image.image.height; ++y) {
            for (int x = 0; x < image.image.width; ++x) {
                if (static_cast<std::int16_t>(image.get(x, y)) < 0) {
                    image.set(x, y, 0);
                }
            }
        }
    }
}

struct LayoutCase {
    const char* name;
    int depth;
    // Extra bytes per row. When the two paddings differ, samples at the same row and column no
    // longer sit at the same place in the run.
    int imagePad;
    int referencePad;
};

const LayoutCase kLayoutCases[] = {
    {"unpadded", 12, 0, 0},          {"reference rows padded", 12, 0, 6},
    {"image rows padded", 12, 4, 0}, {"both padded differently", 16, 2, 8},
    {"8-bit unpadded", 8, 0, 0},     {"8-bit reference padded", 8, 0, 3},
    {"8-bit image padded", 8, 5, 1}, {"image rows padded by an odd byte count", 12, 3, 1},
};

class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// Samples pair by position in the buffers, not by row and column.
TEST_P(LayoutTest, PairsSamplesInBufferOrder) {
    const LayoutCase c = GetParam();
    std::mt19937 rng(7);
    Frame image(13, 7, c.depth, c.imagePad);
    Frame reference(13, 7, c.depth, c.referencePad);
    fill_random(image.bytes, rng);
    fill_random(reference.bytes, rng);
    // Taken before the call, because the subtraction overwrites the image and the model needs the
    // same input.
    Frame expected = image;
    reference_subtract(expected, reference);

    EXPECT_EQ(KZ_SubtractBlackReference(&image.image, &reference.image), KZ_SUCCESS);
    // Compares whole buffers, since padding bytes that fall inside the run are changed as well and
    // those past it must stay.
    for (size_t i = 0; i < image.bytes.size(); ++i) {
        ASSERT_EQ(image.bytes[i], expected.bytes[i]) << c.name << ": byte " << i << " (row " << i / image.image.pitch
                                                     << ", byte " << i % image.image.pitch << " of the row)";
    }
}

INSTANTIATE_TEST_SUITE_P(BlackReference, LayoutTest, ::testing::ValuesIn(kLayoutCases));

TEST(BlackReference, WithoutReferenceFailsAndChangesNothing) {
    for (const int depth : {8, 12}) {
        Frame image(4, 4, depth);
        image.fill(77);
        const Frame before = image;
        EXPECT_EQ(KZ_SubtractBlackReference(&image.image, nullptr), KZ_FAILURE);
        // A reference record that exists but has no pixels must fail in the same way as a null
        // record.
        Frame noPixels(4, 4, depth);
        noPixels.image.data = nullptr;
        EXPECT_EQ(KZ_SubtractBlackReference(&image.image, &noPixels.image), KZ_FAILURE);
        EXPECT_EQ(KZ_SubtractBlackReference(nullptr, &before.image), KZ_FAILURE);
        EXPECT_EQ(image.bytes, before.bytes);
    }
}

TEST(BlackReference, EmptyImageTouchesNothing) {
    Frame image(0, 5, 12);
    Frame reference(0, 5, 12);
    unsigned char outside = 9;
    // With no columns there is nothing to process, but the pointers are not null, so the call must
    // succeed instead of reporting missing pixels. Both lead to one byte whose value would betray
    // a write.
    image.image.data = &outside;
    reference.image.data = &outside;
    EXPECT_EQ(KZ_SubtractBlackReference(&image.image, &reference.image), KZ_SUCCESS);
    EXPECT_EQ(outside, 9);
}

}  // namespace
