// Tests of sixteen camera managers at once on sixteen simulated cameras: every camera ID taken, a seventeenth
// camera refused without touching the bus, and all sixteen live together with every frame shown in order.
#include "kzmanager.h"

#include "kzhandles.h"

#include "cam_manager_support.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace {

using kztest::kSmallHeight;
using kztest::kSmallWidth;
using kztest::ManagerSink;
using kztest::saw_calls;
using kztest::small_record;

// How the cameras run, by index: both colour modes, both depths, the snap
// loop and the stream.
struct CameraSetup {
    int model;
    int mode;
    int depth;
    int snapMode;
};

CameraSetup setup_of(int index) {
    static const CameraSetup kSetups[] = {
        {KZ_MODEL_VOLE_MONO, KZ_COLOR_MODE_MONO, 8, KZ_SNAP_MODE_SYNC},
        {KZ_MODEL_VOLE_COLOR, KZ_COLOR_MODE_COLOR, 8, KZ_SNAP_MODE_SYNC},
        {KZ_MODEL_VOLE_MONO, KZ_COLOR_MODE_MONO, 12, KZ_SNAP_MODE_STREAM},
        {KZ_MODEL_VOLE_COLOR, KZ_COLOR_MODE_COLOR, 12, KZ_SNAP_MODE_STREAM},
    };
    return kSetups[index % 4];
}

constexpr int kRounds = 6;

class CamManagerSixteenTest : public testing::Test {
protected:
    void SetUp() override {
        KZSim_ResetBus();
        // Frames come only when the test grants them, one per camera and round.
        for (int index = 0; index < KZ_CAMERA_ID_COUNT; ++index) {
            kztest::plug_clean_camera(index, setup_of(index).model, 0, true);
        }
        KZSim_ClearCallLog();
    }
    void TearDown() override {
        for (int index = 0; index < KZ_CAMERA_ID_COUNT; ++index) kztest::free_run(index);
        for (auto& manager : managers) manager.reset();
        extra.reset();
        KZSim_ResetBus();
    }

    // Declared before the managers, whose threads report to them.
    std::array<ManagerSink, KZ_CAMERA_ID_COUNT> sinks;
    ManagerSink extraSink;
    std::array<std::unique_ptr<CORVCamManager>, KZ_CAMERA_ID_COUNT> managers;
    std::unique_ptr<CORVCamManager> extra = std::make_unique<CORVCamManager>(&extraSink);
};

TEST_F(CamManagerSixteenTest, SixteenManagersRunLiveAtOnceWithEveryFrameInOrder) {
    for (int id = 0; id < KZ_CAMERA_ID_COUNT; ++id) {
        const CameraSetup s = setup_of(id);
        const tagKZUCConfig record = small_record(s.model, s.mode, s.depth, s.snapMode);
        managers[id] = std::make_unique<CORVCamManager>(&sinks[id]);
        ASSERT_EQ(managers[id]->CreateCamera(false, &sinks[id], &record), id);
        EXPECT_EQ(KZUCM_GetCameraHandle(id), managers[id]->GetXCamera());
    }
    EXPECT_EQ(KZUCM_GetNextAvailableCameraID(), -1);

    // A seventeenth camera is refused before anything reaches the bus.
    KZSim_ClearCallLog();
    const tagKZUCConfig record = small_record(KZ_MODEL_VOLE_MONO, KZ_COLOR_MODE_MONO);
    EXPECT_EQ(extra->CreateCamera(false, &extraSink, &record), -1);
    EXPECT_EQ(KZSim_CallCount(), 0) << "the bus is not touched";
    EXPECT_EQ(extra->GetXCamera(), nullptr);
    EXPECT_TRUE(extraSink.codes().empty());

    for (int id = 0; id < KZ_CAMERA_ID_COUNT; ++id) {
        sinks[id].clear();
        managers[id]->Ctrl_StartLive();
        EXPECT_EQ(sinks[id].state_codes(), std::vector<int>{KZ_NOTIFY_LIVE_ON});
    }
    for (int id = 0; id < KZ_CAMERA_ID_COUNT; ++id) {
        if (setup_of(id).snapMode == KZ_SNAP_MODE_STREAM) {
            ASSERT_TRUE(saw_calls("KZ_SnapBulkLiveStart", id, 1));
        }
    }

    // One frame for every camera per round, each shown before the next comes:
    // no frame is lost, none is shown twice, and none reaches another manager.
    for (int round = 0; round < kRounds; ++round) {
        for (int id = 0; id < KZ_CAMERA_ID_COUNT; ++id) ASSERT_EQ(KZSim_AdvanceFrames(id, 1), 0);
        for (int id = 0; id < KZ_CAMERA_ID_COUNT; ++id) {
            ASSERT_TRUE(sinks[id].wait_for_frames(round + 1)) << "camera " << id << ", round " << round;
        }
    }
    for (int id = 0; id < KZ_CAMERA_ID_COUNT; ++id) {
        SCOPED_TRACE(testing::Message() << "camera " << id);
        const CameraSetup s = setup_of(id);
        const auto frames = sinks[id].frames();
        ASSERT_EQ(frames.size(), static_cast<std::size_t>(kRounds));
        for (int k = 0; k < kRounds; ++k) {
            EXPECT_TRUE(frames[k].hasFrame);
            EXPECT_EQ(frames[k].frame, static_cast<unsigned>(k));
            EXPECT_EQ(frames[k].value, managers[id]->get_ippl()->get_ippl_context());
            EXPECT_FALSE(frames[k].onCallerThread);
            EXPECT_EQ(frames[k].rawWidth, kSmallWidth);
            EXPECT_EQ(frames[k].rawHeight, kSmallHeight);
            EXPECT_EQ(frames[k].rawDepth, s.depth);
            EXPECT_EQ(frames[k].dibBits, s.mode == KZ_COLOR_MODE_MONO ? 8 : 24);
        }
    }

    // The snap loops then run freely until they stop, and their frames still
    // come in order. The streams stop as they are: the transport rewrites its
    // two buffers without waiting, so they only ever get one frame at a time.
    for (int id = 0; id < KZ_CAMERA_ID_COUNT; ++id) {
        if (setup_of(id).snapMode == KZ_SNAP_MODE_SYNC) kztest::free_run(id);
    }
    for (int id = 0; id < KZ_CAMERA_ID_COUNT; ++id) {
        if (setup_of(id).snapMode == KZ_SNAP_MODE_SYNC) {
            ASSERT_TRUE(sinks[id].wait_for_frames(kRounds + 2));
        }
    }
    for (int id = 0; id < KZ_CAMERA_ID_COUNT; ++id) {
        SCOPED_TRACE(testing::Message() << "camera " << id);
        managers[id]->Ctrl_StopLive();
        const auto events = sinks[id].events();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().code, KZ_NOTIFY_LIVE_OFF) << "nothing is shown after the stop";
        unsigned last = 0;
        bool first = true;
        for (const auto& e : events) {
            if (e.code != KZ_NOTIFY_FRAME_READY) continue;
            EXPECT_TRUE(first || e.frame > last) << "frame " << e.frame << " after frame " << last;
            last = e.frame;
            first = false;
        }
    }

    // A camera given up frees its ID for the next creation.
    kztest::free_run(5);
    managers[5]->DestroyObject();
    EXPECT_EQ(KZUCM_GetNextAvailableCameraID(), 5);
    EXPECT_EQ(extra->CreateCamera(false, &extraSink, &record), 5);
    EXPECT_EQ(extra->Ctrl_Snap(), KZ_SUCCESS);
}

}  // namespace
