// The Lynx camera model: gain register table, exposure with TB range, its own trigger wait.
#include "kzusbmodels.h"

#include "kzdefaultconfig.h"
#include "usb_camera_internal.h"
#include "usb_models_internal.h"
#include "usblink.h"

using kz::camcore::gain_register;
using kz::camcore::kNoRegister;
using kz::camcore::kRefused;
using kz::camcore::kz_result;
using kz::camcore::program_setting;
using kz::camcore::report_message;
using kz::camcore::ResultLabel;

// The sensor has no register 0x4D.
const CKZUSB0000::tagGain CKZUSBLynx::GainTable[16] = {
    {0x50, 1.00f, "x1.00 (0X50)"},   {0x40, 1.41f, "x1.41 (0X40)"}, {0x41, 1.62f, "x1.62 (0X41)"},
    {0x42, 1.88f, "x1.88 (0X42)"},   {0x43, 2.17f, "x2.17 (0X43)"}, {0x44, 2.52f, "x2.52 (0X44)"},
    {0x45, 2.92f, "x2.92 (0X45)"},   {0x46, 3.38f, "x3.38 (0X46)"}, {0x47, 3.90f, "x3.90 (0X47)"},
    {0x48, 4.50f, "x4.50 (0X48)"},   {0x49, 5.17f, "x5.17 (0X49)"}, {0x4A, 5.93f, "x5.93 (0X4A)"},
    {0x4B, 6.76f, "x6.76 (0X4B)"},   {0x4C, 7.86f, "x7.86 (0X4C)"}, {0x4E, 9.61f, "x9.61 (0X4E)"},
    {0x4F, 10.69f, "x10.69 (0X4F)"},
};

CKZUSBLynx::CKZUSBLynx(int nCameraID) : CKZUSB0000(nCameraID) {
    KZUSB_ORVDefaultConfig.get_config(KZ_MODEL_LYNX_MONO, m_CameraConfig);
}

KZResult CKZUSBLynx::InitCamera() {
    // The generic sequence programs the window; this sensor then takes its
    // gain, offsets, exposure with TB range and clock in this order. A closed
    // camera only stores them.
    CKZUSB0000::InitCamera();
    SetGlobalGain(m_CameraConfig.globalGain);
    SetBlackOffset(m_CameraConfig.blackOffset);
    SetColumnOffset(m_CameraConfig.columnOffset);
    SetExposure(m_CameraConfig.tbRange, m_CameraConfig.exposureValue);
    if (m_CameraConfig.clockIndex >= 0) {
        SetClock(m_CameraConfig.clockIndex);
    }
    return KZ_SUCCESS;
}

tagKZSize CKZUSBLynx::GetMaxSize() { return tagKZSize{1280, 1024}; }

KZResult CKZUSBLynx::ArmTriggerWait() {
    const int code = KZ_ArmTriggerWait(m_nCameraID);
    report_message(*this, code, "[CAM=%d]: Arm Trigger Wait ......[%s]", m_nCameraID, ResultLabel(code).c_str());
    return kz_result(code);
}

KZResult CKZUSBLynx::SetExposure(int nTBRange, int nExposure) {
    return program_setting(
        *this, [&] { return KZ_SetExposure(m_nCameraID, nExposure, nTBRange, nExposure); },
        [&] {
            m_CameraConfig.tbRange = nTBRange;
            m_CameraConfig.exposureValue = nExposure;
        },
        [&](int code) {
            report_message(*this, code, "[CAM=%d]: Set Exposure (%d,%d,%d)......[%s]", m_nCameraID, nExposure, nTBRange,
                           nExposure, ResultLabel(code).c_str());
        });
}

KZResult CKZUSBLynx::SetGlobalGain(int nIndex) {
    const int reg = gain_register(GainTable, nIndex);
    return program_setting(
        *this, [&] { return reg == kNoRegister ? kRefused : KZ_SetGlobalGain(m_nCameraID, reg); },
        [&] { m_CameraConfig.globalGain = nIndex; },
        [&](int code) {
            report_message(*this, code, "[CAM=%d]: Set Global Gain = %d......[%s]", m_nCameraID, nIndex,
                           ResultLabel(code).c_str());
        });
}
