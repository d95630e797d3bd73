// The capture job live: its loops, states, faults and stops, with the test as the display side.
#include "kzcapturejob.h"

#include "capture_support.h"
#include "kzplatform_thread.h"
#include "usb_camera_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace {

using kztest::CaptureJobTest;
using kztest::CaptureSetup;
using kztest::kCaptureDeadlineMs;
using kztest::kCaptureIndex;

constexpr int kRaceRepeats = 20;

class CaptureLiveTest : public CaptureJobTest {
protected:
    void grant(int frames = 1) { ASSERT_EQ(KZSim_AdvanceFrames(kCaptureIndex, frames), 0); }

    // Waits until the capture thread has ended (the loop ended on its own).
    void wait_for_capture_thread_end() {
        ASSERT_EQ(WaitForSingleObject(job.m_hCaptureThread, kCaptureDeadlineMs), static_cast<DWORD>(WAIT_OBJECT_0));
    }

    DWORD capture_exit_code() {
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeThread(job.m_hCaptureThread, &code));
        return code;
    }

    // The double buffer's event, set by the streaming path once per frame.
    void wait_for_streamed_frame() {
        ASSERT_EQ(db.m_NewFrameEvent.Wait(kCaptureDeadlineMs), static_cast<DWORD>(WAIT_OBJECT_0));
    }

    int calls(const char* function) const { return KZSim_CountCalls(function, kCaptureIndex); }
};

// Every state x every live operation. Frames take no time, so a running
// synchronous loop keeps snapping.
struct StateCase {
    const char* name;
    int from;
    void (CKZUSBCaptureJob::*operation)();
    int to;
    bool sameThread;  // the capture thread of `from` still runs afterwards
};

const StateCase kStateCases[] = {
    {"StoppedStart", CKZLiveTask::LIVE_STOPPED, &CKZUSBCaptureJob::Start_Live, CKZLiveTask::LIVE_RUNNING, false},
    {"StoppedStop", CKZLiveTask::LIVE_STOPPED, &CKZUSBCaptureJob::Stop_Live, CKZLiveTask::LIVE_STOPPED, false},
    {"StoppedPause", CKZLiveTask::LIVE_STOPPED, &CKZUSBCaptureJob::Pause_Live, CKZLiveTask::LIVE_STOPPED, false},
    {"StoppedResume", CKZLiveTask::LIVE_STOPPED, &CKZUSBCaptureJob::Resume_Live, CKZLiveTask::LIVE_STOPPED, false},
    {"RunningStart", CKZLiveTask::LIVE_RUNNING, &CKZUSBCaptureJob::Start_Live, CKZLiveTask::LIVE_RUNNING, true},
    {"RunningStop", CKZLiveTask::LIVE_RUNNING, &CKZUSBCaptureJob::Stop_Live, CKZLiveTask::LIVE_STOPPED, false},
    {"RunningPause", CKZLiveTask::LIVE_RUNNING, &CKZUSBCaptureJob::Pause_Live, CKZLiveTask::LIVE_PAUSED, true},
    {"RunningResume", CKZLiveTask::LIVE_RUNNING, &CKZUSBCaptureJob::Resume_Live, CKZLiveTask::LIVE_RUNNING, true},
    {"PausedStart", CKZLiveTask::LIVE_PAUSED, &CKZUSBCaptureJob::Start_Live, CKZLiveTask::LIVE_RUNNING, true},
    {"PausedStop", CKZLiveTask::LIVE_PAUSED, &CKZUSBCaptureJob::Stop_Live, CKZLiveTask::LIVE_STOPPED, false},
    {"PausedPause", CKZLiveTask::LIVE_PAUSED, &CKZUSBCaptureJob::Pause_Live, CKZLiveTask::LIVE_PAUSED, true},
    {"PausedResume", CKZLiveTask::LIVE_PAUSED, &CKZUSBCaptureJob::Resume_Live, CKZLiveTask::LIVE_RUNNING, true},
};

class LiveStates : public CaptureLiveTest, public testing::WithParamInterface<StateCase> {};

TEST_P(LiveStates, EveryOperationFromEveryState) {
    const StateCase& c = GetParam();
    bind({.manualClock = false});
    if (c.from != CKZLiveTask::LIVE_STOPPED) job.Start_Live();
    if (c.from == CKZLiveTask::LIVE_PAUSED) job.Pause_Live();
    ASSERT_EQ(job.m_nState.load(), c.from);
    HANDLE before = job.m_hCaptureThread;
    const int snaps = calls("KZ_SnapBulkImage");

    (job.*c.operation)();

    EXPECT_EQ(job.m_nState.load(), c.to);
    if (c.sameThread) {
        EXPECT_EQ(job.m_hCaptureThread, before);
    }
    if (c.to == CKZLiveTask::LIVE_STOPPED) {
        EXPECT_EQ(job.m_hCaptureThread, nullptr);
        EXPECT_EQ(camera.m_nSnapCount.load(), 0) << "the stop resets the frame count";
    } else {
        ASSERT_NE(job.m_hCaptureThread, nullptr);
        EXPECT_EQ(WaitForSingleObject(job.m_hCaptureThread, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "still running";
    }
    if (c.to == CKZLiveTask::LIVE_RUNNING) {
        wait_for_calls("KZ_SnapBulkImage", snaps + 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LiveStates, testing::ValuesIn(kStateCases),
                         [](const testing::TestParamInfo<StateCase>& row) { return std::string(row.param.name); });

TEST_F(CaptureLiveTest, TheSyncLoopHandsOverEveryGrantedFrameByExchange) {
    bind({.bitDepth = 12});
    job.Start_Live();
    EXPECT_EQ(GetThreadPriority(job.m_hCaptureThread), THREAD_PRIORITY_ABOVE_NORMAL);
    for (unsigned n = 0; n < 8; ++n) {
        wait_for_calls("KZ_SnapBulkImage", static_cast<int>(n) + 1);
        EXPECT_FALSE(db.m_bRefresh.load()) << "frame " << n << " is not whole yet";
        grant();
        // The next snap starts only after this frame was handed over.
        wait_for_calls("KZ_SnapBulkImage", static_cast<int>(n) + 2);
        const std::vector<BYTE> frame = take_frame();
        ASSERT_EQ(frame, rendered(n)) << "frame " << n;
    }
    // Four distinct buffers circulate: the two of the double buffer's block
    // and the two of the job's.
    std::vector<BYTE*> buffers = {db.m_pBuffer[0], db.m_pBuffer[1], job.m_pSnapBuffers->m_pSnapBuffer[0],
                                  job.m_pSnapBuffers->m_pSnapBuffer[1]};
    std::sort(buffers.begin(), buffers.end());
    EXPECT_EQ(std::adjacent_find(buffers.begin(), buffers.end()), buffers.end());
}

TEST_F(CaptureLiveTest, ATransferErrorIsHandedOverAndTheLoopGoesOn) {
    bind({});
    ASSERT_EQ(KZSim_InjectResult(kCaptureIndex, "KZ_SnapBulkImage", KZUSB_TRANSFER_ERROR, 1), 0);
    job.Start_Live();
    grant();
    wait_for_calls("KZ_SnapBulkImage", 2);
    EXPECT_EQ(take_frame(), rendered(0));
    EXPECT_EQ(kztest::usb_calls("KZ_SnapBulkImage", kCaptureIndex)[0].result, KZUSB_TRANSFER_ERROR);
}

TEST_F(CaptureLiveTest, ATimeOutEndsTheSyncLoopAndTheJobStaysStoppableAndRestartable) {
    bind({});
    ASSERT_EQ(KZSim_InjectResult(kCaptureIndex, "KZ_SnapBulkImage", KZUSB_TIME_OUT, 1), 0);
    job.Start_Live();
    wait_for_capture_thread_end();
    EXPECT_EQ(calls("KZ_SnapBulkImage"), 1);
    EXPECT_FALSE(db.m_bRefresh.load()) << "nothing handed over";
    EXPECT_EQ(job.m_nState.load(), CKZLiveTask::LIVE_RUNNING) << "until the owner stops it";
    job.Start_Live();
    EXPECT_EQ(calls("KZ_SnapBulkImage"), 1) << "a running job does not start again";

    ASSERT_TRUE(stop_within(job));
    EXPECT_EQ(job.m_nState.load(), CKZLiveTask::LIVE_STOPPED);
    job.Start_Live();
    grant();
    wait_for_calls("KZ_SnapBulkImage", 3);
    EXPECT_FALSE(take_frame().empty());
}

TEST_F(CaptureLiveTest, NothingArrivesUntilTheTriggerFiresAndThenOneFramePerTrigger) {
    bind({.manualClock = false, .armed = true});
    job.Start_Live();
    for (unsigned n = 0; n < 3; ++n) {
        wait_for_calls("KZ_ArmTriggerWait", static_cast<int>(n) + 1);
        EXPECT_FALSE(db.m_bRefresh.load()) << "waiting for trigger " << n;
        EXPECT_EQ(calls("KZ_SnapBulkImage"), static_cast<int>(n));
        ASSERT_EQ(KZSim_FireTrigger(kCaptureIndex), 1);
        wait_for_calls("KZ_ArmTriggerWait", static_cast<int>(n) + 2);
        EXPECT_EQ(take_frame(), rendered(n)) << "trigger " << n;
    }
}

TEST_F(CaptureLiveTest, StopReleasesATriggerWaitAndLeavesTheCameraDisarmed) {
    bind({.manualClock = false, .armed = true});
    job.Start_Live();
    wait_for_calls("KZ_ArmTriggerWait", 1);
    ASSERT_TRUE(stop_within(job));
    EXPECT_GE(calls("KZ_DisarmTrigger"), 1);
    EXPECT_EQ(camera.GetCameraConfig().armTrigger, 0);
    EXPECT_EQ(kztest::usb_device_state(kCaptureIndex).triggerWaits, 0);
}

TEST_F(CaptureLiveTest, StreamingCopiesEachFrameThroughTheBufferingThread) {
    bind({.bitDepth = 12, .flag = 1});
    tagKZU_CameraConfig config = camera.GetCameraConfig();
    config.liveModeDriverDelay = 7;
    camera.SetCameraConfig(config);
    BYTE* const buffers[2] = {db.m_pBuffer[0], db.m_pBuffer[1]};

    testing::internal::CaptureStdout();
    job.Start_Live();
    ASSERT_NE(job.m_hBufferingThread, nullptr);
    wait_for_calls("KZ_SnapBulkLiveStart", 1);
    const std::vector<tagKZSimCall> starts = kztest::usb_calls("KZ_SnapBulkLiveStart", kCaptureIndex);
    EXPECT_THAT(kztest::usb_call_args(starts[0]), testing::ElementsAre(16, 8, 12, 0));
    EXPECT_THAT(kztest::usb_call_args(kztest::usb_calls("KZ_SetDriverDelay", kCaptureIndex)[0]),
                testing::ElementsAre(7));
    for (unsigned n = 0; n < 3; ++n) {
        grant();
        wait_for_streamed_frame();
        EXPECT_EQ(take_frame(), rendered(n, true)) << "frame " << n << " as streamed";
    }
    EXPECT_EQ(camera.m_nSnapCount.load(), 3);
    EXPECT_EQ(db.m_pBuffer[0], buffers[0]) << "copied, not exchanged";
    EXPECT_EQ(db.m_pBuffer[1], buffers[1]);

    ASSERT_TRUE(stop_within(job));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Start VFE buffering thread\n"
              "VFE buffering sets m_bRefresh to 1, data copy from snap buffer 0 to vfe buffer 1\n"
              "VFE buffering sets m_bRefresh to 1, data copy from snap buffer 1 to vfe buffer 0\n"
              "VFE buffering sets m_bRefresh to 1, data copy from snap buffer 0 to vfe buffer 1\n");
    EXPECT_EQ(job.m_hBufferingThread, nullptr);
    EXPECT_GE(calls("KZ_SnapBulkLiveStop"), 1);
    EXPECT_EQ(kztest::usb_device_state(kCaptureIndex).streaming, 0);
    EXPECT_EQ(camera.m_nSnapCount.load(), 0);
}

TEST_F(CaptureLiveTest, AnArmedTriggerInStreamingModeRunsTheTriggerLoopAlone) {
    bind({.flag = 1, .manualClock = false, .armed = true});
    job.Start_Live();
    EXPECT_EQ(job.m_hBufferingThread, nullptr);
    wait_for_calls("KZ_ArmTriggerWait", 1);
    ASSERT_EQ(KZSim_FireTrigger(kCaptureIndex), 1);
    wait_for_calls("KZ_ArmTriggerWait", 2);
    EXPECT_EQ(take_frame(), rendered(0));
    ASSERT_TRUE(stop_within(job));
    EXPECT_EQ(calls("KZ_SnapBulkLiveStart"), 0);
    EXPECT_EQ(calls("KZ_SnapBulkLiveStop"), 0);
}

// A paused capture thread parks between frames: never inside a transport
// call nor inside the double buffer's lock, which the display side can then
// still take.
TEST_F(CaptureLiveTest, APausedLoopParksBetweenFrames) {
    bind({.manualClock = false});
    job.Start_Live();
    wait_for_calls("KZ_SnapBulkImage", 2);
    job.Pause_Live();
    ASSERT_EQ(WaitForThreadSuspended(job.m_hCaptureThread, kCaptureDeadlineMs), static_cast<DWORD>(WAIT_OBJECT_0));
    const std::vector<tagKZSimCall> snaps = kztest::usb_calls("KZ_SnapBulkImage", kCaptureIndex);
    EXPECT_NE(snaps.back().result, KZSIM_PENDING) << "not parked inside a snap";
    EXPECT_FALSE(take_frame().empty()) << "the lock is free";
    EXPECT_EQ(calls("KZ_SnapBulkImage"), static_cast<int>(snaps.size())) << "parked";

    job.Resume_Live();
    wait_for_calls("KZ_SnapBulkImage", static_cast<int>(snaps.size()) + 1);
}

// Pausing a thread blocked in its trigger wait returns at once; the thread
// parks once the trigger has released it and its frame is handed over.
TEST_F(CaptureLiveTest, PausingATriggerWaitReturnsAndParksAfterTheFrame) {
    bind({.manualClock = false, .armed = true});
    job.Start_Live();
    wait_for_calls("KZ_ArmTriggerWait", 1);
    job.Pause_Live();
    EXPECT_EQ(job.m_nState.load(), CKZLiveTask::LIVE_PAUSED);
    ASSERT_EQ(KZSim_FireTrigger(kCaptureIndex), 1);
    ASSERT_EQ(WaitForThreadSuspended(job.m_hCaptureThread, kCaptureDeadlineMs), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(take_frame(), rendered(0));
    EXPECT_EQ(calls("KZ_ArmTriggerWait"), 1);
    ASSERT_TRUE(stop_within(job)) << "from paused";
}

// Unplugging the camera releases the call each loop blocks in; every loop
// then ends on its own, and the stop returns.
struct UnplugCase {
    const char* name;
    CaptureSetup setup;
    const char* blockingCall;
    DWORD exitCode;
};

const UnplugCase kUnplugCases[] = {
    {"SyncLoop", {.manualClock = true}, "KZ_SnapBulkImage", 0},
    {"TriggerLoop", {.manualClock = false, .armed = true}, "KZ_ArmTriggerWait", 0},
    {"Streaming", {.flag = 1, .manualClock = true}, "KZ_SnapBulkLiveStart", 1},
};

class Unplugged : public CaptureLiveTest, public testing::WithParamInterface<UnplugCase> {};

TEST_P(Unplugged, EndsTheLoopWithoutAHang) {
    const UnplugCase& c = GetParam();
    bind(c.setup);
    job.Start_Live();
    wait_for_calls(c.blockingCall, 1);
    ASSERT_EQ(KZSim_Unplug(kCaptureIndex), 0);
    wait_for_capture_thread_end();
    EXPECT_EQ(capture_exit_code(), c.exitCode);
    ASSERT_TRUE(stop_within(job));
    EXPECT_EQ(job.m_nState.load(), CKZLiveTask::LIVE_STOPPED);
}

INSTANTIATE_TEST_SUITE_P(Loops, Unplugged, testing::ValuesIn(kUnplugCases),
                         [](const testing::TestParamInfo<UnplugCase>& row) { return std::string(row.param.name); });

// The races of a stop whose release lands before the capture thread has
// entered the call it releases. Each is forced by holding the capture thread
// at a transport call's entry until the stop's first release has happened.
class StopRace : public CaptureLiveTest {
protected:
    // Starts the job with `held` held, waits until the capture thread stands
    // at it, starts the stop, waits for the stop's first `release` call, then
    // lets the capture thread go on into its blocking call.
    void race(const char* held, const char* release) {
        ASSERT_EQ(KZSim_HoldCalls(kCaptureIndex, held, 1), 0);
        job.Start_Live();
        wait_for_calls(held, 1);
        auto stopped = std::async(std::launch::async, [this] { job.Stop_Live(); });
        wait_for_calls(release, 1);
        KZSim_ReleaseHeldCalls();
        if (stopped.wait_for(std::chrono::milliseconds(kCaptureDeadlineMs)) != std::future_status::ready) {
            ADD_FAILURE() << "Stop_Live hangs";
            KZSim_ResetBus();
        }
        stopped.wait();
        EXPECT_EQ(job.m_nState.load(), CKZLiveTask::LIVE_STOPPED);
    }
};

TEST_F(StopRace, ADisarmBeforeTheTriggerWaitBegins) {
    bind({.manualClock = false, .armed = true});
    for (int n = 0; n < kRaceRepeats && !HasFailure(); ++n) {
        race("KZ_ArmTriggerWait", "KZ_DisarmTrigger");
        EXPECT_EQ(kztest::usb_device_state(kCaptureIndex).triggerWaits, 0);
        EXPECT_EQ(camera.GetCameraConfig().armTrigger, 0);
        rebind();
    }
}

TEST_F(StopRace, ADisarmBeforeTheTriggerLoopArms) {
    bind({.manualClock = false, .armed = true, .open = false});
    for (int n = 0; n < kRaceRepeats && !HasFailure(); ++n) {
        race("KZ_OpenCamera", "KZ_DisarmTrigger");
        EXPECT_EQ(camera.GetCameraConfig().armTrigger, 0) << "left disarmed as after any stop";
        camera.Close();
        rebind();
    }
}

TEST_F(StopRace, AStreamStopBeforeTheStreamStarts) {
    bind({.flag = 1, .manualClock = true});
    for (int n = 0; n < kRaceRepeats && !HasFailure(); ++n) {
        race("KZ_SnapBulkLiveStart", "KZ_SnapBulkLiveStop");
        EXPECT_EQ(kztest::usb_device_state(kCaptureIndex).streaming, 0);
        rebind();
    }
}

// A stop right after the start, before the threads have run, ends them
// before they touch the camera.
TEST_F(CaptureLiveTest, AStopRightAfterTheStartNeverHangs) {
    bind({.flag = 1, .manualClock = true});
    for (int n = 0; n < kRaceRepeats && !HasFailure(); ++n) {
        job.Start_Live();
        ASSERT_TRUE(stop_within(job));
        EXPECT_EQ(kztest::usb_device_state(kCaptureIndex).streaming, 0);
        rebind();
    }
}

TEST_F(CaptureLiveTest, TheDestructorStopsARunningJob) {
    bind({.flag = 1, .manualClock = true});
    auto second = std::make_unique<CKZUSBCaptureJob>();
    db.setup(16, 8, 8);
    ASSERT_EQ(second->init(&camera, &db, 1, &sink), KZ_SUCCESS);
    second->Start_Live();
    wait_for_calls("KZ_SnapBulkLiveStart", 1);
    second.reset();
    EXPECT_EQ(kztest::usb_device_state(kCaptureIndex).streaming, 0);
    EXPECT_GE(calls("KZ_SnapBulkLiveStop"), 1);
}

}  // namespace
