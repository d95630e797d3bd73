// Tests of the image records' allocation, copies and channel conversions.
#include "kzimageops.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A recognisable sample for every channel, column and row.
int sample_at(int channel, int x, int y) { return 1000 * channel + 37 * y + x; }

// The record starts zeroed, so every pixel pointer is null until KZ_AllocColorImage sets the
// pointers and the pitch. A failed allocation is recorded by EXPECT_EQ but the record is still
// returned, since the ASSERT macros need a function returning void. The caller owns the pixels and
// gives them back with KZ_FreeColorImage.
tagKZColorImage alloc_color(int width, int height, int bitDepth, int planar) {
    tagKZColorImage image = {};
    image.width = width;
    image.height = height;
    image.bitDepth = bitDepth;
    image.planar = planar;
    EXPECT_EQ(KZ_AllocColorImage(&image), KZ_SUCCESS);
    return image;
}

// Works like alloc_color for a single plane; the caller releases the pixels with KZ_FreeMonoImage.
tagKZMonoImage alloc_mono(int width, int height, int bitDepth) {
    tagKZMonoImage image = {};
    image.width = width;
    image.height = height;
    image.bitDepth = bitDepth;
    EXPECT_EQ(KZ_AllocMonoImage(&image), KZ_SUCCESS);
    return image;
}

// Sample (x, y) of a plane, one or two bytes wide.
int peek(const unsigned char* plane, int pitch, int bytesPerSample, int x, int y) {
    const unsigned char* p = plane + y * pitch + x * bytesPerSample;
    if (bytesPerSample == 1) return *p;
    std::uint16_t v;
    // Copying through a local puts no alignment demand on p. poke() stores the same way, so a
    // value written by one is read back by the other whatever the byte order of the host.
    std::memcpy(&v, p, 2);
    return v;
}

// The value is cut to the sample's width, so callers mask it first or keep it in range; otherwise
// a later comparison with the full number would fail.
void poke(unsigned char* plane, int pitch, int bytesPerSample, int x, int y, int value) {
    unsigned char* p = plane + y * pitch + x * bytesPerSample;
    if (bytesPerSample == 1) {
        *p = static_cast<unsigned char>(value);
    } else {
        const auto v = static_cast<std::uint16_t>(value);
        std::memcpy(p, &v, 2);
    }
}

// Each plane gets its own channel's samples, cut to the sample width. The planes stay
// distinguishable at one byte too: at (0, 0) they hold 0, 1000 & 0xff = 232 and 2000 & 0xff = 208.
// The image must be planar, with all three plane pointers set.
void fill_planar(tagKZColorImage& image, int bytesPerSample) {
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                poke(image.planes[c], image.pitch, bytesPerSample, x, y,
                     sample_at(c, x, y) & (bytesPerSample == 1 ? 0xff : 0xffff));
}

TEST(AllocColorImage, PlanarImageIsOneBlockOfThreePlanes) {
    tagKZColorImage image = alloc_color(640, 480, 8, 1);
    // Only a lower bound is checked, because the allocator may pad rows. The plane distances below
    // are therefore computed from the returned pitch and not from the width.
    EXPECT_GE(image.pitch, 640);
    EXPECT_EQ(image.planes[1] - image.planes[0], 480 * image.pitch);
    EXPECT_EQ(image.planes[2] - image.planes[0], 960 * image.pitch);
    // The whole block is there: the last byte of the third plane is writable.
    image.planes[2][479 * image.pitch + 639] = 1;
    KZ_FreeColorImage(&image);
}

// Depth 12 is stored in two bytes, so a row of 9 samples needs at least 18 bytes. The planar value
// 2 must give the same plane spacing as 1, although KZ_ConvertRGBP3ToC3 accepts only 1 for its
// source.
TEST(AllocColorImage, AnyNonzeroPlanarMeansPlanarAndSixteenBitsTakeTwoBytes) {
    tagKZColorImage image = alloc_color(9, 5, 12, 2);
    EXPECT_GE(image.pitch, 18);
    EXPECT_EQ(image.planes[1] - image.planes[0], 5 * image.pitch);
    KZ_FreeColorImage(&image);
}

TEST(AllocColorImage, InterleavedImageLeavesTheOtherPlanePointersAlone) {
    tagKZColorImage image = {};
    image.width = 7;
    image.height = 3;
    image.bitDepth = 12;
    image.planar = 0;
    // The address of this local is a pointer the allocator cannot have produced, so finding it
    // afterwards shows that the two fields were not written. The free at the end runs with both
    // still in place, so it must not try to release them.
    unsigned char marker = 0;
    image.planes[1] = &marker;
    image.planes[2] = &marker;
    ASSERT_EQ(KZ_AllocColorImage(&image), KZ_SUCCESS);
    EXPECT_GE(image.pitch, 7 * 3 * 2);
    EXPECT_EQ(image.planes[1], &marker);
    EXPECT_EQ(image.planes[2], &marker);
    KZ_FreeColorImage(&image);
}

// A zero and a negative width are both refused, and the pixel pointer is null afterwards, so a
// caller can test either the result or the pointer. Null records are refused by the allocators and
// accepted by the free functions.
TEST(AllocImages, FailedAllocationGivesFailureAndNullPixels) {
    tagKZColorImage color = {};
    color.width = 0;
    color.height = 4;
    color.bitDepth = 8;
    color.planar = 1;
    EXPECT_EQ(KZ_AllocColorImage(&color), KZ_FAILURE);
    EXPECT_EQ(color.planes[0], nullptr);

    tagKZMonoImage mono = {};
    mono.width = -3;
    mono.height = 4;
    mono.bitDepth = 8;
    EXPECT_EQ(KZ_AllocMonoImage(&mono), KZ_FAILURE);
    EXPECT_EQ(mono.data, nullptr);

    EXPECT_EQ(KZ_AllocColorImage(nullptr), KZ_FAILURE);
    EXPECT_EQ(KZ_AllocMonoImage(nullptr), KZ_FAILURE);
    KZ_FreeColorImage(nullptr);
    KZ_FreeMonoImage(nullptr);
}

// A row of 13 samples takes 13 bytes at depth 8 and 26 at depth 12; the pitch may be larger than
// either.
TEST(AllocMonoImage, PitchCoversTheRowAtEitherDepth) {
    tagKZMonoImage eight = alloc_mono(13, 4, 8);
    EXPECT_GE(eight.pitch, 13);
    tagKZMonoImage twelve = alloc_mono(13, 4, 12);
    EXPECT_GE(twelve.pitch, 26);
    KZ_FreeMonoImage(&eight);
    KZ_FreeMonoImage(&twelve);
}

TEST(CopyMonoImage, TwelveBitImagesCopyTwoBytesPerSampleWithEachPitch) {
    tagKZMonoImage source = alloc_mono(11, 6, 12);
    tagKZMonoImage destination = {};
    std::vector<unsigned char> wide(6 * 40, 0xee);
    // The destination borrows the vector's memory with a pitch of 40, while a row of 11 two-byte
    // samples fills only 22 bytes. That leaves 18 bytes of 0xee per row to reveal a copy that runs
    // too far. The vector owns this memory, so only the source is freed.
    destination = {11, 6, 40, 12, wide.data()};
    // Counting down from 4095 keeps the high byte of each sample nonzero: the values run from
    // 0x0fff to 3900, which is 0x0f3c. A copy of one byte per sample would lose them.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 11; ++x) poke(source.data, source.pitch, 2, x, y, 4095 - sample_at(0, x, y));

    EXPECT_EQ(KZ_CopyMonoImage(&source, &destination), KZ_SUCCESS);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 11; ++x)
            ASSERT_EQ(peek(wide.data(), 40, 2, x, y), 4095 - sample_at(0, x, y)) << "at (" << x << ", " << y << ")";
        EXPECT_EQ(wide[y * 40 + 22], 0xee) << "row padding of row " << y << " untouched";
    }
    KZ_FreeMonoImage(&source);
}

// The source is 3 x 8 and the destination 8 x 2, so exactly 3 x 2 bytes change. Taking the width
// from the destination or the height from the source would put a 7 where a 0 is expected.
TEST(CopyMonoImage, RegionIsTheSourceWidthByTheDestinationHeight) {
    std::vector<unsigned char> src(8 * 8, 7);
    std::vector<unsigned char> dst(8 * 8, 0);
    const tagKZMonoImage source = {3, 8, 8, 8, src.data()};
    tagKZMonoImage destination = {8, 2, 8, 8, dst.data()};
    EXPECT_EQ(KZ_CopyMonoImage(&source, &destination), KZ_SUCCESS);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(dst[y * 8 + x], (x < 3 && y < 2) ? 7 : 0) << "at (" << x << ", " << y << ")";
}

TEST(CopyMonoImage, DifferentDepthsCopyNothing) {
    tagKZMonoImage source = alloc_mono(4, 4, 8);
    std::memset(source.data, 9, static_cast<std::size_t>(source.pitch) * 4);
    std::vector<unsigned char> dst(4 * 8, 0xaa);
    tagKZMonoImage destination = {4, 4, 8, 12, dst.data()};
    EXPECT_EQ(KZ_CopyMonoImage(&source, &destination), KZ_ERR_DEPTH_MISMATCH);
    EXPECT_EQ(dst, std::vector<unsigned char>(4 * 8, 0xaa));
    EXPECT_EQ(KZ_CopyMonoImage(nullptr, &destination), KZ_FAILURE);
    KZ_FreeMonoImage(&source);
}

// Checks that an interleaved image holds plane c of sample_at() in channel c.
void expect_interleaved(const unsigned char* pixels, int pitch, int width, int height, int bytesPerSample) {
    // The mask must match the one in fill_planar, or one-byte samples would be compared with uncut
    // numbers. An ASSERT failing in this helper leaves only the helper, so the calling test still
    // reaches its free calls.
    const int mask = bytesPerSample == 1 ? 0xff : 0xffff;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(peek(pixels, pitch, bytesPerSample, 3 * x + c, y), sample_at(c, x, y) & mask)
                    << "channel " << c << " at (" << x << ", " << y << ")";
}

TEST(ConvertRGBP3ToC3, InterleavesEightAndSixteenBitPlanes) {
    for (const int depth : {8, 12}) {
        const int bytes = depth == 8 ? 1 : 2;
        tagKZColorImage planar = alloc_color(5, 4, depth, 1);
        fill_planar(planar, bytes);
        tagKZColorImage interleaved = alloc_color(5, 4, depth, 0);
        EXPECT_EQ(KZ_ConvertRGBP3ToC3(&planar, &interleaved), KZ_SUCCESS);
        expect_interleaved(interleaved.planes[0], interleaved.pitch, 5, 4, bytes);
        KZ_FreeColorImage(&planar);
        KZ_FreeColorImage(&interleaved);
    }
}

TEST(ConvertRGBP3ToC3, DestinationDepthIsNotConsulted) {
    tagKZColorImage planar = alloc_color(3, 2, 12, 1);
    fill_planar(planar, 2);
    tagKZColorImage interleaved = alloc_color(3, 2, 12, 0);
    // The field is changed after allocation, so the buffer still has room for two bytes per
    // sample. Samples such as 1000 arrive whole only if the sample size is taken from the source
    // record.
    interleaved.bitDepth = 8;
    EXPECT_EQ(KZ_ConvertRGBP3ToC3(&planar, &interleaved), KZ_SUCCESS);
    expect_interleaved(interleaved.planes[0], interleaved.pitch, 3, 2, 2);
    KZ_FreeColorImage(&planar);
    KZ_FreeColorImage(&interleaved);
}

// The source must say exactly 1 and the destination exactly 0. A planar value of 2 is refused on
// either side, even though the allocator treats it as planar.
TEST(ConvertRGBP3ToC3, LayoutsOtherThanPlanarToInterleavedAreRefused) {
    struct Case {
        int sourcePlanar;
        int destinationPlanar;
    } const kCases[] = {{2, 0}, {0, 0}, {1, 1}, {1, 2}};
    for (const Case& c : kCases) {
        tagKZColorImage source = alloc_color(4, 4, 8, 1);
        tagKZColorImage destination = alloc_color(4, 4, 8, 0);
        std::memset(destination.planes[0], 0x55, static_cast<std::size_t>(destination.pitch) * 4);
        // Only the records are altered here; the buffers keep the planar and interleaved layouts
        // they were allocated with. The 0x55 fill then shows that a refused call did not write the
        // first byte.
        source.planar = c.sourcePlanar;
        destination.planar = c.destinationPlanar;
        EXPECT_EQ(KZ_ConvertRGBP3ToC3(&source, &destination), KZ_ERR_LAYOUT)
            << "planar " << c.sourcePlanar << " into " << c.destinationPlanar;
        EXPECT_EQ(destination.planes[0][0], 0x55);
        KZ_FreeColorImage(&source);
        KZ_FreeColorImage(&destination);
    }
}

struct SwapCase {
    const char* what;
    int depth;
    int planar;
    // When this is false, KZ_SwapBR gets a null destination and works in place; the two
    // destination fields below then have no effect.
    bool withDestination;
    int destinationDepth;
    int destinationPlanar;
    KZResult expected;
};

// Rows that break two rules at once fix the order of the checks. A 12-bit planar image reports the
// depth, and so does a destination that differs in both depth and layout.
const SwapCase kSwapCases[] = {
    {"12-bit interleaved", 12, 0, false, 0, 0, KZ_ERR_DEPTH_MISMATCH},
    {"8-bit planar", 8, 1, false, 0, 0, KZ_ERR_LAYOUT},
    {"12-bit planar: depth first", 12, 1, false, 0, 0, KZ_ERR_DEPTH_MISMATCH},
    {"destination of another depth", 8, 0, true, 12, 0, KZ_ERR_DEPTH_MISMATCH},
    {"destination of another depth and layout", 8, 0, true, 12, 1, KZ_ERR_DEPTH_MISMATCH},
    {"destination of another layout", 8, 0, true, 8, 1, KZ_ERR_LAYOUT},
    {"in place", 8, 0, false, 0, 0, KZ_SUCCESS},
    {"into a destination", 8, 0, true, 8, 0, KZ_SUCCESS},
};

TEST(SwapBR, ChecksDepthThenLayoutThenExchangesTheOuterChannels) {
    for (const SwapCase& c : kSwapCases) {
        SCOPED_TRACE(c.what);
        // Both images are 8-bit interleaved buffers; only the records' fields vary.
        tagKZColorImage image = alloc_color(5, 3, 8, 0);
        tagKZColorImage target = alloc_color(5, 3, 8, 0);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    poke(image.planes[0], image.pitch, 1, 3 * x + ch, y, sample_at(ch, x, y) & 0xff);
        std::memset(target.planes[0], 0, static_cast<std::size_t>(target.pitch) * 3);
        // The fields are changed only after allocation and filling, so the real buffers stay valid
        // for every row, whatever the record claims.
        image.bitDepth = c.depth;
        image.planar = c.planar;
        target.bitDepth = c.destinationDepth;
        target.planar = c.destinationPlanar;

        EXPECT_EQ(KZ_SwapBR(&image, c.withDestination ? &target : nullptr), c.expected);
        const bool swapped = c.expected == KZ_SUCCESS;
        const unsigned char* result = c.withDestination ? target.planes[0] : image.planes[0];
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                for (int ch = 0; ch < 3; ++ch) {
                    // 2 - ch exchanges channels 0 and 2 and keeps channel 1. At (0, 0) the stored
                    // bytes 0, 232, 208 become 208, 232, 0.
                    const int source = swapped ? 2 - ch : ch;
                    // A refused call must leave a separate destination at its zero fill and an
                    // in-place image at its original samples.
                    const int expected = (c.withDestination && !swapped) ? 0 : sample_at(source, x, y) & 0xff;
                    // image.pitch is used for whichever buffer is read, which relies on both
                    // allocations, made with equal arguments, having the same pitch.
                    ASSERT_EQ(peek(result, image.pitch, 1, 3 * x + ch, y), expected)
                        << "channel " << ch << " at (" << x << ", " << y << ")";
                }
            }
        }
        KZ_FreeColorImage(&image);
        KZ_FreeColorImage(&target);
    }
    EXPECT_EQ(KZ_SwapBR(nullptr, nullptr), KZ_FAILURE);
}

struct RawCase {
    const char* what;
    int sourcePlanar;
    int sourceChannels;
    int destinationPlanar;
    int destinationChannels;
    KZResult expected;
};

// A wrong channel count is answered with KZ_ERR_DEPTH_MISMATCH. The interleaved source of two
// channels breaks both rules and reports the layout, which shows that the layout is judged first.
const RawCase kRawCases[] = {
    {"planar source of two channels", 1, 2, 0, 3, KZ_ERR_DEPTH_MISMATCH},
    {"destination of four channels", 1, 3, 0, 4, KZ_ERR_DEPTH_MISMATCH},
    {"interleaved source of two channels: layout first", 0, 2, 0, 3, KZ_ERR_LAYOUT},
    {"planar destination", 1, 3, 1, 3, KZ_ERR_LAYOUT},
    {"planar source with planar value 2", 2, 3, 0, 3, KZ_ERR_LAYOUT},
    {"planar to interleaved", 1, 3, 0, 3, KZ_SUCCESS},
};

TEST(RGBP3ToC3, ChecksLayoutThenChannelsThenInterleavesFromOneBlock) {
    for (const int depth : {8, 12}) {
        for (const RawCase& c : kRawCases) {
            SCOPED_TRACE(testing::Message() << c.what << ", depth " << depth);
            const int bytes = depth == 8 ? 1 : 2;
            // KZRawImage carries one data pointer, so the second and third planes must lie height
            // * pitch and 2 * height * pitch bytes after it. A planar block from
            // KZ_AllocColorImage has this arrangement.
            tagKZColorImage planes = alloc_color(6, 4, depth, 1);
            fill_planar(planes, bytes);
            tagKZColorImage out = alloc_color(6, 4, depth, 0);
            std::memset(out.planes[0], 0, static_cast<std::size_t>(out.pitch) * 4);
            // The planes of the record are found from data alone.
            const KZRawImage source = {6, 4, planes.pitch, planes.planes[0], depth, c.sourceChannels, c.sourcePlanar};
            KZRawImage destination = {
                6, 4, out.pitch, out.planes[0], depth, c.destinationChannels, c.destinationPlanar};

            EXPECT_EQ(KZ_RGBP3ToC3(&source, &destination), c.expected);
            if (c.expected == KZ_SUCCESS) {
                expect_interleaved(out.planes[0], out.pitch, 6, 4, bytes);
            } else {
                EXPECT_EQ(out.planes[0][0], 0) << "nothing written";
            }
            KZ_FreeColorImage(&planes);
            KZ_FreeColorImage(&out);
        }
    }
}

// A missing record gives KZ_FAILURE, but a valid source record without pixels gives KZ_SUCCESS
// with nothing written. Success alone therefore does not tell a caller that the destination was
// filled.
TEST(RGBP3ToC3, NullRecordsAndPixels) {
    KZRawImage empty = {4, 4, 4, nullptr, 8, 3, 1};
    std::vector<unsigned char> buffer(4 * 12, 0x33);
    KZRawImage destination = {4, 4, 12, buffer.data(), 8, 3, 0};
    EXPECT_EQ(KZ_RGBP3ToC3(nullptr, &destination), KZ_FAILURE);
    EXPECT_EQ(KZ_RGBP3ToC3(&empty, nullptr), KZ_FAILURE);
    // The primitive refuses missing pixels without touching the destination.
    EXPECT_EQ(KZ_RGBP3ToC3(&empty, &destination), KZ_SUCCESS);
    EXPECT_EQ(buffer, std::vector<unsigned char>(4 * 12, 0x33));
}

// Each name is looked up at run time among the symbols of the running process, so losing C linkage
// on one of the listed functions fails here even though every direct call still compiles.
TEST(ExportedNames, PlainNamesExceptTheOlderConversion) {
    for (const char* name : {"KZ_AllocColorImage", "KZ_FreeColorImage", "KZ_AllocMonoImage", "KZ_FreeMonoImage",
                             "KZ_CopyMonoImage", "KZ_ConvertRGBP3ToC3", "KZ_SwapBR"})
        EXPECT_NE(::dlsym(RTLD_DEFAULT, name), nullptr) << name;
    EXPECT_EQ(::dlsym(RTLD_DEFAULT, "KZ_RGBP3ToC3"), nullptr);
    // KZ_RGBP3ToC3 is found only under its mangled C++ name, which includes the parameter types;
    // changing the signature changes the name and breaks this lookup. Comparing addresses confirms
    // that the symbol is the function the tests call.
    EXPECT_EQ(::dlsym(RTLD_DEFAULT, "_Z12KZ_RGBP3ToC3PK10KZRawImagePS_"), reinterpret_cast<void*>(&KZ_RGBP3ToC3));
}

}  // namespace
