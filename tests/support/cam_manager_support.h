// Camera-manager test helpers: small configuration records, clean simulated cameras, and a sink that records
// each notification with the frame it showed.
#pragma once

#include "kzdefaultconfig.h"
#include "kzmanager.h"
#include "kzpipeline.h"
#include "usblink.h"
#include "usblink_sim.h"

#include "default_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kztest {

// Every hand-shake gives up after this long, so that a broken manager fails
// a test instead of hanging it; a working one never comes close.
constexpr std::chrono::seconds kManagerDeadline{20};
constexpr int kManagerDeadlineMs = 20000;

// The window of every record the tests hand over: small, so that frames cost
// next to nothing.
constexpr int kSmallWidth = 64;
constexpr int kSmallHeight = 48;

// The frame period of a camera that delivers on its own during live tests:
// short enough to be quick, long enough not to burn a core.
constexpr int kLivePeriodUs = 1000;

// A caller's record for a camera of `model`: the model's defaults with a
// small window, no deviant-pixel or black-reference correction (so that the
// raw frame reaches the display as the camera sent it), and two profiles,
// "First" (neutral) and "Second" (another phase and saturation factor).
inline tagKZUCConfig small_record(int model, int colorMode = 0, int bitDepth = 8, int snapMode = KZ_SNAP_MODE_SYNC) {
    tagKZUCConfig record{};
    KZUSB_ORVDefaultConfig.get_config(static_cast<KZCameraModel>(model), record.cameraConfig);
    record.cameraConfig.width = kSmallWidth;
    record.cameraConfig.height = kSmallHeight;
    record.cameraConfig.bitDepth = bitDepth;
    record.imagingConfig = {0, 50000, KZ_DPC_ALGO_1, 0};
    record.activeImagingProfile = 0;
    record.totalImagingProfiles = 2;
    record.runStatus.colorMode = static_cast<KZColorMode>(colorMode);
    record.runStatus.snapMode = static_cast<tagKZU_SnapMode>(snapMode);
    record.imagingProfiles[0] = default_profile();
    std::strcpy(record.imagingProfiles[0].description, "First");
    record.imagingProfiles[1] = default_profile();
    std::strcpy(record.imagingProfiles[1].description, "Second");
    record.imagingProfiles[1].bayerPhase = KZ_BAYER_PHASE_1;
    record.imagingProfiles[1].saturationFactor = 0.5f;
    return record;
}

// The camera KZSim_DefaultCamera gives for `model` (a generic one that no
// detection knows for model 0), without noise or deviant pixels, on the
// given frame clock.
inline tagKZSimCamera clean_camera(int model, int framePeriodUs = 0, bool manualClock = false) {
    tagKZSimCamera camera;
    KZSim_DefaultCamera(model, &camera);
    camera.framePeriodUs = framePeriodUs;
    camera.manualClock = manualClock ? 1 : 0;
    camera.noise = 0;
    camera.hotPixels = 0;
    camera.deadPixels = 0;
    return camera;
}

inline void plug_clean_camera(int index, int model, int framePeriodUs = 0, bool manualClock = false) {
    const tagKZSimCamera camera = clean_camera(model, framePeriodUs, manualClock);
    ASSERT_EQ(KZSim_Plug(index, &camera), 0);
}

// Lets a camera deliver on its own again, so that no stop waits for a frame
// the test would have to grant.
inline void free_run(int index) { KZSim_SetFrameClock(index, kLivePeriodUs, 0); }

// The clock a live test runs a camera on. The transport's stream rewrites its
// two buffers without waiting for the buffering thread, so a streaming camera
// runs on the manual clock and gets its frames one at a time (show_frames). A
// snap loop waits in its snap for the next frame, which only a running clock
// delivers to a stop, so it runs freely.
inline void use_clock_for(int index, bool streaming) {
    KZSim_SetFrameClock(index, streaming ? 0 : kLivePeriodUs, streaming ? 1 : 0);
}

inline tagKZSimDeviceState device_state(int index) {
    tagKZSimDeviceState state{};
    EXPECT_EQ(KZSim_GetDeviceState(index, &state), 0);
    return state;
}

// Waits until the transport has seen `count` calls of the function on index.
inline testing::AssertionResult saw_calls(const char* function, int index, int count) {
    if (KZSim_WaitForCalls(function, index, count, kManagerDeadlineMs) == 0) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "no " << count << " calls of " << function << " on index " << index
                                       << " (saw " << KZSim_CountCalls(function, index) << ")";
}

// The frame the camera at index renders as frame `number` in the given format,
// as a snap delivers it.
inline std::vector<BYTE> rendered_frame(int index, int width, int height, int depth, unsigned number) {
    std::vector<BYTE> frame(static_cast<std::size_t>(width) * height * (depth == 8 ? 1 : 2));
    EXPECT_EQ(KZSim_RenderFrame(index, width, height, depth, 0, number, frame.data()), 0);
    return frame;
}

inline const tagKZImagingPipelineContext& context_of(CORVObjectManager& manager) {
    return *manager.get_ippl()->get_ippl_context();
}

// The raw frame the pipeline holds, as bytes; empty before the first frame.
inline std::vector<BYTE> raw_frame_of(CORVObjectManager& manager) {
    const tagKZMonoImage& raw = context_of(manager).imgRaw;
    if (raw.data == nullptr) return {};
    return std::vector<BYTE>(raw.data, raw.data + static_cast<std::size_t>(raw.pitch) * raw.height);
}

// Records every call it gets. A frame-ready notification is stored with what
// it showed, read inside the notification (on the display thread the frame is
// valid only until the next fetch): the frame number the camera wrote into
// the raw frame, the raw format and the bitmap's format.
//
// Threading: any thread may call it; the accessors return copies taken under
// the lock, and the waits return once the condition holds or the deadline
// has passed.
class ManagerSink final : public CKZEvent {
public:
    struct Event {
        int code = 0;
        int param = 0;
        void* value = nullptr;
        std::thread::id thread;       // the thread that notified
        bool onCallerThread = false;  // the thread that constructed the sink
        // Code 10 only.
        bool hasFrame = false;
        unsigned frame = 0;
        int rawWidth = 0;
        int rawHeight = 0;
        int rawDepth = 0;
        int dibWidth = 0;
        int dibHeight = 0;
        int dibBits = 0;
        bool dibHasPixels = false;
        // The raw frame's bytes, while keep_frames is on.
        std::vector<BYTE> raw;
    };

    // Frame-ready notifications keep a copy of the raw frame from now on.
    void keep_frames() { m_keepFrames = true; }

    void OnNotify(int code, int param, void* value) override {
        Event event;
        event.code = code;
        event.param = param;
        event.value = value;
        event.thread = std::this_thread::get_id();
        event.onCallerThread = event.thread == m_callerThread;
        if (code == KZ_NOTIFY_FRAME_READY && value != nullptr) {
            const auto* ctx = static_cast<const tagKZImagingPipelineContext*>(value);
            const tagKZMonoImage& raw = ctx->imgRaw;
            event.rawWidth = raw.width;
            event.rawHeight = raw.height;
            event.rawDepth = raw.bitDepth;
            if (raw.data != nullptr && raw.width * raw.height >= 4) {
                event.hasFrame = true;
                event.frame = KZSim_ReadFrameCounter(raw.data, raw.bitDepth, 0);
                if (m_keepFrames.load()) {
                    event.raw.assign(raw.data, raw.data + static_cast<std::size_t>(raw.pitch) * raw.height);
                }
            }
            event.dibWidth = ctx->dib.bmiHeader.biWidth;
            event.dibHeight = ctx->dib.bmiHeader.biHeight;
            event.dibBits = ctx->dib.bmiHeader.biBitCount;
            event.dibHasPixels = ctx->dib.pixels != nullptr;
        }
        std::lock_guard lock(m_mutex);
        m_events.push_back(event);
        m_changed.notify_all();
    }
    void OnMessage(CString, int) override { count_message(); }
    void OnCameraMessage(int, CString, int) override { count_message(); }

    std::vector<Event> events() const {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    // The codes other than 10, in order.
    std::vector<int> state_codes() const {
        std::vector<int> codes;
        for (const Event& e : events()) {
            if (e.code != KZ_NOTIFY_FRAME_READY) codes.push_back(e.code);
        }
        return codes;
    }
    // Codes of every notification, in order.
    std::vector<int> codes() const {
        std::vector<int> codes;
        for (const Event& e : events()) codes.push_back(e.code);
        return codes;
    }
    // The frame-ready notifications, in order.
    std::vector<Event> frames() const {
        std::vector<Event> frames;
        for (const Event& e : events()) {
            if (e.code == KZ_NOTIFY_FRAME_READY) frames.push_back(e);
        }
        return frames;
    }
    std::size_t frame_count() const { return frames().size(); }
    std::size_t message_count() const {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }
    void clear() {
        std::lock_guard lock(m_mutex);
        m_events.clear();
        m_messages = 0;
    }

    // True once `count` frame-ready notifications have arrived in all.
    bool wait_for_frames(std::size_t count) {
        return wait_until([count](const std::vector<Event>& events) {
            return static_cast<std::size_t>(std::count_if(events.begin(), events.end(), [](const Event& e) {
                       return e.code == KZ_NOTIFY_FRAME_READY;
                   })) >= count;
        });
    }
    // True once `more` frame-ready notifications have arrived after the ones
    // already there.
    bool wait_for_more_frames(std::size_t more) { return wait_for_frames(frame_count() + more); }
    // True once a frame numbered `number` or higher has been shown.
    bool wait_for_frame_number(unsigned number) {
        return wait_until([number](const std::vector<Event>& events) {
            return std::any_of(events.begin(), events.end(), [number](const Event& e) {
                return e.code == KZ_NOTIFY_FRAME_READY && e.hasFrame && e.frame >= number;
            });
        });
    }
    bool wait_until(const std::function<bool(const std::vector<Event>&)>& done) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kManagerDeadline, [&] { return done(m_events); });
    }

private:
    void count_message() {
        std::lock_guard lock(m_mutex);
        ++m_messages;
    }

    const std::thread::id m_callerThread = std::this_thread::get_id();
    std::atomic<bool> m_keepFrames{false};
    mutable std::mutex m_mutex;         // guards m_events and m_messages
    std::condition_variable m_changed;  // an event arrived
    std::vector<Event> m_events;
    std::size_t m_messages = 0;
};

// Waits until live display has shown `count` more frames. A camera on the
// manual clock (`granted`) gets them one at a time, each once the one before
// has been shown.
inline testing::AssertionResult show_frames(ManagerSink& sink, int index, std::size_t count, bool granted) {
    if (!granted) {
        if (sink.wait_for_more_frames(count)) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "no " << count << " more frames shown";
    }
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t shown = sink.frame_count();
        KZSim_AdvanceFrames(index, 1);
        if (!sink.wait_for_frames(shown + 1)) {
            return testing::AssertionFailure() << "granted frame " << k + 1 << " of " << count << " not shown";
        }
    }
    return testing::AssertionSuccess();
}

// Runs `call` on a thread of its own and waits for it within the deadline.
// Should it hang, the bus is reset, which releases every blocked transport
// call, so that a broken manager fails the test instead of hanging it.
inline testing::AssertionResult returns_in_time(const std::function<void()>& call, const char* what) {
    auto done = std::async(std::launch::async, call);
    if (done.wait_for(kManagerDeadline) == std::future_status::ready) {
        done.get();
        return testing::AssertionSuccess();
    }
    KZSim_ResetBus();
    done.wait();
    return testing::AssertionFailure() << what << " did not return";
}

// A fresh bus whose colour camera at index 0 delivers a frame every
// millisecond, and a manager with a recording sink that has not created its
// camera yet.
class LiveCameraManagerTest : public testing::Test {
protected:
    static constexpr int kCameraIndex = 0;

    void SetUp() override {
        KZSim_ResetBus();
        plug_clean_camera(kCameraIndex, KZ_MODEL_VOLE_COLOR, kLivePeriodUs);
        KZSim_ClearCallLog();
    }
    void TearDown() override {
        free_run(kCameraIndex);
        manager.reset();
        KZSim_ResetBus();
    }

    ManagerSink sink;
    std::unique_ptr<CORVCamManager> manager = std::make_unique<CORVCamManager>(&sink);
};

}  // namespace kztest
