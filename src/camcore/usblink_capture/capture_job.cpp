// The capture job's snap buffers, binding, single snaps, live operations and recording.
#include "kzcapturejob.h"

#include "capture_job_internal.h"
#include "dual_buffer_handover.h"
#include "frame_size.h"
#include "kzconfig.h"
#include "kzfiles.h"
#include "kzplatform_thread.h"
#include "log_line.h"
#include "primkit.h"
#include "usb_camera_internal.h"
#include "usblink.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

// Whether p points into the block of `bytes` bytes at `block`.
bool points_into(const BYTE* p, const BYTE* block, int bytes) {
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    return block != nullptr && address >= start && address - start < static_cast<std::uintptr_t>(bytes);
}

// A released blocking call that the capture thread entered after the first
// release is released again this often until the thread has ended.
constexpr DWORD kReleaseRetryMs = 10;

}  // namespace

CKZSnapBufferSet::CKZSnapBufferSet()
    : m_pSnapBuffer{nullptr, nullptr},
      m_hEvent{CreateEvent(nullptr, FALSE, FALSE, nullptr), CreateEvent(nullptr, FALSE, FALSE, nullptr),
               CreateEvent(nullptr, FALSE, FALSE, nullptr)},
      m_nBufferSize(0),
      m_nBytesReceived(0),
      m_pBlock(ippsMalloc_8u(kBlockBytes)) {
    if (m_pBlock == nullptr) {
        kz::log_line("CKZSnapBufferSet: cannot allocate the snap block; no snap buffers\n");
    }
}

CKZSnapBufferSet::~CKZSnapBufferSet() {
    ippsFree(m_pBlock);
    for (HANDLE event : m_hEvent) {
        if (event != nullptr) CloseHandle(event);
    }
}

void CKZSnapBufferSet::setup(int width, int height, int bitDepth) {
    const std::int64_t bufferBytes = kz::whole_blocks(kz::frame_bytes(width, height, bitDepth));
    if (m_pBlock == nullptr || width < 1 || height < 1 || 2 * bufferBytes > kBlockBytes) {
        m_nBufferSize = 0;
        m_pSnapBuffer[0] = nullptr;
        m_pSnapBuffer[1] = nullptr;
        return;
    }
    m_nBufferSize = static_cast<int>(bufferBytes);
    m_pSnapBuffer[0] = m_pBlock;
    m_pSnapBuffer[1] = m_pBlock + m_nBufferSize;
}

CKZUSBCaptureJob::CKZUSBCaptureJob()
    : m_nMode(MODE_SYNC_SNAP),
      m_nRecordStatus(0),
      m_nRecordValue(0),
      m_hCaptureThread(nullptr),
      m_hBufferingThread(nullptr),
      m_pCamera(nullptr),
      m_pSnapBuffers(new CKZSnapBufferSet),
      m_pDualBuffer(nullptr),
      m_DoubleBufferWake(FALSE, FALSE) {}

CKZUSBCaptureJob::~CKZUSBCaptureJob() {
    if (m_nState.load() != LIVE_STOPPED) Stop_Live();
    delete m_pSnapBuffers;
}

KZResult CKZUSBCaptureJob::init(CKZUSB0000* pCamera, CVFEDualBuffer* pDualBuffer, int nFlag, CKZEvent* pEvent) {
    if (m_nState.load() != LIVE_STOPPED) {
        kz::log_line("CKZUSBCaptureJob::init: the job is live; stop it before binding it again\n");
        return KZ_FAILURE;
    }
    m_pEvent = pEvent;
    m_pDualBuffer = pDualBuffer;
    m_pCamera = pCamera;
    m_nState = LIVE_STOPPED;
    m_nMode = nFlag != 0 ? MODE_STREAMING : MODE_SYNC_SNAP;
    if (pCamera == nullptr || pDualBuffer == nullptr) {
        m_pDualBuffer = nullptr;
        kz::log_line("CKZUSBCaptureJob::init: no camera or no double buffer; the job is not bound\n");
        return KZ_FAILURE;
    }
    const tagKZU_CameraConfig& config = pCamera->m_CameraConfig;
    m_pSnapBuffers->setup(config.width, config.height, config.bitDepth);

    const char* refusal = nullptr;
    const int snapBytes = m_pSnapBuffers->m_nBufferSize;
    if (snapBytes == 0) {
        refusal = "its snap buffers do not fit the snap block";
    } else if (pDualBuffer->m_nFrameBytes <= 0) {
        refusal = "the double buffer has no usable buffers";
    } else if (pDualBuffer->m_nFrameBytes > snapBytes) {
        refusal = "the double buffer's frames are larger than a snap buffer";
    } else if (m_nMode == MODE_STREAMING && snapBytes > kz::camcore::back_buffer_capacity(*pDualBuffer)) {
        refusal = "a streamed frame is larger than the double buffer's buffers";
    } else if (points_into(pDualBuffer->m_pBuffer[0], m_pSnapBuffers->m_pBlock, CKZSnapBufferSet::kBlockBytes) ||
               points_into(pDualBuffer->m_pBuffer[1], m_pSnapBuffers->m_pBlock, CKZSnapBufferSet::kBlockBytes)) {
        refusal = "the double buffer still holds a snap buffer; set it up first";
    }
    if (refusal != nullptr) {
        m_pDualBuffer = nullptr;
        kz::log_line("CKZUSBCaptureJob::init: %d x %d at %d bits: %s; the job is not bound\n", config.width,
                     config.height, config.bitDepth, refusal);
        return KZ_FAILURE;
    }
    return KZ_SUCCESS;
}

bool CKZUSBCaptureJob::bound() const {
    return m_pCamera != nullptr && m_pDualBuffer != nullptr && m_pSnapBuffers->m_nBufferSize > 0;
}

// Buffers migrate between the two blocks by exchange, so the bound for any of
// them is the smaller of a snap buffer and a double-buffer buffer.
int CKZUSBCaptureJob::buffer_capacity() const {
    return std::min(m_pSnapBuffers->m_nBufferSize, kz::camcore::back_buffer_capacity(*m_pDualBuffer));
}

KZResult CKZUSBCaptureJob::snap_into(int k) {
    const tagKZSize size = m_pCamera->GetSnapSize();
    if (kz::frame_bytes(size.cx, size.cy, m_pCamera->m_CameraConfig.bitDepth) > buffer_capacity()) return KZ_FAILURE;
    return m_pCamera->snap_sync(m_pSnapBuffers->m_pSnapBuffer[k], m_pSnapBuffers->m_nBytesReceived);
}

void CKZUSBCaptureJob::update_vfe_dual_buffer(int k) {
    kz::handover::exchange_into_back_buffer(*m_pDualBuffer, m_pSnapBuffers->m_pSnapBuffer[k]);
}

KZResult CKZUSBCaptureJob::snap_one_frame() {
    // A live capture thread owns the snap buffers.
    if (!bound() || m_nState.load() != LIVE_STOPPED) return KZ_FAILURE;
    const KZResult opened = m_pCamera->Open();
    if (opened != KZ_SUCCESS) return opened;
    const KZResult snapped = snap_into(0);
    if (snapped != KZ_SUCCESS) return snapped;
    update_vfe_dual_buffer(0);
    return KZ_SUCCESS;
}

void CKZUSBCaptureJob::Start_Live() {
    if (m_nState.load() == LIVE_PAUSED) {
        Resume_Live();
        return;
    }
    if (m_nState.load() == LIVE_RUNNING || !bound()) return;

    const bool triggered = kz::camcore::load_arm_trigger(*m_pCamera) != 0;
    const bool streaming = !triggered && m_nMode == MODE_STREAMING;
    const LPTHREAD_START_ROUTINE capture =
        triggered ? thread_func_trigger_snap_loop : (streaming ? thread_func_live_driver : thread_func_sync_loop);

    // The buffering thread comes first, so that a capture thread that cannot
    // be created leaves nothing behind: every procedure ends at once when it
    // starts with the stop request standing.
    HANDLE buffering = nullptr;
    if (streaming) {
        // Events left signalled by an earlier stream would bring its frames.
        for (HANDLE event : m_pSnapBuffers->m_hEvent) WaitForSingleObject(event, 0);
        buffering = CreateThread(nullptr, 0, thread_func_vfe_buffering, this, CREATE_SUSPENDED, nullptr);
        if (buffering == nullptr) return;
    }
    HANDLE thread = CreateThread(nullptr, 0, capture, this, CREATE_SUSPENDED, nullptr);
    if (thread == nullptr) {
        if (buffering != nullptr) {
            m_nStop = 1;
            ResumeThread(buffering);
            WaitForSingleObject(buffering, INFINITE);
            CloseHandle(buffering);
        }
        return;
    }
    SetThreadPriority(thread, THREAD_PRIORITY_ABOVE_NORMAL);
    m_hCaptureThread = thread;
    m_hBufferingThread = buffering;
    m_nState = LIVE_RUNNING;
    m_nStop = 0;
    ResumeThread(thread);
    if (buffering != nullptr) ResumeThread(buffering);
}

void CKZUSBCaptureJob::Stop_Live() {
    const int state = m_nState.load();
    if (state == LIVE_RUNNING || state == LIVE_PAUSED) {
        // The stop request comes first, so that a loop the disarm releases
        // ends after the frame it then takes instead of starting another
        // snap, which without the trigger would wait for a free-running frame.
        m_nStop = 1;
        if (kz::camcore::load_arm_trigger(*m_pCamera) != 0) m_pCamera->DisarmTrigger();
        m_DoubleBufferWake.SetEvent();
        if (state == LIVE_PAUSED) ResumeThread(m_hCaptureThread);
        const bool streaming = m_hBufferingThread != nullptr;
        if (streaming) {
            // Event 2 carries no frame: it only sends the buffering thread
            // to its stop test now instead of after its wait's time-out.
            SetEvent(m_pSnapBuffers->m_hEvent[2]);
            WaitForSingleObject(m_hBufferingThread, INFINITE);
            CloseHandle(m_hBufferingThread);
            m_hBufferingThread = nullptr;
            KZ_SnapBulkLiveStop(m_pCamera->m_nCameraID);
        }
        join_capture_thread(streaming);
        // A disarm thread that ran late would clear armTrigger and release
        // the first trigger wait of the next start.
        m_pCamera->JoinDisarmThread();
        CloseHandle(m_hCaptureThread);
        m_hCaptureThread = nullptr;
        m_pCamera->m_nSnapCount = 0;
    }
    m_nState = LIVE_STOPPED;
}

void CKZUSBCaptureJob::join_capture_thread(bool streaming) {
    const int id = m_pCamera->m_nCameraID;
    while (WaitForSingleObject(m_hCaptureThread, kReleaseRetryMs) == WAIT_TIMEOUT) {
        if (streaming) {
            KZ_SnapBulkLiveStop(id);
        } else {
            // As the disarm thread does: a loop that re-armed after the first
            // disarm is left disarmed, and a wait it entered is released.
            kz::camcore::arm_trigger(m_pCamera->m_CameraConfig).store(0);
            KZ_DisarmTrigger(id);
        }
    }
}

void CKZUSBCaptureJob::Pause_Live() {
    if (m_nState.load() != LIVE_RUNNING) return;
    SuspendThread(m_hCaptureThread);
    m_nState = LIVE_PAUSED;
}

void CKZUSBCaptureJob::Resume_Live() {
    if (m_nState.load() != LIVE_PAUSED) return;
    ResumeThread(m_hCaptureThread);
    m_nState = LIVE_RUNNING;
}

void CKZUSBCaptureJob::GetRecordStatus(int& nStatus, unsigned long& nValue) const {
    nStatus = m_nRecordStatus;
    nValue = m_nRecordValue;
}

void CKZUSBCaptureJob::SetRecordStatus(int nStatus, unsigned long nValue) {
    m_nRecordStatus = nStatus;
    m_nRecordValue = static_cast<DWORD>(nValue);
}

void CKZUSBCaptureJob::SetRecordDir(const char* pszDir) { m_strRecordDir = pszDir; }

void CKZUSBCaptureJob::RecordFrame(int nFrame, BYTE* pFrame) {
    if (m_pCamera == nullptr) return;
    const tagKZU_CameraConfig& config = m_pCamera->m_CameraConfig;
    CString path;
    path.Format("%s/%8.8d.bin", static_cast<const char*>(m_strRecordDir), nFrame);
    const int pitch = config.bitDepth == 8 ? config.width : 2 * config.width;
    const tagKZMonoImage frame{config.width, config.height, pitch, config.bitDepth, pFrame};
    KZ_SaveBinFile(&frame, path);
}
