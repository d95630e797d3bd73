// The camera base class.
#include "kzcamera.h"

#include "kzconfigdump.h"
#include "kzlogstream.h"

#include <cstdio>
#include <type_traits>

namespace {

constexpr int kProfileCapacity = static_cast<int>(std::extent_v<decltype(tagKZUCConfig::imagingProfiles)>);

// A stored index outside the stored profiles falls back to the nearest one,
// or to slot 0, which always holds a defined profile.
int corrected_profile_index(int index, int count) {
    if (count > kProfileCapacity) {
        count = kProfileCapacity;
    }
    if (index < 0) {
        return 0;
    }
    if (index >= count) {
        return count > 0 ? count - 1 : 0;
    }
    return index;
}

}  // namespace

// Derived classes set what they use; everything starts zeroed so that no
// member is ever read indeterminate.
CKZXCamera::CKZXCamera()
    : m_nCameraID(0),
      m_Model(KZ_MODEL_NONE),
      m_Config{},
      m_CameraConfig{},
      m_ImagingConfig{},
      m_ImagingProfile{},
      m_RunStatus{},
      m_rcSensor{},
      m_rcWindow{},
      m_SnapSize{} {}

CKZXCamera::~CKZXCamera() = default;

void CKZXCamera::SetConfig(const tagKZUCConfig& config) {
    m_Config = config;
    m_CameraConfig = config.cameraConfig;
    m_ImagingConfig = config.imagingConfig;
    m_RunStatus = config.runStatus;
    m_Config.activeImagingProfile = corrected_profile_index(config.activeImagingProfile, config.totalImagingProfiles);
    m_ImagingProfile = m_Config.imagingProfiles[m_Config.activeImagingProfile];
}

void CKZXCamera::SetActiveImagingProfile(int index) {
    if (index < 0 || index >= m_Config.totalImagingProfiles || index >= kProfileCapacity) {
        return;
    }
    m_Config.activeImagingProfile = index;
    m_ImagingProfile = m_Config.imagingProfiles[index];
}

void CKZXCamera::SetImagingProfile(const tagKZU_ImagingProfile& profile) {
    m_ImagingProfile = profile;
    std::FILE* log = KZU_GetLogFileHandle();
    std::fprintf(log, "Updating imaging profile (camera ID = %d)\n", m_nCameraID);
    KZU_PrintImagingProfile(m_ImagingProfile, log);
}
