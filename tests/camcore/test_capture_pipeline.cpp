// Frames from the simulated camera through the capture job into the pipeline's display thread.
#include "kzcapturejob.h"

#include "capture_support.h"
#include "kzpipeline.h"
#include "pipeline_support.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace {

using kztest::CaptureJobTest;
using kztest::kCaptureIndex;

// Copies the raw frame of every displayed pass, as the display thread saw it.
class RawFrameSink final : public CKZEvent {
public:
    explicit RawFrameSink(std::function<void(std::size_t)> onFrame = {}) : m_onFrame(std::move(onFrame)) {}

    // The copy is made before the lock is taken, and it holds bytes, not the context's pointer, so
    // a frame keeps what it showed during this call even if the pipeline reuses its buffer later.
    void OnNotify(int code, int, void* value) override {
        if (code != KZ_NOTIFY_FRAME_READY || value == nullptr) return;
        const auto* ctx = static_cast<const tagKZImagingPipelineContext*>(value);
        const tagKZMonoImage& raw = ctx->imgRaw;
        // Takes whole rows of pitch bytes, padding included. The cast makes the product a size_t
        // instead of an int.
        std::vector<BYTE> bytes(raw.data, raw.data + static_cast<std::size_t>(raw.pitch) * raw.height);
        std::size_t count;
        {
            // The push and the count share one lock, so the count passed on belongs to this very
            // frame.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_frames.push_back(std::move(bytes));
            count = m_frames.size();
            m_changed.notify_all();
        }
        // Runs after the lock is released: m_mutex is not recursive, so a callback that asked for
        // frames() under the lock would block itself.
        if (m_onFrame) m_onFrame(count);
    }
    void OnMessage(CString, int) override {}
    void OnCameraMessage(int, CString, int) override {}

    // Returns false when the deadline passes first. The predicate is tested before sleeping, so
    // frames that arrived earlier count as well.
    bool wait_for(std::size_t n) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kztest::kDeadline, [&] { return m_frames.size() >= n; });
    }
    std::vector<std::vector<BYTE>> frames() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames;
    }

private:
    std::function<void(std::size_t)> m_onFrame;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::vector<BYTE>> m_frames;
};

class CapturePipelineTest : public CaptureJobTest {
protected:
    // The sink is handed over by address and notified from the display thread, so it has to
    // outlive the pipeline's live phase. The tests call pipeline.Stop_Live() before their local
    // sink goes out of scope.
    void start_display(RawFrameSink& frames, tagKZU_SnapMode snapMode) {
        profile = kztest::neutral_profile();
        pipeline.init(camera.GetCameraConfig(), profile, kztest::imaging_config(),
                      kztest::run_status(KZ_COLOR_MODE_MONO, snapMode), &frames, &db, &profile, nullptr);
        pipeline.Start_Live();
    }
    // Stop_Live runs here even after a test that already stopped the pipeline, so a second stop
    // has to be harmless.
    void TearDown() override {
        pipeline.Stop_Live();
        CaptureJobTest::TearDown();
        pipeline.exit();
    }

    // Every displayed frame is whole and later than the one before.
    void expect_in_order_and_whole(const std::vector<std::vector<BYTE>>& frames, int depth, bool everyFrame) {
        // Starting at -1 lets frame 0 pass the strict comparison. Without everyFrame, gaps are
        // fine but repeats are not: 0, 3, 4 passes, 3, 3 fails.
        long long last = -1;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const unsigned number = counter(frames[i], depth);
            if (everyFrame) {
                EXPECT_EQ(number, static_cast<unsigned>(i)) << "display " << i;
            } else {
                EXPECT_GT(static_cast<long long>(number), last) << "display " << i;
            }
            last = number;
            ASSERT_EQ(frames[i], rendered(number)) << "display " << i << " shows frame " << number << " torn";
        }
    }

    tagKZU_ImagingProfile profile{};
    CKZImagingPipeline pipeline;
};

TEST_F(CapturePipelineTest, TheSyncLoopShowsHundredsOfFramesInOrderAndWhole) {
    for (const int depth : {8, 12}) {
        SCOPED_TRACE(depth);
        bind({.width = 32, .height = 8, .bitDepth = depth, .manualClock = false});
        RawFrameSink frames;
        start_display(frames, KZ_SNAP_MODE_SYNC);
        job.Start_Live();
        ASSERT_TRUE(frames.wait_for(300));
        // The job stops before the display, and frames() is read after both have stopped.
        job.Stop_Live();
        pipeline.Stop_Live();
        expect_in_order_and_whole(frames.frames(), depth, false);
        camera.Close();
    }
}

// Streamed 12-bit words arrive rotated; the pipeline's 12-bit fetch puts
// every sample back exactly. Each frame is granted only once the one before
// was displayed, so the display shows every streamed frame.
TEST_F(CapturePipelineTest, A12BitStreamIsShownFrameByFrameDescrambled) {
    bind({.width = 32, .height = 8, .bitDepth = 12, .flag = 1});
    db.m_bDescramble12b = 1;
    // Each displayed frame grants the next one, which keeps the camera in step with the display.
    RawFrameSink frames([](std::size_t) { KZSim_AdvanceFrames(kCaptureIndex, 1); });
    testing::internal::CaptureStdout();
    start_display(frames, KZ_SNAP_MODE_STREAM);
    job.Start_Live();
    // The first grant comes from the test, because the callback cannot run until something has
    // been displayed.
    ASSERT_EQ(KZSim_AdvanceFrames(kCaptureIndex, 1), 0);
    ASSERT_TRUE(frames.wait_for(200));
    job.Stop_Live();
    pipeline.Stop_Live();
    testing::internal::GetCapturedStdout();
    std::vector<std::vector<BYTE>> shown = frames.frames();
    // The chain of grants goes on while the test wakes up, so more than 200 frames may be there.
    // wait_for ensured at least 200, hence resize cuts and does not pad with empty frames.
    shown.resize(200);
    expect_in_order_and_whole(shown, 12, true);
}

}  // namespace
