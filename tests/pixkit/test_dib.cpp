// Tests of the display blocks: header fields, pixel area size and the copy into it.
#include "kzfiles.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Pixels start directly after the header, with no colour table between them. Adding one to the
// typed pointer skips the whole header and not one byte.
unsigned char* pixels_of(BITMAPINFOHEADER* block) { return reinterpret_cast<unsigned char*>(block + 1); }

TEST(AllocDIB, HeaderDescribesATopDownBitmapAndNothingElse) {
    struct Case {
        int bits;
        // Bytes per pixel in the block, which do not follow from the bits asked for: 24 gives 3,
        // but 32 gives 1, just as 8 does.
        int bytesPerPixel;
    } const kCases[] = {{24, 3}, {8, 1}, {32, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits asked for");
        BITMAPINFOHEADER* block = KZ_AllocDIB(7, 5, c.bits);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->biSize, 40u);
        EXPECT_EQ(block->biWidth, 7);
        // A negative height is how a bitmap header says that the first row in memory is the top
        // one.
        EXPECT_EQ(block->biHeight, -5);
        EXPECT_EQ(block->biPlanes, 1);
        EXPECT_EQ(block->biBitCount, 8 * c.bytesPerPixel);
        EXPECT_EQ(block->biCompression, 0u);
        EXPECT_EQ(block->biSizeImage, 0u);
        EXPECT_EQ(block->biXPelsPerMeter, 0);
        EXPECT_EQ(block->biYPelsPerMeter, 0);
        EXPECT_EQ(block->biClrUsed, 0u);
        EXPECT_EQ(block->biClrImportant, 0u);
        // The whole pixel area is the block's (the sanitizer build checks the bound).
        std::memset(pixels_of(block), 0x7e, static_cast<std::size_t>(7 * 5 * c.bytesPerPixel));
        KZ_FreeDIB(block);
    }
}

TEST(AllocDIB, SizesThatCannotBeABlock) {
    EXPECT_EQ(KZ_AllocDIB(-1, 5, 24), nullptr);
    EXPECT_EQ(KZ_AllocDIB(5, -1, 24), nullptr);
    EXPECT_EQ(KZ_AllocDIB(INT_MAX, INT_MAX, 24), nullptr);
    // 65536 * 65536 is 2 to the power of 32, which becomes 0 in 32 bits. A size computed that way
    // would look like an empty block instead of one that is too large.
    EXPECT_EQ(KZ_AllocDIB(65536, 65536, 8), nullptr);
    BITMAPINFOHEADER* empty = KZ_AllocDIB(0, 0, 24);
    ASSERT_NE(empty, nullptr) << "a header without pixels is still a block";
    KZ_FreeDIB(empty);
    KZ_FreeDIB(nullptr);
}

// The returned image points into memory and does not own it. Another call with the same vector may
// move or resize the storage, so use one image before making the next.
tagKZColorImage interleaved_image(std::vector<unsigned char>& memory, int width, int height, int pitch) {
    memory.resize(static_cast<std::size_t>(pitch) * height);
    // The pattern starts at 5 and goes on through the padding, so padding bytes can be compared as
    // well.
    for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<unsigned char>(i * 13 + 5);
    return {width, height, pitch, 8, {memory.data()}, 0};
}

TEST(ConvertRGBToDIB, CopiesHeightTimesPitchBytesPaddingIncluded) {
    std::vector<unsigned char> memory;
    BITMAPINFOHEADER* block = KZ_AllocDIB(6, 4, 24);
    ASSERT_NE(block, nullptr);
    // A pitch of exactly three bytes per pixel fills the block.
    const tagKZColorImage exact = interleaved_image(memory, 6, 4, 18);
    ASSERT_EQ(KZ_ConvertRGBToDIB(&exact, block), KZ_SUCCESS);
    // Compares 4 * 18 = 72 bytes, the whole pixel area.
    EXPECT_EQ(std::memcmp(pixels_of(block), memory.data(), memory.size()), 0);

    // A smaller image with row padding copies its rows and padding as they stand.
    std::memset(pixels_of(block), 0, 72);
    // A row has 4 * 3 = 12 pixel bytes and 4 of padding, so 3 * 16 = 48 bytes are copied. The rows
    // lie 16 bytes apart in the block, not the 18 of its own width.
    const tagKZColorImage padded = interleaved_image(memory, 4, 3, 16);
    ASSERT_EQ(KZ_ConvertRGBToDIB(&padded, block), KZ_SUCCESS);
    EXPECT_EQ(std::memcmp(pixels_of(block), memory.data(), 48), 0);
    EXPECT_EQ(pixels_of(block)[48], 0) << "nothing past height x pitch";
    EXPECT_EQ(block->biWidth, 6) << "the header is not touched";
    KZ_FreeDIB(block);
}

// The pixel area holds 6 * 4 * 3 = 72 bytes. The table asks for 80, 90 and 73, so what counts is
// height times pitch and not the shape of the image.
TEST(ConvertRGBToDIB, ImageLargerThanThePixelAreaIsRefused) {
    std::vector<unsigned char> memory;
    BITMAPINFOHEADER* block = KZ_AllocDIB(6, 4, 24);
    ASSERT_NE(block, nullptr);
    std::memset(pixels_of(block), 0x5a, 72);
    struct Case {
        const char* what;
        int width;
        int height;
        int pitch;
    } const kCases[] = {
        {"padded rows of the same image", 6, 4, 20},
        {"one row too many", 6, 5, 18},
        {"one byte too many", 73, 1, 73},
    };
    for (const Case& c : kCases) {
        const tagKZColorImage image = interleaved_image(memory, c.width, c.height, c.pitch);
        EXPECT_EQ(KZ_ConvertRGBToDIB(&image, block), KZ_ERR_BAD_BUFFER) << c.what;
    }
    // The size comes from the allocation, not from a header someone rewrote.
    block->biWidth = 1000;
    block->biHeight = -1000;
    // Needs 3000 bytes, which the rewritten header would appear to allow.
    const tagKZColorImage big = interleaved_image(memory, 100, 10, 300);
    EXPECT_EQ(KZ_ConvertRGBToDIB(&big, block), KZ_ERR_BAD_BUFFER);
    // A refused copy must not have written a part of the image first, so the fill value has to
    // survive the calls above.
    for (int i = 0; i < 72; ++i) ASSERT_EQ(pixels_of(block)[i], 0x5a) << "pixel byte " << i;
    KZ_FreeDIB(block);
}

TEST(ConvertRGBToDIB, MissingBlockOrPixels) {
    std::vector<unsigned char> memory;
    const tagKZColorImage image = interleaved_image(memory, 2, 2, 6);
    const tagKZColorImage noPixels = {2, 2, 6, 8, {nullptr}, 0};
    // Zero rows of zero bytes need no source, so the null pointer is accepted here, though
    // noPixels is refused for it.
    const tagKZColorImage empty = {0, 0, 0, 8, {nullptr}, 0};
    BITMAPINFOHEADER* block = KZ_AllocDIB(2, 2, 24);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(KZ_ConvertRGBToDIB(&image, nullptr), KZ_ERR_BAD_BUFFER);
    EXPECT_EQ(KZ_ConvertRGBToDIB(nullptr, block), KZ_ERR_BAD_BUFFER);
    EXPECT_EQ(KZ_ConvertRGBToDIB(&noPixels, block), KZ_ERR_BAD_BUFFER);
    EXPECT_EQ(KZ_ConvertRGBToDIB(&empty, block), KZ_SUCCESS) << "nothing to copy";
    KZ_FreeDIB(block);
}

}  // namespace
