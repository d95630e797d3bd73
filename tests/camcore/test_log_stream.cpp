// Tests of the process-wide log stream: standard output, a log file, and back.
#include "kzlogstream.h"

#include "kzconfigdump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, the same as an empty file. Comparing with a
// non-empty text therefore also proves that the file exists.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The verbose value is the marker that tells one dump from another; the other members stay fixed
// to match run_status_text.
tagKZU_RunStatus runStatus(int verbose) {
    tagKZU_RunStatus status{};
    status.colorMode = KZ_COLOR_MODE_COLOR;
    status.snapMode = KZ_SNAP_MODE_STREAM;
    status.snapDelay = 7;
    status.verbose = verbose;
    return status;
}

std::string run_status_text(int verbose) {
    return "  COLOR MODE         = 2\n"
           "  SNAP MODE          = 1\n"
           "  SNAP DELAY         = 7\n"
           "  VERBOSE            = " +
           std::to_string(verbose) + "\n";
}

class LogStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name make the folder unique, so that test processes running side by
        // side do not share files.
        dir_ = fs::temp_directory_path() / ("kz_log_stream_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // The log stream is shared by the whole process, so a file left open would carry over into
        // the next test. It is closed before its folder is removed.
        KZU_CloseLogFile();
        fs::remove_all(dir_);
    }
    fs::path dir_;
};

// Each test closes what it opened, so this holds at load and between tests.
TEST_F(LogStreamTest, IsStandardOutputWhenNoFileIsOpen) { EXPECT_EQ(KZU_GetLogFileHandle(), stdout); }

TEST_F(LogStreamTest, OpenedFileReceivesDumpsUntilClosed) {
    const fs::path path = dir_ / "log.txt";
    ASSERT_EQ(KZU_OpenLogFile(path.c_str()), KZ_SUCCESS);
    FILE* log = KZU_GetLogFileHandle();
    ASSERT_NE(log, stdout);
    ASSERT_NE(log, nullptr);
    KZU_PrintRunStatus(runStatus(4), log);
    // The dump flushes, so the text is in the file before it is closed.
    EXPECT_EQ(read_file(path), run_status_text(4));

    // After closing, dump 5 goes to standard output and the file still holds dump 4 alone.
    KZU_CloseLogFile();
    EXPECT_EQ(KZU_GetLogFileHandle(), stdout);
    ::testing::internal::CaptureStdout();
    KZU_PrintRunStatus(runStatus(5), KZU_GetLogFileHandle());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), run_status_text(5));
    EXPECT_EQ(read_file(path), run_status_text(4));

    // Closing with no file open changes nothing: the handle remains standard output.
    KZU_CloseLogFile();
    EXPECT_EQ(KZU_GetLogFileHandle(), stdout);
}

TEST_F(LogStreamTest, OpenTruncatesAnExistingFile) {
    const fs::path path = dir_ / "log.txt";
    // The temporary stream is destroyed at the end of this statement, so the old text is on disk
    // before the log opens the same path.
    std::ofstream(path) << "old contents that must go\n";
    ASSERT_EQ(KZU_OpenLogFile(path.c_str()), KZ_SUCCESS);
    KZU_PrintRunStatus(runStatus(1), KZU_GetLogFileHandle());
    EXPECT_EQ(read_file(path), run_status_text(1));
}

// A file is opened first so that the fallback is a real change: a failed open also gives up the
// file that was in use. A null path is treated like a path that cannot be opened.
TEST_F(LogStreamTest, FailedOpenFallsBackToStandardOutput) {
    const fs::path first = dir_ / "first.txt";
    ASSERT_EQ(KZU_OpenLogFile(first.c_str()), KZ_SUCCESS);
    const fs::path missingFolder = dir_ / "no such folder" / "log.txt";
    EXPECT_EQ(KZU_OpenLogFile(missingFolder.c_str()), KZ_FAILURE);
    EXPECT_EQ(KZU_GetLogFileHandle(), stdout);
    EXPECT_EQ(KZU_OpenLogFile(nullptr), KZ_FAILURE);
    EXPECT_EQ(KZU_GetLogFileHandle(), stdout);
}

TEST_F(LogStreamTest, SecondOpenReplacesTheFirstFile) {
    const fs::path first = dir_ / "first.txt";
    const fs::path second = dir_ / "second.txt";
    ASSERT_EQ(KZU_OpenLogFile(first.c_str()), KZ_SUCCESS);
    KZU_PrintRunStatus(runStatus(1), KZU_GetLogFileHandle());
    ASSERT_EQ(KZU_OpenLogFile(second.c_str()), KZ_SUCCESS);
    KZU_PrintRunStatus(runStatus(2), KZU_GetLogFileHandle());
    // The first file keeps dump 1 and gets nothing of dump 2, so replacing a file neither empties
    // it nor writes to it.
    EXPECT_EQ(read_file(first), run_status_text(1));
    EXPECT_EQ(read_file(second), run_status_text(2));
}

}  // namespace
