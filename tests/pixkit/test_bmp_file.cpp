// Tests of the BMP writers: header fields byte by byte, row length and order, failures, independent decoding.
#include "kzfiles.h"

#include "bmp_decoder.h"
#include "image_test_files.h"
#include "kzplatform_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using kztest::decode_bmp;

using kztest::le16;
using kztest::le32;
using kztest::le32s;
using kztest::read_whole_file;
using kztest::ScratchDir;

// Gives the byte at byte column x, not pixel x, modulo 256. Neighbours differ by 7 and rows by 31,
// so shifted or swapped rows show up: (0, 0) is 1, (1, 0) is 8 and (0, 1) is 32.
std::uint8_t pattern_byte(int x, int y) { return static_cast<std::uint8_t>(31 * y + 7 * x + 1); }

// Pixel memory of `height` rows of `pitch` bytes, each byte from pattern_byte
// of its byte column, padding included.
std::vector<std::uint8_t> pattern_rows(int pitch, int height) {
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(pitch) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < pitch; ++x) rows[y * pitch + x] = pattern_byte(x, y);
    return rows;
}

// Holds the header values that vary between the image writers; the constant ones are spelled out
// in expect_image_headers.
struct Headers {
    std::uint32_t fileSize;
    std::uint32_t offBits;
    std::int32_t width;
    // Signed, as in the file format: a positive height means that the bottom row is stored first.
    std::int32_t height;
    std::uint32_t bitCount;
};

// Checks every field of the two headers; the fields that the image writers
// leave at 0 are expected to be 0.
void expect_image_headers(const std::vector<std::uint8_t>& file, const Headers& h) {
    // The reads below need 14 + 40 = 54 header bytes. A failed ASSERT leaves just this helper, so
    // the callers go on and read the pixels with at(), which throws when the file is too short.
    ASSERT_GE(file.size(), 54u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(le32(file, 2), h.fileSize) << "bfSize";
    EXPECT_EQ(le16(file, 6), 0u) << "bfReserved1";
    EXPECT_EQ(le16(file, 8), 0u) << "bfReserved2";
    EXPECT_EQ(le32(file, 10), h.offBits) << "bfOffBits";
    EXPECT_EQ(le32(file, 14), 40u) << "biSize";
    EXPECT_EQ(le32s(file, 18), h.width) << "biWidth";
    EXPECT_EQ(le32s(file, 22), h.height) << "biHeight";
    EXPECT_EQ(le16(file, 26), 1u) << "biPlanes";
    EXPECT_EQ(le16(file, 28), h.bitCount) << "biBitCount";
    // Six four-byte fields at offsets 30 to 50: compression, image size, the two resolutions and
    // the two colour counts.
    for (std::size_t at = 30; at < 54; at += 4) EXPECT_EQ(le32(file, at), 0u) << "field at offset " << at;
    EXPECT_EQ(file.size(), h.fileSize);
}

struct ColorCase {
    int width;
    int height;
    // Bytes from row to row in memory, which may be more or less than the row length in the file.
    int pitch;
    // Three bytes per pixel rounded up to a multiple of four: 5 pixels are 15 bytes, stored as 16.
    std::uint32_t rowBytes;
};

// Width 10 appears with pitches of 30 and 64, and the file rows must be 32 bytes both times, so
// their length has to come from the width and not from the pitch.
const ColorCase kColorCases[] = {
    {1, 2, 4, 4}, {2, 1, 8, 8}, {3, 3, 9, 12}, {4, 2, 12, 12}, {10, 3, 30, 32}, {10, 3, 64, 32}, {5, 4, 16, 16},
};

TEST(SaveAsBmpColor, RowsAreThreeBytesPerPixelPaddedToFourBottomRowFirst) {
    ScratchDir dir;
    for (const ColorCase& c : kColorCases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", pitch " << c.pitch);
        const std::vector<std::uint8_t> memory = pattern_rows(c.pitch, c.height);
        // The record takes a pointer to mutable pixels, hence the cast. Planes 1 and 2 are left
        // null, and the final 0 marks the image as interleaved.
        tagKZColorImage image = {c.width, c.height, c.pitch, 8, {const_cast<std::uint8_t*>(memory.data())}, 0};
        const std::string path = dir.file("colour.bmp");
        ASSERT_EQ(KZ_SaveAsBmp_Color(&image, path.c_str()), KZ_SUCCESS);

        const std::vector<std::uint8_t> file = read_whole_file(path);
        expect_image_headers(file, {54 + c.rowBytes * c.height, 54, c.width, c.height, 24});
        for (int k = 0; k < c.height; ++k) {
            // File row 0 is the bottom row of the image: with a height of 3, k = 0 reads y = 2.
            const int y = c.height - 1 - k;
            for (std::uint32_t i = 0; i < c.rowBytes; ++i) {
                // Past the pixels the file must hold zeros and not the padding from memory. At
                // width 10 and pitch 64 that concerns bytes 30 and 31, which are nonzero in the
                // source.
                const std::uint8_t expected = i < 3u * c.width ? pattern_byte(static_cast<int>(i), y) : 0;
                ASSERT_EQ(file.at(54 + k * c.rowBytes + i), expected) << "file row " << k << ", byte " << i;
            }
        }
    }
}

TEST(SaveAsBmpMono, FileIsAsWideAsThePitchWithAGreyPalette) {
    struct Case {
        int width;
        int pitch;
        // Equal to the pitch and not to the width, so memory padding becomes visible columns.
        std::int32_t fileWidth;
        std::uint32_t rowBytes;
    } const kCases[] = {
        {998, 1000, 1000, 1000},  // the padding shows as two extra columns
        {998, 998, 998, 1000},    // the file pads the row instead
        {5, 5, 5, 8},
        {1, 1, 1, 4},
        {8, 8, 8, 8},
    };
    ScratchDir dir;
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << ", pitch " << c.pitch);
        const int height = 3;
        const std::vector<std::uint8_t> memory = pattern_rows(c.pitch, height);
        tagKZMonoImage image = {c.width, height, c.pitch, 8, const_cast<std::uint8_t*>(memory.data())};
        const std::string path = dir.file("mono.bmp");
        ASSERT_EQ(KZ_SaveAsBmp_Mono(&image, path.c_str()), KZ_SUCCESS);

        const std::vector<std::uint8_t> file = read_whole_file(path);
        // The pixels start after 54 header bytes and 256 palette entries of four bytes: 54 + 1024
        // = 1078.
        expect_image_headers(file, {1078 + c.rowBytes * height, 1078, c.fileWidth, height, 8});
        for (int i = 0; i < 256; ++i) {
            // Entry i has blue, green and red all equal to i and a zero fourth byte, so a sample
            // is shown as the grey of its own value.
            ASSERT_EQ(file.at(54 + 4 * i), i) << "palette entry " << i;
            ASSERT_EQ(file.at(55 + 4 * i), i) << "palette entry " << i;
            ASSERT_EQ(file.at(56 + 4 * i), i) << "palette entry " << i;
            ASSERT_EQ(file.at(57 + 4 * i), 0) << "palette entry " << i;
        }
        for (int k = 0; k < height; ++k) {
            const int y = height - 1 - k;
            for (std::uint32_t i = 0; i < c.rowBytes; ++i) {
                // The limit is the pitch: for width 998 with pitch 1000, bytes 998 and 999 come
                // from memory, while with pitch 998 they are zeros added by the writer.
                const std::uint8_t expected = i < static_cast<std::uint32_t>(c.pitch) ? pattern_byte(i, y) : 0;
                ASSERT_EQ(file.at(1078 + k * c.rowBytes + i), expected) << "file row " << k << ", byte " << i;
            }
        }
    }
}

// A negative height describes rows stored from the top down. The bitmap merely points to the
// pixels, so the caller's buffer has to outlive it.
tagKZPackedDIB make_bitmap(int width, int height, int bitCount, std::uint32_t sizeImage, unsigned char* pixels) {
    tagKZPackedDIB bitmap;
    // Clears the fields that are not set below, such as the compression, so the header compared
    // with the file later has no undefined bytes.
    std::memset(&bitmap, 0, sizeof bitmap);
    bitmap.bmiHeader.biSize = 40;
    bitmap.bmiHeader.biWidth = width;
    bitmap.bmiHeader.biHeight = height;
    bitmap.bmiHeader.biPlanes = 1;
    bitmap.bmiHeader.biBitCount = static_cast<WORD>(bitCount);
    bitmap.bmiHeader.biSizeImage = sizeImage;
    // Values the image writers never write, to show the header goes out as it stands.
    bitmap.bmiHeader.biXPelsPerMeter = 2835;
    bitmap.bmiHeader.biYPelsPerMeter = 2836;
    bitmap.bmiHeader.biClrUsed = 256;
    bitmap.bmiHeader.biClrImportant = 7;
    // The channels follow different rules, so swapped ones are noticed: entry 10 is blue 10, green
    // 245, red 5.
    for (int i = 0; i < 256; ++i)
        bitmap.bmiColors[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i / 2), 0};
    bitmap.pixels = pixels;
    return bitmap;
}

struct DibCase {
    const char* what;
    int width;
    int height;
    int bitCount;
    // With 0 the writer works out the size from the rows; any other value in the table is taken as
    // the number of pixel bytes to write.
    std::uint32_t sizeImage;
    std::uint32_t pixelBytes;
    std::uint32_t offBits;
};

// At 24 bits a width of 5 takes 15 bytes, rounded to 16, and four rows make 64. When the header
// gives 40, just 40 bytes follow, though the rows would need more. A height of -50 counts as 50
// rows.
const DibCase kDibCases[] = {
    {"8-bit top-down, size from the rows", 100, -50, 8, 0, 100 * 50, 1078},
    {"8-bit bottom-up, rows rounded to four", 5, 3, 8, 0, 8 * 3, 1078},
    {"24-bit: no palette", 5, -4, 24, 0, 16 * 4, 54},
    {"24-bit with its own image size", 5, -4, 24, 40, 40, 54},
    {"8-bit with its own image size", 16, 16, 8, 123, 123, 1078},
};

TEST(SavePackedDIBAsBmp, HeaderAsItStandsThenPaletteAtEightBitsThenThePixels) {
    ScratchDir dir;
    for (const DibCase& c : kDibCases) {
        SCOPED_TRACE(c.what);
        // One row of exactly the expected length, as this writer is checked for copying a run of
        // bytes and not for arranging rows.
        const std::vector<std::uint8_t> pixels = pattern_rows(static_cast<int>(c.pixelBytes), 1);
        const tagKZPackedDIB bitmap =
            make_bitmap(c.width, c.height, c.bitCount, c.sizeImage, const_cast<std::uint8_t*>(pixels.data()));
        const std::string path = dir.file("display.bmp");
        ASSERT_EQ(KZ_SavePackedDIBAsBmp(&bitmap, path.c_str()), KZ_SUCCESS);

        const std::vector<std::uint8_t> file = read_whole_file(path);
        // Has to stop the test on a mismatch, because the comparisons below read the file's bytes
        // without checking its length.
        ASSERT_EQ(file.size(), c.offBits + c.pixelBytes);
        EXPECT_EQ(file[0], 'B');
        EXPECT_EQ(file[1], 'M');
        EXPECT_EQ(le32(file, 2), c.offBits + c.pixelBytes) << "bfSize";
        EXPECT_EQ(le32(file, 6), 0u) << "reserved";
        EXPECT_EQ(le32(file, 10), c.offBits) << "bfOffBits";
        // Covers the negative height, the resolutions and the colour counts, so the writer may not
        // normalise any of them, nor fill in a size that was given as 0.
        EXPECT_EQ(std::memcmp(file.data() + 14, &bitmap.bmiHeader, 40), 0) << "information header unchanged";
        if (c.offBits == 1078) {
            EXPECT_EQ(std::memcmp(file.data() + 54, bitmap.bmiColors, 1024), 0) << "palette";
        }
        // The bytes keep their order from memory, unlike the image writers' output, where rows are
        // reversed. The sign of the height tells a reader which way up they are.
        EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), file.begin() + c.offBits)) << "pixels in one piece";
    }
}

TEST(BmpWriters, DepthIsCheckedBeforeLayoutAndNeitherCreatesAFile) {
    ScratchDir dir;
    std::vector<std::uint8_t> memory(64, 1);
    const std::string path = dir.file("refused.bmp");
    // Wrong in both respects, 12 bits and planar, so the returned code shows which check comes
    // first. The depth is then tried alone, and after it the layout alone.
    tagKZColorImage color = {4, 4, 16, 12, {memory.data()}, 1};
    EXPECT_EQ(KZ_SaveAsBmp_Color(&color, path.c_str()), KZ_ERR_BIT_DEPTH);
    color.planar = 0;
    EXPECT_EQ(KZ_SaveAsBmp_Color(&color, path.c_str()), KZ_ERR_BIT_DEPTH);
    color.bitDepth = 8;
    color.planar = 1;
    EXPECT_EQ(KZ_SaveAsBmp_Color(&color, path.c_str()), KZ_ERR_LAYOUT);
    tagKZMonoImage mono = {4, 4, 4, 12, memory.data()};
    EXPECT_EQ(KZ_SaveAsBmp_Mono(&mono, path.c_str()), KZ_ERR_BIT_DEPTH);
    // Checked once at the end: had any of the refused calls created the file, it would still be
    // there.
    EXPECT_FALSE(kztest::file_exists(path));
}

TEST(BmpWriters, MissingPixelsGiveTheWritersFailureCodeAndNoFile) {
    ScratchDir dir;
    const std::string path = dir.file("empty.bmp");
    tagKZColorImage color = {4, 4, 12, 8, {nullptr}, 0};
    tagKZMonoImage mono = {4, 4, 4, 8, nullptr};
    // A display bitmap before the first frame: the header is set, the pixels are not.
    const tagKZPackedDIB bitmap = make_bitmap(4, -4, 8, 0, nullptr);
    EXPECT_EQ(KZ_SaveAsBmp_Color(&color, path.c_str()), KZ_FAILURE);
    EXPECT_EQ(KZ_SaveAsBmp_Mono(&mono, path.c_str()), KZ_FAILURE);
    // Missing pixels give KZ_ERR_FILE here, where the two image writers return KZ_FAILURE; a null
    // record is treated in the same way below.
    EXPECT_EQ(KZ_SavePackedDIBAsBmp(&bitmap, path.c_str()), KZ_ERR_FILE);
    EXPECT_EQ(KZ_SaveAsBmp_Color(nullptr, path.c_str()), KZ_FAILURE);
    EXPECT_EQ(KZ_SaveAsBmp_Mono(nullptr, path.c_str()), KZ_FAILURE);
    EXPECT_EQ(KZ_SavePackedDIBAsBmp(nullptr, path.c_str()), KZ_ERR_FILE);
    EXPECT_FALSE(kztest::file_exists(path));
}

// Saves one of each kind to `path` and returns the three results: colour, mono, display bitmap.
std::vector<KZResult> save_all_three(const std::string& path) {
    // Shared by all calls. Its 4096 bytes exceed what the largest image here needs, 48 * 16 = 768.
    static std::vector<std::uint8_t> memory = pattern_rows(64, 64);
    tagKZColorImage color = {16, 16, 48, 8, {memory.data()}, 0};
    tagKZMonoImage mono = {16, 16, 16, 8, memory.data()};
    const tagKZPackedDIB bitmap = make_bitmap(16, -16, 8, 0, memory.data());
    // A braced list is evaluated from left to right, so the files are written in this order to the
    // same path, and what remains at the end comes from the display bitmap.
    return {KZ_SaveAsBmp_Color(&color, path.c_str()), KZ_SaveAsBmp_Mono(&mono, path.c_str()),
            KZ_SavePackedDIBAsBmp(&bitmap, path.c_str())};
}

// In the order in which save_all_three returns its results.
const std::vector<KZResult> kAllFailed = {KZ_FAILURE, KZ_FAILURE, KZ_ERR_FILE};

TEST(BmpWriters, FailedWritesAreReported) {
    // On Linux this device can be opened but refuses every write for lack of space, so the error
    // arises in writing and not in creating the file.
    EXPECT_EQ(save_all_three("/dev/full"), kAllFailed) << "no space left on the device";

    // A file-size limit stops each writer part-way, like a disk that fills up.
    ScratchDir dir;
    const std::string path = dir.file("short.bmp");
    // Below the size of all three files: the colour one has 54 + 768 = 822 bytes, the other two
    // 1078 + 256 = 1334. The cut falls in the pixels of the first and in the palette of the
    // others.
    kztest::FileSizeLimit limit(300);
    EXPECT_EQ(save_all_three(path), kAllFailed);
    EXPECT_EQ(read_whole_file(path).size(), 300u) << "the short file stays behind";
}

TEST(BmpWriters, FilesThatCannotBeCreated) {
    ScratchDir dir;
    EXPECT_EQ(save_all_three(dir.file("no-such-folder/x.bmp")), kAllFailed);
    EXPECT_EQ(save_all_three(""), kAllFailed);

    const std::string path = dir.file("held.bmp");
    // Known contents, so that a writer which empties the file before it notices the lock would be
    // caught.
    kztest::write_whole_file(path, {1, 2, 3});
    // Holds the file open for writing and shares it with nobody until close() is called.
    kz::platform::File holder =
        kz::platform::File::open(path.c_str(), kz::platform::FileAccess::Write,
                                 kz::platform::FileCreation::OpenExisting, kz::platform::FileShare::None);
    ASSERT_TRUE(holder.is_open());
    EXPECT_EQ(save_all_three(path), kAllFailed) << "someone else is writing it";
    EXPECT_EQ(read_whole_file(path), (std::vector<std::uint8_t>{1, 2, 3}));
    holder.close();
    // The same path works once the holder is gone, which shows that the lock was the cause of the
    // failures above.
    EXPECT_EQ(save_all_three(path), (std::vector<KZResult>{KZ_SUCCESS, KZ_SUCCESS, KZ_SUCCESS}));
}

TEST(BmpDecoder, GreyImageWithPaletteDecodesToItsSamples) {
    ScratchDir dir;
    // Width 13: the file rows carry three padding bytes.
    const int width = 13;
    const int height = 5;
    const std::vector<std::uint8_t> memory = pattern_rows(width, height);
    tagKZMonoImage image = {width, height, width, 8, const_cast<std::uint8_t*>(memory.data())};
    const std::string path = dir.file("grey.bmp");
    ASSERT_EQ(KZ_SaveAsBmp_Mono(&image, path.c_str()), KZ_SUCCESS);

    const kztest::DecodedBmp decoded = decode_bmp(path);
    // Holds because the pitch equals the width here; the mono writer would otherwise give the
    // pitch as the file's width.
    ASSERT_EQ(decoded.width, width);
    ASSERT_EQ(decoded.height, height);
    // Row 0 of the decoded image is the top one, so the bottom-up order of the file must be
    // undone. The grey palette makes all three channels equal to the sample.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(decoded.rgb[3 * (y * width + x) + c], pattern_byte(x, y))
                    << "channel " << c << " at (" << x << ", " << y << ")";
}

TEST(BmpDecoder, ColourImageDecodesWithItsBytesAsBlueGreenRed) {
    ScratchDir dir;
    // Width 7: 21 pixel bytes per row, padded to 24 in the file; a pitch of 32 in memory.
    const int width = 7;
    const int height = 4;
    const std::vector<std::uint8_t> memory = pattern_rows(32, height);
    tagKZColorImage image = {width, height, 32, 8, {const_cast<std::uint8_t*>(memory.data())}, 0};
    const std::string path = dir.file("colour.bmp");
    ASSERT_EQ(KZ_SaveAsBmp_Color(&image, path.c_str()), KZ_SUCCESS);

    const kztest::DecodedBmp decoded = decode_bmp(path);
    ASSERT_EQ(decoded.width, width);
    ASSERT_EQ(decoded.height, height);
    // The channels are decoded as red, green, blue but stored the other way round, hence 2 - c:
    // for pixel 1, red is byte 5, green byte 4 and blue byte 3 of the row.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(decoded.rgb[3 * (y * width + x) + c], pattern_byte(3 * x + (2 - c), y))
                    << "channel " << c << " at (" << x << ", " << y << ")";
}

TEST(BmpDecoder, TopDownDisplayBitmapsDecodeTheRightWayUp) {
    ScratchDir dir;
    for (const int bitCount : {8, 24}) {
        SCOPED_TRACE(testing::Message() << bitCount << " bits per pixel");
        // Width 6: rows of 6 or 18 pixel bytes, stored 8 or 20 bytes apart.
        const int width = 6;
        const int height = 3;
        // The pixels go out as one run, so the rows in memory must already have the four-byte
        // rounding that the file format asks for.
        const int rowBytes = bitCount == 8 ? 8 : 20;
        const std::vector<std::uint8_t> pixels = pattern_rows(rowBytes, height);
        const tagKZPackedDIB bitmap =
            make_bitmap(width, -height, bitCount, 0, const_cast<std::uint8_t*>(pixels.data()));
        const std::string path = dir.file("display.bmp");
        ASSERT_EQ(KZ_SavePackedDIBAsBmp(&bitmap, path.c_str()), KZ_SUCCESS);

        const kztest::DecodedBmp decoded = decode_bmp(path);
        ASSERT_EQ(decoded.width, width);
        ASSERT_EQ(decoded.height, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* rgb = &decoded.rgb[3 * (y * width + x)];
                if (bitCount == 8) {
                    // With 8 bits the pattern byte is a palette index: pixel (0, 0) holds 1, which
                    // decodes to red 0, green 254, blue 1. The 24-bit branch finds the colours in
                    // the pixel bytes themselves.
                    const RGBQUAD entry = bitmap.bmiColors[pattern_byte(x, y)];
                    ASSERT_EQ(rgb[0], entry.rgbRed) << "at (" << x << ", " << y << ")";
                    ASSERT_EQ(rgb[1], entry.rgbGreen) << "at (" << x << ", " << y << ")";
                    ASSERT_EQ(rgb[2], entry.rgbBlue) << "at (" << x << ", " << y << ")";
                } else {
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(rgb[c], pattern_byte(3 * x + (2 - c), y))
                            << "channel " << c << " at (" << x << ", " << y << ")";
                }
            }
        }
    }
}

}  // namespace
