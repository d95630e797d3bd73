// The camera manager's profile, pipeline, black-reference and file operations.
#include "kzmanager.h"

#include "object_manager_internal.h"

#include "frame_size.h"

#include "kzplatform_ui.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr const char* kBmpFilter = "Bmp Files (*.bmp)|*.bmp|All files (*.*)|*.*||";

// How long a black-reference grab during live capture waits for the next
// frame of a camera that has stopped delivering (an ended loop, a trigger
// that never comes).
constexpr DWORD kGrabWaitMs = 5000;

}  // namespace

void CORVCamManager::StoreCameraProfile(const tagKZU_ImagingProfile& profile) {
    CKZImagingPipeline::lock_camera_profile();
    m_pCamera->SetImagingProfile(profile);
    CKZImagingPipeline::unlock_camera_profile();
}

tagKZU_ImagingProfile CORVCamManager::CameraProfile() const {
    CKZImagingPipeline::lock_camera_profile();
    const tagKZU_ImagingProfile profile = m_pCamera->GetImagingProfile();
    CKZImagingPipeline::unlock_camera_profile();
    return profile;
}

// The chain as it stands begins with the fetch stage after an init or a
// failed snap, and nothing would deliver the frame it waits for; the
// refresh runs the colour stages again over the frame the pipeline holds.
void CORVCamManager::Refresh() {
    if (m_Status != STATUS_LIVE) m_ippl.ippl_rerun();
}

void CORVCamManager::Op_Grab_BlackReference() {
    if (m_pCamera == nullptr) return;
    if (m_CaptureJob.m_nState.load() != CKZLiveTask::LIVE_STOPPED) {
        m_ippl.grab_black_reference(kGrabWaitMs);
        return;
    }
    // Idle: one frame of its own, which the double buffer never sees, so
    // the frame the pipeline holds stays as it is.
    const tagKZU_CameraConfig config = m_pCamera->GetCameraConfig();
    const tagKZSize snap = m_pCamera->GetSnapSize();
    const tagKZMonoImage& raw = m_ippl.get_ippl_context()->imgRaw;
    const std::int64_t snapBytes = kz::frame_bytes(std::max(snap.cx, 0), std::max(snap.cy, 0), config.bitDepth);
    const std::int64_t rawBytes = static_cast<std::int64_t>(std::max(raw.pitch, 0)) * std::max(raw.height, 0);
    std::vector<BYTE> frame(static_cast<std::size_t>(std::max(snapBytes, rawBytes)));
    int received = 0;
    if (frame.empty() || m_pCamera->Open() != KZ_SUCCESS ||
        m_pCamera->snap_sync(frame.data(), received) != KZ_SUCCESS) {
        return;
    }
    m_ippl.set_black_reference(frame.data());
}

void CORVCamManager::Op_Enable_BlackReference(bool enable) {
    if (m_pCamera == nullptr) return;
    tagKZU_ImagingConfig config = m_ippl.get_imaging_config();
    config.blackCorrection = enable ? 1 : 0;
    m_ippl.set_imaging_config(config);
}

void CORVCamManager::Ips_Change_Bayer(KZBayerPhase phase, KZBayerInterpAlgorithm interp) {
    if (m_pCamera == nullptr) return;
    tagKZU_ImagingProfile profile = CameraProfile();
    profile.bayerPhase = phase;
    profile.bayerInterpAlgo = interp;
    m_ippl.set_imaging_profile(profile);
    StoreCameraProfile(profile);
    Refresh();
}

void CORVCamManager::Ips_Change_Color(const tagKZU_ImagingProfile& profile) {
    if (m_pCamera == nullptr) return;
    StoreCameraProfile(profile);
    m_ippl.set_imaging_profile(CameraProfile());
    Refresh();
}

void CORVCamManager::Ips_Activate_Imaging_Profile(int index) {
    if (m_pCamera == nullptr) return;
    CKZImagingPipeline::lock_camera_profile();
    m_pCamera->SetActiveImagingProfile(index);
    CKZImagingPipeline::unlock_camera_profile();
    const tagKZU_ImagingProfile profile = CameraProfile();
    m_ippl.Pause_Live();
    m_ippl.set_imaging_profile(profile);
    m_ippl.Resume_Live();
}

void CORVCamManager::Ips_Detect_DeviantPixel() {
    if (m_pCamera != nullptr) m_ippl.op_detect_dpc();
}

bool CORVCamManager::Ips_Change_Config_File(CString /*path*/) { return true; }

void CORVCamManager::Ips_Change_WB(KZWhiteBalanceAlgorithm algorithm) {
    if (m_pCamera == nullptr) return;
    tagKZU_ImagingProfile profile = CameraProfile();
    profile.whiteBalanceAlgo = algorithm;
    StoreCameraProfile(profile);
    m_ippl.set_imaging_profile(profile);
    Refresh();
}

void CORVCamManager::Ips_Change_SatFactor(float factor) {
    if (m_pCamera != nullptr) ChangeSourceSatFactor(factor);
}

void CORVCamManager::Ips_Enable_DP_Correction(bool enable) {
    if (m_pCamera == nullptr) return;
    m_ippl.Pause_Live();
    tagKZU_ImagingConfig config = m_ippl.get_imaging_config();
    config.dpcEnable = enable ? 1 : 0;
    m_ippl.set_imaging_config(config);
    m_ippl.Resume_Live();
}

void CORVCamManager::Ippl_Hold_WBGain(int hold) {
    if (m_pCamera != nullptr) m_ippl.op_hold_wb_gain(hold);
}

void CORVCamManager::Ippl_Enable_Saturation(int enable) {
    if (m_pCamera != nullptr) m_ippl.op_enable_saturation(enable);
}

void CORVCamManager::File_Save_Bin(const char* path) {
    if (m_pCamera != nullptr) m_ippl.save_bin_file(path);
}

void CORVCamManager::File_Save_Bmp() {
    if (m_pCamera == nullptr) return;
    CFileDialog dialog(FALSE, "bmp", nullptr, OFN_OVERWRITEPROMPT, kBmpFilter, nullptr);
    if (dialog.DoModal() != IDOK) return;
    if (m_ippl.save_bmp_file(dialog.GetPathName()) != KZ_SUCCESS) ShowError("File write error.");
}
