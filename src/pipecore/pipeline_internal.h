// Pieces the pipeline's source files share: the pass in progress on this
// thread, the parking scope and small image helpers.
#pragma once

#include "kzpipeline.h"

#include "frame_size.h"

#include <atomic>

namespace kz::pipecore {

// The one-byte switches that other threads flip during live display without
// parking it (bHoldWBGain, bEnableSaturation); every access goes through these.
// std::atomic_ref cannot view a const object before C++26, so the load uses
// the compiler's atomic built-in, the one std::atomic_ref's members call.
inline bool load_flag(const bool& flag) { return __atomic_load_n(&flag, __ATOMIC_RELAXED); }
inline void store_flag(bool& flag, bool value) { std::atomic_ref<bool>(flag).store(value, std::memory_order_relaxed); }

// The pass ippl_run is running on the calling thread, so that a fetch stage,
// which sees only the context, can tell whether the pipeline's stop request
// stands. Nested runs restore the outer one.
class RunningPass {
public:
    explicit RunningPass(const CKZLiveTask& task);
    ~RunningPass();
    RunningPass(const RunningPass&) = delete;
    RunningPass& operator=(const RunningPass&) = delete;

    // True when the calling thread runs no pass (a stage called on its own)
    // or the running pipeline's stop request stands.
    static bool stop_requested();

private:
    const CKZLiveTask* m_pOuter;
};

// Bytes of one row of a device-independent bitmap of that width and bit count.
constexpr int dib_row_bytes(int width, int bitCount) { return (bitCount * width + 31) / 32 * 4; }

using kz::bytes_per_sample;

// A pass may touch the images: they are allocated and a frame has been fetched.
inline bool frame_ready(const tagKZImagingPipelineContext* ctx) {
    return ctx->bBuffersReady && ctx->imgRaw.data != nullptr;
}

}  // namespace kz::pipecore

// Holds the control lock and, when a display thread runs and the caller is
// not that thread, keeps it parked at a safe point until the scope ends.
// Suspensions are counted, so a scope inside a Pause_Live ... Resume_Live
// bracket leaves the owner's pause as it found it.
class CKZImagingPipeline::QuietScope {
public:
    explicit QuietScope(const CKZImagingPipeline& pipeline);
    ~QuietScope();
    QuietScope(const QuietScope&) = delete;
    QuietScope& operator=(const QuietScope&) = delete;

private:
    const CKZImagingPipeline& m_pipeline;
    bool m_bSelf;
    HANDLE m_hParked;
};
