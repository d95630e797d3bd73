// The Zebu camera model: subsampling windows on a 2210 x 3002 sensor, gain request, gamma and clock pause.
#include "kzusbmodels.h"

#include "camera_arithmetic_internal.h"
#include "kzdefaultconfig.h"
#include "kzplatform_sync.h"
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
using kz::camcore::saturated_int;
using kz::camcore::window_end;

namespace {

constexpr int kSensorWidth = 2210;
constexpr int kSensorHeight = 3002;
// The largest frame an application is offered: the rows below it carry no
// image.
constexpr int kMaxFrameHeight = 2976;

// The sensor starts a window only on every 24th row and column.
constexpr int kOriginStep = 24;

constexpr int kGainRequest = 0x9C;
constexpr int kGainRegister = 8;

// How long the sensor needs after a clock change before it takes requests.
constexpr DWORD kClockSettleMs = 200;

// The readout of each subsampling factor: the right and bottom of the window
// in sensor coordinates; any other factor reads the whole sensor.
struct SubsampleWindow {
    int factor;
    int right;
    int bottom;
};
constexpr SubsampleWindow kSubsampleWindows[] = {
    {2, 1106, 1502},
    {3, 738, 1002},
    {4, 554, 752},
    {6, 370, 502},
};

const SubsampleWindow* window_of(int factor) {
    for (const SubsampleWindow& window : kSubsampleWindows) {
        if (window.factor == factor) {
            return &window;
        }
    }
    return nullptr;
}

// A factor the sensor has no window for reads every pixel.
int sensor_factor(int factor) { return window_of(factor) != nullptr ? factor : 1; }

constexpr int kSubsampledWindowMode = 1;

// The extra rows the exposure may run past the window height.
constexpr int kExposureRowsPastWindow = 31;

}  // namespace

const CKZUSB0000::tagGain CKZUSBZebu::GainTable[17] = {
    {0x10, 1.00f, "x1.00 (0X10)"},   {0x00, 1.36f, "x1.36 (0X00)"},   {0x01, 1.64f, "x1.64 (0X01)"},
    {0x02, 1.95f, "x1.95 (0X02)"},   {0x03, 2.35f, "x2.35 (0X03)"},   {0x04, 2.82f, "x2.82 (0X04)"},
    {0x05, 3.32f, "x3.32 (0X05)"},   {0x06, 3.93f, "x3.93 (0X06)"},   {0x07, 4.63f, "x4.63 (0X07)"},
    {0x08, 5.40f, "x5.40 (0X08)"},   {0x09, 6.35f, "x6.35 (0X09)"},   {0x0A, 7.44f, "x7.44 (0X0A)"},
    {0x0B, 8.79f, "x8.79 (0X0B)"},   {0x0C, 10.30f, "x10.31 (0X0C)"}, {0x0D, 12.36f, "x12.36 (0X0D)"},
    {0x0E, 14.67f, "x14.67 (0X0E)"}, {0x0F, 17.38f, "x17.38 (0X0F)"},
};

CKZUSBZebu::CKZUSBZebu(int nCameraID) : CKZUSB0000(nCameraID) {
    KZUSB_ORVDefaultConfig.get_config(KZ_MODEL_ZEBU_COLOR, m_CameraConfig);
    m_rcSensor = RECT{0, 0, kSensorWidth, kSensorHeight};
    m_rcWindow = m_rcSensor;
}

KZResult CKZUSBZebu::InitCamera() {
    CKZUSB0000::InitCamera();
    SetExposureValue(m_CameraConfig.exposureValue);
    SetBlackOffset(m_CameraConfig.blackOffset);
    SetColumnOffset(m_CameraConfig.columnOffset);
    SetGammaMode(m_CameraConfig.gammaMode);
    // The bound lands in the configuration after the exposure went out; the
    // next Format sends it.
    validate_exposure();
    return KZ_SUCCESS;
}

KZResult CKZUSBZebu::Format() {
    if (!m_bOpen) {
        return KZ_SUCCESS;
    }
    if (SetBpp(m_CameraConfig.bitDepth) != KZ_SUCCESS) {
        return KZ_FAILURE;
    }
    tagKZU_CameraConfig& config = m_CameraConfig;
    const SubsampleWindow* window = config.windowMode == kSubsampledWindowMode ? window_of(config.subsample) : nullptr;
    if (window != nullptr) {
        m_rcWindow.right = window->right;
        m_rcWindow.bottom = window->bottom;
    } else {
        m_rcWindow.right = kSensorWidth;
        m_rcWindow.bottom = kSensorHeight;
        config.subsample = 1;
    }
    config.startRow = config.startRow / kOriginStep * kOriginStep;
    config.startColumn = config.startColumn / kOriginStep * kOriginStep;
    // Only the size is bounded by the sensor; the origin takes no part.
    const long long sensorWidth = static_cast<long long>(m_rcSensor.right) - m_rcSensor.left;
    const long long sensorHeight = static_cast<long long>(m_rcSensor.bottom) - m_rcSensor.top;
    config.width = saturated_int(std::min<long long>(config.width, sensorWidth));
    config.height = saturated_int(std::min<long long>(config.height, sensorHeight));

    // The window goes out in subsampled sensor coordinates, exactly as large
    // as the frame.
    const int factor = config.subsample;
    m_SnapSize = tagKZSize{config.width / factor, config.height / factor};
    const int firstRow = config.startRow / factor;
    const int lastRow = window_end(firstRow, m_SnapSize.cy);
    const int firstColumn = config.startColumn / factor;
    const int lastColumn = window_end(firstColumn, m_SnapSize.cx);
    const int code = KZ_InitWindowMode(m_nCameraID, firstRow, lastRow, firstColumn, lastColumn, config.frameTime,
                                       config.exposureValue);
    m_nFrameBytes = kz::camcore::saturated_frame_bytes(m_SnapSize.cx, m_SnapSize.cy, config.bitDepth);
    SetExposureValue(config.exposureValue);
    report_message(*this, code, "[CAM=%d]: KZ_InitWindowMode(%d,%d,%d,%d,%d,%d,%d)......[API-RC %d]", m_nCameraID,
                   m_nCameraID, firstRow, lastRow, firstColumn, lastColumn, config.frameTime, config.exposureValue,
                   code);
    return kz_result(code);
}

tagKZSize CKZUSBZebu::GetMaxSize() { return tagKZSize{kSensorWidth, kMaxFrameHeight}; }

KZResult CKZUSBZebu::SetSubSampleMode(int nFactor) {
    const int factor = sensor_factor(nFactor);
    // The window mode follows the factor at once, so that the next Format
    // reads the window of the factor, whatever the camera answers now.
    m_CameraConfig.windowMode = factor > 1 ? kSubsampledWindowMode : 0;
    return program_setting(
        *this, [&] { return KZ_SetSubsampleMode(m_nCameraID, factor); }, [&] { m_CameraConfig.subsample = factor; },
        [&](int code) {
            report_message(*this, code, "[CAM=%d]: Set Subsample Mode(%d).......[API-RET=%d]", m_nCameraID, factor,
                           code);
        });
}

KZResult CKZUSBZebu::SetGlobalGain(int nIndex) {
    const int reg = gain_register(GainTable, nIndex);
    return program_setting(
        *this,
        [&] {
            return reg == kNoRegister ? kRefused
                                      : KZ_TransferControlData(m_nCameraID, kGainRequest, kGainRegister, reg,
                                                               KZUSB_DEVICE_TO_HOST, 0, nullptr);
        },
        [&] { m_CameraConfig.globalGain = nIndex; },
        [&](int code) {
            report_message(*this, code, "[CAM=%d]: Set Global Gain = %d......[%s]", m_nCameraID, reg,
                           ResultLabel(code).c_str());
        });
}

KZResult CKZUSBZebu::SetGammaMode(int nMode) {
    return program_setting(
        *this, [&] { return KZ_SetGammaMode(m_nCameraID, nMode != 0 ? 1 : 0); },
        [&] { m_CameraConfig.gammaMode = nMode; },
        [&](int code) {
            report_message(*this, code, "[CAM=%d]: Set Gamma Mode (%d)......[API-RTN = %d]", m_nCameraID, nMode, code);
        });
}

KZResult CKZUSBZebu::SetClock(int nIndex) {
    const KZResult result = CKZUSB0000::SetClock(nIndex);
    Sleep(kClockSettleMs);
    return result;
}

void CKZUSBZebu::validate_exposure() {
    // The bound is the window height before subsampling.
    const long long longest = static_cast<long long>(m_CameraConfig.height) + kExposureRowsPastWindow;
    const long long exposure = std::min<long long>(m_CameraConfig.exposureValue, longest);
    m_CameraConfig.exposureValue = saturated_int(std::max<long long>(exposure, 1));
}
