// Shared pieces of the camera models: the setter pattern over any transport call, and gain-table lookups.
#pragma once

#include "camera_arithmetic_internal.h"
#include "kzusbcamera.h"
#include "usb_camera_internal.h"
#include "usblink.h"

#include <cstddef>

namespace kz::camcore {

// The result of an operation whose outcome is one transport code.
inline KZResult kz_result(int code) { return code == KZUSB_SUCCESS ? KZ_SUCCESS : KZ_FAILURE; }

// The code a line reports for a request that the camera object refuses to
// send (a gain index outside its table), as the transport reports a bad
// argument.
constexpr int kRefused = KZUSB_FAILURE;

// What a line shows in place of the register value of a gain index outside
// its table: no register has that value.
constexpr int kNoRegister = -1;

// The register value of entry `index` of a gain table, or kNoRegister.
template <std::size_t N>
int gain_register(const CKZUSB0000::tagGain (&table)[N], int index) {
    return index >= 0 && static_cast<std::size_t>(index) < N ? table[index].registerValue : kNoRegister;
}

// The setter pattern over any transport call. While the camera is closed,
// store() keeps the value and the result is 0, without a request or a line.
// While it is open, send() makes the request and returns its transport code;
// store() runs only when that code is 0, so that the configuration holds what
// the camera last accepted; report(code) hands the operation's line to the
// sink; the result is 0 for code 0, else -1.
template <typename Send, typename Store, typename Report>
KZResult program_setting(const CKZUSB0000& camera, Send send, Store store, Report report) {
    if (!camera.m_bOpen) {
        store();
        return KZ_SUCCESS;
    }
    const int code = send();
    if (code == KZUSB_SUCCESS) {
        store();
    }
    report(code);
    return kz_result(code);
}

// The global gain by index into the model's gain table, reported with the
// register value sent, as the Ibex and Mink sensors take it.
template <std::size_t N>
KZResult set_table_global_gain(CKZUSB0000& camera, const CKZUSB0000::tagGain (&table)[N], int index) {
    const int reg = gain_register(table, index);
    return program_setting(
        camera, [&] { return reg == kNoRegister ? kRefused : KZ_SetGlobalGain(camera.m_nCameraID, reg); },
        [&] { camera.m_CameraConfig.globalGain = index; },
        [&](int code) {
            report_message(camera, code, "[CAM=%d]: Set Global Gain (0X%02X)......[%s]", camera.m_nCameraID,
                           static_cast<unsigned>(reg), ResultLabel(code).c_str());
        });
}

// The automatic exposure's brightness window of the Ibex and Tahr sensors,
// sent as target - bracket and target + bracket.
inline KZResult set_brightness_targets(CKZUSB0000& camera, int target, int bracket) {
    const int low = saturated_int(static_cast<long long>(target) - bracket);
    const int high = saturated_int(static_cast<long long>(target) + bracket);
    return program_setting(
        camera, [&] { return KZ_SetAECBrightnessTargets(camera.m_nCameraID, low, high); },
        [&] {
            camera.m_CameraConfig.aecBriTarget = target;
            camera.m_CameraConfig.aecBriBracket = bracket;
        },
        [&](int code) {
            report_message(camera, code, "[CAM=%d]: Set AEC Brightness Target = %d,%d,......[%s]", camera.m_nCameraID,
                           low, high, ResultLabel(code).c_str());
        });
}

}  // namespace kz::camcore
