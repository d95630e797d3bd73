// The Ibex camera model: whole-sensor readout with sensor subsampling, automatic modes, red and blue gains.
#include "kzusbmodels.h"

#include "camera_arithmetic_internal.h"
#include "kzdefaultconfig.h"
#include "usb_camera_internal.h"
#include "usb_models_internal.h"
#include "usblink.h"

#include <algorithm>

using kz::camcore::gain_register;
using kz::camcore::kNoRegister;
using kz::camcore::kRefused;
using kz::camcore::kz_result;
using kz::camcore::program_setting;
using kz::camcore::report_message;
using kz::camcore::ResultLabel;
using kz::camcore::set_table_global_gain;

namespace {

// The sensor always reads out all of its rows and columns.
constexpr int kSensorWidth = 1600;
constexpr int kSensorHeight = 1200;

constexpr int kLastAutoMode = 7;
constexpr signed char kUnsupportedMode = -1;

}  // namespace

const CKZUSB0000::tagGain CKZUSBIbex::GainTable[7] = {
    {0x00, 1.000f, "x1.000 (0X00)"}, {0x02, 1.125f, "x1.125 (0X02)"}, {0x04, 1.250f, "x1.250 (0X04)"},
    {0x08, 1.500f, "x1.500 (0X08)"}, {0x0C, 1.750f, "x1.750 (0X0C)"}, {0x10, 2.000f, "x2.000 (0X10)"},
    {0x30, 4.000f, "x4.000 (0X30)"},
};

const signed char CKZUSBIbex::AutoModeTable[8] = {0, -1, -1, -1, -1, 4, -1, 5};

CKZUSBIbex::CKZUSBIbex(int nCameraID) : CKZUSB0000(nCameraID) {
    KZUSB_ORVDefaultConfig.get_config(KZ_MODEL_IBEX_COLOR, m_CameraConfig);
}

KZResult CKZUSBIbex::Format() {
    if (!m_bOpen) {
        return KZ_SUCCESS;
    }
    if (SetBpp(m_CameraConfig.bitDepth) != KZ_SUCCESS) {
        return KZ_FAILURE;
    }
    SetSubSampleMode(m_CameraConfig.subsample);
    const tagKZU_CameraConfig& config = m_CameraConfig;
    const int lastRow = kSensorHeight - 1;
    const int lastColumn = kSensorWidth - 1;
    const int code = KZ_InitWindowMode(m_nCameraID, 0, lastRow, 0, lastColumn, config.frameTime, config.exposureValue);
    // The sensor subsamples its whole area; the frame is the configured
    // window's share of it.
    const int factor = kz::camcore::subsample_factor(config.subsample);
    m_SnapSize = tagKZSize{config.width / factor, config.height / factor};
    report_message(*this, code, "[CAM=%d]: KZ_InitWindowMode(%d,%d,%d,%d,%d,%d,%d)......[%s]", m_nCameraID, m_nCameraID,
                   0, lastRow, 0, lastColumn, config.frameTime, config.exposureValue, ResultLabel(code).c_str());
    return kz_result(code);
}

KZResult CKZUSBIbex::ModelBasedInit() {
    // The automatic mode decides which gains the sensor keeps for itself, so
    // the gains go once more after it.
    SetAutoMode(m_CameraConfig.autoMode);
    SetGlobalGain(m_CameraConfig.globalGain);
    SetRGGBGain(m_CameraConfig.rggbGain);
    return KZ_SUCCESS;
}

tagKZSize CKZUSBIbex::GetMaxSize() { return tagKZSize{kSensorWidth, kSensorHeight}; }

KZResult CKZUSBIbex::SetSubSampleMode(int nFactor) {
    return program_setting(
        *this, [&] { return KZ_SetSubsampleMode(m_nCameraID, nFactor); }, [&] { m_CameraConfig.subsample = nFactor; },
        [&](int code) {
            report_message(*this, code, "[CAM=%d]: Set Subsample Mode (%d)......[%s]", m_nCameraID, nFactor,
                           ResultLabel(code).c_str());
        });
}

KZResult CKZUSBIbex::SetAutoMode(int nMode) {
    const int mode = std::clamp(nMode, 0, kLastAutoMode);
    const int sensorCode = AutoModeTable[mode];
    if (sensorCode == kUnsupportedMode) {
        return KZ_NOT_SUPPORTED;
    }
    return program_setting(
        *this, [&] { return KZ_SetAutoModes(m_nCameraID, sensorCode); }, [&] { m_CameraConfig.autoMode = mode; },
        [&](int code) {
            report_message(*this, code, "[CAM=%d]: Set Auto Mode (%d)......[%s]", m_nCameraID, sensorCode,
                           ResultLabel(code).c_str());
        });
}

KZResult CKZUSBIbex::SetGlobalGain(int nIndex) { return set_table_global_gain(*this, GainTable, nIndex); }

KZResult CKZUSBIbex::SetRGGBGain(const int* pGains) {
    if (pGains == nullptr) {
        return KZ_FAILURE;
    }
    // The sensor has one red and one blue gain; green stays at 0 and the two
    // green indices are only kept.
    const int red = gain_register(GainTable, pGains[0]);
    const int blue = gain_register(GainTable, pGains[3]);
    return program_setting(
        *this,
        [&] { return red == kNoRegister || blue == kNoRegister ? kRefused : KZ_SetRGBGain(m_nCameraID, red, 0, blue); },
        [&] { std::copy(pGains, pGains + 4, m_CameraConfig.rggbGain); },
        [&](int code) {
            report_message(*this, code, "[CAM=%d]: Set RGB Gain = [%d,%d,%d]......[%s]", m_nCameraID, red, 0, blue,
                           ResultLabel(code).c_str());
        });
}

KZResult CKZUSBIbex::SetAECBrightnessTarget(int nTarget, int nBracket) {
    return kz::camcore::set_brightness_targets(*this, nTarget, nBracket);
}
