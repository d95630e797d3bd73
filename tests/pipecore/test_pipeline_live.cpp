// Tests of live display: the display thread fed by a producer thread through a
// real double buffer, its states, and changes made from other threads.
#include "kzpipeline.h"

#include "pipeline_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace kztest;

namespace {

using Probe = PipelineProbe;

class LiveTest : public testing::Test {
protected:
    void bind(int width, int height, int depth, KZColorMode mode, tagKZU_SnapMode snapMode = KZ_SNAP_MODE_SYNC,
              const tagKZU_ImagingProfile& profile = neutral_profile()) {
        db.setup(width, height, depth);
        cameraProfile = profile;
        pipeline->init(camera_config(width, height, depth), profile, imaging_config(), run_status(mode, snapMode),
                       &sink, &db, &cameraProfile, nullptr);
    }

    void TearDown() override {
        pipeline->Stop_Live();
        pipeline->exit();
    }

    int state() const { return pipeline->m_nState.load(); }

    // Frames that differ in every pixel: frame k holds the value k + 1.
    std::vector<Frame> numbered_frames(int n, int width, int height, int depth) {
        std::vector<Frame> frames;
        for (int k = 0; k < n; ++k) {
            frames.emplace_back(width, height, depth);
            frames.back().fill(static_cast<unsigned>(k + 1));
        }
        return frames;
    }

    CVFEDualBuffer db;
    PipelineSink sink;
    std::unique_ptr<Probe> pipeline = std::make_unique<Probe>();
    tagKZU_ImagingProfile cameraProfile{};
};

TEST_F(LiveTest, DeliversOneNotificationPerFetchedFrame) {
    const int n = 10;
    bind(8, 4, 8, KZ_COLOR_MODE_MONO);
    pipeline->Start_Live();
    ASSERT_EQ(state(), CKZLiveTask::LIVE_RUNNING);
    const std::vector<Frame> frames = numbered_frames(n, 8, 4, 8);
    {
        LockstepProducer producer(db, sink, frames);
        ASSERT_TRUE(sink.wait_for(n));
    }
    // A wake-up without a frame (a late pulse, an event left set) and the
    // stop itself must not show the older buffer again.
    db.m_NewFrameEvent.SetEvent();
    pipeline->Stop_Live();
    EXPECT_EQ(state(), CKZLiveTask::LIVE_STOPPED);
    EXPECT_EQ(pipeline->m_hDisplayThread, nullptr);

    const auto notices = sink.notices();
    ASSERT_EQ(notices.size(), static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        EXPECT_EQ(notices[k].code, KZ_NOTIFY_FRAME_READY);
        EXPECT_EQ(notices[k].value, pipeline->get_ippl_context()) << "frame " << k;
        EXPECT_EQ(notices[k].shown, frames[k].bytes) << "frame " << k;
    }
    // The stopped chain has no fetch stage.
    EXPECT_EQ(pipeline->m_nStages, 3);
}

TEST_F(LiveTest, Mono8ShowsTheDoubleBufferPixels) {
    bind(16, 4, 8, KZ_COLOR_MODE_MONO);
    pipeline->Start_Live();
    const std::vector<Frame> frames = numbered_frames(3, 16, 4, 8);
    {
        LockstepProducer producer(db, sink, frames);
        ASSERT_TRUE(sink.wait_for(3));
    }
    pipeline->Pause_Live();
    const tagKZImagingPipelineContext* ctx = pipeline->get_ippl_context();
    EXPECT_EQ(ctx->dib.pixels, db.m_pBuffer[db.m_nIndex]);
    EXPECT_EQ(std::vector<std::uint8_t>(ctx->dib.pixels, ctx->dib.pixels + 64), frames[2].bytes);
}

// Streaming at 12 bits: the words arrive rotated and the 12-bit fetch puts
// them back; every colour pass prints its two lines and hands the derived
// gains to the camera's profile.
TEST_F(LiveTest, Colour12StreamingRunsSevenStagesAndUpdatesTheCameraProfile) {
    const int w = 16, h = 8, n = 4;
    db.m_bDescramble12b = 1;
    bind(w, h, 12, KZ_COLOR_MODE_COLOR, KZ_SNAP_MODE_STREAM, neutral_profile(KZ_WB_GREY_WORLD));
    std::vector<Frame> frames;
    for (int k = 0; k < n; ++k) {
        frames.emplace_back(w, h, 12);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const bool red = y % 2 == 0 && x % 2 == 0, blue = y % 2 == 1 && x % 2 == 1;
                const unsigned sample = red ? 1000u + 200u * k : blue ? 500u : 2000u;
                // Upper 8 bits in the low byte, lower 4 bits in bits 8 to 11.
                frames.back().set(x, y, (sample >> 4) | ((sample & 0xFu) << 8));
            }
        }
    }

    testing::internal::CaptureStdout();
    pipeline->Start_Live();
    EXPECT_EQ(pipeline->m_nStages, 7);
    {
        LockstepProducer producer(db, sink, frames);
        ASSERT_TRUE(sink.wait_for(n));
    }
    pipeline->Stop_Live();
    std::fflush(stdout);
    std::string expected;
    for (int k = 0; k < n; ++k) expected += "deriving wb parameters............\ndoing saturation............\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);

    // The last frame's grey world: green 2000 against red 1600 and blue 500,
    // measured after the bilinear demosaic, so only roughly those ratios.
    tagKZIpplConfig snapshot{};
    pipeline->get_ippl_config(snapshot);
    CKZImagingPipeline::lock_camera_profile();
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(cameraProfile.whiteBalanceGains[k], snapshot.wbGains[k]);
    CKZImagingPipeline::unlock_camera_profile();
    EXPECT_NEAR(snapshot.wbGains[0], 2000.0 / 1600.0, 0.1);
    EXPECT_NEAR(snapshot.wbGains[1], 1.0, 0.01);
    EXPECT_NEAR(snapshot.wbGains[2], 4.0, 0.4);
    EXPECT_EQ(sink.count(), static_cast<std::size_t>(n));
}

TEST_F(LiveTest, TwelveBitFetchEndsAPassWithoutANewFrame) {
    db.m_bDescramble12b = 1;
    bind(8, 4, 12, KZ_COLOR_MODE_MONO, KZ_SNAP_MODE_STREAM);
    pipeline->Start_Live();
    const std::vector<Frame> frames = numbered_frames(2, 8, 4, 12);
    {
        LockstepProducer first(db, sink, {frames[0]});
        ASSERT_TRUE(sink.wait_for(1));
    }
    db.m_NewFrameEvent.SetEvent();  // no frame behind it: that pass ends early
    {
        LockstepProducer second(db, sink, {frames[1]});
        ASSERT_TRUE(sink.wait_for(2));
    }
    pipeline->Stop_Live();
    EXPECT_EQ(sink.count(), 2u);
}

// ---------------------------------------------------------------------------
// The state machine: every operation from every state.

enum class From { Stopped, Running, Paused };
enum class Op { Start, Stop, Pause, Resume };

struct StateCase {
    const char* name;
    From from;
    Op op;
    int expected;
    bool sameThread;  // the display thread is the one that ran before
};

const StateCase kStateCases[] = {
    {"stopped_start", From::Stopped, Op::Start, CKZLiveTask::LIVE_RUNNING, false},
    {"stopped_stop", From::Stopped, Op::Stop, CKZLiveTask::LIVE_STOPPED, false},
    {"stopped_pause", From::Stopped, Op::Pause, CKZLiveTask::LIVE_STOPPED, false},
    {"stopped_resume", From::Stopped, Op::Resume, CKZLiveTask::LIVE_STOPPED, false},
    {"running_start", From::Running, Op::Start, CKZLiveTask::LIVE_RUNNING, true},
    {"running_stop", From::Running, Op::Stop, CKZLiveTask::LIVE_STOPPED, false},
    {"running_pause", From::Running, Op::Pause, CKZLiveTask::LIVE_PAUSED, true},
    {"running_resume", From::Running, Op::Resume, CKZLiveTask::LIVE_RUNNING, true},
    {"paused_start", From::Paused, Op::Start, CKZLiveTask::LIVE_RUNNING, true},
    {"paused_stop", From::Paused, Op::Stop, CKZLiveTask::LIVE_STOPPED, false},
    {"paused_pause", From::Paused, Op::Pause, CKZLiveTask::LIVE_PAUSED, true},
    {"paused_resume", From::Paused, Op::Resume, CKZLiveTask::LIVE_RUNNING, true},
};

class StateTest : public LiveTest, public testing::WithParamInterface<StateCase> {};

TEST_P(StateTest, OperationLeadsToTheExpectedState) {
    const StateCase& c = GetParam();
    bind(8, 4, 8, KZ_COLOR_MODE_MONO);
    if (c.from != From::Stopped) pipeline->Start_Live();
    if (c.from == From::Paused) pipeline->Pause_Live();
    const HANDLE before = pipeline->m_hDisplayThread;

    // A running display thread waits in the fetch stage: no frame has come.
    switch (c.op) {
    case Op::Start:
        pipeline->Start_Live();
        break;
    case Op::Stop:
        pipeline->Stop_Live();
        break;
    case Op::Pause:
        pipeline->Pause_Live();
        break;
    case Op::Resume:
        pipeline->Resume_Live();
        break;
    }
    EXPECT_EQ(state(), c.expected);
    if (c.sameThread) {
        EXPECT_EQ(pipeline->m_hDisplayThread, before);
    }
    EXPECT_EQ(pipeline->m_hDisplayThread == nullptr, c.expected == CKZLiveTask::LIVE_STOPPED);

    // Whatever the state, a frame reaches the display once it runs, and a
    // stop always returns.
    pipeline->Start_Live();
    ASSERT_EQ(state(), CKZLiveTask::LIVE_RUNNING);
    {
        LockstepProducer producer(db, sink, numbered_frames(1, 8, 4, 8));
        EXPECT_TRUE(sink.wait_for(1));
    }
    pipeline->Stop_Live();
    EXPECT_EQ(state(), CKZLiveTask::LIVE_STOPPED);
}

INSTANTIATE_TEST_SUITE_P(EveryStateAndOperation, StateTest, testing::ValuesIn(kStateCases),
                         [](const testing::TestParamInfo<StateCase>& param) { return std::string(param.param.name); });

// Returns once the display thread has come to rest after a hand-over: parked,
// as a paused display is, or (when the pause did not hold) back in its wait
// for the next frame with the one handed over taken. Either way the checks
// that follow see all the display thread did with the frame.
void wait_until_display_rests(const Probe& pipeline, CVFEDualBuffer& db) {
    if (WaitForThreadSuspended(pipeline.m_hDisplayThread, kDeadlineMs) != WAIT_OBJECT_0) {
        ASSERT_TRUE(KZ_WaitForWaiters(db.m_NewFrameEvent, 1, kDeadlineMs)) << "the display thread never rested";
    }
}

TEST_F(LiveTest, PausedDisplayTakesNoFrameUntilResumed) {
    bind(8, 4, 8, KZ_COLOR_MODE_MONO);
    pipeline->Start_Live();
    pipeline->Pause_Live();
    const std::vector<Frame> frames = numbered_frames(1, 8, 4, 8);
    hand_over(db, frames[0]);
    wait_until_display_rests(*pipeline, db);
    // Parked: the frame stays flagged and nothing reaches the sink.
    EXPECT_TRUE(db.m_bRefresh.load());
    EXPECT_EQ(sink.count(), 0u);
    EXPECT_EQ(pipeline->get_ippl_context()->imgRaw.data, nullptr);

    pipeline->Resume_Live();
    ASSERT_TRUE(sink.wait_for(1));
    EXPECT_EQ(sink.notices()[0].shown, frames[0].bytes);
}

// A display parked inside its wait for a frame is not waiting: the pulse of a
// frame handed over meanwhile reaches nobody. The frame must still show once
// the display runs again, not only when the next hand-over pulses.
TEST_F(LiveTest, FramePulsedWhileParkedInTheWaitShowsOnResume) {
    bind(8, 4, 8, KZ_COLOR_MODE_MONO);
    pipeline->Start_Live();
    const std::vector<Frame> frames = numbered_frames(1, 8, 4, 8);
    ASSERT_TRUE(KZ_WaitForWaiters(db.m_NewFrameEvent, 1, kDeadlineMs));
    pipeline->Pause_Live();
    hand_over_pulsed(db, frames[0]);
    pipeline->Resume_Live();
    ASSERT_TRUE(sink.wait_for(1));
    EXPECT_EQ(sink.notices()[0].shown, frames[0].bytes);
}

TEST_F(LiveTest, EmptyChainRunsUntilStopped) {
    bind(8, 4, 8, static_cast<KZColorMode>(3));
    pipeline->Start_Live();
    pipeline->Pause_Live();
    pipeline->Resume_Live();
    pipeline->Stop_Live();
    EXPECT_EQ(state(), CKZLiveTask::LIVE_STOPPED);
    EXPECT_EQ(sink.count(), 0u);
}

TEST_F(LiveTest, RefusedDoubleBufferStillStartsAndStops) {
    bind(0, 0, 12, KZ_COLOR_MODE_COLOR);
    pipeline->Start_Live();
    db.m_bRefresh = true;
    db.m_NewFrameEvent.SetEvent();
    pipeline->Pause_Live();
    EXPECT_EQ(pipeline->get_ippl_context()->imgRaw.data, nullptr);
    pipeline->Stop_Live();
    EXPECT_EQ(sink.count(), 0u);
}

// ---------------------------------------------------------------------------
// Work from other threads during live display

TEST_F(LiveTest, SavesWorkWhileFramesStream) {
    bind(16, 8, 12, KZ_COLOR_MODE_COLOR, KZ_SNAP_MODE_SYNC, neutral_profile(KZ_WB_GREY_WORLD));
    pipeline->op_enable_saturation(0);
    pipeline->Start_Live();
    StreamingProducer producer(db, Frame(16, 8, 12));
    ASSERT_TRUE(sink.wait_for(1));
    const TempFile bin("live.bin");
    const TempFile bmp("live.bmp");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(pipeline->save_bin_file(bin.c_str()), KZ_SUCCESS);
        EXPECT_EQ(pipeline->save_bmp_file(bmp.c_str()), KZ_SUCCESS);
        EXPECT_EQ(state(), CKZLiveTask::LIVE_RUNNING);
    }
    // A failed save leaves the display running.
    EXPECT_EQ(pipeline->save_bin_file("/nonexistent-folder/live.bin"), KZ_FAILURE);
    const std::size_t seen = sink.count();
    EXPECT_TRUE(sink.wait_for(seen + 2));
}

TEST_F(LiveTest, SavesAndDetectionLeaveTheOwnersPauseInPlace) {
    bind(8, 4, 8, KZ_COLOR_MODE_MONO);
    pipeline->Start_Live();
    {
        LockstepProducer producer(db, sink, numbered_frames(1, 8, 4, 8));
        ASSERT_TRUE(sink.wait_for(1));
    }
    pipeline->Pause_Live();
    const TempFile bin("paused.bin");
    EXPECT_EQ(pipeline->save_bin_file(bin.c_str()), KZ_SUCCESS);
    EXPECT_EQ(pipeline->save_bmp_file(TempFile("paused.bmp").c_str()), KZ_SUCCESS);
    pipeline->op_detect_dpc();
    EXPECT_EQ(state(), CKZLiveTask::LIVE_PAUSED);
    // Still parked: a frame handed over now waits for the resume.
    hand_over(db, numbered_frames(2, 8, 4, 8)[1]);
    wait_until_display_rests(*pipeline, db);
    EXPECT_TRUE(db.m_bRefresh.load());
    EXPECT_EQ(sink.count(), 1u);
    pipeline->Resume_Live();
    EXPECT_TRUE(sink.wait_for(2));
}

TEST_F(LiveTest, ChangesFromOtherThreadsMeetNoPass) {
    bind(32, 16, 12, KZ_COLOR_MODE_COLOR, KZ_SNAP_MODE_SYNC, neutral_profile(KZ_WB_GREY_WORLD));
    pipeline->Start_Live();
    StreamingProducer producer(db, Frame(32, 16, 12));
    ASSERT_TRUE(sink.wait_for(1));

    std::atomic<bool> done{false};
    // The camera manager's side: it reads and rewrites the camera's profile
    // while the colour stage writes derived gains into it.
    std::thread manager([&] {
        while (!done.load()) {
            CKZImagingPipeline::lock_camera_profile();
            const tagKZU_ImagingProfile copy = cameraProfile;
            cameraProfile = copy;
            CKZImagingPipeline::unlock_camera_profile();
            std::this_thread::yield();
        }
    });
    std::thread settings([&] {
        Frame reference(32, 16, 12);
        reference.fill(3);
        for (int i = 0; i < 40; ++i) {
            tagKZU_ImagingProfile profile = neutral_profile(i % 2 ? KZ_WB_GREY_WORLD : KZ_WB_MID_RANGE);
            profile.saturationFactor = 1.0f + 0.01f * i;
            pipeline->set_imaging_profile(profile);
            // As a manager passes it: the camera's own profile.
            if (i % 3 == 0) pipeline->set_imaging_profile(cameraProfile);
            tagKZU_ImagingConfig config = pipeline->get_imaging_config();
            config.blackCorrection = i % 2;
            config.dpcEnable = i % 3 == 0;
            pipeline->set_imaging_config(config);
            pipeline->op_hold_wb_gain(i % 4 == 0);
            pipeline->op_enable_saturation(i % 5 != 0);
            tagKZIpplConfig snapshot{};
            pipeline->get_ippl_config(snapshot);
            if (i % 10 == 0) pipeline->op_detect_dpc();
            if (i % 7 == 0) pipeline->set_black_reference(reference.bytes.data());
            pipeline->setup_ippl(KZ_COLOR_MODE_COLOR, 1);
        }
    });
    settings.join();
    const std::size_t seen = sink.count();
    EXPECT_TRUE(sink.wait_for(seen + 2));
    done = true;
    manager.join();
    pipeline->Stop_Live();
}

// A sink that saves the frame it is told about and pauses the pipeline from
// the notification, as an application's handler may.
class SavingSink final : public CKZEvent {
public:
    CKZImagingPipeline* pipeline = nullptr;
    std::string path;
    std::atomic<int> saved{0};
    PipelineSink recorder;

    void OnNotify(int code, int param, void* value) override {
        pipeline->Pause_Live();
        if (pipeline->save_bmp_file(path.c_str()) == KZ_SUCCESS) ++saved;
        tagKZIpplConfig snapshot{};
        pipeline->get_ippl_config(snapshot);
        pipeline->Resume_Live();
        recorder.OnNotify(code, param, value);
    }
    void OnMessage(CString, int) override {}
    void OnCameraMessage(int, CString, int) override {}
};

TEST_F(LiveTest, NotificationHandlerMaySaveAndPause) {
    SavingSink saving;
    saving.pipeline = pipeline.get();
    const TempFile bmp("from_handler.bmp");
    saving.path = bmp.path;
    db.setup(8, 4, 8);
    pipeline->init(camera_config(8, 4, 8), neutral_profile(), imaging_config(), run_status(KZ_COLOR_MODE_COLOR),
                   &saving, &db, &cameraProfile, nullptr);
    pipeline->Start_Live();
    {
        LockstepProducer producer(db, saving.recorder, numbered_frames(3, 8, 4, 8));
        ASSERT_TRUE(saving.recorder.wait_for(3));
    }
    pipeline->Stop_Live();
    EXPECT_EQ(saving.saved.load(), 3);
}

}  // namespace
