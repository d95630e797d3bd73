// The generic USB camera's frames and trigger: bulk snaps, the trigger wait and the disarm thread.
#include "kzusbcamera.h"

#include "kzplatform_thread.h"
#include "usb_camera_internal.h"
#include "usblink.h"

using kz::camcore::report_message;
using kz::camcore::ResultLabel;

namespace {

// Above this verbosity every frame transfer is reported.
constexpr int kVerboseFrames = 3;

}  // namespace

KZResult CKZUSB0000::snap_sync(BYTE* pBuffer, int& nBytesReceived) {
    nBytesReceived = 0;
    if (kz::camcore::load_arm_trigger(*this) != 0) {
        ArmTriggerWait();
    }
    const int depth = m_CameraConfig.bitDepth;
    const int code = KZ_SnapBulkImage(m_nCameraID, m_SnapSize.cx, m_SnapSize.cy, depth, pBuffer, &nBytesReceived);
    // The buffering thread counts streamed frames too; the number this frame
    // took is the one it reports.
    const int number = m_nSnapCount.fetch_add(1);
    if (m_RunStatus.verbose > kVerboseFrames) {
        report_message(*this, code, "<%.6d> KZ_SnapBulkImage(%d,%d,%d,%d,%s,%s)...BR=%d......[RET#%d]", number,
                       m_nCameraID, m_SnapSize.cx, m_SnapSize.cy, depth, "pBuf", "BR", nBytesReceived, code);
    }
    switch (code) {
    case KZUSB_SUCCESS:
        return KZ_SUCCESS;
    case KZUSB_TIME_OUT:
        return KZ_ERR_TIMEOUT;
    case KZUSB_TRANSFER_ERROR:
        return KZ_ERR_TRANSFER;
    default:
        return KZ_FAILURE;
    }
}

KZResult CKZUSB0000::ArmTriggerSnap(BYTE* pBuffer) {
    KZ_ArmTriggerWait(m_nCameraID);
    int bytesReceived = 0;
    const int depth = m_CameraConfig.bitDepth;
    const int code = KZ_SnapBulkImage(m_nCameraID, m_SnapSize.cx, m_SnapSize.cy, depth, pBuffer, &bytesReceived);
    const int number = m_nSnapCount.fetch_add(1);
    if (m_RunStatus.verbose > kVerboseFrames) {
        report_message(*this, code, "<%.6d> KZ_SnapBulkImage(%d,%d,%d,%d,%s,%s) (ArmTrigger)...BR=%d......[%s]", number,
                       m_nCameraID, m_SnapSize.cx, m_SnapSize.cy, depth, "pBuf", "BR", bytesReceived,
                       ResultLabel(code).c_str());
    }
    return code == KZUSB_SUCCESS ? KZ_SUCCESS : KZ_FAILURE;
}

KZResult CKZUSB0000::ArmTriggerWait() {
    const int code = KZ_ArmTriggerWait(m_nCameraID);
    report_message(*this, code, "[CAM=%d]: KZ_ArmTriggerWait ......[RET#%d]", m_nCameraID, code);
    return code == KZUSB_SUCCESS ? KZ_SUCCESS : KZ_FAILURE;
}

KZResult CKZUSB0000::DisarmTrigger() {
    // One disarm thread at a time: the previous one has ended before the
    // handle is replaced, so none is left running unseen.
    JoinDisarmThread();
    m_hDisarmThread = CreateThread(nullptr, 0, DisarmTriggerThreadFunc, this, 0, nullptr);
    if (m_hDisarmThread == nullptr) {
        // Without a thread the caller disarms: a wait blocked elsewhere must
        // still be released, and none of the steps blocks.
        DisarmTriggerThreadFunc(this);
    }
    return KZ_SUCCESS;
}

DWORD CKZUSB0000::DisarmTriggerThreadFunc(void* pCamera) {
    CKZUSB0000& camera = *static_cast<CKZUSB0000*>(pCamera);
    // Cleared before the release, so that a capture loop woken by it snaps
    // without waiting for the trigger again.
    kz::camcore::arm_trigger(camera.m_CameraConfig).store(0);
    const int code = KZ_DisarmTrigger(camera.m_nCameraID);
    report_message(camera, code, "[CAM=%d]: Disarm Trigger.........[%s]", camera.m_nCameraID,
                   ResultLabel(code).c_str());
    return 0;
}
