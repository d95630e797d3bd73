// The generic USB camera's sensor setters, the window origin and the operations it does not support.
#include "kzusbcamera.h"

#include "camera_arithmetic_internal.h"
#include "usb_camera_internal.h"
#include "usblink.h"

#include <cstring>
#include <iterator>

using kz::camcore::report_message;
using kz::camcore::ResultLabel;

namespace {

constexpr int kClockRequest = 0xE2;
constexpr int kStartRowRequest = 0x94;

// The setter pattern for one value, whose line reads format with the camera
// ID, the value and the result text. While the camera is closed the value is
// only stored; otherwise send(camera ID, value) programs it and the member
// takes it only when the camera accepted it, so that m_CameraConfig always
// holds what the camera last accepted.
template <typename Send>
KZResult set_one_value(CKZUSB0000& camera, int& member, int value, Send send, const char* format) {
    if (!camera.m_bOpen) {
        member = value;
        return KZ_SUCCESS;
    }
    const int code = send(camera.m_nCameraID, value);
    if (code == KZUSB_SUCCESS) {
        member = value;
    }
    report_message(camera, code, format, camera.m_nCameraID, value, ResultLabel(code).c_str());
    return code == KZUSB_SUCCESS ? KZ_SUCCESS : KZ_FAILURE;
}

// The Mink and Oryx sensors take their start row as a register write, offset
// by the rows they keep above the active area; every other model has none
// and takes the transport's start-row call.
int rows_above_active_area(KZCameraModel model) {
    switch (model) {
    case KZ_MODEL_MINK_MONO:
    case KZ_MODEL_MINK_COLOR:
        return 12;
    case KZ_MODEL_ORYX_MONO:
    case KZ_MODEL_ORYX_COLOR:
        return 20;
    default:
        return 0;
    }
}

}  // namespace

KZResult CKZUSB0000::SetBpp(int nDepth) {
    // The transport knows 8, 12 and -12 bits; every deeper sample is 12 bits.
    const int depth = (nDepth == 8 || nDepth == -12) ? nDepth : 12;
    return set_one_value(*this, m_CameraConfig.bitDepth, depth, KZ_SetPixelDepth,
                         "[CAM=%d]: pixel depth to %d......[%s]");
}

KZResult CKZUSB0000::SetClock(int nIndex) {
    return set_one_value(
        *this, m_CameraConfig.clockIndex, nIndex,
        [](int camera, int index) {
            // An index past the table names no clock: refused, nothing sent.
            if (index < 0 || index >= static_cast<int>(std::size(ClockTable))) {
                return static_cast<int>(KZUSB_FAILURE);
            }
            BYTE bytes[sizeof ClockTable[0].configBytes];
            std::memcpy(bytes, ClockTable[index].configBytes, sizeof bytes);
            return KZ_TransferControlData(camera, kClockRequest, 0, 0, KZUSB_HOST_TO_DEVICE, sizeof bytes, bytes);
        },
        "[CAM=%d]: Set clock index to %d......[%s]");
}

KZResult CKZUSB0000::SetBlackOffset(int nOffset) {
    return set_one_value(*this, m_CameraConfig.blackOffset, nOffset, KZ_SetBlackOffset,
                         "[CAM=%d]: Set black offset to %d......[%s]");
}

KZResult CKZUSB0000::SetBlackLevels(const int* pLevels) {
    if (pLevels == nullptr) {
        return KZ_FAILURE;
    }
    // The sensor gets one level for all four channels: the first.
    const int level = pLevels[0];
    if (!m_bOpen) {
        m_CameraConfig.blackOffset = level;
        return KZ_SUCCESS;
    }
    const int code = KZ_SetBlackLevels(m_nCameraID, level, level, level, level);
    if (code == KZUSB_SUCCESS) {
        m_CameraConfig.blackOffset = level;
    }
    report_message(*this, code, "[CAM=%d]: Set black offsets to (%d, %d, %d, %d)......[%s]", m_nCameraID, level, level,
                   level, level, ResultLabel(code).c_str());
    return code == KZUSB_SUCCESS ? KZ_SUCCESS : KZ_FAILURE;
}

KZResult CKZUSB0000::SetVerticalBlanking(int nBlanking) {
    return set_one_value(*this, m_CameraConfig.vertBlanking, nBlanking, KZ_SetVerticalBlanking,
                         "[CAM=%d]: Set Vertical_Blanking = %d......[%s]");
}

KZResult CKZUSB0000::SetHorizontalBlanking(int nBlanking) {
    return set_one_value(*this, m_CameraConfig.horiBlanking, nBlanking, KZ_SetHorizontalBlanking,
                         "[CAM=%d]: Set Horizontal_Blanking = %d......[%s]");
}

KZResult CKZUSB0000::SetColumnOffset(int nOffset) {
    return set_one_value(*this, m_CameraConfig.columnOffset, nOffset, KZ_SetColumnOffset,
                         "[CAM=%d]: Set Column Offset %d......[%s]");
}

KZResult CKZUSB0000::SetExposureValue(int nExposure) {
    return set_one_value(*this, m_CameraConfig.exposureValue, nExposure, KZ_SetExposureValue,
                         "[CAM=%d]: Set Exposure_Value = %d......[%s]");
}

KZResult CKZUSB0000::SetOrigin(int nColumn, int nRow) {
    if (!m_bOpen) {
        m_CameraConfig.startColumn = nColumn;
        m_CameraConfig.startRow = nRow;
        return KZ_SUCCESS;
    }
    const int rowsAbove = rows_above_active_area(m_Model);
    const int rowCode =
        rowsAbove > 0 ? KZ_TransferControlData(m_nCameraID, kStartRowRequest, 1,
                                               kz::camcore::saturated_int(static_cast<long long>(nRow) + rowsAbove),
                                               KZUSB_HOST_TO_DEVICE, 0, nullptr)
                      : KZ_SetStartRow(m_nCameraID, nRow);
    const int columnCode = KZ_SetStartColumn(m_nCameraID, nColumn);
    if (rowCode == KZUSB_SUCCESS) {
        m_CameraConfig.startRow = nRow;
    }
    if (columnCode == KZUSB_SUCCESS) {
        m_CameraConfig.startColumn = nColumn;
    }
    report_message(*this, rowCode, "[CAM=%d]: Set Start Row = %d......[%s]", m_nCameraID, nRow,
                   ResultLabel(rowCode).c_str());
    report_message(*this, columnCode, "[CAM=%d]: Start Column = %d.......[%s]", m_nCameraID, nColumn,
                   ResultLabel(columnCode).c_str());
    return rowCode == KZUSB_SUCCESS && columnCode == KZUSB_SUCCESS ? KZ_SUCCESS : KZ_FAILURE;
}

// What the generic sensor cannot do. The models that can replace these.
KZResult CKZUSB0000::SetExposure(int, int) { return KZ_NOT_SUPPORTED; }
bool CKZUSB0000::SetFrameTime(int) { return false; }
KZResult CKZUSB0000::SetRollingShutter(int) { return KZ_NOT_SUPPORTED; }
KZResult CKZUSB0000::SetSubSampleMode(int) { return KZ_NOT_SUPPORTED; }
KZResult CKZUSB0000::SetRGGBGain(const int*) { return KZ_NOT_SUPPORTED; }
KZResult CKZUSB0000::SetGainSelection(tagKZGainSelection) { return KZ_NOT_SUPPORTED; }
KZResult CKZUSB0000::SetGlobalGain(int) { return KZ_NOT_SUPPORTED; }
KZResult CKZUSB0000::SetAutoMode(int) { return KZ_NOT_SUPPORTED; }
KZResult CKZUSB0000::SetFastAECThreshold(const int*) { return KZ_NOT_SUPPORTED; }
KZResult CKZUSB0000::SetAECBrightnessTarget(int, int) { return KZ_NOT_SUPPORTED; }
KZResult CKZUSB0000::SetShutterMode(int) { return KZ_NOT_SUPPORTED; }
KZResult CKZUSB0000::SetZoomMode(tagKZPoint, int) { return KZ_NOT_SUPPORTED; }
KZResult CKZUSB0000::SetGammaMode(int) { return KZ_NOT_SUPPORTED; }
KZResult CKZUSB0000::GetExposureValue() { return KZ_NOT_SUPPORTED; }
void CKZUSB0000::UseSWDefaultCameraConfig() {}
void CKZUSB0000::DeriveMaxExposureValue() {}
void CKZUSB0000::validate_exposure() {}
