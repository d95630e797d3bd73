// The Vole camera model: the generic camera with the generic defaults.
#include "kzusbmodels.h"

#include "kzdefaultconfig.h"

CKZUSBVole::CKZUSBVole(int nCameraID) : CKZUSB0000(nCameraID) {
    KZUSB_ORVDefaultConfig.get_config(KZ_MODEL_VOLE_COLOR, m_CameraConfig);
}
