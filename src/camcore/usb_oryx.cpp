// The Oryx camera model: the Mink's gains on a larger sensor with a global shutter.
#include "kzusbmodels.h"

#include "kzdefaultconfig.h"
#include "usb_camera_internal.h"
#include "usblink.h"

using kz::camcore::report_message;
using kz::camcore::ResultLabel;

CKZUSBOryx::CKZUSBOryx(int nCameraID) : CKZUSBMink(nCameraID) {
    KZUSB_ORVDefaultConfig.get_config(KZ_MODEL_ORYX_COLOR, m_CameraConfig);
}

tagKZSize CKZUSBOryx::GetMaxSize() { return tagKZSize{2048, 1536}; }

KZResult CKZUSBOryx::SetShutterMode(int nMode) {
    // The mode is the application's choice and is kept whatever the sensor
    // says; a refusal shows in the line only.
    m_CameraConfig.shutterMode = nMode;
    if (m_bOpen) {
        const int code = KZ_SetGlobalShutterMode(m_nCameraID, nMode);
        report_message(*this, code, "[CAM=%d]: Set Global Shutter Mode = %d......[%s]", m_nCameraID, nMode,
                       ResultLabel(code).c_str());
    }
    return KZ_SUCCESS;
}
