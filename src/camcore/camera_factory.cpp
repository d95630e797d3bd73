// Model detection from a camera's serial text, and the factory of camera objects by model.
#include "kzusbcamera.h"

#include "kzusbmodels.h"
#include "usblink.h"
#include "usblink_families.h"

#include <cstring>
#include <new>

namespace {

constexpr int kFirmwareRequest = 0xE1;
constexpr int kSerialRequest = 0xE7;
// The camera sends each text in 16 bytes.
constexpr int kTextLength = 16;

KZResult read_text(int index, int request, BYTE* text) {
    if (text == nullptr) {
        return KZ_FAILURE;
    }
    const int code = KZ_TransferControlData(index, request, 0, 0, KZUSB_DEVICE_TO_HOST, kTextLength, text);
    return code == KZUSB_SUCCESS ? KZ_SUCCESS : KZ_FAILURE;
}

// The model a serial text names: characters 0 and 1 are the family code, in
// either case, and character 2 the variant letter.
KZCameraModel model_of_serial(const BYTE* serial) {
    const tagKZUSBFamilyCode* family = KZUSB_FindFamily(static_cast<char>(serial[0]), static_cast<char>(serial[1]));
    if (family == nullptr) {
        return KZ_MODEL_NONE;
    }
    const char variant = KZUSB_FamilyUpper(static_cast<char>(serial[2]));
    // The Tahr's serials mark only the colour variant; every other letter
    // is a monochrome camera.
    if (family->colorModel == KZ_MODEL_TAHR_COLOR) {
        return variant == 'C' ? KZ_MODEL_TAHR_COLOR : KZ_MODEL_TAHR_MONO;
    }
    switch (variant) {
    case 'C':
        return static_cast<KZCameraModel>(family->colorModel);
    case 'M':
    case 'B':
        return static_cast<KZCameraModel>(family->monoModel);
    default:
        return KZ_MODEL_NONE;
    }
}

CKZUSB0000* new_camera(int id, KZCameraModel model) {
    switch (model) {
    case KZ_MODEL_LYNX_MONO:
    case KZ_MODEL_LYNX_COLOR:
        return new (std::nothrow) CKZUSBLynx(id);
    case KZ_MODEL_KUDU_MONO:
    case KZ_MODEL_KUDU_COLOR:
        return new (std::nothrow) CKZUSBKudu(id);
    case KZ_MODEL_IBEX_MONO:
    case KZ_MODEL_IBEX_COLOR:
        return new (std::nothrow) CKZUSBIbex(id);
    case KZ_MODEL_VOLE_MONO:
    case KZ_MODEL_VOLE_COLOR:
        return new (std::nothrow) CKZUSBVole(id);
    case KZ_MODEL_MINK_MONO:
    case KZ_MODEL_MINK_COLOR:
        return new (std::nothrow) CKZUSBMink(id);
    case KZ_MODEL_ORYX_MONO:
    case KZ_MODEL_ORYX_COLOR:
        return new (std::nothrow) CKZUSBOryx(id);
    case KZ_MODEL_ZEBU_MONO:
    case KZ_MODEL_ZEBU_COLOR:
        return new (std::nothrow) CKZUSBZebu(id);
    case KZ_MODEL_TAHR_MONO:
    case KZ_MODEL_TAHR_COLOR:
        return new (std::nothrow) CKZUSBTahr(id);
    default:
        return new (std::nothrow) CKZUSB0000(id);
    }
}

}  // namespace

KZResult CKZUSB0000::ReadFirmware(int index, BYTE* firmware) { return read_text(index, kFirmwareRequest, firmware); }

KZResult CKZUSB0000::ReadSerial(int index, BYTE* serial) { return read_text(index, kSerialRequest, serial); }

KZResult CKZUSB0000::DetectModel(int index, KZCameraModel& model, BYTE* serial, BYTE* firmware) {
    if (serial == nullptr || firmware == nullptr) {
        return KZ_FAILURE;
    }
    if (KZ_OpenCamera(index, m_strDriverName) != KZUSB_SUCCESS) {
        return KZ_FAILURE;
    }
    // The camera stays open from here on: the camera object's own Open
    // finds it so.
    model = KZ_MODEL_NONE;
    ReadFirmware(index, firmware);
    if (ReadSerial(index, serial) == KZ_SUCCESS) {
        model = model_of_serial(serial);
    }
    return KZ_SUCCESS;
}

CKZUSB0000* CKZUSB0000::CreateCamera(int id, KZCameraModel model, const BYTE* serial, const BYTE* firmware) {
    CKZUSB0000* camera = new_camera(id, model);
    if (camera == nullptr) {
        return nullptr;
    }
    camera->m_Model = model;
    if (serial != nullptr) {
        std::memcpy(camera->m_Serial, serial, sizeof camera->m_Serial);
    }
    if (firmware != nullptr) {
        std::memcpy(camera->m_Firmware, firmware, sizeof camera->m_Firmware);
    }
    return camera;
}
