// Per-model default camera configurations and model names.
#pragma once

#include "kzconfig.h"
#include "kzexport.h"
#include "kzimage.h"
#include "kzplatform_mfc.h"

// Serves the default camera configuration of every camera model. The
// defaults are constants of the library, so the class holds nothing and any
// thread may call get_config at any time; KZUSB_ORVDefaultConfig is the one
// instance the camera classes and the configuration reader use.
class KZ_CAMCORE_API CKZUSBDefaultConfig {
public:
    CKZUSBDefaultConfig() = default;

    // Fills config with the defaults of model (the generic camera's for any
    // model outside 1 to 16). Always 0.
    KZResult get_config(KZCameraModel model, tagKZU_CameraConfig& config) const;
};

KZ_CAMCORE_API extern CKZUSBDefaultConfig KZUSB_ORVDefaultConfig;

// The model's name, "KZLynxM" to "KZTahrC", or "KZGeneric" for any model
// outside 1 to 16.
KZ_CAMCORE_API CString KZU_GetCameraModelDescription(KZCameraModel model);
