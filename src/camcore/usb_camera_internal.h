// Shared pieces of the USB camera classes: result texts, message reporting and atomic trigger access.
#pragma once

#include "kzusbcamera.h"

#include <atomic>

namespace kz::camcore {

// The texts that end a camera's message for the transport's result codes
// 0 to 3, in code order.
extern const char* const ResultText[4];

// The text of a transport result for the end of a message: the text of
// ResultText for codes 0 to 3, the code as a decimal number for any other.
class ResultLabel {
public:
    explicit ResultLabel(int code);
    ResultLabel(const ResultLabel&) = delete;
    ResultLabel& operator=(const ResultLabel&) = delete;

    const char* c_str() const { return m_text; }

private:
    char m_number[12];
    const char* m_text;
};

// Formats a line and hands it with the raw transport code to the camera's
// sink: OnMessage, or OnCameraMessage with the camera ID. Nothing without a
// sink.
void report_message(const CKZUSB0000& camera, int code, const char* format, ...) __attribute__((format(printf, 3, 4)));
void report_camera_message(const CKZUSB0000& camera, int code, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// armTrigger is written by the disarm thread and read by the capture and the
// owner's threads; every access outside construction and SetConfig goes
// through these. std::atomic_ref cannot view a const object before C++26, so
// the load uses the compiler's atomic built-in, the one std::atomic_ref's
// members call.
inline std::atomic_ref<int> arm_trigger(tagKZU_CameraConfig& config) { return std::atomic_ref<int>(config.armTrigger); }
inline int load_arm_trigger(const CKZUSB0000& camera) {
    return __atomic_load_n(&camera.m_CameraConfig.armTrigger, __ATOMIC_SEQ_CST);
}

// Copies every member but armTrigger, which the caller then reads or writes
// atomically; to and from are distinct records.
void copy_except_arm_trigger(tagKZU_CameraConfig& to, const tagKZU_CameraConfig& from);

// A copy of the camera's configuration whose armTrigger is read atomically,
// for a thread that may run beside a disarm thread.
tagKZU_CameraConfig camera_config_snapshot(const CKZUSB0000& camera);

}  // namespace kz::camcore
