// The Mink camera model: global and per-channel gains as sensor register writes, and its initialisation.
#include "kzusbmodels.h"

#include "kzdefaultconfig.h"
#include "usb_camera_internal.h"
#include "usb_models_internal.h"
#include "usblink.h"

#include <algorithm>

using kz::camcore::gain_register;
using kz::camcore::kNoRegister;
using kz::camcore::kRefused;
using kz::camcore::program_setting;
using kz::camcore::report_message;
using kz::camcore::ResultLabel;
using kz::camcore::set_table_global_gain;

namespace {

constexpr int kRegisterRequest = 0x94;
// The sensor's gain register of each channel, in the order of rggbGain.
constexpr int kChannelGainRegisters[4] = {0x2D, 0x2B, 0x2E, 0x2C};
// What the shutter waits after the initialisation, in the transport's units.
constexpr int kShutterDelay = 500;

}  // namespace

// Three runs: x1 to x4 in steps of 1/8, x4.25 to x8 in steps of 1/4, x9 to
// x15 in whole steps. The sensor has no registers 0x21 to 0x50.
const CKZUSB0000::tagGain CKZUSBMink::GainTable[48] = {
    {0x08, 1.0f, "x1.000 (0X08)"},
    {0x09, 1.125f, "x1.125 (0X09)"},
    {0x0A, 1.25f, "x1.250 (0X0A)"},
    {0x0B, 1.375f, "x1.375 (0X0B)"},
    {0x0C, 1.5f, "x1.500 (0X0C)"},
    {0x0D, 1.625f, "x1.625 (0X0D)"},
    {0x0E, 1.75f, "x1.750 (0X0E)"},
    {0x0F, 1.875f, "x1.875 (0X0F)"},
    {0x10, 2.0f, "x2.000 (0X10)"},
    {0x11, 2.125f, "x2.125 (0X11)"},
    {0x12, 2.25f, "x2.250 (0X12)"},
    {0x13, 2.375f, "x2.375 (0X13)"},
    {0x14, 2.5f, "x2.500 (0X14)"},
    {0x15, 2.625f, "x2.625 (0X15)"},
    {0x16, 2.75f, "x2.750 (0X16)"},
    {0x17, 2.875f, "x2.875 (0X17)"},
    {0x18, 3.0f, "x3.000 (0X18)"},
    {0x19, 3.125f, "x3.125 (0X19)"},
    {0x1A, 3.25f, "x3.250 (0X1A)"},
    {0x1B, 3.375f, "x3.375 (0X1B)"},
    {0x1C, 3.5f, "x3.500 (0X1C)"},
    {0x1D, 3.625f, "x3.625 (0X1D)"},
    {0x1E, 3.75f, "x3.750 (0X1E)"},
    {0x1F, 3.875f, "x3.875 (0X1F)"},
    {0x20, 4.0f, "x4.000 (0X20)"},
    {0x51, 4.25f, ""},
    {0x52, 4.5f, ""},
    {0x53, 4.75f, ""},
    {0x54, 5.0f, ""},
    {0x55, 5.25f, ""},
    {0x56, 5.5f, ""},
    {0x57, 5.75f, ""},
    {0x58, 6.0f, ""},
    {0x59, 6.25f, ""},
    {0x5A, 6.5f, ""},
    {0x5B, 6.75f, ""},
    {0x5C, 7.0f, ""},
    {0x5D, 7.25f, ""},
    {0x5E, 7.5f, ""},
    {0x5F, 7.75f, ""},
    {0x60, 8.0f, ""},
    {0x61, 9.0f, ""},
    {0x62, 10.0f, ""},
    {0x63, 11.0f, ""},
    {0x64, 12.0f, ""},
    {0x65, 13.0f, ""},
    {0x66, 14.0f, ""},
    {0x67, 15.0f, ""},
};

CKZUSBMink::CKZUSBMink(int nCameraID) : CKZUSB0000(nCameraID) {
    KZUSB_ORVDefaultConfig.get_config(KZ_MODEL_MINK_MONO, m_CameraConfig);
}

KZResult CKZUSBMink::InitCamera() {
    CKZUSB0000::InitCamera();
    if (SetExposureValue(m_CameraConfig.exposureValue) != KZ_SUCCESS) {
        return KZ_FAILURE;
    }
    if (m_CameraConfig.gainSelection == KZ_GAIN_SELECT_GLOBAL) {
        SetGlobalGain(m_CameraConfig.globalGain);
    } else {
        SetRGGBGain(m_CameraConfig.rggbGain);
    }
    // Sent whether or not the camera is open; nothing depends on its result.
    KZ_SetShutterDelay(m_nCameraID, kShutterDelay);
    return KZ_SUCCESS;
}

tagKZSize CKZUSBMink::GetMaxSize() { return tagKZSize{1280, 1024}; }

KZResult CKZUSBMink::SetGlobalGain(int nIndex) { return set_table_global_gain(*this, GainTable, nIndex); }

KZResult CKZUSBMink::SetRGGBGain(const int* pGains) {
    if (pGains == nullptr) {
        return KZ_FAILURE;
    }
    int regs[4];
    for (int i = 0; i < 4; ++i) {
        regs[i] = gain_register(GainTable, pGains[i]);
    }
    const bool known = std::find(regs, regs + 4, kNoRegister) == regs + 4;
    return program_setting(
        *this,
        [&] {
            if (!known) {
                return kRefused;
            }
            // The channels take their registers one by one; the last write
            // tells whether the sensor took the set.
            int code = kRefused;
            for (int i = 0; i < 4; ++i) {
                code = KZ_TransferControlData(m_nCameraID, kRegisterRequest, kChannelGainRegisters[i], regs[i],
                                              KZUSB_DEVICE_TO_HOST, 0, nullptr);
            }
            return code;
        },
        [&] { std::copy(pGains, pGains + 4, m_CameraConfig.rggbGain); },
        [&](int code) {
            report_message(*this, code, "[CAM=%d]: Set RGGB Gain = [0X%02X,0X%02X,0X%02X,0X%02X]......[%s]",
                           m_nCameraID, static_cast<unsigned>(regs[0]), static_cast<unsigned>(regs[1]),
                           static_cast<unsigned>(regs[2]), static_cast<unsigned>(regs[3]), ResultLabel(code).c_str());
        });
}

KZResult CKZUSBMink::SetGainSelection(tagKZGainSelection selection) {
    m_CameraConfig.gainSelection = selection;
    if (!m_bOpen) {
        return KZ_SUCCESS;
    }
    return selection == KZ_GAIN_SELECT_GLOBAL ? SetGlobalGain(m_CameraConfig.globalGain)
                                              : SetRGGBGain(m_CameraConfig.rggbGain);
}
