// The Kudu camera model: frame time, and the coarse gain, window and exposure operations for applications.
#include "kzusbmodels.h"

#include "kzdefaultconfig.h"
#include "usb_camera_internal.h"
#include "usb_models_internal.h"
#include "usblink.h"

using kz::camcore::gain_register;
using kz::camcore::kNoRegister;
using kz::camcore::kRefused;
using kz::camcore::kz_result;
using kz::camcore::report_message;
using kz::camcore::ResultLabel;

const CKZUSB0000::tagGain CKZUSBKudu::GainTable[12] = {
    {0, 0, "1.0 (1.0 x 1.0)"}, {0, 1, "1.2 (1.0 x 1.2)"}, {0, 2, "1.4 (1.0 x 1.4)"}, {0, 3, "2.0 (1.0 x 2.0)"},
    {1, 0, "2.0 (2.0 x 1.0)"}, {1, 1, "2.4 (2.0 x 1.2)"}, {1, 2, "2.8 (2.0 x 1.4)"}, {1, 3, "4.0 (2.0 x 2.0)"},
    {2, 0, "4.0 (4.0 x 1.0)"}, {2, 1, "4.8 (4.0 x 1.2)"}, {2, 2, "5.6 (4.0 x 1.4)"}, {2, 3, "8.0 (4.0 x 2.0)"},
};

CKZUSBKudu::CKZUSBKudu(int nCameraID) : CKZUSB0000(nCameraID) {
    KZUSB_ORVDefaultConfig.get_config(KZ_MODEL_KUDU_COLOR, m_CameraConfig);
}

bool CKZUSBKudu::SetFrameTime(int nFrameTime) {
    m_CameraConfig.frameTime = nFrameTime;
    if (!m_bOpen) {
        return true;
    }
    const int code = KZ_SetFrameTime(m_nCameraID, nFrameTime);
    report_message(*this, code, "Set KZKudu camera(#%d) frame time  to %d......[%s]", m_nCameraID, nFrameTime,
                   ResultLabel(code).c_str());
    return code == KZUSB_SUCCESS;
}

bool CKZUSBKudu::InitCamera(int nStartColumn, int nStartRow) {
    const tagKZU_CameraConfig& config = m_CameraConfig;
    const int code = KZ_InitWindowMode(m_nCameraID, nStartRow, config.height, nStartColumn, config.width,
                                       config.frameTime, config.exposureValue);
    report_message(*this, code, "KZ_InitWindowMode(%d,%d,%d,%d,%d,%d,%d)......[%s]", m_nCameraID, nStartRow,
                   config.height, nStartColumn, config.width, config.frameTime, config.exposureValue,
                   ResultLabel(code).c_str());
    return code == KZUSB_SUCCESS;
}

KZResult CKZUSBKudu::SetGain(int nIndex) {
    const int reg = gain_register(GainTable, nIndex);
    if (m_bOpen && reg == kNoRegister) {
        report_message(*this, kRefused, "Set camera(#%d) global gain to %d......[%s]", m_nCameraID, reg,
                       ResultLabel(kRefused).c_str());
        return KZ_FAILURE;
    }
    // The index is kept whatever the camera answers.
    m_CameraConfig.globalGain = nIndex;
    if (!m_bOpen) {
        return KZ_SUCCESS;
    }
    const int globalCode = KZ_SetGlobalGain(m_nCameraID, reg);
    report_message(*this, globalCode, "Set camera(#%d) global gain to %d......[%s]", m_nCameraID, reg,
                   ResultLabel(globalCode).c_str());
    if (globalCode != KZUSB_SUCCESS) {
        return KZ_FAILURE;
    }
    const int channelCode = KZ_SetRGBGain(m_nCameraID, reg, reg, reg);
    report_message(*this, channelCode, "Set camera(#%d) RGB gain (%d,%d,%d)......[%s]", m_nCameraID, reg, reg, reg,
                   ResultLabel(channelCode).c_str());
    return kz_result(channelCode);
}

KZResult CKZUSBKudu::SetExposure(int nValue, int nTBRange, int nExposure) {
    if (!m_bOpen) {
        return KZ_SUCCESS;
    }
    const int code = KZ_SetExposure(m_nCameraID, nValue, 0, 0);
    if (code == KZUSB_SUCCESS) {
        m_CameraConfig.tbRange = nTBRange;
        m_CameraConfig.exposureValue = nExposure;
    }
    report_message(*this, code, "[CAM=%d]: Set Exposure (%d,%d,%d)......[%s]", m_nCameraID, nValue, nTBRange, nExposure,
                   ResultLabel(code).c_str());
    return kz_result(code);
}
