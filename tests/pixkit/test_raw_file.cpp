// Tests of the raw frame files: sizes, pitch, byte order, buffer checks and failures of the file system.
#include "kzfiles.h"

#include "image_guard_pages.h"
#include "image_test_files.h"
#include "kzimageops.h"
#include "kzplatform_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using kztest::GuardPages;
using kztest::read_whole_file;
using kztest::ScratchDir;
using kztest::write_whole_file;

// Repeatable test bytes: the same n gives the same content, so a test can rebuild what it wrote.
// Multiplying by 7 alone would repeat every 256 bytes; the i / 251 term shifts the pattern, so
// byte 0 is 0 and byte 256 is 1. Data displaced by 256 bytes is therefore noticed.
std::vector<std::uint8_t> counting_bytes(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

struct LoadCase {
    const char* what;
    // File length minus image length in bytes; negative for a file that is too short.
    std::ptrdiff_t fileBytesOverImage;
    KZResult expected;
};

const LoadCase kLoadCases[] = {
    {"exact size", 0, KZ_SUCCESS},
    {"one byte short", -1, KZ_ERR_FILE_TOO_SHORT},
    {"empty file", -2 * 640 * 480, KZ_ERR_FILE_TOO_SHORT},
    {"longer file: the tail is ignored", 1000, KZ_SUCCESS},
};

TEST(LoadBinFile, TwelveBitFrameNeedsTwoBytesPerSampleAndPitchIsAlwaysSet) {
    constexpr std::size_t kImageBytes = 2 * 640 * 480;
    ScratchDir dir;
    for (const LoadCase& c : kLoadCases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("frame.bin");
        // A negative difference is converted to an unsigned number and the sum wraps back to the
        // intended length: 614400 with -1 gives 614399, and with -614400 gives 0.
        const std::vector<std::uint8_t> file = counting_bytes(kImageBytes + c.fileBytesOverImage);
        write_whole_file(path, file);
        // The buffer is larger than the frame so that an overrun would show.
        std::vector<std::uint8_t> buffer(kImageBytes + 64, 0xcd);
        tagKZMonoImage image = {640, 480, 0, 12, buffer.data()};

        EXPECT_EQ(KZ_LoadBinFile(path.c_str(), &image), c.expected);
        // The record came in with pitch 0. It must hold 640 * 2 = 1280 after every case, including
        // the two that fail, so a failed load still changes the record.
        EXPECT_EQ(image.pitch, 1280);
        if (c.expected == KZ_SUCCESS) {
            EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + kImageBytes, file.begin()));
        } else {
            EXPECT_EQ(buffer[0], 0xcd) << "a short file is not read";
        }
        EXPECT_EQ(buffer[kImageBytes], 0xcd) << "nothing past height x pitch";
    }
}

TEST(LoadBinFile, SamplesAreLittleEndianAndRowsUnpadded) {
    ScratchDir dir;
    const std::string path = dir.file("frame.bin");
    // Four two-byte samples, low byte first: 0x34, 0x12 is read as 0x1234.
    write_whole_file(path, {0x34, 0x12, 0xff, 0x0f, 0x01, 0x00, 0x00, 0x08});
    // Allocated images carry a padded pitch; the load replaces it.
    tagKZMonoImage image = {2, 2, 0, 12, nullptr};
    ASSERT_EQ(KZ_AllocMonoImage(&image), KZ_SUCCESS);
    ASSERT_EQ(KZ_LoadBinFile(path.c_str(), &image), KZ_SUCCESS);
    EXPECT_EQ(image.pitch, 4);
    // Indexing straight through both rows works only because the load has set the pitch to 4, the
    // bare row size. samples[2] is then the first sample of the second row.
    const auto* samples = reinterpret_cast<const std::uint16_t*>(image.data);
    EXPECT_EQ(samples[0], 0x1234);
    EXPECT_EQ(samples[1], 0x0fff);
    EXPECT_EQ(samples[2], 0x0001);
    EXPECT_EQ(samples[3], 0x0800);
    KZ_FreeMonoImage(&image);
}

TEST(LoadBinFile, BufferIsCheckedBeforeTheFileAndNeverTouched) {
    ScratchDir dir;
    const std::string missing = dir.file("missing.bin");
    const std::string present = dir.file("frame.bin");
    write_whole_file(present, counting_bytes(64));
    // The tests also point 16 and 32 bytes in front of the kNoAccess page, so they depend on the
    // page before it being readable and writable.
    GuardPages pages;
    struct Case {
        const char* what;
        unsigned char* data;
        int width;
    } const kCases[] = {
        {"null buffer", nullptr, 8},
        {"inaccessible page", pages.page(GuardPages::kNoAccess), 8},
        {"read-only page", pages.page(GuardPages::kReadOnly), 8},
        {"unmapped page", pages.page(GuardPages::kUnmapped), 8},
        {"writable page running into an inaccessible one", pages.page(GuardPages::kNoAccess) - 16, 8},
        {"negative width", pages.page(GuardPages::kReadWrite), -8},
    };
    for (const Case& c : kCases) {
        // Each bad buffer is tried with a missing and an existing file. If the file were opened
        // first, the missing one would give KZ_ERR_FILE instead.
        for (const std::string& path : {missing, present}) {
            // An 8 x 4 image at depth 8 needs 32 bytes, so a buffer that starts 16 bytes before
            // the inaccessible page is only half usable and must be refused as a whole.
            tagKZMonoImage image = {c.width, 4, 0, 8, c.data};
            EXPECT_EQ(KZ_LoadBinFile(path.c_str(), &image), KZ_ERR_BAD_BUFFER) << c.what << ", " << path;
            EXPECT_EQ(image.pitch, c.width) << "pitch is set before the check";
        }
    }
    EXPECT_EQ(KZ_LoadBinFile(present.c_str(), nullptr), KZ_ERR_BAD_BUFFER);

    // The last 32 bytes before the inaccessible page are exactly enough.
    tagKZMonoImage fits = {8, 4, 0, 8, pages.page(GuardPages::kNoAccess) - 32};
    EXPECT_EQ(KZ_LoadBinFile(present.c_str(), &fits), KZ_SUCCESS);
}

TEST(LoadBinFile, FilesThatCannotBeOpenedOrRead) {
    ScratchDir dir;
    // The 16 bytes are exactly what the 4 x 4 image needs, so each failure below comes from the
    // path and not from the buffer.
    std::vector<std::uint8_t> buffer(16);
    tagKZMonoImage image = {4, 4, 0, 8, buffer.data()};
    EXPECT_EQ(KZ_LoadBinFile(dir.file("missing.bin").c_str(), &image), KZ_ERR_FILE);
    EXPECT_EQ(KZ_LoadBinFile(nullptr, &image), KZ_ERR_FILE);
    EXPECT_EQ(KZ_LoadBinFile("", &image), KZ_ERR_FILE);
    EXPECT_EQ(KZ_LoadBinFile(dir.file(".").c_str(), &image), KZ_ERR_FILE) << "a folder";
    // A device reports no size, so it is shorter than any frame.
    EXPECT_EQ(KZ_LoadBinFile("/dev/zero", &image), KZ_ERR_FILE_TOO_SHORT);
}

TEST(LoadBinFile, ZeroSizedImageNeedsNoBufferAndReadsNothing) {
    ScratchDir dir;
    const std::string path = dir.file("empty.bin");
    write_whole_file(path, {});
    // A null buffer is accepted here because 0 x 480 samples need no bytes; with a width of 8 the
    // same pointer is refused. The old pitch of 77 must still be replaced by 0.
    tagKZMonoImage image = {0, 480, 77, 8, nullptr};
    EXPECT_EQ(KZ_LoadBinFile(path.c_str(), &image), KZ_SUCCESS);
    EXPECT_EQ(image.pitch, 0);
}

TEST(LoadBinFile, ReadersDoNotWaitForAWriter) {
    ScratchDir dir;
    const std::string path = dir.file("frame.bin");
    write_whole_file(path, counting_bytes(16));
    // The writer shares with nobody and stays open during the load, yet the load succeeds. Such a
    // hold keeps KZ_SaveBinFile out but not KZ_LoadBinFile, so a reader may see a file that is
    // still being written.
    kz::platform::File writer =
        kz::platform::File::open(path.c_str(), kz::platform::FileAccess::Write,
                                 kz::platform::FileCreation::OpenExisting, kz::platform::FileShare::None);
    ASSERT_TRUE(writer.is_open());
    std::vector<std::uint8_t> buffer(16);
    tagKZMonoImage image = {4, 4, 0, 8, buffer.data()};
    EXPECT_EQ(KZ_LoadBinFile(path.c_str(), &image), KZ_SUCCESS);
}

struct SaveCase {
    const char* what;
    int width;
    int height;
    int bitDepth;
    int pitch;
};

// The padded rows carry bytes that must not reach the file: at 12 bits, 7 samples take 14 bytes of
// a pitch of 20, which leaves 6 to drop.
const SaveCase kSaveCases[] = {
    {"8-bit, pitch equal to the row", 7, 5, 8, 7},    {"8-bit with row padding", 7, 5, 8, 12},
    {"12-bit with row padding", 7, 5, 12, 20},        {"16-bit single row", 9, 1, 16, 18},
    {"12-bit, pitch equal to the row", 6, 3, 12, 12},
};

TEST(SaveBinFile, WritesWidthTimesHeightSamplesAndDropsThePadding) {
    ScratchDir dir;
    for (const SaveCase& c : kSaveCases) {
        SCOPED_TRACE(c.what);
        const int bytesPerSample = c.bitDepth == 8 ? 1 : 2;
        // The padding is filled with the pattern too, so a padding byte written to the file would
        // shift all that follows. For 7 x 5 with pitch 12, 60 bytes in memory become 35 in the
        // file, and file byte 7 comes from memory byte 12.
        const std::vector<std::uint8_t> memory = counting_bytes(static_cast<std::size_t>(c.pitch) * c.height);
        const tagKZMonoImage image = {c.width, c.height, c.pitch, c.bitDepth,
                                      const_cast<unsigned char*>(memory.data())};
        const std::string path = dir.file("frame.bin");

        // All cases save to the same path, so each one after the first also replaces an existing
        // file. Going from 70 bytes to 18 fails the size check below if the old tail survives.
        ASSERT_EQ(KZ_SaveBinFile(&image, path.c_str()), KZ_SUCCESS);
        const std::vector<std::uint8_t> file = read_whole_file(path);
        const int rowBytes = c.width * bytesPerSample;
        ASSERT_EQ(file.size(), static_cast<std::size_t>(rowBytes) * c.height);
        for (int y = 0; y < c.height; ++y)
            for (int i = 0; i < rowBytes; ++i)
                ASSERT_EQ(file[y * rowBytes + i], memory[y * c.pitch + i]) << "row " << y << ", byte " << i;
    }
}

TEST(SaveBinFile, SavedFrameLoadsBackUnchanged) {
    ScratchDir dir;
    const std::string path = dir.file("frame.bin");
    tagKZMonoImage original = {11, 7, 0, 12, nullptr};
    ASSERT_EQ(KZ_AllocMonoImage(&original), KZ_SUCCESS);
    // The 77 samples run from 0 to 76 * 53 = 4028, so they are all different and fit in 12 bits;
    // two exchanged samples or rows cannot go unnoticed.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 11; ++x)
            reinterpret_cast<std::uint16_t*>(original.data + y * original.pitch)[x] =
                static_cast<std::uint16_t>((y * 11 + x) * 53 % 4096);
    ASSERT_EQ(KZ_SaveBinFile(&original, path.c_str()), KZ_SUCCESS);

    std::vector<std::uint16_t> loaded(11 * 7);
    // The copy gets a tight pitch of 22 from the load, while the original keeps the pitch of its
    // allocation. The comparison therefore addresses each image by its own row length.
    tagKZMonoImage copy = {11, 7, 0, 12, reinterpret_cast<unsigned char*>(loaded.data())};
    ASSERT_EQ(KZ_LoadBinFile(path.c_str(), &copy), KZ_SUCCESS);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 11; ++x)
            ASSERT_EQ(loaded[y * 11 + x], reinterpret_cast<std::uint16_t*>(original.data + y * original.pitch)[x])
                << "at (" << x << ", " << y << ")";
    KZ_FreeMonoImage(&original);
}

TEST(SaveBinFile, ReplacesALongerFile) {
    ScratchDir dir;
    const std::string path = dir.file("frame.bin");
    write_whole_file(path, counting_bytes(10000));
    const std::vector<std::uint8_t> memory(4 * 4, 0x11);
    const tagKZMonoImage image = {4, 4, 4, 8, const_cast<unsigned char*>(memory.data())};
    ASSERT_EQ(KZ_SaveBinFile(&image, path.c_str()), KZ_SUCCESS);
    EXPECT_EQ(read_whole_file(path), memory);
}

TEST(SaveBinFile, ZeroSizedImageGivesAnEmptyFile) {
    ScratchDir dir;
    const tagKZMonoImage kEmpty[] = {{0, 0, 0, 8, nullptr}, {640, 0, 1280, 12, nullptr}, {0, 480, 0, 12, nullptr}};
    for (const tagKZMonoImage& image : kEmpty) {
        const std::string path = dir.file("empty.bin");
        // The old content makes the difference visible between emptying the file and merely
        // returning success without touching it.
        write_whole_file(path, counting_bytes(100));
        EXPECT_EQ(KZ_SaveBinFile(&image, path.c_str()), KZ_SUCCESS) << image.width << " x " << image.height;
        EXPECT_TRUE(kztest::file_exists(path));
        EXPECT_TRUE(read_whole_file(path).empty());
    }
}

TEST(SaveBinFile, BufferIsCheckedBeforeAnyFileIsCreated) {
    ScratchDir dir;
    GuardPages pages;
    struct Case {
        const char* what;
        const unsigned char* data;
        int width;
        int pitch;
    } const kCases[] = {
        {"null buffer", nullptr, 8, 8},
        {"inaccessible page", pages.page(GuardPages::kNoAccess), 8, 8},
        {"unmapped page", pages.page(GuardPages::kUnmapped), 8, 8},
        {"readable page running into an inaccessible one", pages.page(GuardPages::kNoAccess) - 16, 8, 8},
        {"pitch shorter than a row", pages.page(GuardPages::kReadWrite), 8, 4},
        {"negative width", pages.page(GuardPages::kReadWrite), -8, 8},
    };
    for (const Case& c : kCases) {
        const std::string path = dir.file("frame.bin");
        const tagKZMonoImage image = {c.width, 4, c.pitch, 8, const_cast<unsigned char*>(c.data)};
        EXPECT_EQ(KZ_SaveBinFile(&image, path.c_str()), KZ_ERR_BAD_BUFFER) << c.what;
        // The cases share one path, and this check after each of them shows that none has created
        // it. The first save to succeed is the one from the read-only page at the end.
        EXPECT_FALSE(kztest::file_exists(path)) << c.what;
    }
    EXPECT_EQ(KZ_SaveBinFile(nullptr, dir.file("frame.bin").c_str()), KZ_ERR_BAD_BUFFER);

    // A read-only buffer is fine for saving.
    const tagKZMonoImage readOnly = {8, 4, 8, 8, pages.page(GuardPages::kReadOnly)};
    EXPECT_EQ(KZ_SaveBinFile(&readOnly, dir.file("frame.bin").c_str()), KZ_SUCCESS);
}

TEST(SaveBinFile, FileThatCannotBeCreatedOrSized) {
    ScratchDir dir;
    const std::vector<std::uint8_t> memory(64, 0x22);
    // Four rows of 8 two-byte samples, 64 bytes in all, match the vector exactly. The buffer check
    // passes, so the failures below come from the file side.
    const tagKZMonoImage image = {8, 4, 16, 12, const_cast<unsigned char*>(memory.data())};
    EXPECT_EQ(KZ_SaveBinFile(&image, dir.file("no-such-folder/frame.bin").c_str()), KZ_ERR_FILE);
    EXPECT_EQ(KZ_SaveBinFile(&image, nullptr), KZ_ERR_FILE);
    EXPECT_EQ(KZ_SaveBinFile(&image, "/dev/full"), KZ_ERR_FILE) << "a device cannot hold a mapped frame";

    // Too little room for the frame: the mapping fails, the created file stays.
    const std::string path = dir.file("frame.bin");
    {
        // 40 bytes are less than the 64 of the frame. The block ends the limit's lifetime before
        // the file is examined. An empty file is left behind, so its existence does not show that
        // a save succeeded.
        kztest::FileSizeLimit limit(40);
        EXPECT_EQ(KZ_SaveBinFile(&image, path.c_str()), KZ_ERR_FILE);
    }
    EXPECT_TRUE(kztest::file_exists(path));
    EXPECT_TRUE(read_whole_file(path).empty());
}

TEST(SaveBinFile, FileHeldByAnotherWriterIsNeitherReplacedNorEmptied) {
    ScratchDir dir;
    const std::string path = dir.file("frame.bin");
    write_whole_file(path, counting_bytes(10));
    kz::platform::File writer =
        kz::platform::File::open(path.c_str(), kz::platform::FileAccess::Write,
                                 kz::platform::FileCreation::OpenExisting, kz::platform::FileShare::None);
    ASSERT_TRUE(writer.is_open());
    const std::vector<std::uint8_t> memory(16, 0x44);
    const tagKZMonoImage image = {4, 4, 4, 8, const_cast<unsigned char*>(memory.data())};
    EXPECT_EQ(KZ_SaveBinFile(&image, path.c_str()), KZ_ERR_FILE);
    // The ten old bytes are intact, so the save must find out about the other writer before it
    // shortens the file. Opening with truncation first would lose them even though the call fails.
    EXPECT_EQ(read_whole_file(path), counting_bytes(10));
    // The same save succeeds once the writer is closed, which shows that its hold was the only
    // cause of the failure.
    writer.close();
    EXPECT_EQ(KZ_SaveBinFile(&image, path.c_str()), KZ_SUCCESS);
}

}  // namespace
