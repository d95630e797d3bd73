// The camera base class: one camera's identity and configuration.
#pragma once

#include "kzconfig.h"
#include "kzexport.h"
#include "kzimage.h"
#include "kzplatform_types.h"

// Holds the configuration record last handed over and the live blocks the
// rest of the SDK reads. The members are public because the managers and the
// pipeline read them directly; the pipeline keeps pointers to
// m_ImagingProfile and m_ImagingConfig for as long as it runs.
//
// Threading: no lock of its own. The application's thread calls the
// operations; the capture thread reads m_CameraConfig, m_RunStatus and
// m_SnapSize; the display thread reads m_ImagingProfile and m_ImagingConfig
// and writes the white-balance gains of m_ImagingProfile.
class KZ_CAMCORE_API CKZXCamera {
public:
    CKZXCamera();
    CKZXCamera(const CKZXCamera&) = default;
    CKZXCamera& operator=(const CKZXCamera&) = default;
    virtual ~CKZXCamera();

    const tagKZUCConfig& GetConfig() const { return m_Config; }
    const tagKZU_CameraConfig& GetCameraConfig() const { return m_CameraConfig; }
    tagKZU_ImagingProfile& GetImagingProfile() { return m_ImagingProfile; }
    tagKZU_ImagingConfig& GetImagingConfig() { return m_ImagingConfig; }
    const tagKZU_RunStatus& GetRunStatus() const { return m_RunStatus; }
    tagKZSize GetSnapSize() const { return m_SnapSize; }

    // Stores the record, spreads its blocks and makes the profile of its
    // (corrected) active index the live one. Programs nothing.
    void SetConfig(const tagKZUCConfig& config);
    // Makes stored profile `index` the live one; out-of-range indices are ignored.
    void SetActiveImagingProfile(int index);
    // Replaces the live profile (not the stored ones) and logs it.
    void SetImagingProfile(const tagKZU_ImagingProfile& profile);

    int m_nCameraID;
    KZCameraModel m_Model;
    tagKZUCConfig m_Config;
    tagKZU_CameraConfig m_CameraConfig;
    tagKZU_ImagingConfig m_ImagingConfig;
    tagKZU_ImagingProfile m_ImagingProfile;
    tagKZU_RunStatus m_RunStatus;
    RECT m_rcSensor;
    RECT m_rcWindow;
    tagKZSize m_SnapSize;
};
