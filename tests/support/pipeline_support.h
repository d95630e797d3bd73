// Pipeline test helpers: configurations, a writer for the double buffer, a
// producer thread and a sink that records every frame-ready notification.
#pragma once

#include "kzconfig.h"
#include "kzdualbuffer.h"
#include "kzlivetask.h"
#include "kzpipeline.h"
#include "kzplatform_mfc.h"
#include "kzplatform_sync.h"
#include "kzplatform_types.h"

#include "default_profile.h"
#include "dual_buffer_handover.h"
#include "temp_path.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kztest {

// Hand-shakes give up after this long, so a broken pipeline fails a test
// instead of hanging it; a working one never comes close.
constexpr std::chrono::seconds kDeadline{20};
constexpr DWORD kDeadlineMs = static_cast<DWORD>(std::chrono::milliseconds(kDeadline).count());

// A file in the process's scratch folder (the saves open their files
// exclusively, and another test program may save under the same name at the
// same time), removed with the scope.
class TempFile {
public:
    explicit TempFile(const char* name) : path(kztest::process_temp_path(name)) {}
    ~TempFile() { std::remove(path.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const char* c_str() const { return path.c_str(); }

    const std::string path;
};

inline tagKZU_CameraConfig camera_config(int width, int height, int bitDepth) {
    tagKZU_CameraConfig config{};
    config.width = width;
    config.height = height;
    config.bitDepth = bitDepth;
    return config;
}

// Identity colour set-up: saturation 1, unit gains, no offset, RGGB, bilinear.
inline tagKZU_ImagingProfile neutral_profile(KZWhiteBalanceAlgorithm wb = KZ_WB_NONE) {
    tagKZU_ImagingProfile profile = kztest::default_profile();
    std::strcpy(profile.description, "test");
    profile.bayerPhase = KZ_BAYER_PHASE_2;
    profile.bayerInterpAlgo = KZ_BAYER_BILINEAR;
    profile.whiteBalanceAlgo = wb;
    return profile;
}

inline tagKZU_ImagingConfig imaging_config(int dpcEnable = 0, int blackCorrection = 0, int maxDpNum = 50000) {
    tagKZU_ImagingConfig config{};
    config.dpcEnable = dpcEnable;
    config.maxDpNum = maxDpNum;
    config.dpcAlgo = KZ_DPC_ALGO_1;
    config.blackCorrection = blackCorrection;
    return config;
}

inline tagKZU_RunStatus run_status(KZColorMode mode, tagKZU_SnapMode snapMode = KZ_SNAP_MODE_SYNC) {
    tagKZU_RunStatus status{};
    status.colorMode = mode;
    status.snapMode = snapMode;
    return status;
}

// A frame as the double buffer holds it: rows back to back.
struct Frame {
    int width = 0;
    int height = 0;
    int bitDepth = 8;
    std::vector<std::uint8_t> bytes;

    Frame(int w, int h, int depth) : width(w), height(h), bitDepth(depth), bytes(size_bytes(w, h, depth)) {}
    static std::size_t size_bytes(int w, int h, int depth) {
        return static_cast<std::size_t>(w) * h * (depth == 8 ? 1 : 2);
    }
    std::uint16_t* words() { return reinterpret_cast<std::uint16_t*>(bytes.data()); }
    void fill(unsigned value) {
        for (int i = 0; i < width * height; ++i) set(i % width, i / width, value);
    }
    void set(int x, int y, unsigned value) {
        const std::size_t i = static_cast<std::size_t>(y) * width + x;
        if (bitDepth == 8)
            bytes[i] = static_cast<std::uint8_t>(value);
        else
            words()[i] = static_cast<std::uint16_t>(value);
    }
    unsigned at(int x, int y) const {
        const std::size_t i = static_cast<std::size_t>(y) * width + x;
        if (bitDepth == 8) return bytes[i];
        std::uint16_t w;
        std::memcpy(&w, &bytes[2 * i], 2);
        return w;
    }
};

// The streaming path's copy writer, as the library does it: the event stays
// set until the reader's wait consumes it, so no hand-over is missed.
inline void hand_over(CVFEDualBuffer& db, const Frame& frame) {
    kz::handover::copy_into_back_buffer(db, frame.bytes.data(), static_cast<int>(frame.bytes.size()), [](int) {});
}

// A frame signalled as the snap loops' exchange writer signals it, with a
// pulse, which releases a reader waiting at that moment and is otherwise
// forgotten. The frame is copied in, as the test owns its bytes.
inline void hand_over_pulsed(CVFEDualBuffer& db, const Frame& frame) {
    {
        CScopedLock lock(db.m_Lock);
        std::memcpy(db.m_pBuffer[db.m_nIndex ^ 1], frame.bytes.data(), frame.bytes.size());
        db.m_bRefresh = true;
    }
    db.m_NewFrameEvent.PulseEvent();
}

// Opens the chain and the display-thread handle to the tests. The pipeline
// has no virtual destructor, and a probe is never deleted through a base.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class PipelineProbe final : public CKZImagingPipeline {
public:
    using CKZImagingPipeline::m_Context;
    using CKZImagingPipeline::m_hDisplayThread;
    using CKZImagingPipeline::m_nStages;
    using CKZImagingPipeline::m_Stages;
    static constexpr KZIpplStageFunc kRegularFetch = &CKZImagingPipeline::fetch_bayer_data;
    static constexpr KZIpplStageFunc kDescrambleFetch = &CKZImagingPipeline::fetch_bayer_data_scramble_12b;

    std::vector<KZIpplStageFunc> chain() const { return {m_Stages, m_Stages + m_nStages}; }
};
#pragma GCC diagnostic pop

// Records frame-ready notifications with a copy of the rows the bitmap showed
// at that moment (its pixels are valid only until the next fetch).
class PipelineSink final : public CKZEvent {
public:
    struct Notice {
        int code;
        int param;
        void* value;
        std::vector<std::uint8_t> shown;
    };

    void OnNotify(int code, int param, void* value) override {
        Notice notice{code, param, value, {}};
        if (code == KZ_NOTIFY_FRAME_READY && value != nullptr) {
            const auto* ctx = static_cast<const tagKZImagingPipelineContext*>(value);
            const BITMAPINFOHEADER& h = ctx->dib.bmiHeader;
            const std::size_t rowBytes = (h.biBitCount * h.biWidth + 31) / 32 * 4;
            const std::size_t rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
            if (ctx->dib.pixels != nullptr) notice.shown.assign(ctx->dib.pixels, ctx->dib.pixels + rowBytes * rows);
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_notices.push_back(std::move(notice));
        m_changed.notify_all();
    }
    void OnMessage(CString, int) override {}
    void OnCameraMessage(int, CString, int) override {}

    std::size_t count() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_notices.size();
    }
    // True once at least n notifications have arrived, false at the deadline.
    bool wait_for(std::size_t n) const {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kDeadline, [&] { return m_notices.size() >= n; });
    }
    std::vector<Notice> notices() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_notices;
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Notice> m_notices;
};

// A producer thread that hands frames over one at a time, each only after the
// sink has reported the one before, so every frame is fetched exactly once.
class LockstepProducer {
public:
    LockstepProducer(CVFEDualBuffer& db, const PipelineSink& sink, std::vector<Frame> frames)
        : m_frames(std::move(frames)), m_thread([this, &db, &sink] {
              const std::size_t base = sink.count();
              for (std::size_t k = 0; k < m_frames.size(); ++k) {
                  if (!sink.wait_for(base + k)) return;
                  hand_over(db, m_frames[k]);
              }
          }) {}
    ~LockstepProducer() { m_thread.join(); }

private:
    std::vector<Frame> m_frames;
    std::thread m_thread;
};

// A producer thread that hands frames over back to back until stopped.
class StreamingProducer {
public:
    StreamingProducer(CVFEDualBuffer& db, Frame frame)
        : m_frame(std::move(frame)), m_thread([this, &db] {
              unsigned n = 0;
              while (!m_stop.load()) {
                  m_frame.set(0, 0, ++n & 0xFF);
                  hand_over(db, m_frame);
                  std::this_thread::yield();
              }
          }) {}
    ~StreamingProducer() {
        m_stop = true;
        m_thread.join();
    }

private:
    Frame m_frame;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace kztest
