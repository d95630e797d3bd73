// The Tahr camera model: window or zoom formats by code, one-byte sensor registers, coded gain, exposure limits.
#include "kzusbmodels.h"

#include "camera_arithmetic_internal.h"
#include "kzdefaultconfig.h"
#include "usb_camera_internal.h"
#include "usb_models_internal.h"
#include "usblink.h"

#include <algorithm>
#include <bit>

using kz::camcore::kNoRegister;
using kz::camcore::kRefused;
using kz::camcore::kz_result;
using kz::camcore::program_setting;
using kz::camcore::report_message;
using kz::camcore::ResultLabel;
using kz::camcore::window_end;

namespace {

// windowMode on this sensor; any other value is a plain window.
constexpr int kSubsampleMode = 1;
constexpr int kZoomMode = 2;

// m_nWindowState values.
constexpr int kStateUndetermined = -1;
constexpr int kStateWindow = 0;
constexpr int kStateSubsample = 1;
constexpr int kStateZoom = 2;

// The format codes that zoom and subsampling share, with the frame each
// reads out and the longest exposure it allows. Code 10 is neither zoom nor
// subsampling: the configured window; so is any code not listed.
constexpr int kNoZoomCode = 10;
struct FormatCode {
    int code;
    int width;  // 0: the configured width and height
    int height;
    int maxExposure;
};
constexpr FormatCode kFormatCodes[] = {
    {kNoZoomCode, 0, 0, 1988},
    {11, 1280, 960, 978},
    {12, 640, 480, 488},
    {13, 320, 200, 208},
};
constexpr FormatCode kWindowFormat = kFormatCodes[0];

const FormatCode& format_of(int code) {
    for (const FormatCode& format : kFormatCodes) {
        if (format.code == code) {
            return format;
        }
    }
    return kWindowFormat;
}

// One-byte sensor registers, each reached through one of two vendor requests
// with the register number as the value field.
constexpr int kModeRequest = 0xD1;      // modes and gains
constexpr int kExposureRequest = 0xD0;  // exposure and its thresholds
constexpr int kAutoModeRegister = 0x13;
constexpr int kGlobalGainRegister = 0x00;
// The sensor's blue and red channel gains.
constexpr int kBlueGainRegister = 0x01;
constexpr int kRedGainRegister = 0x02;
constexpr int kFastAecRegister = 0x26;
constexpr int kExposureLowRegister = 0x04;   // exposure bits 0 to 2
constexpr int kExposureMidRegister = 0x10;   // exposure bits 3 to 10
constexpr int kExposureHighRegister = 0x45;  // exposure bits 11 to 15

// Bits 6 and 7 of the mode register stay set with every mode.
constexpr int kAutoModeFixedBits = 0xC0;
constexpr int kLastAutoMode = 7;
// A clear mode bit hands that quantity back to the camera core.
constexpr int kAutoGlobalGain = 4;
constexpr int kAutoChannelGains = 2;
constexpr int kAutoExposure = 1;

int write_register(int camera, int request, int reg, int value) {
    return KZ_TransferControlData(camera, request, reg, value, KZUSB_DEVICE_TO_HOST, 0, nullptr);
}

// The register's byte, or false when the read failed.
bool read_register(int camera, int request, int reg, BYTE& value) {
    BYTE byte = 0;
    if (KZ_TransferControlData(camera, request, reg, 0, KZUSB_DEVICE_TO_HOST, 1, &byte) != KZUSB_SUCCESS) {
        return false;
    }
    value = byte;
    return true;
}

// The global gain index 0 to 79 as the sensor takes it: the lower nibble is
// the index's fine step, and the upper nibble sets one more low bit for each
// further 16 (0x0, 0x1, 0x3, 0x7, 0xF).
constexpr int kLastGainIndex = 79;
int gain_byte(int index) {
    if (index < 0 || index > kLastGainIndex) {
        return kNoRegister;
    }
    return (((1 << (index / 16)) * 16) - 16) | (index % 16);
}
int gain_index(BYTE byte) { return 16 * std::popcount(static_cast<unsigned>(byte & 0xF0)) + (byte & 0x0F); }

}  // namespace

CKZUSBTahr::CKZUSBTahr(int nCameraID) : CKZUSB0000(nCameraID), m_nWindowState(kStateUndetermined) {
    KZUSB_ORVDefaultConfig.get_config(KZ_MODEL_TAHR_COLOR, m_CameraConfig);
}

int CKZUSBTahr::IsZoomMode(int nCode) { return format_of(nCode).width != 0 ? 1 : 0; }

KZResult CKZUSBTahr::InitCamera() {
    m_nWindowState = kStateUndetermined;
    if (!m_bOpen) {
        return KZ_FAILURE;
    }
    if (Format() != KZ_SUCCESS) {
        return KZ_FAILURE;
    }
    tagKZU_CameraConfig& config = m_CameraConfig;
    SetClock(config.clockIndex);
    SetAutoMode(config.autoMode);
    SetGlobalGain(config.globalGain);
    SetRGGBGain(config.rggbGain);
    SetAECBrightnessTarget(config.aecBriTarget, config.aecBriBracket);
    SetFastAECThreshold(config.fastAecThreshold);
    const int levels[4] = {config.blackOffset, 0, 0, 0};
    SetBlackLevels(levels);
    // The format decides how long the exposure may be.
    DeriveMaxExposureValue();
    if (config.exposureValue > m_nMaxExposure) {
        config.exposureValue = m_nMaxExposure;
    } else if (config.exposureValue < m_nMinExposure) {
        config.exposureValue = m_nMinExposure;
    }
    SetExposureValue(config.exposureValue);
    return KZ_SUCCESS;
}

KZResult CKZUSBTahr::Format() {
    if (!m_bOpen) {
        return KZ_SUCCESS;
    }
    if (SetBpp(m_CameraConfig.bitDepth) != KZ_SUCCESS) {
        return KZ_FAILURE;
    }
    tagKZU_CameraConfig& config = m_CameraConfig;
    const int code = config.subsample;
    // A zoom stays on in the sensor until it is switched off; that happens
    // whenever the format leaves zoom mode or its mode differs from what was
    // last programmed.
    if (config.windowMode != kZoomMode && config.windowMode != m_nWindowState) {
        SetZoomMode(tagKZPoint{config.startColumn, config.startRow}, kNoZoomCode);
    }
    KZResult result;
    if (config.windowMode == kZoomMode || config.windowMode == kSubsampleMode) {
        const FormatCode& format = format_of(code);
        if (format.width != 0) {
            config.width = format.width;
            config.height = format.height;
        }
        result = config.windowMode == kZoomMode ? SetZoomMode(tagKZPoint{config.startColumn, config.startRow}, code)
                                                : SetSubSampleMode(code);
    } else {
        const int firstRow = config.startRow;
        const int lastRow = window_end(firstRow, config.height);
        const int firstColumn = config.startColumn;
        const int lastColumn = window_end(firstColumn, config.width);
        // The window request carries no frame time on this sensor.
        const int frameTime = 0;
        const int windowCode =
            KZ_InitWindowMode(m_nCameraID, firstRow, lastRow, firstColumn, lastColumn, frameTime, config.exposureValue);
        m_nWindowState = kStateWindow;
        report_message(*this, windowCode, "[CAM=%d]: KZ_InitWindowMode (%d,%d,%d,%d,%d,%d)......[API-RC: #%d]",
                       m_nCameraID, firstRow, lastRow, firstColumn, lastColumn, frameTime, config.exposureValue,
                       windowCode);
        result = kz_result(windowCode);
    }
    m_SnapSize = tagKZSize{config.width, config.height};
    m_nFrameBytes = kz::camcore::saturated_frame_bytes(config.width, config.height, config.bitDepth);
    return result;
}

KZResult CKZUSBTahr::SetSubSampleMode(int nCode) {
    return program_setting(
        *this, [&] { return KZ_SetSubsampleMode(m_nCameraID, nCode); },
        [&] {
            m_CameraConfig.subsample = nCode;
            m_nWindowState = kStateSubsample;
        },
        [&](int code) {
            report_message(*this, code, "[CAM=%d]: Set Subsample Mode(%d).......[API-RET=%d]", m_nCameraID, nCode,
                           code);
        });
}

KZResult CKZUSBTahr::SetRGGBGain(const int* pGains) {
    if (pGains == nullptr) {
        return KZ_FAILURE;
    }
    // Red and blue go into the sensor's registers for red and blue, which
    // SetAutoMode reads back into the same elements.
    const int red = pGains[0];
    const int blue = pGains[3];
    return program_setting(
        *this,
        [&] {
            const int redCode = write_register(m_nCameraID, kModeRequest, kRedGainRegister, red);
            const int blueCode = write_register(m_nCameraID, kModeRequest, kBlueGainRegister, blue);
            return redCode | blueCode;
        },
        [&] { std::copy(pGains, pGains + 4, m_CameraConfig.rggbGain); },
        [&](int code) {
            report_message(*this, code, "[CAM=%d]: Set RGB Gain = [%d,%d,%d]......[%s]", m_nCameraID, red, 0, blue,
                           ResultLabel(code).c_str());
        });
}

KZResult CKZUSBTahr::SetGlobalGain(int nIndex) {
    const int byte = gain_byte(nIndex);
    return program_setting(
        *this, [&] { return byte == kNoRegister ? kRefused : KZ_SetGlobalGain(m_nCameraID, byte); },
        [&] { m_CameraConfig.globalGain = nIndex; },
        [&](int code) {
            report_message(*this, code, "[CAM=%d]: Set Global Gain (0X%02X)......[%s]", m_nCameraID,
                           static_cast<unsigned>(byte), ResultLabel(code).c_str());
        });
}

KZResult CKZUSBTahr::SetAutoMode(int nMode) {
    const int mode = std::clamp(nMode, 0, kLastAutoMode);
    tagKZU_CameraConfig& config = m_CameraConfig;
    if (!m_bOpen) {
        config.autoMode = mode;
        return KZ_SUCCESS;
    }
    const int code = write_register(m_nCameraID, kModeRequest, kAutoModeRegister, mode | kAutoModeFixedBits);
    // What the sensor no longer controls itself is read back, so that the
    // configuration holds the values it left them at. A failed read keeps
    // the value the configuration had.
    BYTE byte = 0;
    if ((mode & kAutoGlobalGain) == 0 && read_register(m_nCameraID, kModeRequest, kGlobalGainRegister, byte)) {
        config.globalGain = gain_index(byte);
    }
    if ((mode & kAutoChannelGains) == 0) {
        if (read_register(m_nCameraID, kModeRequest, kBlueGainRegister, byte)) {
            config.rggbGain[3] = byte;
        }
        if (read_register(m_nCameraID, kModeRequest, kRedGainRegister, byte)) {
            config.rggbGain[0] = byte;
        }
    }
    if ((mode & kAutoExposure) == 0) {
        GetExposureValue();
    }
    if (code == KZUSB_SUCCESS) {
        config.autoMode = mode;
    }
    report_message(*this, code, "[CAM=%d]: Set Auto Mode (%d)......[%s]", m_nCameraID, mode, ResultLabel(code).c_str());
    return kz_result(code);
}

KZResult CKZUSBTahr::SetFastAECThreshold(const int* pThresholds) {
    if (pThresholds == nullptr) {
        return KZ_FAILURE;
    }
    const int first = pThresholds[0];
    const int second = pThresholds[1];
    // Kept whatever the camera answers: the thresholds are the application's.
    m_CameraConfig.fastAecThreshold[0] = first;
    m_CameraConfig.fastAecThreshold[1] = second;
    if (!m_bOpen) {
        return KZ_SUCCESS;
    }
    // The register holds the second threshold in its upper nibble.
    const int packed = ((second & 15) << 4) | (first & 15);
    const int code = write_register(m_nCameraID, kExposureRequest, kFastAecRegister, packed);
    report_message(*this, code, "[CAM=%d]: Set AEC LSR Threshold (0x%X 0x%X).........[%s]", m_nCameraID,
                   static_cast<unsigned>(first), static_cast<unsigned>(second), ResultLabel(code).c_str());
    return kz_result(code);
}

KZResult CKZUSBTahr::SetAECBrightnessTarget(int nTarget, int nBracket) {
    return kz::camcore::set_brightness_targets(*this, nTarget, nBracket);
}

KZResult CKZUSBTahr::SetZoomMode(tagKZPoint origin, int nCode) {
    return program_setting(
        *this, [&] { return KZ_SetZoomMode(m_nCameraID, origin.x, origin.y, nCode); },
        [&] {
            m_CameraConfig.startColumn = origin.x;
            m_CameraConfig.startRow = origin.y;
            m_CameraConfig.subsample = nCode;
            m_nWindowState = kStateZoom;
        },
        [&](int code) {
            report_message(*this, code, "[CAM=%d]: Set Zoom Mode(%d, %d, %d)......[API-RET = %d]", m_nCameraID,
                           origin.x, origin.y, nCode, code);
        });
}

void CKZUSBTahr::DeriveMaxExposureValue() { m_nMaxExposure = format_of(m_CameraConfig.subsample).maxExposure; }

KZResult CKZUSBTahr::GetExposureValue() {
    BYTE low = 0;
    BYTE mid = 0;
    BYTE high = 0;
    const bool lowRead = read_register(m_nCameraID, kExposureRequest, kExposureLowRegister, low);
    const bool midRead = read_register(m_nCameraID, kExposureRequest, kExposureMidRegister, mid);
    const bool highRead = read_register(m_nCameraID, kExposureRequest, kExposureHighRegister, high);
    // All three or none: a value assembled from a failed read would be a
    // wrong exposure.
    if (lowRead && midRead && highRead) {
        m_CameraConfig.exposureValue = (low & 0x07) | (mid << 3) | ((high & 0x1F) << 11);
    }
    return KZ_SUCCESS;
}
