// The generic USB camera's vendor requests and firmware transfers.
#include "kzusbcamera.h"

#include "usb_camera_internal.h"
#include "usblink.h"

#include <cstring>

using kz::camcore::report_camera_message;

namespace {

constexpr int kCommitRequest = 0xE4;
constexpr char kCommitDone[4] = {'D', 'O', 'N', 'E'};

}  // namespace

bool CKZUSB0000::SendInitVendorRequest(tagKZU_VendorRequest* pRequests, int nCount) {
    if (pRequests == nullptr || nCount <= 0) {
        return true;
    }
    for (int i = 0; i < nCount; ++i) {
        tagKZU_VendorRequest& request = pRequests[i];
        // A length past the record's data would make the transport read or
        // write beyond it; such a request is not sent, and its line says so.
        const bool fits = request.length <= static_cast<int>(sizeof request.data);
        const int code = fits ? KZ_TransferControlData(m_nCameraID, request.request, request.value, request.index,
                                                       request.direction, request.length, request.data)
                              : static_cast<int>(KZUSB_FAILURE);
        report_camera_message(*this, code, "VR: %d,%d,%d,%d,%d", request.request, request.value, request.index,
                              request.direction, request.length);
    }
    return true;
}

KZResult CKZUSB0000::TransferControlData(int nRequest, int nValue, int nIndex, int nDirection, int nLength,
                                         BYTE* pData) {
    if (!m_bOpen && Open() != KZ_SUCCESS) {
        return KZ_FAILURE;
    }
    const int code = KZ_TransferControlData(m_nCameraID, nRequest, nValue, nIndex, nDirection, nLength, pData);
    return code == KZUSB_SUCCESS ? KZ_SUCCESS : KZ_FAILURE;
}

KZResult CKZUSB0000::UploadFirmware(const char* pszPath) {
    if (!m_bOpen && Open() != KZ_SUCCESS) {
        return KZ_FAILURE;
    }
    const int code = KZ_TransferFirmware(m_nCameraID, pszPath, 0);
    return code == KZUSB_SUCCESS ? KZ_SUCCESS : KZ_FAILURE;
}

KZResult CKZUSB0000::CommitFirmware(int nArgument) {
    if (!m_bOpen && Open() != KZ_SUCCESS) {
        return KZ_FAILURE;
    }
    BYTE reply[sizeof kCommitDone] = {};
    const int code =
        KZ_TransferControlData(m_nCameraID, kCommitRequest, 0, nArgument, KZUSB_DEVICE_TO_HOST, sizeof reply, reply);
    return code == KZUSB_SUCCESS && std::memcmp(reply, kCommitDone, sizeof reply) == 0 ? KZ_SUCCESS : KZ_FAILURE;
}
