// The capture job against the simulated camera, with the test as the display side.
#include "kzcapturejob.h"

#include "capture_support.h"
#include "image_test_files.h"
#include "kzconfig.h"
#include "kzlogstream.h"
#include "kzplatform_thread.h"
#include "temp_path.h"
#include "usb_camera_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace kz::camcore {

// Reaches the two capture procedures that nothing in the SDK starts.
struct CaptureJobAccess {
    static DWORD run_delay(CKZUSBCaptureJob& job) { return CKZUSBCaptureJob::LiveThreadFuncDelay(&job); }
    static HANDLE start_double_buffer(CKZUSBCaptureJob& job) {
        return CreateThread(nullptr, 0, CKZUSBCaptureJob::LiveThreadFunc_DoubleBuffer, &job, 0, nullptr);
    }
};

}  // namespace kz::camcore

namespace {

using kztest::CaptureJobTest;
using kztest::CaptureSetup;
using kztest::kCaptureDeadlineMs;
using kztest::kCaptureIndex;
using testing::HasSubstr;

// The job's own recording of the lines written to the log stream while it runs.
class LogCapture {
public:
    LogCapture() : m_path(kztest::process_temp_path("capture.log")) { EXPECT_EQ(KZU_OpenLogFile(m_path.c_str()), 0); }
    ~LogCapture() { KZU_CloseLogFile(); }
    std::string text() {
        KZU_CloseLogFile();
        const std::vector<std::uint8_t> bytes = kztest::read_whole_file(m_path);
        return std::string(bytes.begin(), bytes.end());
    }

private:
    std::string m_path;
};

int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

struct SizeCase {
    const char* name;
    int width, height, depth;
    int bufferSize;  // 0: refused
};

constexpr SizeCase kSizes[] = {
    {"Sxga12", 1280, 1024, 12, 2621440},
    {"OnePixel8", 1, 1, 8, 512},
    {"OddRow8", 7, 3, 8, 512},
    {"Depth16IsTwoBytes", 513, 1, 16, 1536},
    {"FillsTheBlock", 2560, 3072, 12, 15728640},
    {"OneRowTooMany", 2560, 3073, 12, 0},
    {"ZeroWidth", 0, 5, 8, 0},
    {"NegativeHeight", 5, -1, 8, 0},
    {"Overflows32Bits", 65536, 65536, 12, 0},
};

class SnapBufferSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(SnapBufferSizes, RoundToWholeBlocksInTheSetsOwnBlock) {
    const SizeCase& c = GetParam();
    CKZSnapBufferSet set;
    ASSERT_NE(set.m_pBlock, nullptr);
    set.m_pSnapBuffer[0] = set.m_pSnapBuffer[1] = nullptr;
    set.setup(c.width, c.height, c.depth);
    EXPECT_EQ(set.m_nBufferSize, c.bufferSize);
    if (c.bufferSize > 0) {
        EXPECT_EQ(set.m_pSnapBuffer[0], set.m_pBlock);
        EXPECT_EQ(set.m_pSnapBuffer[1], set.m_pBlock + c.bufferSize);
    } else {
        EXPECT_EQ(set.m_pSnapBuffer[0], nullptr);
        EXPECT_EQ(set.m_pSnapBuffer[1], nullptr);
    }
    for (HANDLE event : set.m_hEvent) {
        EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "not signalled at creation";
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, SnapBufferSizes, testing::ValuesIn(kSizes),
                         [](const testing::TestParamInfo<SizeCase>& row) { return std::string(row.param.name); });

TEST(CaptureJob, StartsUnboundWithRecordingOff) {
    CKZUSBCaptureJob job;
    EXPECT_EQ(job.m_nState.load(), CKZLiveTask::LIVE_STOPPED);
    EXPECT_EQ(job.m_pDualBuffer, nullptr);
    EXPECT_EQ(job.m_hCaptureThread, nullptr);
    EXPECT_STREQ(job.m_strRecordDir, "");
    int status = -1;
    unsigned long value = 99;
    job.GetRecordStatus(status, value);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(value, 0u);
    job.SetRecordStatus(1, 0xDEADBEEFul);
    job.GetRecordStatus(status, value);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(value, 0xDEADBEEFul);

    EXPECT_EQ(job.snap_one_frame(), KZ_FAILURE) << "unbound";
    job.Start_Live();
    EXPECT_EQ(job.m_nState.load(), CKZLiveTask::LIVE_STOPPED);
    EXPECT_EQ(job.m_hCaptureThread, nullptr);
}

TEST_F(CaptureJobTest, InitTakesTheModeFromTheFlagAndTheSizeFromTheWindow) {
    bind({.width = 20, .height = 10, .bitDepth = 12, .flag = 7});
    EXPECT_EQ(job.m_nMode, CKZUSBCaptureJob::MODE_STREAMING);
    EXPECT_EQ(job.m_pCamera, &camera);
    EXPECT_EQ(job.m_pDualBuffer, &db);
    EXPECT_EQ(job.m_pEvent, &sink);
    EXPECT_EQ(job.m_pSnapBuffers->m_nBufferSize, 512);
    ASSERT_EQ(job.init(&camera, &db, 0, nullptr), KZ_SUCCESS);
    EXPECT_EQ(job.m_nMode, CKZUSBCaptureJob::MODE_SYNC_SNAP);
    EXPECT_EQ(job.m_pEvent, nullptr);
}

// Each refusal leaves the job unbound, with one line on the log stream; a
// later snap or start then does nothing at all.
struct RefusalCase {
    const char* name;
    int windowWidth, windowHeight;  // the camera's configured window
    int dbWidth, dbHeight;          // the double buffer's setup
    int flag;
    const char* reason;
};

constexpr RefusalCase kRefusals[] = {
    {"SnapBuffersTooLarge", 4096, 4096, 16, 8, 0, "do not fit the snap block"},
    {"DoubleBufferRefused", 16, 8, 0, 0, 0, "no usable buffers"},
    {"DoubleBufferFramesLarger", 16, 8, 64, 8, 0, "larger than a snap buffer"},
    {"StreamLargerThanTheDoubleBuffer", 64, 32, 4, 2, 1, "streamed frame is larger"},
};

class InitRefuses : public CaptureJobTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(InitRefuses, AndTheUnboundJobDoesNothing) {
    const RefusalCase& c = GetParam();
    bind({});
    tagKZU_CameraConfig config = camera.GetCameraConfig();
    config.width = c.windowWidth;
    config.height = c.windowHeight;
    camera.SetCameraConfig(config);
    db.setup(c.dbWidth, c.dbHeight, 12);
    {
        LogCapture log;
        EXPECT_EQ(job.init(&camera, &db, c.flag, &sink), KZ_FAILURE);
        const std::string text = log.text();
        EXPECT_EQ(lines(text), 1) << text;
        EXPECT_THAT(text, HasSubstr(c.reason));
    }
    EXPECT_EQ(job.m_pDualBuffer, nullptr);
    KZSim_ClearCallLog();
    EXPECT_EQ(job.snap_one_frame(), KZ_FAILURE);
    job.Start_Live();
    EXPECT_EQ(job.m_nState.load(), CKZLiveTask::LIVE_STOPPED);
    EXPECT_EQ(job.m_hCaptureThread, nullptr);
    EXPECT_EQ(KZSim_CallCount(), 0) << "nothing reached the camera";
}

INSTANTIATE_TEST_SUITE_P(Bindings, InitRefuses, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<RefusalCase>& row) { return std::string(row.param.name); });

TEST_F(CaptureJobTest, InitRefusesWithoutCameraOrDoubleBuffer) {
    bind({});
    LogCapture log;
    EXPECT_EQ(job.init(nullptr, &db, 0, &sink), KZ_FAILURE);
    EXPECT_EQ(job.init(&camera, nullptr, 0, &sink), KZ_FAILURE);
    EXPECT_EQ(lines(log.text()), 2);
    EXPECT_EQ(job.snap_one_frame(), KZ_FAILURE);
}

// After a capture the double buffer holds buffers of the job's block; a new
// binding would hand the same memory to both sides, so it waits for the
// double buffer's setup.
TEST_F(CaptureJobTest, InitRefusesADoubleBufferStillHoldingASnapBuffer) {
    bind({.manualClock = false});
    ASSERT_EQ(job.snap_one_frame(), KZ_SUCCESS);
    EXPECT_EQ(job.init(&camera, &db, 0, &sink), KZ_FAILURE);
    db.setup(16, 8, 8);
    EXPECT_EQ(job.init(&camera, &db, 0, &sink), KZ_SUCCESS);
    EXPECT_EQ(job.snap_one_frame(), KZ_SUCCESS);
}

TEST_F(CaptureJobTest, SnapOneFrameHandsTheFrameOverByExchange) {
    bind({.manualClock = false});
    BYTE* const snap0 = job.m_pSnapBuffers->m_pSnapBuffer[0];
    BYTE* const back = db.m_pBuffer[1];
    BYTE* const front = db.m_pBuffer[0];
    ASSERT_EQ(job.snap_one_frame(), KZ_SUCCESS);

    EXPECT_EQ(db.m_pBuffer[1], snap0) << "the filled snap buffer became the back buffer";
    EXPECT_EQ(job.m_pSnapBuffers->m_pSnapBuffer[0], back) << "the job refills the old back buffer";
    EXPECT_EQ(db.m_pBuffer[0], front);
    EXPECT_TRUE(db.m_bRefresh.load());
    EXPECT_EQ(take_frame(), rendered(0));
    const std::vector<tagKZSimCall> snaps = kztest::usb_calls("KZ_SnapBulkImage", kCaptureIndex);
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_THAT(std::vector<int>(snaps[0].args, snaps[0].args + 3), testing::ElementsAre(16, 8, 8));
    EXPECT_EQ(job.m_pSnapBuffers->m_nBytesReceived, frame_bytes());
}

TEST_F(CaptureJobTest, SnapOneFrameOpensAClosedCamera) {
    bind({.manualClock = false, .open = false});
    ASSERT_EQ(job.snap_one_frame(), KZ_SUCCESS);
    EXPECT_TRUE(camera.m_bOpen);
    EXPECT_EQ(KZSim_CountCalls("KZ_OpenCamera", kCaptureIndex), 1);
}

struct SnapFailure {
    const char* name;
    const char* function;
    int code;
    KZResult expected;
};

constexpr SnapFailure kSnapFailures[] = {
    {"TimeOut", "KZ_SnapBulkImage", KZUSB_TIME_OUT, KZ_ERR_TIMEOUT},
    {"TransferError", "KZ_SnapBulkImage", KZUSB_TRANSFER_ERROR, KZ_ERR_TRANSFER},
    {"Failure", "KZ_SnapBulkImage", KZUSB_FAILURE, KZ_FAILURE},
    {"CannotOpen", "KZ_OpenCamera", KZUSB_FAILURE, KZ_FAILURE},
};

class SnapOneFrameFails : public CaptureJobTest, public testing::WithParamInterface<SnapFailure> {};

TEST_P(SnapOneFrameFails, WithoutTouchingTheDoubleBuffer) {
    const SnapFailure& c = GetParam();
    bind({.manualClock = false, .open = std::string(c.function) != "KZ_OpenCamera"});
    BYTE* const buffers[2] = {db.m_pBuffer[0], db.m_pBuffer[1]};
    BYTE* const snap0 = job.m_pSnapBuffers->m_pSnapBuffer[0];
    ASSERT_EQ(KZSim_InjectResult(kCaptureIndex, c.function, c.code, 1), 0);
    EXPECT_EQ(job.snap_one_frame(), c.expected);
    EXPECT_FALSE(db.m_bRefresh.load());
    EXPECT_EQ(db.m_pBuffer[0], buffers[0]);
    EXPECT_EQ(db.m_pBuffer[1], buffers[1]);
    EXPECT_EQ(job.m_pSnapBuffers->m_pSnapBuffer[0], snap0);
}

INSTANTIATE_TEST_SUITE_P(Results, SnapOneFrameFails, testing::ValuesIn(kSnapFailures),
                         [](const testing::TestParamInfo<SnapFailure>& row) { return std::string(row.param.name); });

// A snap size that the buffers cannot hold (the camera's format changed after
// the binding) is never snapped.
TEST_F(CaptureJobTest, ASnapLargerThanTheBuffersIsNotTaken) {
    bind({.manualClock = false});
    camera.m_SnapSize = tagKZSize{64, 32};
    EXPECT_EQ(job.snap_one_frame(), KZ_FAILURE);
    EXPECT_EQ(KZSim_CountCalls("KZ_SnapBulkImage", kCaptureIndex), 0);
    EXPECT_FALSE(db.m_bRefresh.load());
}

TEST_F(CaptureJobTest, RecordFrameWritesEightDigitNamesInTheRecordFolder) {
    struct Recorder : CKZUSBCaptureJob {
        using CKZUSBCaptureJob::RecordFrame;
    };
    bind({.width = 4, .height = 2, .bitDepth = 12});
    const kztest::ScratchDir folder;
    const std::string dir = folder.file("rec");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    job.SetRecordDir(dir.c_str());
    std::vector<BYTE> frame(16);
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<BYTE>(i * 7);
    static_cast<Recorder&>(job).RecordFrame(42, frame.data());
    EXPECT_EQ(kztest::read_whole_file(dir + "/00000042.bin"), std::vector<std::uint8_t>(frame.begin(), frame.end()));
    static_cast<Recorder&>(job).RecordFrame(123456789, frame.data());
    EXPECT_TRUE(kztest::file_exists(dir + "/123456789.bin"));
}

TEST_F(CaptureJobTest, TheDelayProcedureOpensSleepsAndSaysSo) {
    bind({.open = false});
    tagKZU_RunStatus status = camera.GetRunStatus();
    status.snapDelay = -5;
    camera.SetRunStatus(status);
    testing::internal::CaptureStdout();
    EXPECT_EQ(kz::camcore::CaptureJobAccess::run_delay(job), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Capture thread (delay) STARTING.......\nCapture thread (delay) QUITING.......\n");
    EXPECT_TRUE(camera.m_bOpen);
}

TEST_F(CaptureJobTest, TheDoubleBufferProcedureEndsWithTheJob) {
    // Armed, the capture thread waits for a trigger and leaves the snap
    // buffers alone until the stop's disarm.
    bind({.manualClock = false, .armed = true});
    BYTE* const snaps[2] = {job.m_pSnapBuffers->m_pSnapBuffer[0], job.m_pSnapBuffers->m_pSnapBuffer[1]};
    job.Start_Live();
    testing::internal::CaptureStdout();
    HANDLE thread = kz::camcore::CaptureJobAccess::start_double_buffer(job);
    ASSERT_NE(thread, nullptr);
    wait_for_calls("KZ_SetImageBuffers", 1);
    job.Stop_Live();
    EXPECT_EQ(WaitForSingleObject(thread, kCaptureDeadlineMs), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(thread);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Capture thread (Double Buffering) STARTING.......\n");
    const tagKZSimDeviceState state = kztest::usb_device_state(kCaptureIndex);
    EXPECT_EQ(state.imageBuffers[0], reinterpret_cast<UINT_PTR>(snaps[0]));
    EXPECT_EQ(state.imageBuffers[1], reinterpret_cast<UINT_PTR>(snaps[1]));
}

}  // namespace
