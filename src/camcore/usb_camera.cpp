// The generic USB camera: construction, copies, open and close, format and sensor initialisation.
#include "kzusbcamera.h"

#include "camera_arithmetic_internal.h"
#include "identity_profile.h"
#include "usb_camera_internal.h"
#include "usblink.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace kz::camcore {

const char* const ResultText[4] = {"SUCCESS", "FAILURE", "TIME OUT", "NOT SUPPORTED"};

ResultLabel::ResultLabel(int code) : m_number{}, m_text(m_number) {
    if (code >= 0 && code < static_cast<int>(std::size(ResultText))) {
        m_text = ResultText[code];
    } else {
        std::snprintf(m_number, sizeof m_number, "%d", code);
    }
}

void report_message(const CKZUSB0000& camera, int code, const char* format, ...) {
    if (camera.m_pEvent == nullptr) {
        return;
    }
    CString text;
    va_list args;
    va_start(args, format);
    text.FormatV(format, args);
    va_end(args);
    camera.m_pEvent->OnMessage(text, code);
}

void report_camera_message(const CKZUSB0000& camera, int code, const char* format, ...) {
    if (camera.m_pEvent == nullptr) {
        return;
    }
    CString text;
    va_list args;
    va_start(args, format);
    text.FormatV(format, args);
    va_end(args);
    camera.m_pEvent->OnCameraMessage(camera.m_nCameraID, text, code);
}

void copy_except_arm_trigger(tagKZU_CameraConfig& to, const tagKZU_CameraConfig& from) {
    constexpr std::size_t kArm = offsetof(tagKZU_CameraConfig, armTrigger);
    constexpr std::size_t kAfter = kArm + sizeof(int);
    auto* target = reinterpret_cast<unsigned char*>(&to);
    const auto* source = reinterpret_cast<const unsigned char*>(&from);
    std::memcpy(target, source, kArm);
    std::memcpy(target + kAfter, source + kAfter, sizeof to - kAfter);
}

tagKZU_CameraConfig camera_config_snapshot(const CKZUSB0000& camera) {
    tagKZU_CameraConfig copy;
    copy_except_arm_trigger(copy, camera.m_CameraConfig);
    copy.armTrigger = load_arm_trigger(camera);
    return copy;
}

}  // namespace kz::camcore

using kz::camcore::report_camera_message;
using kz::camcore::report_message;
using kz::camcore::ResultLabel;

const tagKZCamClock CKZUSB0000::ClockTable[28] = {
    {7, {0x30, 0x0F, 0x02}},  {8, {0x30, 0x42, 0x8B}},   {9, {0x30, 0x1A, 0x83}},   {10, {0x30, 0x68, 0x8E}},
    {15, {0x32, 0x8E, 0x90}}, {20, {0x30, 0x68, 0x86}},  {25, {0x30, 0xB6, 0x89}},  {30, {0x37, 0xCB, 0x8F}},
    {35, {0x35, 0xD4, 0x0B}}, {40, {0x30, 0x68, 0x82}},  {41, {0x37, 0xB3, 0x89}},  {42, {0x32, 0x9B, 0x85}},
    {43, {0x30, 0x53, 0x81}}, {44, {0x35, 0xB8, 0x07}},  {45, {0x35, 0xE7, 0x09}},  {50, {0x34, 0xB6, 0x89}},
    {55, {0x34, 0xB6, 0x88}}, {60, {0x36, 0xCB, 0x8F}},  {65, {0x36, 0x73, 0x07}},  {70, {0x36, 0xEE, 0x0F}},
    {75, {0x34, 0xAE, 0x05}}, {80, {0x34, 0x68, 0x82}},  {85, {0x31, 0xC0, 0x0F}},  {90, {0x31, 0xCB, 0x8F}},
    {95, {0x31, 0xA3, 0x8B}}, {100, {0x33, 0x68, 0x82}}, {105, {0x36, 0xE7, 0x09}}, {110, {0x36, 0x55, 0x82}},
};

CKZUSB0000::CKZUSB0000(int nCameraID)
    : m_bOpen(false),
      m_nMinExposure(1),
      m_nMaxExposure(100),
      m_nSnapCount(0),
      m_Serial{},
      m_Firmware{},
      m_pEvent(nullptr),
      m_nFrameBytes(0),
      m_hDisarmThread(nullptr) {
    m_nCameraID = nCameraID;
    tagKZU_ImagingProfile& profile = m_ImagingProfile;
    profile = kz::identity_imaging_profile("Orvita default");
    profile.globalOffset = 1;
    profile.bayerPhase = KZ_BAYER_PHASE_0;
    profile.bayerInterpAlgo = KZ_BAYER_BILINEAR;
    profile.whiteBalanceAlgo = KZ_WB_GREY_WORLD;
    m_Config = tagKZUCConfig{};
    m_SnapSize = tagKZSize{0, 0};
}

namespace {

// The source's disarm thread writes its armTrigger; a copy reads the
// configuration only after that thread has ended.
const CKZUSB0000& settled(const CKZUSB0000& camera, HANDLE disarmThread) {
    if (disarmThread != nullptr) {
        WaitForSingleObject(disarmThread, INFINITE);
    }
    return camera;
}

}  // namespace

CKZUSB0000::CKZUSB0000(const CKZUSB0000& other)
    : CKZXCamera(settled(other, other.m_hDisarmThread)),
      m_bOpen(other.m_bOpen),
      m_nMinExposure(other.m_nMinExposure),
      m_nMaxExposure(other.m_nMaxExposure),
      m_nSnapCount(other.m_nSnapCount.load()),
      m_pEvent(other.m_pEvent),
      m_nFrameBytes(other.m_nFrameBytes),
      m_hDisarmThread(nullptr) {
    std::memcpy(m_Serial, other.m_Serial, sizeof m_Serial);
    std::memcpy(m_Firmware, other.m_Firmware, sizeof m_Firmware);
}

CKZUSB0000& CKZUSB0000::operator=(const CKZUSB0000& other) {
    if (this == &other) {
        return *this;
    }
    JoinDisarmThread();
    CKZXCamera::operator=(settled(other, other.m_hDisarmThread));
    m_bOpen = other.m_bOpen;
    m_nMinExposure = other.m_nMinExposure;
    m_nMaxExposure = other.m_nMaxExposure;
    m_nSnapCount = other.m_nSnapCount.load();
    std::memcpy(m_Serial, other.m_Serial, sizeof m_Serial);
    std::memcpy(m_Firmware, other.m_Firmware, sizeof m_Firmware);
    m_pEvent = other.m_pEvent;
    m_nFrameBytes = other.m_nFrameBytes;
    return *this;
}

CKZUSB0000::~CKZUSB0000() { JoinDisarmThread(); }

void CKZUSB0000::JoinDisarmThread() {
    if (m_hDisarmThread == nullptr) {
        return;
    }
    WaitForSingleObject(m_hDisarmThread, INFINITE);
    CloseHandle(m_hDisarmThread);
    m_hDisarmThread = nullptr;
}

KZResult CKZUSB0000::Open() {
    if (m_bOpen) {
        return KZ_SUCCESS;
    }
    const int code = KZ_OpenCamera(m_nCameraID, m_strDriverName);
    if (code == KZUSB_SUCCESS) {
        m_bOpen = true;
    }
    report_camera_message(*this, code, "%s", "Camera Open");
    m_nSnapCount = 0;
    return code == KZUSB_SUCCESS ? KZ_SUCCESS : KZ_FAILURE;
}

bool CKZUSB0000::Close() {
    m_nSnapCount = 0;
    if (!m_bOpen) {
        return true;
    }
    const int code = KZ_CloseCamera(m_nCameraID);
    if (code == KZUSB_SUCCESS) {
        m_bOpen = false;
    }
    report_message(*this, code, "Close camera(#%d) ......[%s]", m_nCameraID, ResultLabel(code).c_str());
    return code == KZUSB_SUCCESS;
}

KZResult CKZUSB0000::Format() {
    if (!m_bOpen) {
        return KZ_SUCCESS;
    }
    if (SetBpp(m_CameraConfig.bitDepth) != KZ_SUCCESS) {
        return KZ_FAILURE;
    }
    const tagKZU_CameraConfig& config = m_CameraConfig;
    const int firstRow = config.startRow;
    const int lastRow = kz::camcore::window_end(config.startRow, config.height);
    const int firstColumn = config.startColumn;
    const int lastColumn = kz::camcore::window_end(config.startColumn, config.width);
    const int frameTime = config.frameTime;
    const int exposure = config.exposureValue;
    const int code = KZ_InitWindowMode(m_nCameraID, firstRow, lastRow, firstColumn, lastColumn, frameTime, exposure);

    const int factor = kz::camcore::subsample_factor(config.subsample);
    m_SnapSize = tagKZSize{config.width / factor, config.height / factor};
    m_nFrameBytes = kz::camcore::saturated_frame_bytes(m_SnapSize.cx, m_SnapSize.cy, config.bitDepth);

    SetExposureValue(exposure);
    report_message(*this, code, "[CAM=%d]: KZ_InitWindowMode(%d,%d,%d,%d,%d,%d,%d)......[%s]", m_nCameraID, m_nCameraID,
                   firstRow, lastRow, firstColumn, lastColumn, frameTime, exposure, ResultLabel(code).c_str());
    return code == KZUSB_SUCCESS ? KZ_SUCCESS : KZ_FAILURE;
}

KZResult CKZUSB0000::InitCamera() {
    if (!m_bOpen) {
        return KZ_FAILURE;
    }
    if (Format() != KZ_SUCCESS) {
        return KZ_FAILURE;
    }
    // Each step programs what the camera supports; one refused step does
    // not keep the others from the sensor.
    const tagKZU_CameraConfig& config = m_CameraConfig;
    SetClock(config.clockIndex);
    SetGlobalGain(config.globalGain);
    SetRGGBGain(config.rggbGain);
    SetBlackOffset(config.blackOffset);
    SetVerticalBlanking(config.vertBlanking);
    SetHorizontalBlanking(config.horiBlanking);
    ModelBasedInit();
    return KZ_SUCCESS;
}

KZResult CKZUSB0000::ModelBasedInit() { return KZ_SUCCESS; }

tagKZSize CKZUSB0000::GetMaxSize() { return tagKZSize{4096, 4096}; }

void CKZUSB0000::SetCameraConfig(const tagKZU_CameraConfig& config) {
    if (&config == &m_CameraConfig) {
        return;
    }
    kz::camcore::copy_except_arm_trigger(m_CameraConfig, config);
    kz::camcore::arm_trigger(m_CameraConfig).store(config.armTrigger);
}

tagKZU_CameraConfig CKZUSB0000::SnapshotCameraConfig() const { return kz::camcore::camera_config_snapshot(*this); }

void CKZUSB0000::SetSize(int nWidth, int nHeight) {
    m_CameraConfig.width = nWidth;
    m_CameraConfig.height = nHeight;
}

void CKZUSB0000::SetDualBuffer(BYTE* pBuffer0, BYTE* pBuffer1) { KZ_SetImageBuffers(m_nCameraID, pBuffer0, pBuffer1); }
