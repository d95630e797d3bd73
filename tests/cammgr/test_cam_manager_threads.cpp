// The camera manager beside its threads: sinks that wait for a UI thread, snaps and grabs during live capture, trigger changes, an idle display.
#include "kzmanager.h"

#include "kzconfig.h"
#include "kzlogstream.h"
#include "kzreader.h"
#include "manager_support.h"
#include "temp_path.h"
#include "usblink.h"
#include "usblink_sim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::chrono::seconds kDeadline{20};
constexpr int kColourIndex = 0;  // the default bus's colour camera
constexpr int kMonoIndex = 1;    // and its monochrome one
constexpr int kWidth = 32;
constexpr int kHeight = 16;

// Opens the manager's double buffer to the tests.
class Manager : public CORVCamManager {
public:
    using CORVCamManager::CORVCamManager;
    CVFEDualBuffer& dual_buffer() { return m_DualBuffer; }
    CKZUSBCaptureJob& job() { return m_CaptureJob; }
};

// Records the notifications and, for every frame-ready one, a copy of the
// raw frame; a frame hook may run on the display thread first.
class Sink final : public CKZEvent {
public:
    void OnNotify(int code, int, void* value) override {
        std::function<void()> hook;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_codes.push_back(code);
            if (code == KZ_NOTIFY_FRAME_READY && value != nullptr) {
                const auto* ctx = static_cast<const tagKZImagingPipelineContext*>(value);
                const tagKZMonoImage& raw = ctx->imgRaw;
                m_frames.emplace_back(raw.data, raw.data + static_cast<std::size_t>(raw.pitch) * raw.height);
                hook = m_frameHook;
            }
            m_changed.notify_all();
        }
        if (hook) hook();
    }
    void OnMessage(CString, int) override {}
    void OnCameraMessage(int, CString, int) override {}

    void set_frame_hook(std::function<void()> hook) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_frameHook = std::move(hook);
    }
    bool wait_for_frames(std::size_t n) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kDeadline, [&] { return m_frames.size() >= n; });
    }
    std::size_t frames() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames.size();
    }
    std::vector<BYTE> last_frame() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames.empty() ? std::vector<BYTE>{} : m_frames.back();
    }
    std::vector<int> codes() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_codes;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_codes;
    std::vector<std::vector<BYTE>> m_frames;
    std::function<void()> m_frameHook;
};

class CamManagerThreads : public testing::Test {
protected:
    void SetUp() override {
        KZSim_ResetBus();
        // The camera objects report every setting to the log stream.
        ASSERT_EQ(KZU_OpenLogFile(kztest::process_temp_path("manager.log").c_str()), KZ_SUCCESS);
    }
    void TearDown() override {
        KZSim_SetFrameClock(m_index, 0, 0);
        manager.DestroyObject();
        KZU_CloseLogFile();
        KZSim_ResetBus();
    }

    // Creates the camera at `index` (the lowest free ID: index 0, or 1 once
    // 0 is taken) with a small window of its model's defaults.
    void Create(int index, int depth, tagKZU_SnapMode snapMode = KZ_SNAP_MODE_SYNC, bool manualClock = false) {
        m_index = index;
        m_depth = depth;
        KZSim_SetFrameClock(index, 0, manualClock ? 1 : 0);
        if (index == kMonoIndex) {
            const tagKZUCConfig first = small_config(KZ_MODEL_VOLE_COLOR, 8, KZ_SNAP_MODE_SYNC);
            ASSERT_EQ(m_placeholder.CreateCamera(true, nullptr, &first), kColourIndex) << "takes ID 0";
        }
        const KZCameraModel model = index == kColourIndex ? KZ_MODEL_VOLE_COLOR : KZ_MODEL_VOLE_MONO;
        const tagKZUCConfig config = small_config(model, depth, snapMode);
        ASSERT_EQ(manager.CreateCamera(true, &sink, &config), index);
        KZSim_ClearCallLog();
    }

    // The model's defaults with a small window and no corrections.
    static tagKZUCConfig small_config(KZCameraModel model, int depth, tagKZU_SnapMode snapMode) {
        tagKZUCConfig config{};
        KZU_ReadConfig("/nonexistent/kz.cfg", &config, model);
        config.cameraConfig.width = kWidth;
        config.cameraConfig.height = kHeight;
        config.cameraConfig.bitDepth = depth;
        config.cameraConfig.subsample = 1;
        config.runStatus.snapMode = snapMode;
        config.runStatus.colorMode = static_cast<KZColorMode>(0);  // taken from the model
        config.imagingConfig.dpcEnable = 0;
        config.imagingConfig.blackCorrection = 0;
        return config;
    }

    std::vector<BYTE> rendered(unsigned number, bool streamed = false) const {
        std::vector<BYTE> frame(static_cast<std::size_t>(kWidth) * kHeight * (m_depth == 8 ? 1 : 2));
        EXPECT_EQ(KZSim_RenderFrame(m_index, kWidth, kHeight, m_depth, streamed ? 1 : 0, number, frame.data()), 0);
        return frame;
    }
    unsigned counter(const std::vector<BYTE>& frame) const { return KZSim_ReadFrameCounter(frame.data(), m_depth, 0); }
    std::vector<BYTE> black_reference() {
        const tagKZMonoImage& ref = manager.get_ippl()->get_ippl_context()->imgBlackReference;
        return std::vector<BYTE>(ref.data, ref.data + static_cast<std::size_t>(ref.pitch) * ref.height);
    }
    void wait_for_calls(const char* function, int count) {
        ASSERT_EQ(KZSim_WaitForCalls(function, m_index, count, 20000), 0) << count << " x " << function;
    }

    Sink sink;
    Manager m_placeholder;
    Manager manager{&sink};
    int m_index = kColourIndex;
    int m_depth = 8;
};

// A viewer's sink hands every frame to its UI thread and waits until the UI
// has dealt with it; the UI thread meanwhile changes the profile and saves
// the picture, which park the display thread.
TEST_F(CamManagerThreads, ASinkWaitingForTheUiThreadNeverDeadlocksItsChanges) {
    Create(kColourIndex, 12);
    kztest::ManagerUiAnswers answers;
    answers.choose_in_dialog(kztest::process_temp_path("ui.bmp"));
    constexpr int kHandOffs = 6;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<int> handedOff;  // frames the UI has still to deal with
    int dealtWith = 0;
    bool uiDone = false;
    sink.set_frame_hook([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (uiDone) return;
        const int frame = dealtWith + static_cast<int>(handedOff.size());
        handedOff.push_back(frame);
        changed.notify_all();
        changed.wait(lock, [&] { return dealtWith > frame || uiDone; });
    });
    std::thread ui([&] {
        for (int n = 0; n < kHandOffs; ++n) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                if (!changed.wait_for(lock, kDeadline, [&] { return !handedOff.empty(); })) break;
            }
            manager.Ips_Activate_Imaging_Profile(n % 2);
            manager.Ips_Change_SatFactor(1.0f + 0.25f * n);
            manager.File_Save_Bmp();
            std::lock_guard<std::mutex> lock(mutex);
            handedOff.pop_front();
            ++dealtWith;
            changed.notify_all();
        }
        std::lock_guard<std::mutex> lock(mutex);
        uiDone = true;
        changed.notify_all();
    });

    manager.Ctrl_StartLive();
    ui.join();
    EXPECT_EQ(dealtWith, kHandOffs);
    EXPECT_EQ(answers.dialogs().size(), static_cast<std::size_t>(kHandOffs));
    EXPECT_TRUE(answers.error_boxes().empty()) << "every save was written";
    EXPECT_FLOAT_EQ(manager.get_ippl()->get_ippl_context()->imagingProfile.saturationFactor, 2.25f);
    manager.Ctrl_StopLive();
}

// From inside the notification, on the display thread, stopping does not
// wait for itself; the display thread ends with the next stop from outside.
TEST_F(CamManagerThreads, StoppingFromInsideTheNotificationDoesNotWaitForItself) {
    Create(kMonoIndex, 8);
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false;  // the start has returned: the display thread may call
    bool stoppedInside = false;
    sink.set_frame_hook([&] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!armed) return;
            armed = false;
        }
        manager.Ctrl_StopLive();
        std::lock_guard<std::mutex> lock(mutex);
        stoppedInside = true;
        changed.notify_all();
    });
    manager.Ctrl_StartLive();
    {
        // One thread at a time calls the manager: this one hands its turn to
        // the display thread and waits until that is done.
        std::unique_lock<std::mutex> lock(mutex);
        armed = true;
        ASSERT_TRUE(changed.wait_for(lock, kDeadline, [&] { return stoppedInside; }));
    }
    EXPECT_EQ(manager.job().m_nState.load(), CKZLiveTask::LIVE_STOPPED);
    manager.Ctrl_StopLive();
    EXPECT_EQ(manager.get_ippl()->m_nState.load(), CKZLiveTask::LIVE_STOPPED);
    EXPECT_EQ(manager.job().m_nState.load(), CKZLiveTask::LIVE_STOPPED);
}

// A snap during live display would bind the running job anew and run the
// chain beside the display thread: it is refused and the display goes on.
TEST_F(CamManagerThreads, ASnapDuringLiveDisplayIsRefusedAndTheDisplayGoesOn) {
    Create(kMonoIndex, 8);
    manager.Ctrl_StartLive();
    ASSERT_TRUE(sink.wait_for_frames(3));
    const int snapsBefore = KZSim_CountCalls("KZ_SnapBulkImage", m_index);
    EXPECT_EQ(manager.Ctrl_Snap(), KZ_FAILURE);
    ASSERT_TRUE(sink.wait_for_frames(sink.frames() + 3));
    EXPECT_GT(KZSim_CountCalls("KZ_SnapBulkImage", m_index), snapsBefore);
    const std::vector<BYTE> frame = sink.last_frame();
    EXPECT_EQ(frame, rendered(counter(frame))) << "a whole frame of the running capture";
    manager.Ctrl_StopLive();
    EXPECT_EQ(manager.Ctrl_Snap(), KZ_SUCCESS) << "idle again";
}

// With capture idle there is nothing to display: switching the display on
// records it and starts no thread, so a snap's frame goes to the snap.
TEST_F(CamManagerThreads, SwitchingTheDisplayOnWhileIdleLeavesSnapsAlone) {
    Create(kMonoIndex, 8);
    manager.Op_Enable_Display(true);
    EXPECT_EQ(manager.get_ippl()->m_nState.load(), CKZLiveTask::LIVE_STOPPED);
    EXPECT_TRUE(manager.Info_Enable_Display());
    ASSERT_EQ(manager.Ctrl_Snap(), KZ_SUCCESS);
    EXPECT_EQ(sink.frames(), 1u);
    const std::vector<int> codes = sink.codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), KZ_NOTIFY_DISPLAY_SWITCHED), 1);
}

// A colour mode without stages: the display thread waits for frames instead
// of spinning, and a snap shows nothing and says so.
TEST_F(CamManagerThreads, AChainWithoutStagesWaitsAndItsSnapFails) {
    Create(kMonoIndex, 8, KZ_SNAP_MODE_SYNC, true);
    manager.Op_ChangeColorMode(static_cast<KZColorMode>(3));
    KZSim_SetFrameClock(m_index, 0, 0);
    EXPECT_EQ(manager.Ctrl_Snap(), KZ_FAILURE);
    EXPECT_EQ(sink.frames(), 0u);
    KZSim_SetFrameClock(m_index, 0, 1);
    manager.Ctrl_StartLive();
    EXPECT_TRUE(KZ_WaitForWaiters(manager.dual_buffer().m_NewFrameEvent, 1, 20000)) << "waiting, not spinning";
    KZSim_SetFrameClock(m_index, 0, 0);
    manager.Ctrl_StopLive();
}

// Idle, the grab snaps a frame of its own: the double buffer, the pipeline's
// frame and the sink see nothing of it, and subtraction then uses it.
TEST_F(CamManagerThreads, AGrabWhileIdleStoresTheNextFrameAndSubtractionUsesIt) {
    Create(kMonoIndex, 8);
    ASSERT_EQ(manager.Ctrl_Snap(), KZ_SUCCESS);  // frame 0
    const std::vector<int> codesBefore = sink.codes();
    const BYTE* shown = manager.get_ippl()->get_ippl_context()->imgRaw.data;

    manager.Op_Grab_BlackReference();  // frame 1
    EXPECT_EQ(black_reference(), rendered(1));
    EXPECT_EQ(sink.codes(), codesBefore) << "no notification";
    EXPECT_FALSE(manager.dual_buffer().m_bRefresh.load());
    EXPECT_EQ(manager.get_ippl()->get_ippl_context()->imgRaw.data, shown);

    manager.Op_Enable_BlackReference(true);
    ASSERT_EQ(manager.Ctrl_Snap(), KZ_SUCCESS);  // frame 2, less frame 1
    const std::vector<BYTE> frame = rendered(2);
    const std::vector<BYTE> reference = rendered(1);
    std::vector<BYTE> expected(frame.size());
    for (std::size_t i = 0; i < frame.size(); ++i) {
        expected[i] = static_cast<BYTE>(frame[i] > reference[i] ? frame[i] - reference[i] : 0);
    }
    const tagKZImagingPipelineContext* ctx = manager.get_ippl()->get_ippl_context();
    EXPECT_EQ(std::vector<BYTE>(ctx->dib.pixels, ctx->dib.pixels + frame.size()), expected);
}

TEST_F(CamManagerThreads, AFailedGrabLeavesTheReferenceAsItWas) {
    Create(kMonoIndex, 8);
    manager.Op_Grab_BlackReference();
    const std::vector<BYTE> before = black_reference();
    ASSERT_EQ(KZSim_InjectResult(m_index, "KZ_SnapBulkImage", KZUSB_TIME_OUT, 1), 0);
    manager.Op_Grab_BlackReference();
    EXPECT_EQ(black_reference(), before);
}

// Live, the grab takes the next frame of the running capture as delivered,
// before any correction, while the display goes on around it.
TEST_F(CamManagerThreads, AGrabWhileLiveTakesAWholeFrameOfTheRunningCapture) {
    Create(kMonoIndex, 12);
    manager.Op_Enable_BlackReference(true);
    manager.Ctrl_StartLive();
    ASSERT_TRUE(sink.wait_for_frames(2));
    const std::vector<int> codesBefore = sink.codes();
    manager.Op_Grab_BlackReference();
    const std::vector<BYTE> reference = black_reference();
    EXPECT_EQ(reference, rendered(counter(reference)));
    EXPECT_EQ(manager.Info_Status(), CORVObjectManager::STATUS_LIVE);
    ASSERT_TRUE(sink.wait_for_frames(sink.frames() + 2)) << "the display goes on";
    const std::vector<int> codes = sink.codes();
    for (std::size_t i = codesBefore.size(); i < codes.size(); ++i) EXPECT_EQ(codes[i], KZ_NOTIFY_FRAME_READY);
    manager.Ctrl_StopLive();
}

// Arming and disarming while live stops the job, stores the setting and
// starts the loop it implies; disarming a loop that waits for its trigger
// does not hang.
TEST_F(CamManagerThreads, TriggerChangesWhileLiveRestartTheRightLoop) {
    Create(kMonoIndex, 8);
    manager.Ctrl_StartLive();
    ASSERT_TRUE(sink.wait_for_frames(2));
    manager.Cam_Change_ArmTrigger(1);
    EXPECT_EQ(static_cast<CKZUSB0000*>(manager.GetXCamera())->SnapshotCameraConfig().armTrigger, 1);
    wait_for_calls("KZ_ArmTriggerWait", 1);
    const std::size_t shown = sink.frames();
    ASSERT_EQ(KZSim_FireTrigger(m_index), 1);
    ASSERT_TRUE(sink.wait_for_frames(shown + 1));
    wait_for_calls("KZ_ArmTriggerWait", 2);

    manager.Cam_Change_ArmTrigger(0);
    EXPECT_EQ(static_cast<CKZUSB0000*>(manager.GetXCamera())->SnapshotCameraConfig().armTrigger, 0);
    EXPECT_EQ(manager.job().m_nState.load(), CKZLiveTask::LIVE_RUNNING);
    const int snaps = KZSim_CountCalls("KZ_SnapBulkImage", m_index);
    wait_for_calls("KZ_SnapBulkImage", snaps + 2);
    EXPECT_EQ(KZSim_CountCalls("KZ_ArmTriggerWait", m_index), 2) << "snaps without the trigger again";
    ASSERT_TRUE(sink.wait_for_frames(sink.frames() + 1));
    manager.Ctrl_StopLive();
}

// Stopping, and the changes that stop and restart live display, keep the
// camera's trigger setting: the restart waits for the trigger again.
TEST_F(CamManagerThreads, StopsAndRestartsKeepTheTriggerArmed) {
    Create(kColourIndex, 8);
    manager.Cam_Change_ArmTrigger(1);
    manager.Ctrl_StartLive();
    wait_for_calls("KZ_ArmTriggerWait", 1);

    manager.Op_ChangeColorMode(KZ_COLOR_MODE_MONO);
    EXPECT_EQ(static_cast<CKZUSB0000*>(manager.GetXCamera())->SnapshotCameraConfig().armTrigger, 1);
    wait_for_calls("KZ_ArmTriggerWait", 2);

    manager.Ctrl_StopLive();
    EXPECT_EQ(static_cast<CKZUSB0000*>(manager.GetXCamera())->SnapshotCameraConfig().armTrigger, 1);
    manager.Ctrl_StartLive();
    wait_for_calls("KZ_ArmTriggerWait", 3);
    const std::size_t shown = sink.frames();
    ASSERT_EQ(KZSim_FireTrigger(m_index), 1);
    ASSERT_TRUE(sink.wait_for_frames(shown + 1)) << "a triggered frame";
    manager.Ctrl_StopLive();
}

// Profile and pipeline changes from the caller's thread while the display
// thread processes frames; ThreadSanitizer watches every shared member.
TEST_F(CamManagerThreads, ChangesDuringLiveDisplayDoNotRaceWithTheDisplayThread) {
    Create(kColourIndex, 12);
    manager.Ctrl_StartLive();
    ASSERT_TRUE(sink.wait_for_frames(1));
    for (int n = 0; n < 20; ++n) {
        manager.Ips_Change_Bayer(static_cast<KZBayerPhase>(n % 4), static_cast<KZBayerInterpAlgorithm>(n % 2));
        // The display thread writes the gains it derives into this profile.
        CKZImagingPipeline::lock_camera_profile();
        tagKZU_ImagingProfile profile = manager.GetXCamera()->GetImagingProfile();
        CKZImagingPipeline::unlock_camera_profile();
        profile.globalGain = 1.0f + 0.01f * n;
        manager.Ips_Change_Color(profile);
        manager.Ips_Change_WB(static_cast<KZWhiteBalanceAlgorithm>(n % 2));
        manager.Ips_Change_SatFactor(1.0f + 0.1f * n);
        manager.Ippl_Hold_WBGain(n % 2);
        manager.Ippl_Enable_Saturation(n % 2);
        manager.Ips_Enable_DP_Correction(n % 2 == 0);
        manager.Op_Enable_BlackReference(n % 3 == 0);
        manager.Ips_Detect_DeviantPixel();
    }
    ASSERT_TRUE(sink.wait_for_frames(sink.frames() + 2));
    manager.Ctrl_StopLive();
}

}  // namespace
