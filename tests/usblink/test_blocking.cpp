// Blocking calls on real threads: the trigger wait, snaps on the frame clock, streams, and what releases
// them.
#include "sim_background.h"
#include "sim_fixture.h"

#include <atomic>
#include <thread>

namespace {

using kztest::Background;

// Runs blocking transport calls on threads of their own and checks what ends each of them: a
// trigger, a granted frame, a clock change, a stop, or the camera going away. Each test fixes the
// order by waiting on the simulator's call log before it releases anything, so the release meets a
// call already in progress. Cameras on a manual clock keep snaps and streams blocked until the
// test acts. Return codes, the log and the device state then show the outcome. The last test drops
// this lockstep and lets four threads race.
class BlockingTest : public SimBusTest {
protected:
    void SetUp() override {
        // The base resets the bus, so it has to run before the cameras are plugged.
        SimBusTest::SetUp();
        plug_open(2, small_camera(8, 16, 12, true));
        plug_open(3, small_camera(7, 16, 12, true));
    }
    // Waits until the log shows the n-th call of a function on an index: from
    // then on that call is blocked and any release reaches it.
    static void await_call(const char* function, int index, int n = 1) {
        // The n-th call is counted over the log as it stands, so a test that repeats a call on one
        // index has to clear the log first. A timeout here ends just this helper; the test body
        // goes on, and Background's destructor frees the blocked thread.
        ASSERT_EQ(KZSim_WaitForCalls(function, index, n, kHandshakeMs), 0) << function;
    }
    // Room for one 16 x 12 frame at two bytes a sample, 384 bytes; an 8-bit frame fills the first
    // 192.
    BYTE m_frame[16 * 12 * 2] = {};
    BYTE m_stream[2048] = {};
};

TEST_F(BlockingTest, TriggerWaitEndsWhenTheTriggerFires) {
    Background wait([] { return KZ_ArmTriggerWait(2); });
    await_call("KZ_ArmTriggerWait", 2);
    EXPECT_EQ(last_call("KZ_ArmTriggerWait").result, KZSIM_PENDING);
    EXPECT_EQ(device_state(2).triggerWaits, 1);
    EXPECT_EQ(KZSim_FireTrigger(2), 1);
    EXPECT_EQ(wait.join(), KZUSB_SUCCESS);
    // The same log record, pending while the call was blocked, now holds its final result.
    EXPECT_EQ(last_call("KZ_ArmTriggerWait").result, KZUSB_SUCCESS);
    EXPECT_EQ(device_state(2).triggerWaits, 0);
}

TEST_F(BlockingTest, DisarmReleasesEveryWaitOnItsIndexOnly) {
    Background first([] { return KZ_ArmTriggerWait(2); });
    Background second([] { return KZ_ArmTriggerWait(2); });
    Background other([] { return KZ_ArmTriggerWait(3); });
    // Both waits on index 2 must be in progress, since a disarm does not reach one that starts
    // later.
    await_call("KZ_ArmTriggerWait", 2, 2);
    await_call("KZ_ArmTriggerWait", 3);
    EXPECT_EQ(KZ_DisarmTrigger(2), KZUSB_SUCCESS);
    EXPECT_EQ(first.join(), KZUSB_FAILURE) << "released without a trigger";
    EXPECT_EQ(second.join(), KZUSB_FAILURE);
    EXPECT_EQ(device_state(3).triggerWaits, 1) << "index 3 still waits";
    EXPECT_EQ(KZSim_FireTrigger(3), 1);
    EXPECT_EQ(other.join(), KZUSB_SUCCESS);
}

TEST_F(BlockingTest, NeitherTriggerNorDisarmOutlivesTheWaitsInProgress) {
    // The result is the number of waits released: 0 here, 1 once a wait is in progress, and -1 for
    // the invalid index below.
    EXPECT_EQ(KZSim_FireTrigger(2), 0) << "no wait to release: the trigger is lost";
    EXPECT_EQ(KZ_DisarmTrigger(2), KZUSB_SUCCESS);
    Background wait([] { return KZ_ArmTriggerWait(2); });
    await_call("KZ_ArmTriggerWait", 2);
    EXPECT_EQ(device_state(2).triggerWaits, 1) << "the earlier trigger and disarm do not end this wait";
    EXPECT_EQ(KZSim_FireTrigger(2), 1);
    EXPECT_EQ(wait.join(), KZUSB_SUCCESS);
    EXPECT_EQ(KZSim_FireTrigger(-1), -1);
}

TEST_F(BlockingTest, ManualSnapEndsWhenItsFrameIsGranted) {
    // Declared before the Background, so it outlives the thread that writes to it even when the
    // test ends early.
    int received = 0;
    Background snap([&] { return KZ_SnapBulkImage(2, 16, 12, 8, m_frame, &received); });
    await_call("KZ_SnapBulkImage", 2);
    EXPECT_EQ(last_call("KZ_SnapBulkImage").result, KZSIM_PENDING);
    EXPECT_EQ(device_state(2).frameCounter, 0u);
    ASSERT_EQ(KZSim_AdvanceFrames(2, 1), 0);
    EXPECT_EQ(snap.join(), KZUSB_SUCCESS);
    EXPECT_EQ(received, 16 * 12);
    EXPECT_EQ(KZSim_ReadFrameCounter(m_frame, 8, 0), 0u);
    EXPECT_EQ(device_state(2).framesGranted, 0);
}

TEST_F(BlockingTest, GrantedFramesWaitForTheirSnaps) {
    // Both grants are banked before any snap starts, so the two snaps can run on the test's own
    // thread without blocking. They use up the grants and carry counters 0 and 1.
    ASSERT_EQ(KZSim_AdvanceFrames(2, 2), 0);
    int received = 0;
    EXPECT_EQ(KZ_SnapBulkImage(2, 16, 12, 8, m_frame, &received), 0);
    EXPECT_EQ(KZ_SnapBulkImage(2, 16, 12, 8, m_frame, &received), 0);
    EXPECT_EQ(KZSim_ReadFrameCounter(m_frame, 8, 0), 1u);
    EXPECT_EQ(device_state(2).framesGranted, 0);
    EXPECT_EQ(KZSim_AdvanceFrames(2, 0), KZUSB_FAILURE);
    EXPECT_EQ(KZSim_AdvanceFrames(9, 1), KZUSB_FAILURE) << "empty index";
    EXPECT_EQ(KZSim_AdvanceFrames(16, 1), KZUSB_FAILURE);
}

TEST_F(BlockingTest, AClockChangeReachesABlockedSnap) {
    int received = 0;
    Background snap([&] { return KZ_SnapBulkImage(2, 16, 12, 12, m_frame, &received); });
    await_call("KZ_SnapBulkImage", 2);
    // Leaving the manual clock with a zero period lets the blocked snap finish without a grant.
    ASSERT_EQ(KZSim_SetFrameClock(2, 0, 0), 0);
    EXPECT_EQ(snap.join(), KZUSB_SUCCESS);
    EXPECT_EQ(received, 16 * 12 * 2);
    EXPECT_EQ(KZSim_SetFrameClock(2, -1, 0), KZUSB_FAILURE);
    EXPECT_EQ(KZSim_SetFrameClock(9, 0, 0), KZUSB_FAILURE);
}

TEST_F(BlockingTest, TimedSnapsComplete) {
    ASSERT_EQ(KZSim_SetFrameClock(2, 500, 0), 0);
    int received = 0;
    for (int n = 0; n < 3; ++n) {
        ASSERT_EQ(KZ_SnapBulkImage(2, 16, 12, 8, m_frame, &received), 0);
        EXPECT_EQ(KZSim_ReadFrameCounter(m_frame, 8, 0), static_cast<unsigned>(n));
    }
}

TEST_F(BlockingTest, ACameraStreamsOnceAndDoesNotSnapMeanwhile) {
    CEvent e0, e1, e2;
    Background stream([&] { return KZ_SnapBulkLiveStart(2, 16, 12, 8, m_stream, 0, e0, e1, e2); });
    await_call("KZ_SnapBulkLiveStart", 2);
    EXPECT_EQ(device_state(2).streaming, 1);
    int received = 0;
    // No frame has been granted, so this snap and the second stream start must be refused at once;
    // waiting would block the test thread.
    EXPECT_EQ(KZ_SnapBulkImage(2, 16, 12, 8, m_frame, &received), KZUSB_FAILURE);
    EXPECT_EQ(KZ_SnapBulkLiveStart(2, 16, 12, 8, m_frame, 0, e0, e1, e2), KZUSB_FAILURE);
    EXPECT_EQ(KZ_SnapBulkLiveStop(2), KZUSB_SUCCESS);
    EXPECT_EQ(stream.join(), KZUSB_SUCCESS);
    EXPECT_EQ(device_state(2).streaming, 0);
    EXPECT_EQ(KZ_SnapBulkLiveStop(2), KZUSB_SUCCESS) << "no stream to stop is no error";
}

// What ends a blocked call with a failure: every way the camera can go away.
struct ReleaseCase {
    const char* what;
    // A plain function pointer suffices because the lambdas capture nothing; they return void, as
    // ASSERT_EQ requires.
    void (*release)(int index);
};
const ReleaseCase kReleases[] = {
    {"close", [](int index) { ASSERT_EQ(KZ_CloseCamera(index), 0); }},
    {"unplug", [](int index) { ASSERT_EQ(KZSim_Unplug(index), 0); }},
    {"plug over",
     [](int index) {
         const tagKZSimCamera camera = small_camera(8);
         ASSERT_EQ(KZSim_Plug(index, &camera), 0);
     }},
    {"bus reset", [](int) { KZSim_ResetBus(); }},
};

TEST_F(BlockingTest, GoingAwayReleasesATriggerWait) {
    for (const ReleaseCase& c : kReleases) {
        SCOPED_TRACE(c.what);
        // Plugged and opened anew in each pass, because the previous release closed, removed or
        // replaced the camera.
        plug_open(4, small_camera(8, 16, 12, true));
        // Without this, the record from the previous pass would satisfy await_call, and the
        // release could come before the new wait has begun.
        KZSim_ClearCallLog();
        Background wait([] { return KZ_ArmTriggerWait(4); });
        await_call("KZ_ArmTriggerWait", 4);
        c.release(4);
        EXPECT_EQ(wait.join(), KZUSB_FAILURE);
    }
}

TEST_F(BlockingTest, GoingAwayReleasesASnap) {
    for (const ReleaseCase& c : kReleases) {
        SCOPED_TRACE(c.what);
        plug_open(4, small_camera(8, 16, 12, true));
        KZSim_ClearCallLog();
        // Starts at -1 so that the 0 expected below proves the failed snap wrote the count.
        int received = -1;
        Background snap([&] { return KZ_SnapBulkImage(4, 16, 12, 8, m_frame, &received); });
        await_call("KZ_SnapBulkImage", 4);
        c.release(4);
        EXPECT_EQ(snap.join(), KZUSB_FAILURE);
        EXPECT_EQ(received, 0);
    }
}

TEST_F(BlockingTest, GoingAwayReleasesAStreamAndSetsItsLastEvent) {
    for (const ReleaseCase& c : kReleases) {
        SCOPED_TRACE(c.what);
        plug_open(4, small_camera(8, 16, 12, true));
        KZSim_ClearCallLog();
        CEvent e0, e1, e2;
        Background stream([&] { return KZ_SnapBulkLiveStart(4, 16, 12, 8, m_stream, 0, e0, e1, e2); });
        await_call("KZ_SnapBulkLiveStart", 4);
        c.release(4);
        EXPECT_EQ(stream.join(), KZUSB_FAILURE);
        // A zero timeout polls: after the join the event must already be set.
        EXPECT_EQ(e2.Wait(0), WAIT_OBJECT_0);
        EXPECT_EQ(e0.Wait(0), WAIT_TIMEOUT) << "no frame was granted";
    }
}

// Application, capture and disarm threads at once, on shared and separate
// indices, while the bus changes under them; run under ThreadSanitizer this
// shows that every shared state is locked.
TEST_F(BlockingTest, ManyThreadsAtOnce) {
    // Replaces the fixture's manual clock, under which the snapper would block for want of grants.
    KZSim_SetFrameClock(2, 0, 0);
    std::atomic<bool> waitsDone{false};
    std::thread snapper([&] {
        BYTE frame[16 * 12];
        int received = 0;
        for (int n = 0; n < 200; ++n) {
            KZ_SetExposureValue(2, n);
            KZ_SnapBulkImage(2, 16, 12, 8, frame, &received);
        }
    });
    std::thread waiter([&] {
        for (int n = 0; n < 100; ++n) {
            KZ_ArmTriggerWait(3);
        }
        waitsDone = true;
    });
    std::thread disarmer([&] {
        // Repeats until the last wait has returned, as a disarm or trigger that falls between two
        // waits is lost. Either may end a wait, so the waiter ignores the results.
        while (!waitsDone) {
            KZ_DisarmTrigger(3);
            KZSim_FireTrigger(3);
        }
    });
    std::thread plugger([&] {
        const tagKZSimCamera camera = small_camera(8);
        BYTE frame[16 * 12];
        int received = 0;
        for (int n = 0; n < 100; ++n) {
            KZSim_Plug(5, &camera);
            KZ_OpenCamera(5, "Ezusb-0");
            KZ_SnapBulkImage(5, 16, 12, 8, frame, &received);
            tagKZSimDeviceState state;
            KZSim_GetDeviceState(2, &state);
            tagKZSimCall call;
            // Other threads may log calls between the count and the read, so this need not be the
            // newest record; the read just has to overlap with their writes.
            KZSim_GetCall(KZSim_CallCount() - 1, &call);
            KZSim_Unplug(5);
        }
    });
    snapper.join();
    waiter.join();
    disarmer.join();
    plugger.join();
    EXPECT_EQ(KZSim_CountCalls("KZ_ArmTriggerWait", 3), 100);
    // One frame for each of the 200 snaps; the work on indices 3 and 5 must not move this counter.
    EXPECT_EQ(device_state(2).frameCounter, 200u);
}

}  // namespace
