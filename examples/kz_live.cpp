// Live display through the camera manager: frames counted through the event sink, progress on one line.
//
//   kz_live [--seconds S] [--frames N]
//
// Creates the camera at the lowest free camera ID (on the simulated bus the
// colour camera at index 0), configured from its model's file in the
// "Settings" folder of the current folder, starts live display and counts
// the frames the display thread reports until S seconds (default 3) have
// passed or N frames have been shown, whichever comes first; then stops.
// The configurations are logged to kz_live.log in the current folder.
// Status 0 when at least one frame was shown.
#include "kzlivetask.h"
#include "kzlogstream.h"
#include "kzmanager.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Counts the frame-ready notifications; ignores the rest.
//
// Threading: the pipeline's display thread calls OnNotify for every frame it
// shows, the manager calls it from the caller's thread for the live-state
// changes, and main waits on the count from its own thread.
class FrameCounter final : public CKZEvent {
public:
    void OnNotify(int code, int /*param*/, void* /*value*/) override {
        if (code != KZ_NOTIFY_FRAME_READY) return;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            ++m_frames;
        }
        m_changed.notify_all();
    }
    void OnMessage(CString /*text*/, int /*result*/) override {}
    void OnCameraMessage(int /*cameraId*/, CString /*text*/, int /*result*/) override {}

    // Waits until `frames` frames have been shown or the deadline has
    // passed; the number shown.
    int wait_for(int frames, std::chrono::steady_clock::time_point deadline) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_until(lock, deadline, [&] { return m_frames >= frames; });
        return m_frames;
    }

private:
    std::mutex m_mutex;  // guards m_frames
    std::condition_variable m_changed;
    int m_frames = 0;
};

}  // namespace

int main(int argc, char** argv) {
    double seconds = 3.0;
    int maxFrames = 0;  // 0: no limit
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            seconds = std::atof(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--frames") == 0) {
            maxFrames = std::atoi(argv[i + 1]);
        }
    }
    if (argc % 2 == 0 || seconds <= 0 || maxFrames < 0) {
        std::fprintf(stderr, "usage: kz_live [--seconds S] [--frames N]\n");
        return 2;
    }

    // The configuration dumps go to a log file rather than to the screen.
    if (KZU_OpenLogFile("kz_live.log") != KZ_SUCCESS) {
        std::fprintf(stderr, "kz_live: cannot write kz_live.log\n");
        return 1;
    }
    FrameCounter counter;
    CORVCamManager manager(&counter);
    const int id = manager.CreateCamera(true, nullptr, nullptr);
    if (id < 0) {
        std::fprintf(stderr, "kz_live: no camera could be created\n");
        return 1;
    }
    const tagKZU_CameraConfig& config = manager.GetConfig().cameraConfig;
    std::printf("kz_live: camera %d, %d x %d at %d bits, configured from %s\n", id, config.width, config.height,
                config.bitDepth, manager.Info_Config_File().GetString());

    const auto start = std::chrono::steady_clock::now();
    const auto end =
        start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    // Full colour processing announces every frame on standard output, which
    // would break the progress line; the frames get the white-balance gains
    // alone.
    manager.Ippl_Enable_Saturation(0);
    manager.Ctrl_StartLive();
    const int target = maxFrames > 0 ? maxFrames : INT_MAX;
    int frames = 0;
    for (;;) {
        // The line is refreshed every tenth of a second.
        const auto now = std::chrono::steady_clock::now();
        frames = counter.wait_for(target, std::min(end, now + std::chrono::milliseconds(100)));
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("\rkz_live: %5.1f s, %6d frames shown, %6.1f frames per second", elapsed, frames,
                    elapsed > 0 ? frames / elapsed : 0.0);
        std::fflush(stdout);
        if (frames >= target || std::chrono::steady_clock::now() >= end) break;
    }
    std::printf("\n");
    manager.Ctrl_StopLive();
    std::printf("kz_live: live display stopped\n");
    manager.DestroyObject();
    KZU_CloseLogFile();
    return frames > 0 ? 0 : 1;
}
