// Tests of the generic USB camera's frames and trigger on real threads: snap results, frame counting and
// numbering, trigger waits, and the disarm thread that releases them.
#include "kzusbcamera.h"

#include "sim_background.h"
#include "usb_camera_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using kztest::Background;
using kztest::kUsbCameraIndex;
using kztest::kUsbHandshakeMs;
using kztest::usb_call_names;
using kztest::usb_calls;
using kztest::usb_device_state;
using kztest::UsbCameraTest;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

// The same deadline in chrono form for the sink's wait_for_messages; the transport's own waits
// take the plain count kUsbHandshakeMs.
constexpr std::chrono::milliseconds kHandshake{kUsbHandshakeMs};

// The camera's snap size is the test camera's whole 16 x 12 sensor.
constexpr int kWidth = 16;
constexpr int kHeight = 12;

// Exposes the handle of the disarm thread, which only the class itself uses.
class InspectedCamera : public CKZUSB0000 {
public:
    using CKZUSB0000::CKZUSB0000;
    HANDLE disarm_thread() const { return m_hDisarmThread; }
};

// SetUp leaves an open, formatted camera with an empty call log and an empty sink, so the counts
// and line lists in a test cover only what the test itself does.
class SnapTest : public UsbCameraTest {
protected:
    void SetUp() override {
        UsbCameraTest::SetUp();
        m_camera.SetSize(kWidth, kHeight);
        m_camera.m_CameraConfig.bitDepth = 8;
        m_camera.m_CameraConfig.subsample = 1;
        // The snap lines appear at verbosity 4 and not at 3, so the tests that compare them depend
        // on this value.
        m_camera.m_RunStatus.verbose = 4;
        open_camera();
        // Format turns the configured 16 x 12 into the snap size, so it must follow the size,
        // depth and subsample settings and the open. With subsample 1 the size stays whole, and a
        // frame at 8 bits is 16 * 12 = 192 bytes.
        ASSERT_EQ(m_camera.Format(), KZ_SUCCESS);
        KZSim_ClearCallLog();
        m_sink.clear();
    }

    // Blocks until the transport's log shows the n-th trigger wait on the
    // camera: from then on that wait is blocked and a release reaches it.
    static void await_trigger_wait(int n = 1) {
        // n counts from the last clearing of the log, not from the previous call of this helper. A
        // fatal assertion here leaves only the helper, so the calling test carries on after a
        // missed deadline.
        ASSERT_EQ(KZSim_WaitForCalls("KZ_ArmTriggerWait", kUsbCameraIndex, n, kUsbHandshakeMs), 0);
    }

    // Reads the whole configuration and writes it back with one field changed, so the other
    // settings stay as SetUp made them. After this snap_sync waits for a trigger before each
    // frame; ArmTriggerSnap waits without it.
    void arm() {
        tagKZU_CameraConfig config = m_camera.GetCameraConfig();
        config.armTrigger = 1;
        m_camera.SetCameraConfig(config);
    }

    // Holds 384 bytes, two for each pixel, which is twice what the 8-bit snaps here deliver.
    BYTE m_frame[kWidth * kHeight * 2] = {};
    // Starts at a count no snap reports, so an output that was never written cannot pass for an
    // empty frame.
    int m_bytes = -1;
};

struct SnapCase {
    int code;
    KZResult result;
    int bytes;  // what the transport delivered: nothing when it answered without a frame
};
// A failing code does not imply an empty buffer: the transfer error comes with all 192 bytes. Two
// different codes, failure and not supported, share KZ_FAILURE, so only the message still tells
// them apart.
const SnapCase kSnapCases[] = {
    {KZUSB_SUCCESS, KZ_SUCCESS, kWidth* kHeight},
    {KZUSB_FAILURE, KZ_FAILURE, 0},
    {KZUSB_TIME_OUT, KZ_ERR_TIMEOUT, 0},
    {KZUSB_NOT_SUPPORTED, KZ_FAILURE, 0},
    {KZUSB_TRANSFER_ERROR, KZ_ERR_TRANSFER, kWidth* kHeight},
};

TEST_F(SnapTest, SnapSyncMapsTheTransportResultAndCountsEveryFrame) {
    int number = 0;
    for (const SnapCase& c : kSnapCases) {
        SCOPED_TRACE(c.code);
        m_sink.clear();
        // Success is what the transport answers by itself, so only the other codes are injected,
        // each for a single call so that it cannot leak into the next case.
        if (c.code != KZUSB_SUCCESS) {
            ASSERT_EQ(KZSim_InjectResult(kUsbCameraIndex, "KZ_SnapBulkImage", c.code, 1), 0);
        }
        EXPECT_EQ(m_camera.snap_sync(m_frame, m_bytes), c.result);
        EXPECT_EQ(m_bytes, c.bytes);
        EXPECT_EQ(m_camera.m_nSnapCount.load(), number + 1);
        // The line carries the count before the snap and the counter the count after it: the first
        // snap prints <000000> and leaves 1. Failed snaps on the open camera advance the number
        // too.
        EXPECT_THAT(lines(), ElementsAre(kztest::printed("<%.6d> KZ_SnapBulkImage(3,16,12,8,pBuf,BR)...BR=%d......"
                                                         "[RET#%d]",
                                                         number, c.bytes, c.code)));
        // The message carries the transport's own code, while snap_sync returns the KZResult
        // mapped from it.
        EXPECT_EQ(m_sink.messages().at(0).result, c.code);
        ++number;
    }
    const std::vector<tagKZSimCall> snaps = usb_calls("KZ_SnapBulkImage");
    ASSERT_EQ(snaps.size(), std::size(kSnapCases));
    EXPECT_THAT(kztest::usb_call_args(snaps[0]), ElementsAre(kWidth, kHeight, 8));
}

TEST_F(SnapTest, SnapSyncDeliversTheFrameOfTheSnapSize) {
    ASSERT_EQ(m_camera.snap_sync(m_frame, m_bytes), KZ_SUCCESS);
    ASSERT_EQ(m_camera.snap_sync(m_frame, m_bytes), KZ_SUCCESS);
    // Frames count from 0 at the open, so the second snap into the same buffer must carry 1. The
    // reference picture below is rendered for that same number, otherwise the comparison would
    // fail.
    EXPECT_EQ(KZSim_ReadFrameCounter(m_frame, 8, 0), 1u) << "the second frame since the open";
    BYTE expected[kWidth * kHeight];
    ASSERT_EQ(KZSim_RenderFrame(kUsbCameraIndex, kWidth, kHeight, 8, 0, 1, expected), 0);
    EXPECT_EQ(std::memcmp(m_frame, expected, sizeof expected), 0);
}

TEST_F(SnapTest, NumberingStartsAgainAtEveryOpen) {
    ASSERT_EQ(m_camera.snap_sync(m_frame, m_bytes), KZ_SUCCESS);
    ASSERT_EQ(m_camera.snap_sync(m_frame, m_bytes), KZ_SUCCESS);
    ASSERT_TRUE(m_camera.Close());
    // Without the reopening the third snap would print <000002>. Format is not called again, yet
    // the expected line still shows 16,12,8, so the snap size outlives the close.
    ASSERT_EQ(m_camera.Open(), KZ_SUCCESS);
    m_sink.clear();
    ASSERT_EQ(m_camera.snap_sync(m_frame, m_bytes), KZ_SUCCESS);
    EXPECT_THAT(lines(), ElementsAre("<000000> KZ_SnapBulkImage(3,16,12,8,pBuf,BR)...BR=192......[RET#0]"));
}

TEST_F(SnapTest, QuietBelowVerbosityFourAndWithoutTheOpenTest) {
    m_camera.m_RunStatus.verbose = 3;
    EXPECT_EQ(m_camera.snap_sync(m_frame, m_bytes), KZ_SUCCESS);
    EXPECT_TRUE(lines().empty());

    // A closed camera still calls the transport, which refuses.
    ASSERT_TRUE(m_camera.Close());
    // Drops the successful snap from the log, so that the single call found below is the one made
    // on the closed camera.
    KZSim_ClearCallLog();
    EXPECT_EQ(m_camera.snap_sync(m_frame, m_bytes), KZ_FAILURE);
    EXPECT_EQ(usb_calls("KZ_SnapBulkImage").size(), 1u);
    // Two snaps have run on this object by now, one on each side of the close, yet the count reads
    // 1; it is not a total of the calls made.
    EXPECT_EQ(m_camera.m_nSnapCount.load(), 1);
}

TEST_F(SnapTest, ArmTriggerSnapWaitsWhateverTheConfigurationSays) {
    // The snap blocks until the trigger fires, so it needs a thread of its own. armTrigger is not
    // set here, which shows that ArmTriggerSnap does not consult it.
    Background snap([this] { return m_camera.ArmTriggerSnap(m_frame); });
    await_trigger_wait();
    EXPECT_EQ(usb_device_state().triggerWaits, 1);
    EXPECT_TRUE(usb_calls("KZ_SnapBulkImage").empty()) << "no frame before the trigger";
    // Firing comes after await_trigger_wait, when one wait is known to be blocked, and the result
    // 1 matches that one wait.
    ASSERT_EQ(KZSim_FireTrigger(kUsbCameraIndex), 1);
    EXPECT_EQ(snap.join(), KZ_SUCCESS);
    EXPECT_THAT(usb_call_names(), ElementsAre("KZ_ArmTriggerWait", "KZ_SnapBulkImage"));
    EXPECT_EQ(m_camera.m_nSnapCount.load(), 1);
    EXPECT_THAT(lines(),
                ElementsAre("<000000> KZ_SnapBulkImage(3,16,12,8,pBuf,BR) (ArmTrigger)...BR=192......[SUCCESS]"))
        << "the trigger wait itself reports nothing";
}

TEST_F(SnapTest, ArmTriggerSnapPrintsAnUnknownResultAsItsNumber) {
    // An injected result ends the trigger wait at once.
    ASSERT_EQ(KZSim_InjectResult(kUsbCameraIndex, "KZ_ArmTriggerWait", KZUSB_FAILURE, 1), 0);
    // Both injections must be in place before the call, which runs wait and snap in one go on this
    // thread. Code 5 has no text in this method's line and prints as [5], and the method returns
    // KZ_FAILURE where snap_sync maps the same code to KZ_ERR_TRANSFER.
    ASSERT_EQ(KZSim_InjectResult(kUsbCameraIndex, "KZ_SnapBulkImage", KZUSB_TRANSFER_ERROR, 1), 0);
    EXPECT_EQ(m_camera.ArmTriggerSnap(m_frame), KZ_FAILURE) << "the wait's failure is dropped, the snap's is not";
    EXPECT_THAT(lines(), ElementsAre("<000000> KZ_SnapBulkImage(3,16,12,8,pBuf,BR) (ArmTrigger)...BR=192......[5]"));
    EXPECT_EQ(m_sink.messages().at(0).result, KZUSB_TRANSFER_ERROR);
}

TEST_F(SnapTest, ArmedSnapsWaitForEveryTrigger) {
    arm();
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        Background snap([this] { return m_camera.snap_sync(m_frame, m_bytes); });
        // The log is not cleared between rounds, so round n looks for the n-th wait. At that point
        // n - 1 snaps are logged: none in the first round, one in the second.
        await_trigger_wait(n);
        EXPECT_EQ(usb_calls("KZ_SnapBulkImage").size(), static_cast<std::size_t>(n - 1));
        ASSERT_EQ(KZSim_FireTrigger(kUsbCameraIndex), 1);
        EXPECT_EQ(snap.join(), KZ_SUCCESS);
    }
    EXPECT_EQ(m_camera.GetCameraConfig().armTrigger, 1) << "a trigger does not disarm";
    EXPECT_THAT(lines(), ElementsAre("[CAM=3]: KZ_ArmTriggerWait ......[RET#0]",
                                     "<000000> KZ_SnapBulkImage(3,16,12,8,pBuf,BR)...BR=192......[RET#0]",
                                     "[CAM=3]: KZ_ArmTriggerWait ......[RET#0]",
                                     "<000001> KZ_SnapBulkImage(3,16,12,8,pBuf,BR)...BR=192......[RET#0]"));
}

TEST_F(SnapTest, DisarmFromAnotherThreadReleasesTheWaitAndLaterSnapsDoNotWait) {
    arm();
    Background snap([this] { return m_camera.snap_sync(m_frame, m_bytes); });
    await_trigger_wait();

    // This success does not report the transport's answer, which arrives later as the disarm
    // thread's message.
    EXPECT_EQ(m_camera.DisarmTrigger(), KZ_SUCCESS);
    EXPECT_EQ(snap.join(), KZ_SUCCESS) << "the released wait's result is ignored; the snap proceeds";
    EXPECT_EQ(m_bytes, kWidth * kHeight);

    // The disarm thread's line comes after its clearing of armTrigger, and
    // the sink's lock orders the two for this thread.
    ASSERT_TRUE(m_sink.wait_for_messages(3, kHandshake));
    EXPECT_EQ(m_camera.GetCameraConfig().armTrigger, 0);
    EXPECT_THAT(lines(), UnorderedElementsAre("[CAM=3]: KZ_ArmTriggerWait ......[RET#1]",
                                              "<000000> KZ_SnapBulkImage(3,16,12,8,pBuf,BR)...BR=192......[RET#0]",
                                              "[CAM=3]: Disarm Trigger.........[SUCCESS]"));

    // Run on a thread of its own, so that a snap that wrongly waits fails
    // the test at the deadline instead of hanging it.
    Background later([this] { return m_camera.snap_sync(m_frame, m_bytes); });
    ASSERT_EQ(KZSim_WaitForCalls("KZ_SnapBulkImage", kUsbCameraIndex, 2, kUsbHandshakeMs), 0)
        << "the next snap waits for the trigger";
    EXPECT_EQ(later.join(), KZ_SUCCESS);
    // Two snaps but one trigger wait: the second snap found armTrigger cleared and went straight
    // to the frame.
    EXPECT_EQ(usb_calls("KZ_ArmTriggerWait").size(), 1u) << "the next snap did not wait";
    EXPECT_EQ(usb_calls("KZ_DisarmTrigger").size(), 1u);
    EXPECT_EQ(usb_calls("KZ_SnapBulkImage").size(), 2u);
}

TEST_F(UsbCameraTest, ArmTriggerWaitReportsItsResultAsANumber) {
    open_camera();
    Background wait([this] { return m_camera.ArmTriggerWait(); });
    ASSERT_EQ(KZSim_WaitForCalls("KZ_ArmTriggerWait", kUsbCameraIndex, 1, kUsbHandshakeMs), 0);
    ASSERT_EQ(KZSim_FireTrigger(kUsbCameraIndex), 1);
    EXPECT_EQ(wait.join(), KZ_SUCCESS);

    ASSERT_EQ(KZSim_InjectResult(kUsbCameraIndex, "KZ_ArmTriggerWait", KZUSB_TIME_OUT, 1), 0);
    // The injected time-out ends the wait at once, so no second thread is needed. This method
    // returns KZ_FAILURE for it, where snap_sync returns KZ_ERR_TIMEOUT for a timed-out snap.
    EXPECT_EQ(m_camera.ArmTriggerWait(), KZ_FAILURE);
    EXPECT_THAT(lines(),
                ElementsAre("[CAM=3]: KZ_ArmTriggerWait ......[RET#0]", "[CAM=3]: KZ_ArmTriggerWait ......[RET#2]"));
}

TEST_F(UsbCameraTest, EachDisarmWaitsForThePreviousThread) {
    InspectedCamera camera(kUsbCameraIndex);
    camera.SetEventHandle(&m_sink);
    camera.m_CameraConfig.armTrigger = 1;
    // Marks the first disarm only. The second gets the closed camera's plain failure, so the two
    // lines differ and their order shows which thread ran first.
    ASSERT_EQ(KZSim_InjectResult(kUsbCameraIndex, "KZ_DisarmTrigger", KZUSB_NOT_SUPPORTED, 1), 0);
    EXPECT_EQ(camera.DisarmTrigger(), KZ_SUCCESS);
    ASSERT_NE(camera.disarm_thread(), nullptr);
    EXPECT_EQ(camera.DisarmTrigger(), KZ_SUCCESS);
    // The first thread ended before the second began, so its line is there.
    EXPECT_GE(m_sink.messages().size(), 1u);
    ASSERT_TRUE(m_sink.wait_for_messages(2, kHandshake));
    EXPECT_THAT(lines(), ElementsAre("[CAM=3]: Disarm Trigger.........[NOT SUPPORTED]",
                                     "[CAM=3]: Disarm Trigger.........[FAILURE]"))
        << "a closed camera still disarms; the transport refuses";
    EXPECT_EQ(usb_calls("KZ_DisarmTrigger").size(), 2u);
}

TEST_F(UsbCameraTest, NoDisarmThreadOutlivesItsCamera) {
    // Every disarm thread touches its camera; the sanitizer builds would
    // catch one that ran on after the object was gone.
    for (int n = 0; n < 8; ++n) {
        auto camera = std::make_unique<CKZUSB0000>(kUsbCameraIndex);
        camera->SetEventHandle(&m_sink);
        camera->m_CameraConfig.armTrigger = 1;
        EXPECT_EQ(camera->DisarmTrigger(), KZ_SUCCESS);
        camera.reset();
        // The sink is never cleared, so round n must show n + 1 messages. The exact count is read
        // without any waiting, which holds only if destroying the camera waited for its thread.
        EXPECT_EQ(m_sink.messages().size(), static_cast<std::size_t>(n + 1)) << "the destructor waited";
    }
}

TEST_F(UsbCameraTest, ACopySharesNoDisarmThread) {
    InspectedCamera source(kUsbCameraIndex);
    source.SetEventHandle(&m_sink);
    source.m_CameraConfig.armTrigger = 1;
    ASSERT_EQ(source.DisarmTrigger(), KZ_SUCCESS);

    // Copying happens while the source's disarm may still be running. The copy must wait for it
    // and start with no handle, or two objects would treat one thread as their own.
    const InspectedCamera copy(source);
    EXPECT_EQ(copy.disarm_thread(), nullptr);
    EXPECT_EQ(copy.GetCameraConfig().armTrigger, 0) << "the copy waited for the source's disarm";

    InspectedCamera assigned(kUsbCameraIndex);
    assigned.SetEventHandle(&m_sink);
    // Gives the target a thread of its own, so the assignment has one to finish before it takes
    // over the source's settings.
    ASSERT_EQ(assigned.DisarmTrigger(), KZ_SUCCESS);
    assigned = source;
    EXPECT_EQ(assigned.disarm_thread(), nullptr) << "its own thread was joined, the source's not taken";
    EXPECT_NE(source.disarm_thread(), nullptr);
    // One message for each of the two disarms: copying and assigning start none. No wait is needed
    // because both threads have ended by now.
    EXPECT_EQ(m_sink.messages().size(), 2u);
}

}  // namespace
