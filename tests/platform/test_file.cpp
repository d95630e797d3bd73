// Tests of the platform files: creation rules, exclusive sharing, exact reads and writes, file mappings.
#include "kzplatform_file.h"

#include "image_test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace {

using kz::platform::File;
using kz::platform::FileAccess;
using kz::platform::FileCreation;
using kz::platform::FileMapping;
using kz::platform::FileShare;

// A successful call empties the file, because CreateAlways does. Tests that use it to probe the
// lock must therefore read the contents first.
File open_exclusive(const std::string& path, FileAccess access = FileAccess::ReadWrite) {
    return File::open(path.c_str(), access, FileCreation::CreateAlways, FileShare::None);
}

// Opens an existing file without changing it, and with sharing for readers.
File open_for_reading(const std::string& path) {
    return File::open(path.c_str(), FileAccess::Read, FileCreation::OpenExisting, FileShare::Read);
}

TEST(FileOpen, OpenExistingNeedsTheFileAndCreateAlwaysEmptiesIt) {
    kztest::ScratchDir dir;
    const std::string path = dir.file("frame.bin");
    // A failed OpenExisting must not leave an empty file behind, which the next check confirms.
    EXPECT_FALSE(open_for_reading(path).is_open());
    EXPECT_FALSE(kztest::file_exists(path));

    kztest::write_whole_file(path, {1, 2, 3, 4, 5});
    {
        // The inner scope closes the file before its contents are read back below.
        File file = open_exclusive(path);
        ASSERT_TRUE(file.is_open());
        // A starting value other than 0, so that a size call which writes nothing is noticed.
        std::uint64_t bytes = 99;
        ASSERT_TRUE(file.size(&bytes));
        EXPECT_EQ(bytes, 0u);
    }
    EXPECT_TRUE(kztest::read_whole_file(path).empty());
}

TEST(FileOpen, RefusesMissingPathsAndFolders) {
    kztest::ScratchDir dir;
    EXPECT_FALSE(File::open(nullptr, FileAccess::Read, FileCreation::OpenExisting, FileShare::Read).is_open());
    EXPECT_FALSE(File::open("", FileAccess::Write, FileCreation::CreateAlways, FileShare::None).is_open());
    // CreateAlways makes the file but not the folder above it.
    EXPECT_FALSE(open_exclusive(dir.file("no-such-folder/frame.bin")).is_open());
    // The path names the scratch folder itself, which exists, so the refusal is about its kind.
    EXPECT_FALSE(open_exclusive(dir.file(".")).is_open());
    EXPECT_FALSE(open_for_reading(dir.file(".")).is_open()) << "a folder is not a file";
}

TEST(FileShareNone, SecondExclusiveOpenFailsAndLeavesTheContentsAlone) {
    kztest::ScratchDir dir;
    const std::string path = dir.file("frame.bin");
    File writer = open_exclusive(path);
    ASSERT_TRUE(writer.is_open());
    ASSERT_TRUE(writer.write("abc", 3));

    // A refused CreateAlways must not empty the file that is being written.
    EXPECT_FALSE(open_exclusive(path).is_open());
    // Three bytes are still there: the lock has to be won before the file is truncated, not after.
    EXPECT_EQ(kztest::read_whole_file(path).size(), 3u);

    // Readers take no lock, so they get in even now.
    EXPECT_TRUE(open_for_reading(path).is_open());

    // Closing gives up the lock, so the same open that was refused above now succeeds.
    ASSERT_TRUE(writer.close());
    EXPECT_TRUE(open_exclusive(path).is_open());
}

TEST(FileShareNone, TwoThreadsRacingForOneFileGetItOnceAtATime) {
    kztest::ScratchDir dir;
    const std::string path = dir.file("frame.bin");
    std::latch start(2);
    // Without this second latch one thread could open and close the file before the other tried,
    // and both would count as winners.
    std::latch opened(2);
    std::atomic<int> winners{0};
    auto contender = [&] {
        start.arrive_and_wait();
        // Declared inside the lambda so that it stays open until the thread has passed the second
        // latch and the lambda ends.
        File file = open_exclusive(path);
        if (file.is_open()) ++winners;
        // Both hold (or failed to get) the file before either lets go.
        opened.arrive_and_wait();
    };
    std::thread first(contender);
    std::thread second(contender);
    first.join();
    second.join();
    EXPECT_EQ(winners.load(), 1);
}

TEST(FileRead, ReadsExactlyOrFails) {
    kztest::ScratchDir dir;
    const std::string path = dir.file("frame.bin");
    kztest::write_whole_file(path, {10, 20, 30, 40});
    File file = open_for_reading(path);
    ASSERT_TRUE(file.is_open());
    unsigned char bytes[8] = {};
    // Moves the position on by three, which leaves one byte for the next read.
    ASSERT_TRUE(file.read(bytes, 3));
    EXPECT_EQ(bytes[2], 30);
    // A read that cannot be filled is a failure, not a short success.
    EXPECT_FALSE(file.read(bytes, 2)) << "one byte left, two asked for";
    // Asking for nothing succeeds, even after a read that failed.
    EXPECT_TRUE(file.read(bytes, 0));
}

TEST(FileWrite, FullDeviceAndFileSizeLimitFailTheWrite) {
    // On Linux this device opens normally and fails each write as if the disk were full.
    File full = File::open("/dev/full", FileAccess::Write, FileCreation::CreateAlways, FileShare::None);
    ASSERT_TRUE(full.is_open());
    std::uint64_t bytes = 99;
    ASSERT_TRUE(full.size(&bytes));
    EXPECT_EQ(bytes, 0u) << "a device has no file size";
    EXPECT_FALSE(full.write("x", 1));

    kztest::ScratchDir dir;
    const std::string path = dir.file("frame.bin");
    kztest::FileSizeLimit limit(100);
    File file = open_exclusive(path, FileAccess::Write);
    ASSERT_TRUE(file.is_open());
    const std::vector<char> data(150, 'x');
    // 150 bytes against a limit of 100: the first 100 are written, the rest cannot be, and the
    // whole call reports failure.
    EXPECT_FALSE(file.write(data.data(), data.size()));
    EXPECT_TRUE(file.close());
    EXPECT_EQ(kztest::read_whole_file(path).size(), 100u) << "the part below the limit got out";
}

// A write hook that answers from a script, one answer per call: a positive
// number writes that many bytes at most, the rest fail as named. Past the
// script's end it writes whatever it is given.
struct ScriptedWrites {
    static constexpr long kInterrupted = -2;  // -1 with EINTR
    static constexpr long kDiskFull = -1;     // -1 with ENOSPC
    std::vector<long> answers;
    // Counts each call to the hook, including those past the end of the script, so a test can tell
    // a retry from a stop.
    std::size_t calls = 0;

    // Static so that it can be passed as a plain function pointer; the script itself comes back
    // through the context pointer.
    static ssize_t write(int fd, const void* data, std::size_t bytes, void* context) {
        auto& self = *static_cast<ScriptedWrites*>(context);
        const long answer = self.calls < self.answers.size() ? self.answers[self.calls] : static_cast<long>(bytes);
        ++self.calls;
        if (answer == kInterrupted || answer == kDiskFull) {
            // A write loop tells the two failures apart by errno alone, since both return -1:
            // EINTR means try again, ENOSPC means give up.
            errno = answer == kInterrupted ? EINTR : ENOSPC;
            return -1;
        }
        // The answer is a ceiling, and the min keeps a large one from reading past the caller's
        // data. An answer of 0 writes nothing and returns 0.
        return ::write(fd, data, std::min(bytes, static_cast<std::size_t>(answer)));
    }
};

// In the first case the pieces are 1, 2, an interruption and 3, and a fifth call past the script
// writes the last 4, making 10 bytes. In the second, 4 bytes go out, the interruption is retried,
// and the full disk ends it at call 3. In the third, a result of 0 must end the loop at once; a
// retry would show as a second call.
TEST(FileWrite, TheWriteHookStandsInForTheSystemUnderTheWriteLoop) {
    constexpr long kInterrupted = ScriptedWrites::kInterrupted;
    constexpr long kDiskFull = ScriptedWrites::kDiskFull;
    struct Case {
        const char* what;
        std::vector<long> answers;
        bool written;
        std::size_t calls;
        std::size_t bytesInFile;
    } const kCases[] = {
        {"short pieces and an interruption are carried on", {1, 2, kInterrupted, 3}, true, 5, 10},
        {"a full disk fails the write", {4, kInterrupted, kDiskFull}, false, 3, 4},
        {"a write of nothing fails the write", {0}, false, 1, 0},
    };
    const std::string data = "0123456789";
    kztest::ScratchDir dir;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("frame.bin");
        // Opening with CreateAlways empties what the previous case left, so the cases can share
        // one path.
        File file = open_exclusive(path, FileAccess::Write);
        ASSERT_TRUE(file.is_open());
        ScriptedWrites script{c.answers};
        // The call names no file, so the hook is not tied to this one. It keeps a pointer to
        // script, a local variable.
        kz::platform::set_file_write_hook(&ScriptedWrites::write, &script);
        EXPECT_EQ(file.write(data.data(), data.size()), c.written);
        // Cleared before script goes out of scope, or a later write would call the hook with a
        // dangling pointer.
        kz::platform::set_file_write_hook(nullptr, nullptr);
        EXPECT_EQ(script.calls, c.calls);
        EXPECT_TRUE(file.close());
        const std::vector<unsigned char> got = kztest::read_whole_file(path);
        // Compares the bytes and not just their number, so a piece sent twice or skipped after a
        // short write is caught.
        EXPECT_EQ(std::string(got.begin(), got.end()), data.substr(0, c.bytesInFile));
    }

    // Without the hook the system writes again.
    const std::string path = dir.file("frame.bin");
    File file = open_exclusive(path, FileAccess::Write);
    // Would fail the first write if it were still consulted, so the success below proves that the
    // hook is gone.
    ScriptedWrites unused{{kDiskFull}};
    kz::platform::set_file_write_hook(&ScriptedWrites::write, &unused);
    kz::platform::set_file_write_hook(nullptr, nullptr);
    EXPECT_TRUE(file.write(data.data(), data.size()));
    EXPECT_EQ(unused.calls, 0u);
}

TEST(FileMapping, GrowsTheFileAndItsBytesReachTheFile) {
    kztest::ScratchDir dir;
    const std::string path = dir.file("frame.bin");
    File file = open_exclusive(path);
    ASSERT_TRUE(file.is_open());
    // The file is empty at this point, so the mapping has to extend it. 5000 is not a multiple of
    // the usual 4096-byte page, which shows that the size is kept and not rounded up.
    FileMapping mapping = FileMapping::create(file, 5000);
    ASSERT_TRUE(mapping.is_valid());
    EXPECT_EQ(mapping.size(), 5000u);
    // The mapping must go on working without the File it was made from.
    file.close();

    std::memset(mapping.data(), 0x5a, mapping.size());
    // Marks the last byte, so the check below covers the far end of the mapping as well as its
    // start.
    mapping.data()[4999] = 0x01;
    mapping.release();
    EXPECT_FALSE(mapping.is_valid());

    const std::vector<std::uint8_t> written = kztest::read_whole_file(path);
    ASSERT_EQ(written.size(), 5000u);
    EXPECT_EQ(written[0], 0x5a);
    EXPECT_EQ(written[4999], 0x01);
}

TEST(FileMapping, KeepsTheExclusiveLockAfterTheFileIsClosed) {
    kztest::ScratchDir dir;
    const std::string path = dir.file("frame.bin");
    File file = open_exclusive(path);
    FileMapping mapping = FileMapping::create(file, 64);
    ASSERT_TRUE(mapping.is_valid());
    ASSERT_TRUE(file.close());

    EXPECT_FALSE(open_exclusive(path).is_open()) << "the file is still being written through the mapping";
    // The lock travels with the mapping: the moved-from object becomes invalid, yet the file stays
    // locked until the new owner releases it.
    FileMapping moved = std::move(mapping);
    EXPECT_FALSE(mapping.is_valid());
    EXPECT_FALSE(open_exclusive(path).is_open());
    // Giving up the mapping is what finally frees the lock, since the File was closed long before.
    moved.release();
    EXPECT_TRUE(open_exclusive(path).is_open());
}

TEST(FileMapping, RefusesWhatCannotBeMapped) {
    kztest::ScratchDir dir;
    const std::string path = dir.file("frame.bin");
    // Open for reading and writing, so the refusal of the next call is due to the zero size alone.
    File writable = open_exclusive(path);
    EXPECT_FALSE(FileMapping::create(writable, 0).is_valid()) << "nothing to map";
    EXPECT_FALSE(FileMapping::create(File(), 16).is_valid()) << "no file";

    kztest::write_whole_file(dir.file("other.bin"), std::vector<std::uint8_t>(16));
    File readOnly = open_for_reading(dir.file("other.bin"));
    EXPECT_FALSE(FileMapping::create(readOnly, 16).is_valid()) << "opened for reading only";

    File device = File::open("/dev/full", FileAccess::ReadWrite, FileCreation::CreateAlways, FileShare::None);
    // The device must open, or the mapping would be refused for want of a file and not for being a
    // device.
    ASSERT_TRUE(device.is_open());
    EXPECT_FALSE(FileMapping::create(device, 16).is_valid()) << "a device is not a file";
}

TEST(FileMapping, FileSizeLimitFailsTheMappingNotTheWrites) {
    kztest::ScratchDir dir;
    const std::string path = dir.file("frame.bin");
    kztest::FileSizeLimit limit(4096);
    File file = open_exclusive(path);
    ASSERT_TRUE(file.is_open());
    // The blocks are reserved before the pages exist, so the failure is a
    // result here instead of SIGBUS when the mapping would be written.
    EXPECT_FALSE(FileMapping::create(file, 8192).is_valid());
    // Exactly the limit still fits, and the refused attempt before it has left the file usable.
    EXPECT_TRUE(FileMapping::create(file, 4096).is_valid());
}

}  // namespace
