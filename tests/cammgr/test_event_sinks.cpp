// The two ready-made sinks and the live-task base.
#include "kzsinks.h"

#include "kzlivetask.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ConsoleEvent, PrintsMessagesAsOneLineEach) {
    CKZConsoleEvent* sink = CKZConsoleEvent::Instance();
    ASSERT_NE(sink, nullptr);
    testing::internal::CaptureStdout();
    sink->OnCameraMessage(3, "Camera Open", -1);
    sink->OnMessage("[CAM=0]: Set Exposure_Value = 100......[SUCCESS]", 0);
    sink->OnNotify(KZ_NOTIFY_FRAME_READY, 0, sink);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "CAM[3]: Camera Open\n"
              "[CAM=0]: Set Exposure_Value = 100......[SUCCESS]\n");
}

TEST(DefaultEventSink, IgnoresEverything) {
    DefaultEventSink* sink = DefaultEventSink::Instance();
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(sink, DefaultEventSink::Instance()) << "one instance";
    testing::internal::CaptureStdout();
    CKZEvent* asEvent = sink;
    asEvent->OnNotify(KZ_NOTIFY_LIVE_ON, 0, nullptr);
    asEvent->OnMessage("text", 1);
    asEvent->OnCameraMessage(2, "text", 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Notify, CodesHaveTheirValues) {
    EXPECT_EQ(KZ_NOTIFY_FRAME_READY, 10);
    EXPECT_EQ(KZ_NOTIFY_FORMAT_CHANGED, 11);
    EXPECT_EQ(KZ_NOTIFY_LIVE_ON, 17);
    EXPECT_EQ(KZ_NOTIFY_LIVE_OFF, 18);
    EXPECT_EQ(KZ_NOTIFY_DISPLAY_SWITCHED, 19);
}

// Records which operation ran, to show the four slots and their order.
class Task final : public CKZLiveTask {
public:
    void Start_Live() override { calls += "start "; }
    void Stop_Live() override { calls += "stop "; }
    void Pause_Live() override { calls += "pause "; }
    void Resume_Live() override { calls += "resume "; }
    std::string calls;
};

TEST(LiveTask, ConstructsStoppedWithNoStopRequestAndNoSink) {
    Task task;
    EXPECT_EQ(task.m_nState, CKZLiveTask::LIVE_STOPPED);
    EXPECT_EQ(task.m_nStop, 0);
    EXPECT_EQ(task.m_pEvent, nullptr);

    task.m_nState = CKZLiveTask::LIVE_PAUSED;
    task.m_nStop = 1;
    Task copy(task);
    EXPECT_EQ(copy.m_nState, 2) << "a copy takes the current values";
    EXPECT_EQ(copy.m_nStop, 1);

    CKZLiveTask& base = task;
    base.Start_Live();
    base.Stop_Live();
    base.Pause_Live();
    base.Resume_Live();
    EXPECT_EQ(task.calls, "start stop pause resume ");
}

}  // namespace
