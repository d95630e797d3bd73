// Capture-job test helpers: a bound job on a simulated camera, frame checks, and a stop that cannot hang a test.
#pragma once

#include "dual_buffer_handover.h"
#include "kzcapturejob.h"
#include "recording_sink.h"
#include "usblink.h"
#include "usblink_sim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <future>
#include <vector>

namespace kztest {

// A bus index other than 0, so that a call on the wrong index shows.
constexpr int kCaptureIndex = 3;
// The deadline of every hand-shake: never reached by a working build.
constexpr int kCaptureDeadlineMs = 20000;

struct CaptureSetup {
    int width = 16;
    int height = 8;
    int bitDepth = 8;
    int flag = 0;             // the binding: nonzero streams
    bool manualClock = true;  // frames only when the test grants them
    bool armed = false;       // armTrigger in the camera's configuration
    bool open = true;         // the camera object opened before binding
};

// A fresh bus with a clean camera at kCaptureIndex, a camera object for it,
// a double buffer and a job bound to both.
class CaptureJobTest : public ::testing::Test {
protected:
    void SetUp() override { KZSim_ResetBus(); }
    void TearDown() override {
        // A snap waiting for a granted frame would keep the stop waiting.
        KZSim_SetFrameClock(kCaptureIndex, 0, 0);
        stop_within(job);
        KZSim_ResetBus();
    }

    void bind(const CaptureSetup& setup) {
        m_setup = setup;
        tagKZSimCamera sim;
        KZSim_DefaultCamera(0, &sim);
        sim.sensorWidth = 64;
        sim.sensorHeight = 32;
        sim.framePeriodUs = 0;
        sim.manualClock = setup.manualClock ? 1 : 0;
        sim.noise = 0;
        sim.hotPixels = 0;
        sim.deadPixels = 0;
        ASSERT_EQ(KZSim_Plug(kCaptureIndex, &sim), 0);

        tagKZU_CameraConfig config = camera.GetCameraConfig();
        config.width = setup.width;
        config.height = setup.height;
        config.bitDepth = setup.bitDepth;
        config.subsample = 1;
        config.armTrigger = setup.armed ? 1 : 0;
        camera.SetCameraConfig(config);
        camera.SetEventHandle(&sink);
        if (setup.open) {
            ASSERT_EQ(camera.Open(), KZ_SUCCESS);
            ASSERT_EQ(camera.Format(), KZ_SUCCESS);
        } else {
            camera.m_SnapSize = tagKZSize{setup.width, setup.height};
        }
        db.setup(setup.width, setup.height, setup.bitDepth);
        ASSERT_EQ(job.init(&camera, &db, setup.flag, &sink), KZ_SUCCESS);
        KZSim_ClearCallLog();
    }

    // Binds the job again as Bind left it, after a capture: the double buffer
    // first, so that every buffer is back in its own block.
    void rebind() {
        tagKZU_CameraConfig config = camera.GetCameraConfig();
        config.armTrigger = m_setup.armed ? 1 : 0;
        camera.SetCameraConfig(config);
        db.setup(m_setup.width, m_setup.height, m_setup.bitDepth);
        ASSERT_EQ(job.init(&camera, &db, m_setup.flag, &sink), KZ_SUCCESS);
        KZSim_ClearCallLog();
    }

    int frame_bytes() const { return m_setup.width * m_setup.height * (m_setup.bitDepth == 8 ? 1 : 2); }

    // The frame the camera renders as frame `number`, as a snap (or, with
    // `streamed`, the stream) delivers it.
    std::vector<BYTE> rendered(unsigned number, bool streamed = false) const {
        std::vector<BYTE> frame(static_cast<std::size_t>(frame_bytes()));
        EXPECT_EQ(KZSim_RenderFrame(kCaptureIndex, m_setup.width, m_setup.height, m_setup.bitDepth, streamed ? 1 : 0,
                                    number, frame.data()),
                  0);
        return frame;
    }

    // Waits until the transport has seen `count` calls of the function.
    static void wait_for_calls(const char* function, int count) {
        ASSERT_EQ(KZSim_WaitForCalls(function, kCaptureIndex, count, kCaptureDeadlineMs), 0)
            << count << " calls of " << function;
    }

    // Takes the flagged frame as the display side would: a copy of its bytes,
    // empty when nothing is flagged.
    std::vector<BYTE> take_frame() {
        BYTE* frame = nullptr;
        if (!kz::handover::take_flagged_frame(db, frame) || frame == nullptr) return {};
        return std::vector<BYTE>(frame, frame + frame_bytes());
    }

    static unsigned counter(const std::vector<BYTE>& frame, int depth, bool streamed = false) {
        return KZSim_ReadFrameCounter(frame.data(), depth, streamed ? 1 : 0);
    }

    // Stops the job on another thread and waits for the stop with a deadline;
    // should it hang, the bus is reset, which releases every blocked call, so
    // a broken stop fails the test instead of hanging it.
    static bool stop_within(CKZUSBCaptureJob& j) {
        auto stopped = std::async(std::launch::async, [&j] { j.Stop_Live(); });
        if (stopped.wait_for(std::chrono::milliseconds(kCaptureDeadlineMs)) == std::future_status::ready) return true;
        ADD_FAILURE() << "Stop_Live did not return";
        KZSim_ResetBus();
        stopped.wait();
        return false;
    }

    // Declared before the job, which its destructor may still stop.
    RecordingSink sink;
    CKZUSB0000 camera{kCaptureIndex};
    CVFEDualBuffer db;
    CKZUSBCaptureJob job;
    CaptureSetup m_setup;
};

}  // namespace kztest
