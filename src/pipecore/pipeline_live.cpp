// Live display: the display thread, its start, stop, pause and resume, and
// the parking of the thread around changes made from other threads.
//
// The display thread parks only at safe points: the top of each pass and the
// fetch stage's wait for a frame. Either way it is between passes, so a
// caller that has parked it sees complete images and may change the context.
// Suspensions are counted by the platform, so the owner's Pause_Live and the
// pipeline's own parking (QuietScope) nest.
#include "kzpipeline.h"

#include "pipeline_internal.h"

namespace {

// The pass running on this thread (see RunningPass).
thread_local const CKZLiveTask* t_pRunningTask = nullptr;
// The pipeline whose display thread this is, or null on every other thread.
thread_local const CKZImagingPipeline* t_pDisplayOwner = nullptr;

// Suspends the display thread and returns once it has parked.
void park(HANDLE thread) {
    SuspendThread(thread);
    WaitForThreadSuspended(thread, INFINITE);
}

// Resumes a parked display thread. Parked inside the fetch's wait it was not
// waiting: a set event stays set for it, but a pulse would have reached
// nobody, and it would wait for the next hand-over. So when a frame is
// flagged, the event is set so that the fetch takes it now, whoever signalled.
void unpark(HANDLE thread, const tagKZImagingPipelineContext& ctx) {
    ResumeThread(thread);
    CVFEDualBuffer* buffer = ctx.pDualBuffer;
    if (buffer != nullptr && buffer->m_bRefresh.load()) buffer->m_NewFrameEvent.SetEvent();
}

}  // namespace

namespace kz::pipecore {

RunningPass::RunningPass(const CKZLiveTask& task) : m_pOuter(t_pRunningTask) { t_pRunningTask = &task; }

RunningPass::~RunningPass() { t_pRunningTask = m_pOuter; }

bool RunningPass::stop_requested() { return t_pRunningTask == nullptr || t_pRunningTask->m_nStop.load() == 1; }

}  // namespace kz::pipecore

CKZImagingPipeline::QuietScope::QuietScope(const CKZImagingPipeline& pipeline)
    : m_pipeline(pipeline), m_bSelf(pipeline.on_display_thread()), m_hParked(nullptr) {
    // On the display thread no pass runs beside the caller: nothing to park,
    // and the control lock may be held by an owner waiting for this thread.
    if (m_bSelf) return;
    m_pipeline.m_ControlLock.Lock();
    // A paused thread is parked already and stays so while the lock is held.
    if (m_pipeline.m_nState.load() == LIVE_RUNNING) {
        m_hParked = m_pipeline.m_hDisplayThread;
        park(m_hParked);
    }
}

CKZImagingPipeline::QuietScope::~QuietScope() {
    if (m_bSelf) return;
    if (m_hParked != nullptr) unpark(m_hParked, m_pipeline.m_Context);
    m_pipeline.m_ControlLock.Unlock();
}

bool CKZImagingPipeline::on_display_thread() const { return t_pDisplayOwner == this; }

void CKZImagingPipeline::Start_Live() {
    if (on_display_thread()) return;
    CScopedLock lock(m_ControlLock);
    if (m_nState.load() == LIVE_RUNNING) return;
    if (m_nState.load() == LIVE_PAUSED) {
        Resume_Live();
        return;
    }
    setup_ippl(m_Context.runStatus.colorMode, 1);
    const LPTHREAD_START_ROUTINE procedure =
        m_Context.runStatus.snapMode == KZ_SNAP_MODE_STREAM ? display_thread_func_live_driver : live_thread_func;
    HANDLE thread = CreateThread(nullptr, 0, procedure, this, CREATE_SUSPENDED, nullptr);
    if (thread == nullptr) {
        // Still stopped: leave the chain as a stopped pipeline has it.
        setup_ippl(m_Context.runStatus.colorMode, 0);
        return;
    }
    SetThreadPriority(thread, THREAD_PRIORITY_NORMAL);
    m_hDisplayThread = thread;
    m_nState = LIVE_RUNNING;
    m_nStop = 0;
    ResumeThread(thread);
}

void CKZImagingPipeline::Stop_Live() {
    if (on_display_thread()) return;
    CScopedLock lock(m_ControlLock);
    if (m_nState.load() == LIVE_STOPPED) return;
    // Before a paused thread is resumed, so that it runs no further pass.
    m_nStop = 1;
    if (m_nState.load() == LIVE_PAUSED) Resume_Live();
    // Releases a fetch waiting for a frame; the fetch then sees the stop.
    if (m_Context.pDualBuffer != nullptr) m_Context.pDualBuffer->m_NewFrameEvent.SetEvent();
    WaitForSingleObject(m_hDisplayThread, INFINITE);
    CloseHandle(m_hDisplayThread);
    m_hDisplayThread = nullptr;
    m_nState = LIVE_STOPPED;
    setup_ippl(m_Context.runStatus.colorMode, 0);
}

void CKZImagingPipeline::Pause_Live() {
    if (on_display_thread()) return;
    CScopedLock lock(m_ControlLock);
    if (m_nState.load() != LIVE_RUNNING) return;
    park(m_hDisplayThread);
    m_nState = LIVE_PAUSED;
}

void CKZImagingPipeline::Resume_Live() {
    if (on_display_thread()) return;
    CScopedLock lock(m_ControlLock);
    if (m_nState.load() != LIVE_PAUSED) return;
    unpark(m_hDisplayThread, m_Context);
    m_nState = LIVE_RUNNING;
}

DWORD CKZImagingPipeline::display_thread_func_live_driver(void* pipeline) {
    return run_display_loop(static_cast<CKZImagingPipeline*>(pipeline));
}

DWORD CKZImagingPipeline::live_thread_func(void* pipeline) {
    return run_display_loop(static_cast<CKZImagingPipeline*>(pipeline));
}

// Runs the chain back to back until the stop request; the fetch stage's wait
// for a frame is the only pacing. The result of a pass is not needed here. A
// colour mode without stages has nothing to run: the thread then waits for
// the next hand-over or the stop instead of spinning.
DWORD CKZImagingPipeline::run_display_loop(CKZImagingPipeline* self) {
    t_pDisplayOwner = self;
    CVFEDualBuffer* buffer = self->m_Context.pDualBuffer;
    for (;;) {
        KZ_ThreadSafePoint();
        if (self->m_nStop.load() == 1) break;
        if (self->m_nStages == 0 && buffer != nullptr) {
            buffer->m_NewFrameEvent.Lock();
            continue;
        }
        self->ippl_run();
    }
    t_pDisplayOwner = nullptr;
    return 0;
}
