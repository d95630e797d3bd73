// Tests of the camera manager's live display against the simulated bus: start and stop, the changes that stop
// and restart it, the display switch, the trigger, profile and pipeline operations, black references and saves.
#include "kzmanager.h"

#include "kzhandles.h"

#include "cam_manager_support.h"
#include "image_test_files.h"
#include "manager_support.h"
#include "temp_path.h"
#include "usb_model_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace {

using kztest::context_of;
using kztest::device_state;
using kztest::kLivePeriodUs;
using kztest::kSmallHeight;
using kztest::kSmallWidth;
using kztest::ManagerSink;
using kztest::raw_frame_of;
using kztest::rendered_frame;
using kztest::returns_in_time;
using kztest::saw_calls;
using kztest::small_record;

using Event = ManagerSink::Event;

constexpr int kIndex = 0;

// The live bus and manager, with the clock a test's capture path needs.
class CamManagerLiveTest : public kztest::LiveCameraManagerTest {
protected:
    void Create(const tagKZUCConfig& record) { ASSERT_EQ(manager->CreateCamera(false, &sink, &record), 0); }

    // The clock for live display on the path it takes (see use_clock_for).
    void clock_for(bool streaming) {
        kztest::use_clock_for(kIndex, streaming);
        m_granted = streaming;
    }
    // Live display shows `count` more frames.
    testing::AssertionResult show(std::size_t count) { return kztest::show_frames(sink, kIndex, count, m_granted); }

    // Live display with a few frames shown, and a sink that has forgotten
    // everything before.
    void go_live() {
        manager->Ctrl_StartLive();
        ASSERT_TRUE(show(2));
        sink.clear();
    }

    CKZUSB0000* camera() { return static_cast<CKZUSB0000*>(manager->GetXCamera()); }

    bool m_granted = false;
};

// Where the first event with `code` stands at or after `from`; the end when none does.
std::size_t find_event(const std::vector<Event>& events, int code, std::size_t from = 0) {
    for (std::size_t i = from; i < events.size(); ++i) {
        if (events[i].code == code) return i;
    }
    return events.size();
}

// The frame numbers of the frame-ready notifications, in order.
std::vector<unsigned> frame_numbers(const std::vector<Event>& events) {
    std::vector<unsigned> numbers;
    for (const Event& e : events) {
        if (e.code == KZ_NOTIFY_FRAME_READY) numbers.push_back(e.frame);
    }
    return numbers;
}

testing::AssertionResult strictly_increasing(const std::vector<unsigned>& numbers) {
    for (std::size_t i = 1; i < numbers.size(); ++i) {
        if (numbers[i] <= numbers[i - 1]) {
            return testing::AssertionFailure() << "frame " << numbers[i] << " shown after frame " << numbers[i - 1];
        }
    }
    return testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------
// Start and stop

struct LiveCase {
    const char* name;
    int mode;
    int depth;
    int snapMode;
};

const LiveCase kLiveCases[] = {
    {"snap loop, mono 8 bits", KZ_COLOR_MODE_MONO, 8, KZ_SNAP_MODE_SYNC},
    {"snap loop, colour 12 bits", KZ_COLOR_MODE_COLOR, 12, KZ_SNAP_MODE_SYNC},
    {"stream, mono 8 bits", KZ_COLOR_MODE_MONO, 8, KZ_SNAP_MODE_STREAM},
    {"stream, mono 12 bits", KZ_COLOR_MODE_MONO, 12, KZ_SNAP_MODE_STREAM},
    {"stream, colour 12 bits", KZ_COLOR_MODE_COLOR, 12, KZ_SNAP_MODE_STREAM},
};

void PrintTo(const LiveCase& c, std::ostream* os) { *os << c.name; }

class Live : public CamManagerLiveTest, public testing::WithParamInterface<LiveCase> {};

// Live display notifies 17 once both threads run and 18 once both have
// stopped; the display thread shows the camera's frames, newest last and each
// one whole, in the configured format.
TEST_P(Live, StartsAndStopsWithTheNotificationsAroundIt) {
    const LiveCase& c = GetParam();
    clock_for(c.snapMode == KZ_SNAP_MODE_STREAM);
    Create(small_record(KZ_MODEL_VOLE_COLOR, c.mode, c.depth, c.snapMode));
    sink.clear();
    sink.keep_frames();

    manager->Ctrl_StartLive();
    // The display thread runs before 17 is sent, so frames may come first.
    auto events = sink.events();
    const auto liveOn =
        std::find_if(events.begin(), events.end(), [](const Event& e) { return e.code != KZ_NOTIFY_FRAME_READY; });
    ASSERT_NE(liveOn, events.end());
    EXPECT_EQ(liveOn->code, KZ_NOTIFY_LIVE_ON);
    EXPECT_EQ(liveOn->param, 0);
    EXPECT_EQ(liveOn->value, manager->GetXCamera());
    EXPECT_TRUE(liveOn->onCallerThread);
    EXPECT_EQ(manager->Info_Status(), CORVObjectManager::STATUS_LIVE);
    ASSERT_TRUE(show(4));

    manager->Ctrl_StartLive();
    EXPECT_EQ(sink.state_codes(), std::vector<int>{KZ_NOTIFY_LIVE_ON}) << "a second start sends nothing";
    ASSERT_TRUE(show(2)) << "and the display goes on";
    if (c.snapMode == KZ_SNAP_MODE_STREAM) {
        EXPECT_EQ(KZSim_CountCalls("KZ_SnapBulkLiveStart", kIndex), 1);
        EXPECT_EQ(device_state(kIndex).streaming, 1);
    } else {
        EXPECT_EQ(KZSim_CountCalls("KZ_SnapBulkLiveStart", kIndex), 0);
    }

    manager->Ctrl_StopLive();
    events = sink.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().code, KZ_NOTIFY_LIVE_OFF);
    EXPECT_EQ(events.back().value, nullptr);
    EXPECT_TRUE(events.back().onCallerThread);
    EXPECT_EQ(sink.state_codes(), (std::vector<int>{KZ_NOTIFY_LIVE_ON, KZ_NOTIFY_LIVE_OFF}));
    EXPECT_EQ(manager->Info_Status(), CORVObjectManager::STATUS_IDLE);
    EXPECT_EQ(manager->get_ippl()->m_nState.load(), CKZLiveTask::LIVE_STOPPED);
    EXPECT_EQ(device_state(kIndex).streaming, 0);

    const std::vector<Event> frames = sink.frames();
    EXPECT_TRUE(strictly_increasing(frame_numbers(frames)));
    for (const Event& frame : frames) {
        SCOPED_TRACE(testing::Message() << "frame " << frame.frame);
        EXPECT_FALSE(frame.onCallerThread) << "shown by the display thread";
        EXPECT_EQ(frame.rawWidth, kSmallWidth);
        EXPECT_EQ(frame.rawHeight, kSmallHeight);
        EXPECT_EQ(frame.rawDepth, c.depth);
        EXPECT_EQ(frame.dibBits, c.mode == KZ_COLOR_MODE_MONO ? 8 : 24);
        EXPECT_TRUE(frame.raw == rendered_frame(kIndex, kSmallWidth, kSmallHeight, c.depth, frame.frame))
            << "the frame as the camera rendered it";
    }

    // Stopping what is stopped still reports it.
    manager->Ctrl_StopLive();
    EXPECT_EQ(sink.state_codes(), (std::vector<int>{KZ_NOTIFY_LIVE_ON, KZ_NOTIFY_LIVE_OFF, KZ_NOTIFY_LIVE_OFF}));
    EXPECT_EQ(sink.frame_count(), frames.size()) << "nothing is shown after the stop";

    // Live display can start again.
    manager->Ctrl_StartLive();
    ASSERT_TRUE(show(1));
    EXPECT_GT(sink.frames().back().frame, frames.back().frame);
    manager->Ctrl_StopLive();
}

INSTANTIATE_TEST_SUITE_P(Modes, Live, testing::ValuesIn(kLiveCases), kztest::case_name<LiveCase>);

// ---------------------------------------------------------------------------
// Changes that stop and restart live display

struct ChangeCase {
    const char* name;
    bool live;
    int snapMode;
    std::function<void(CORVCamManager&)> change;
    std::vector<int> codes;
    // What every frame shown after the change must satisfy.
    std::function<bool(const Event&)> newFormat;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

const tagKZU_CAMIFFormat kWindow12 = {48, 32, 12, 1, 0, 8, 4, KZ_COLOR_SPACE_DEFAULT};

bool is_colour(const Event& e) { return e.dibBits == 24; }
bool is_window12(const Event& e) {
    return e.rawWidth == 48 && e.rawHeight == 32 && e.rawDepth == 12 && e.dibWidth == 48 && e.dibHeight == -32;
}

const auto kToColour = [](CORVCamManager& m) { m.Op_ChangeColorMode(KZ_COLOR_MODE_COLOR); };
const auto kToWindow12 = [](CORVCamManager& m) { m.Cam_Change_Format(kWindow12); };
const std::vector<int> kOff = {KZ_NOTIFY_LIVE_OFF};
const std::vector<int> kOffOn = {KZ_NOTIFY_LIVE_OFF, KZ_NOTIFY_LIVE_ON};
const std::vector<int> kOffFormat = {KZ_NOTIFY_LIVE_OFF, KZ_NOTIFY_FORMAT_CHANGED};
const std::vector<int> kOffFormatOn = {KZ_NOTIFY_LIVE_OFF, KZ_NOTIFY_FORMAT_CHANGED, KZ_NOTIFY_LIVE_ON};

const ChangeCase kChangeCases[] = {
    {"colour mode while idle", false, KZ_SNAP_MODE_SYNC, kToColour, kOff, is_colour},
    {"colour mode while live", true, KZ_SNAP_MODE_SYNC, kToColour, kOffOn, is_colour},
    {"colour mode while streaming", true, KZ_SNAP_MODE_STREAM, kToColour, kOffOn, is_colour},
    {"the same colour mode while live",
     true,
     KZ_SNAP_MODE_SYNC,
     [](CORVCamManager& m) { m.Op_ChangeColorMode(KZ_COLOR_MODE_MONO); },
     {},
     [](const Event& e) { return e.dibBits == 8; }},
    {"format while idle", false, KZ_SNAP_MODE_SYNC, kToWindow12, kOffFormat, is_window12},
    {"format while live", true, KZ_SNAP_MODE_SYNC, kToWindow12, kOffFormatOn, is_window12},
    {"format while streaming", true, KZ_SNAP_MODE_STREAM, kToWindow12, kOffFormatOn, is_window12},
    {"format while live with the display off",
     true,
     KZ_SNAP_MODE_SYNC,
     [](CORVCamManager& m) {
         m.Op_Enable_Display(false);
         m.Cam_Change_Format(kWindow12);
         m.Op_Enable_Display(true);
     },
     {KZ_NOTIFY_DISPLAY_SWITCHED, KZ_NOTIFY_LIVE_OFF, KZ_NOTIFY_FORMAT_CHANGED, KZ_NOTIFY_LIVE_ON,
      KZ_NOTIFY_DISPLAY_SWITCHED},
     is_window12},
};

class Change : public CamManagerLiveTest, public testing::WithParamInterface<ChangeCase> {};

// Idle, a change stops nothing and notifies 18 (and 11 for a format); live, it
// stops both threads, notifies 18, 11 for a format, restarts and notifies 17,
// and shows no frame between 18 and 17; every frame after it is in the new
// format.
TEST_P(Change, StopsAndRestartsWhatRanWithTheNotificationsInOrder) {
    const ChangeCase& c = GetParam();
    clock_for(c.live && c.snapMode == KZ_SNAP_MODE_STREAM);
    Create(small_record(KZ_MODEL_VOLE_COLOR, KZ_COLOR_MODE_MONO, 8, c.snapMode));
    if (c.live) go_live();
    sink.clear();
    c.change(*manager);
    EXPECT_EQ(sink.state_codes(), c.codes);
    EXPECT_EQ(manager->Info_Status(), c.live ? CORVObjectManager::STATUS_LIVE : CORVObjectManager::STATUS_IDLE);

    if (c.live) {
        ASSERT_TRUE(show(3));
        manager->Ctrl_StopLive();
    } else {
        EXPECT_EQ(sink.frame_count(), 0u);
        ASSERT_EQ(manager->Ctrl_Snap(), KZ_SUCCESS);
    }
    const std::vector<Event> events = sink.events();
    const std::size_t off = find_event(events, KZ_NOTIFY_LIVE_OFF);
    const std::size_t on = find_event(events, KZ_NOTIFY_LIVE_ON, off);
    if (c.live && !c.codes.empty()) {
        ASSERT_LT(on, events.size());
        for (std::size_t i = off; i < on; ++i) {
            EXPECT_NE(events[i].code, KZ_NOTIFY_FRAME_READY) << "a frame shown between live-off and live-on";
        }
    }
    const std::size_t changed = c.codes.empty() ? 0 : (c.live ? on : off);
    std::size_t after = 0;
    for (std::size_t i = changed; i < events.size(); ++i) {
        if (events[i].code != KZ_NOTIFY_FRAME_READY) continue;
        ++after;
        EXPECT_TRUE(c.newFormat(events[i]))
            << "frame " << events[i].frame << ": " << events[i].rawWidth << " x " << events[i].rawHeight << " at "
            << events[i].rawDepth << " bits, " << events[i].dibBits << "-bit bitmap";
    }
    EXPECT_GT(after, 0u);
    EXPECT_TRUE(strictly_increasing(frame_numbers(events)));
}

INSTANTIATE_TEST_SUITE_P(Changes, Change, testing::ValuesIn(kChangeCases), kztest::case_name<ChangeCase>);

// The snap mode changes only while idle, and chooses the path the next live
// display takes: the transport's stream for snap mode 1, the snap loop else.
TEST_F(CamManagerLiveTest, TheSnapModeChangesOnlyWhileIdle) {
    Create(small_record(KZ_MODEL_VOLE_COLOR, KZ_COLOR_MODE_MONO, 12));
    sink.clear();
    manager->Op_ChangeSnapMode(KZ_SNAP_MODE_STREAM);
    EXPECT_EQ(manager->GetXCamera()->GetRunStatus().snapMode, KZ_SNAP_MODE_STREAM);
    EXPECT_EQ(context_of(*manager).runStatus.snapMode, KZ_SNAP_MODE_STREAM);
    EXPECT_TRUE(sink.codes().empty()) << "nothing is stopped or notified";

    sink.keep_frames();
    clock_for(true);
    manager->Ctrl_StartLive();
    ASSERT_TRUE(show(2));
    EXPECT_EQ(KZSim_CountCalls("KZ_SnapBulkLiveStart", kIndex), 1);

    manager->Op_ChangeSnapMode(KZ_SNAP_MODE_SYNC);
    EXPECT_EQ(manager->GetXCamera()->GetRunStatus().snapMode, KZ_SNAP_MODE_STREAM) << "ignored while live";
    EXPECT_EQ(device_state(kIndex).streaming, 1);
    ASSERT_TRUE(show(2));
    manager->Ctrl_StopLive();
    clock_for(false);

    // A snap in between takes the sync path, and back in the snap loop the
    // 12-bit frames need no rearranging.
    ASSERT_EQ(manager->Ctrl_Snap(), KZ_SUCCESS);
    manager->Op_ChangeSnapMode(KZ_SNAP_MODE_SYNC);
    KZSim_ClearCallLog();
    manager->Ctrl_StartLive();
    ASSERT_TRUE(show(3));
    manager->Ctrl_StopLive();
    EXPECT_EQ(KZSim_CountCalls("KZ_SnapBulkLiveStart", kIndex), 0);
    for (const Event& frame : sink.frames()) {
        EXPECT_TRUE(frame.raw == rendered_frame(kIndex, kSmallWidth, kSmallHeight, 12, frame.frame))
            << "frame " << frame.frame;
    }
    EXPECT_EQ(sink.state_codes(),
              (std::vector<int>{KZ_NOTIFY_LIVE_ON, KZ_NOTIFY_LIVE_OFF, KZ_NOTIFY_LIVE_ON, KZ_NOTIFY_LIVE_OFF}));
}

// With a window off the origin or a subsample factor, live display shows
// frames of the snap size, each whole.
TEST_F(CamManagerLiveTest, WindowedAndSubsampledFormatsShowFramesOfTheSnapSize) {
    struct Case {
        const char* name;
        tagKZU_CAMIFFormat format;
        int snapMode;
        int width;
        int height;
    };
    const Case kCases[] = {
        {"snap loop, subsampled by 2", {64, 48, 8, 2, 0, 0, 0, KZ_COLOR_SPACE_DEFAULT}, KZ_SNAP_MODE_SYNC, 32, 24},
        {"snap loop, 12 bits subsampled by 4",
         {64, 48, 12, 4, 0, 8, 4, KZ_COLOR_SPACE_DEFAULT},
         KZ_SNAP_MODE_SYNC,
         16,
         12},
        {"snap loop, window off the origin",
         {48, 32, 8, 1, 0, 16, 8, KZ_COLOR_SPACE_DEFAULT},
         KZ_SNAP_MODE_SYNC,
         48,
         32},
        {"stream, window off the origin",
         {48, 32, 12, 1, 0, 16, 8, KZ_COLOR_SPACE_DEFAULT},
         KZ_SNAP_MODE_STREAM,
         48,
         32},
    };
    for (const Case& c : kCases) {
        for (const int mode : {KZ_COLOR_MODE_MONO, KZ_COLOR_MODE_COLOR}) {
            SCOPED_TRACE(testing::Message() << c.name << ", colour mode " << mode);
            clock_for(c.snapMode == KZ_SNAP_MODE_STREAM);
            manager = std::make_unique<CORVCamManager>(&sink);
            Create(small_record(KZ_MODEL_VOLE_COLOR, mode, 8, c.snapMode));
            manager->Cam_Change_Format(c.format);
            sink.clear();
            sink.keep_frames();
            manager->Ctrl_StartLive();
            ASSERT_TRUE(show(3));
            manager->Ctrl_StopLive();
            for (const Event& frame : sink.frames()) {
                SCOPED_TRACE(testing::Message() << "frame " << frame.frame);
                EXPECT_EQ(frame.rawWidth, c.width);
                EXPECT_EQ(frame.rawHeight, c.height);
                EXPECT_EQ(frame.dibWidth, c.width);
                EXPECT_EQ(frame.dibHeight, -c.height);
                EXPECT_TRUE(frame.raw == rendered_frame(kIndex, c.width, c.height, c.format.bitDepth, frame.frame));
            }
            manager.reset();
        }
    }
}

// ---------------------------------------------------------------------------
// The display switch

TEST_F(CamManagerLiveTest, TheDisplaySwitchStopsAndStartsOnlyTheDisplayThread) {
    Create(small_record(KZ_MODEL_VOLE_COLOR, KZ_COLOR_MODE_MONO));
    go_live();
    manager->Op_Enable_Display(false);
    auto events = sink.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().code, KZ_NOTIFY_DISPLAY_SWITCHED);
    EXPECT_EQ(events.back().param, 0);
    EXPECT_EQ(events.back().value, nullptr);
    EXPECT_FALSE(manager->Info_Enable_Display());
    EXPECT_EQ(manager->Info_Status(), CORVObjectManager::STATUS_LIVE);
    EXPECT_EQ(manager->get_ippl()->m_nState.load(), CKZLiveTask::LIVE_STOPPED);

    // Capture goes on without a display, and still owns the double buffer.
    const std::size_t shown = sink.frame_count();
    const int snaps = KZSim_CountCalls("KZ_SnapBulkImage", kIndex);
    EXPECT_EQ(manager->Ctrl_Snap(), KZ_FAILURE);
    ASSERT_TRUE(saw_calls("KZ_SnapBulkImage", kIndex, snaps + 3));
    EXPECT_EQ(sink.frame_count(), shown);

    manager->Op_Enable_Display(true);
    events = sink.events();
    EXPECT_EQ(events.back().code, KZ_NOTIFY_DISPLAY_SWITCHED);
    EXPECT_EQ(events.back().param, 1);
    EXPECT_TRUE(manager->Info_Enable_Display());
    ASSERT_TRUE(show(2));
    manager->Ctrl_StopLive();
    EXPECT_EQ(sink.state_codes(),
              (std::vector<int>{KZ_NOTIFY_DISPLAY_SWITCHED, KZ_NOTIFY_DISPLAY_SWITCHED, KZ_NOTIFY_LIVE_OFF}));
    EXPECT_TRUE(strictly_increasing(frame_numbers(sink.events())));
}

// With capture idle there is nothing to display: switching on records the
// setting and notifies, and snaps still take their own frames.
TEST_F(CamManagerLiveTest, TheDisplaySwitchWhileIdleOnlyRecordsTheSetting) {
    Create(small_record(KZ_MODEL_VOLE_COLOR, KZ_COLOR_MODE_MONO));
    sink.clear();
    for (const bool enable : {false, true, true}) {
        SCOPED_TRACE(enable);
        manager->Op_Enable_Display(enable);
        const auto events = sink.events();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().code, KZ_NOTIFY_DISPLAY_SWITCHED);
        EXPECT_EQ(events.back().param, enable ? 1 : 0);
        EXPECT_EQ(manager->Info_Enable_Display(), enable);
        EXPECT_EQ(manager->get_ippl()->m_nState.load(), CKZLiveTask::LIVE_STOPPED);
        EXPECT_EQ(manager->Info_Status(), CORVObjectManager::STATUS_IDLE);

        const std::size_t frames = sink.frame_count();
        ASSERT_TRUE(returns_in_time([&] { EXPECT_EQ(manager->Ctrl_Snap(), KZ_SUCCESS); }, "a snap"));
        EXPECT_EQ(sink.frame_count(), frames + 1);
    }
}

// ---------------------------------------------------------------------------
// The trigger

// Idle, the setting is stored and the next snap obeys it; disarming calls the
// camera's disarm whatever waits.
TEST_F(CamManagerLiveTest, ArmingAndDisarmingWhileIdleStoresTheSettingForTheNextSnap) {
    Create(small_record(KZ_MODEL_VOLE_COLOR, KZ_COLOR_MODE_MONO));
    sink.clear();
    manager->Cam_Change_ArmTrigger(1);
    EXPECT_EQ(camera()->SnapshotCameraConfig().armTrigger, 1);
    EXPECT_EQ(KZSim_CountCalls("KZ_DisarmTrigger", kIndex), 0);
    EXPECT_TRUE(sink.codes().empty());

    auto snapped = std::async(std::launch::async, [&] { return manager->Ctrl_Snap(); });
    ASSERT_TRUE(saw_calls("KZ_ArmTriggerWait", kIndex, 1));
    EXPECT_EQ(KZSim_FireTrigger(kIndex), 1);
    ASSERT_EQ(snapped.wait_for(kztest::kManagerDeadline), std::future_status::ready);
    EXPECT_EQ(snapped.get(), KZ_SUCCESS);
    EXPECT_EQ(sink.frame_count(), 1u);

    manager->Cam_Change_ArmTrigger(0);
    EXPECT_EQ(camera()->SnapshotCameraConfig().armTrigger, 0);
    EXPECT_TRUE(saw_calls("KZ_DisarmTrigger", kIndex, 1)) << "disarmed although nothing waits";
    ASSERT_TRUE(returns_in_time([&] { EXPECT_EQ(manager->Ctrl_Snap(), KZ_SUCCESS); }, "a snap without the trigger"));
    EXPECT_EQ(KZSim_CountCalls("KZ_ArmTriggerWait", kIndex), 1);
    EXPECT_EQ(sink.state_codes(), std::vector<int>{});
}

struct TriggerCase {
    const char* name;
    int snapMode;
    int armedBefore;
};

const TriggerCase kTriggerCases[] = {
    {"snap loop", KZ_SNAP_MODE_SYNC, 0},
    {"stream", KZ_SNAP_MODE_STREAM, 0},
    {"armed snap loop", KZ_SNAP_MODE_SYNC, 1},
    {"armed stream", KZ_SNAP_MODE_STREAM, 1},
};

void PrintTo(const TriggerCase& c, std::ostream* os) { *os << c.name; }

class Trigger : public CamManagerLiveTest, public testing::WithParamInterface<TriggerCase> {};

// Live, a change of the trigger restarts the capture job in the loop the new
// setting implies: the triggered loop when armed, else the stream for snap
// mode 1 or the snap loop. Disarming releases a trigger wait. Neither sends a
// notification, and the display goes on.
TEST_P(Trigger, ALiveChangeRestartsTheCaptureInTheLoopTheSettingImplies) {
    const TriggerCase& c = GetParam();
    const int arm = c.armedBefore ? 0 : 1;
    const bool streamsBefore = c.snapMode == KZ_SNAP_MODE_STREAM && !c.armedBefore;
    const bool streamsAfter = c.snapMode == KZ_SNAP_MODE_STREAM && arm == 0;
    clock_for(streamsBefore || streamsAfter);
    tagKZUCConfig record = small_record(KZ_MODEL_VOLE_COLOR, KZ_COLOR_MODE_MONO, 8, c.snapMode);
    record.cameraConfig.armTrigger = c.armedBefore;
    Create(record);
    sink.clear();
    manager->Ctrl_StartLive();
    if (c.armedBefore) {
        ASSERT_TRUE(saw_calls("KZ_ArmTriggerWait", kIndex, 1)) << "waiting for the trigger";
        // Released by the disarm, the loop's snap takes one more frame.
        if (m_granted) KZSim_AdvanceFrames(kIndex, 1);
    } else {
        ASSERT_TRUE(show(2));
    }
    KZSim_ClearCallLog();
    ASSERT_TRUE(returns_in_time([&] { manager->Cam_Change_ArmTrigger(arm); }, "Cam_Change_ArmTrigger"));
    EXPECT_EQ(camera()->SnapshotCameraConfig().armTrigger, arm);
    EXPECT_EQ(manager->Info_Status(), CORVObjectManager::STATUS_LIVE);
    EXPECT_EQ(sink.state_codes(), std::vector<int>{KZ_NOTIFY_LIVE_ON}) << "nothing but the start";

    if (arm) {
        // Frames now come only with the trigger.
        clock_for(false);
        ASSERT_TRUE(saw_calls("KZ_ArmTriggerWait", kIndex, 1));
        EXPECT_EQ(KZSim_CountCalls("KZ_SnapBulkLiveStart", kIndex), 0);
        const std::size_t shown = sink.frame_count();
        for (int k = 1; k <= 2; ++k) {
            ASSERT_TRUE(saw_calls("KZ_ArmTriggerWait", kIndex, k));
            EXPECT_EQ(sink.frame_count(), shown + k - 1) << "a frame without the trigger";
            EXPECT_EQ(KZSim_FireTrigger(kIndex), 1);
            ASSERT_TRUE(sink.wait_for_frames(shown + k));
        }
    } else {
        EXPECT_GE(KZSim_CountCalls("KZ_DisarmTrigger", kIndex), 1);
        ASSERT_TRUE(show(3)) << "frames without a trigger";
        EXPECT_EQ(KZSim_CountCalls("KZ_SnapBulkLiveStart", kIndex), streamsAfter ? 1 : 0);
        EXPECT_EQ(KZSim_CountCalls("KZ_ArmTriggerWait", kIndex), 0);
    }
    ASSERT_TRUE(returns_in_time([&] { manager->Ctrl_StopLive(); }, "Ctrl_StopLive"));
    EXPECT_EQ(device_state(kIndex).triggerWaits, 0);
    EXPECT_EQ(device_state(kIndex).streaming, 0);
    EXPECT_TRUE(strictly_increasing(frame_numbers(sink.events())));
}

INSTANTIATE_TEST_SUITE_P(Loops, Trigger, testing::ValuesIn(kTriggerCases), kztest::case_name<TriggerCase>);

}  // namespace
