// Tests of the BMP writers against a write that fails once while the writes after it get through.
#include "kzfiles.h"

#include "image_test_files.h"
#include "kzplatform_file.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The platform's write hook: fails the next *writesToFail writes, the way a
// disk that is full for a moment does, and lets the others through.
ssize_t failing_write(int fd, const void* data, std::size_t bytes, void* writesToFail) {
    int& to_fail = *static_cast<int*>(writesToFail);
    if (to_fail > 0) {
        --to_fail;
        errno = ENOSPC;
        return -1;
    }
    return ::write(fd, data, bytes);
}

// Keeps the hook installed for the life of the object; the count of writes
// still to fail is set between saves.
class FailingWrites {
public:
    FailingWrites() { kz::platform::set_file_write_hook(failing_write, &m_toFail); }
    ~FailingWrites() { kz::platform::set_file_write_hook(nullptr, nullptr); }
    FailingWrites(const FailingWrites&) = delete;
    FailingWrites& operator=(const FailingWrites&) = delete;

    int& to_fail() { return m_toFail; }

private:
    int m_toFail = 0;
};

// Rows longer than any write buffer, so that the pixels follow the headers in
// writes of their own.
constexpr int kWidth = 70000;

struct Saves {
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(3 * kWidth, 0x3c);
    tagKZColorImage color = {kWidth, 1, 3 * kWidth, 8, {memory.data()}, 0};
    tagKZMonoImage mono = {kWidth, 1, kWidth, 8, memory.data()};
    tagKZPackedDIB bitmap;

    Saves() {
        std::memset(&bitmap, 0, sizeof bitmap);
        bitmap.bmiHeader.biSize = 40;
        bitmap.bmiHeader.biWidth = kWidth;
        bitmap.bmiHeader.biHeight = -1;
        bitmap.bmiHeader.biPlanes = 1;
        bitmap.bmiHeader.biBitCount = 8;
        bitmap.pixels = memory.data();
    }
};

TEST(BmpWriters, OneFailedWriteFailsTheFileEvenWhenLaterWritesSucceed) {
    Saves saves;
    struct Case {
        const char* what;
        KZResult (*save)(Saves&, const char*);
        KZResult failure;
    } const kCases[] = {
        {"colour", [](Saves& s, const char* p) { return KZ_SaveAsBmp_Color(&s.color, p); }, KZ_FAILURE},
        {"mono", [](Saves& s, const char* p) { return KZ_SaveAsBmp_Mono(&s.mono, p); }, KZ_FAILURE},
        {"display bitmap", [](Saves& s, const char* p) { return KZ_SavePackedDIBAsBmp(&s.bitmap, p); }, KZ_ERR_FILE},
    };
    kztest::ScratchDir dir;
    const std::string path = dir.file("interrupted.bmp");
    FailingWrites writes;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.save(saves, path.c_str()), KZ_SUCCESS);
        const std::size_t whole = kztest::read_whole_file(path).size();

        writes.to_fail() = 1;
        EXPECT_EQ(c.save(saves, path.c_str()), c.failure);
        EXPECT_EQ(writes.to_fail(), 0) << "the save wrote nothing";
        writes.to_fail() = 0;
        EXPECT_LT(kztest::read_whole_file(path).size(), whole) << "the file is short a piece";
    }
}

}  // namespace
