// The capture job's thread procedures: the snap loops, the streaming call and its buffering thread.
//
// Every procedure first looks at the stop request: a start that is undone
// before its threads run (a thread that could not be created, a stop right
// after the start) then ends them before they touch the camera. Between
// frames the capture loops offer a safe point, so a pause parks them there
// and never inside the double buffer's lock or a transport call.
#include "kzcapturejob.h"

#include "dual_buffer_handover.h"
#include "frame_size.h"
#include "kzplatform_thread.h"
#include "usb_camera_internal.h"
#include "usblink.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

// The buffering thread looks at the stop request at least this often.
constexpr DWORD kBufferingWaitMs = 20000;

}  // namespace

DWORD CKZUSBCaptureJob::thread_func_sync_loop(void* pJob) {
    CKZUSBCaptureJob& job = *static_cast<CKZUSBCaptureJob*>(pJob);
    if (job.m_nStop.load() == 1) return 0;
    job.m_pCamera->Open();
    int k = 0;
    do {
        const KZResult result = job.snap_into(k);
        // A damaged frame is still a frame; any other failure ends the loop.
        if (result != KZ_SUCCESS && result != KZ_ERR_TRANSFER) break;
        job.update_vfe_dual_buffer(k);
        k ^= 1;
        KZ_ThreadSafePoint();
    } while (job.m_nStop.load() != 1);
    return 0;
}

DWORD CKZUSBCaptureJob::thread_func_trigger_snap_loop(void* pJob) {
    CKZUSBCaptureJob& job = *static_cast<CKZUSBCaptureJob*>(pJob);
    if (job.m_nStop.load() == 1) return 0;
    job.m_pCamera->Open();
    // Only armTrigger changes, and a disarm thread may be writing it.
    kz::camcore::arm_trigger(job.m_pCamera->m_CameraConfig).store(1);
    int k = 0;
    do {
        // Time-outs and damaged frames are handed over, but a camera that
        // refuses snaps (closed, unplugged) would only spin here.
        if (job.snap_into(k) == KZ_FAILURE) break;
        job.update_vfe_dual_buffer(k);
        k ^= 1;
        KZ_ThreadSafePoint();
    } while (job.m_nStop.load() != 1);
    return 0;
}

DWORD CKZUSBCaptureJob::thread_func_live_driver(void* pJob) {
    CKZUSBCaptureJob& job = *static_cast<CKZUSBCaptureJob*>(pJob);
    if (job.m_nStop.load() == 1) return 0;
    const tagKZU_CameraConfig& config = job.m_pCamera->m_CameraConfig;
    const int id = job.m_pCamera->m_nCameraID;
    // The transport writes each frame rounded up to 512 bytes into both snap
    // buffers and the buffering thread copies that much.
    if (kz::whole_blocks(kz::frame_bytes(config.width, config.height, config.bitDepth)) > job.buffer_capacity()) {
        return 1;
    }
    KZ_SetDriverDelay(id, config.liveModeDriverDelay);
    const int code = KZ_SnapBulkLiveStart(id, config.width, config.height, config.bitDepth,
                                          job.m_pSnapBuffers->m_pSnapBuffer[0], 0, job.m_pSnapBuffers->m_hEvent[0],
                                          job.m_pSnapBuffers->m_hEvent[1], job.m_pSnapBuffers->m_hEvent[2]);
    return code != KZUSB_SUCCESS ? 1 : 0;
}

DWORD CKZUSBCaptureJob::thread_func_vfe_buffering(void* pJob) {
    CKZUSBCaptureJob& job = *static_cast<CKZUSBCaptureJob*>(pJob);
    if (job.m_nStop.load() == 1) return 0;
    CVFEDualBuffer& buffer = *job.m_pDualBuffer;
    CKZSnapBufferSet& snaps = *job.m_pSnapBuffers;
    job.m_pCamera->m_nSnapCount = 0;
    std::fputs("Start VFE buffering thread\n", stdout);
    job.m_pCamera->m_nSnapCount = 0;
    {
        CScopedLock lock(buffer.m_Lock);
        buffer.m_bRefresh = false;
    }
    while (job.m_nStop.load() != 1) {
        const DWORD woken = WaitForMultipleObjects(3, snaps.m_hEvent, FALSE, kBufferingWaitMs);
        if (woken != WAIT_OBJECT_0 && woken != WAIT_OBJECT_0 + 1) continue;
        const int k = static_cast<int>(woken - WAIT_OBJECT_0);
        ++job.m_pCamera->m_nSnapCount;
        kz::handover::copy_into_back_buffer(buffer, snaps.m_pSnapBuffer[k], snaps.m_nBufferSize, [k](int j) {
            std::printf("VFE buffering sets m_bRefresh to 1, data copy from snap buffer %d to vfe buffer %d\n", k, j);
        });
    }
    return 0;
}

DWORD CKZUSBCaptureJob::LiveThreadFuncDelay(void* pJob) {
    CKZUSBCaptureJob& job = *static_cast<CKZUSBCaptureJob*>(pJob);
    std::fputs("Capture thread (delay) STARTING.......\n", stdout);
    job.m_pCamera->Open();
    // A negative delay from a configuration file would wrap to weeks.
    Sleep(static_cast<DWORD>(std::max(job.m_pCamera->m_RunStatus.snapDelay, 0)));
    std::fputs("Capture thread (delay) QUITING.......\n", stdout);
    return 0;
}

DWORD CKZUSBCaptureJob::LiveThreadFunc_DoubleBuffer(void* pJob) {
    CKZUSBCaptureJob& job = *static_cast<CKZUSBCaptureJob*>(pJob);
    std::fputs("Capture thread (Double Buffering) STARTING.......\n", stdout);
    job.m_pCamera->Open();
    job.m_pCamera->SetDualBuffer(job.m_pSnapBuffers->m_pSnapBuffer[0], job.m_pSnapBuffers->m_pSnapBuffer[1]);
    // Nothing but the job's stop wakes it.
    while (job.m_nStop.load() != 1) {
        job.m_DoubleBufferWake.Lock();
    }
    return 0;
}
