// Tests of the BMP writers against a write that fails once while the writes after it get through.
#include "kzfiles.h"

#include "image_test_files.h"
#include "kzplatform_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// Writes still to fail before the file writes work again. The tests run on
// one thread.
int g_writesToFail = 0;

}  // namespace

// This program's own File::write, which the writers in the shared library
// bind to in place of the platform's: it fails where told, the way a disk
// that is full for a moment does, and otherwise writes everything.
bool kzplatform::File::write(const void* data, std::size_t bytes)
{
    if (g_writesToFail > 0) {
        --g_writesToFail;
        errno = ENOSPC;
        return false;
    }
    const auto* in = static_cast<const unsigned char*>(data);
    while (bytes > 0) {
        const ssize_t put = ::write(descriptor(), in, bytes);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        in += put;
        bytes -= static_cast<std::size_t>(put);
    }
    return true;
}

namespace {

// Rows longer than any write buffer, so that the pixels follow the headers in
// writes of their own.
constexpr int kWidth = 70000;

struct Saves {
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(3 * kWidth, 0x3c);
    tagKZColorImage color = {kWidth, 1, 3 * kWidth, 8, {memory.data()}, 0};
    tagKZMonoImage mono = {kWidth, 1, kWidth, 8, memory.data()};
    tagKZPackedDIB bitmap;

    Saves()
    {
        std::memset(&bitmap, 0, sizeof bitmap);
        bitmap.bmiHeader.biSize = 40;
        bitmap.bmiHeader.biWidth = kWidth;
        bitmap.bmiHeader.biHeight = -1;
        bitmap.bmiHeader.biPlanes = 1;
        bitmap.bmiHeader.biBitCount = 8;
        bitmap.pixels = memory.data();
    }
};

TEST(BmpWriters, OneFailedWriteFailsTheFileEvenWhenLaterWritesSucceed)
{
    Saves saves;
    struct Case {
        const char* what;
        KZResult (*save)(Saves&, const char*);
        KZResult failure;
    } const kCases[] = {
        {"colour", [](Saves& s, const char* p) { return KZ_SaveAsBmp_Color(&s.color, p); }, KZ_FAILURE},
        {"mono", [](Saves& s, const char* p) { return KZ_SaveAsBmp_Mono(&s.mono, p); }, KZ_FAILURE},
        {"display bitmap", [](Saves& s, const char* p) { return KZ_SavePackedDIBAsBmp(&s.bitmap, p); },
         KZ_ERR_FILE},
    };
    kztest::ScratchDir dir;
    const std::string path = dir.file("interrupted.bmp");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.save(saves, path.c_str()), KZ_SUCCESS);
        const std::size_t whole = kztest::readWholeFile(path).size();

        g_writesToFail = 1;
        EXPECT_EQ(c.save(saves, path.c_str()), c.failure);
        EXPECT_EQ(g_writesToFail, 0) << "the save wrote nothing";
        g_writesToFail = 0;
        EXPECT_LT(kztest::readWholeFile(path).size(), whole) << "the file is short a piece";
    }
}

}  // namespace
