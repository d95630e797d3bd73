// Test fixture for the USB camera classes: a clean virtual camera on the simulated bus, a recording sink,
// and readers of the transport's call log.
#pragma once

#include "kzusbcamera.h"
#include "recording_sink.h"
#include "usblink.h"
#include "usblink_sim.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace kztest {

// A bus index other than 0, so that a message naming the wrong number shows.
constexpr int kUsbCameraIndex = 3;

// The deadline of every hand-shake wait: never reached by a working build,
// short enough that a broken one fails instead of hanging.
constexpr int kUsbHandshakeMs = 10000;

// A small clean camera: no noise or defective pixels, frames that take no time.
inline tagKZSimCamera usb_test_camera(int width = 16, int height = 12) {
    tagKZSimCamera camera;
    KZSim_DefaultCamera(0, &camera);
    camera.sensorWidth = width;
    camera.sensorHeight = height;
    camera.framePeriodUs = 0;
    camera.manualClock = 0;
    camera.noise = 0;
    camera.hotPixels = 0;
    camera.deadPixels = 0;
    return camera;
}

inline tagKZSimDeviceState usb_device_state(int index = kUsbCameraIndex) {
    tagKZSimDeviceState state{};
    EXPECT_EQ(KZSim_GetDeviceState(index, &state), 0);
    return state;
}

// Every logged call of a function on an index, oldest first.
inline std::vector<tagKZSimCall> usb_calls(const char* function, int index = kUsbCameraIndex) {
    std::vector<tagKZSimCall> calls;
    tagKZSimCall call{};
    for (int n = 0, count = KZSim_CallCount(); n < count; ++n) {
        if (KZSim_GetCall(n, &call) == 0 && call.index == index && std::strcmp(call.function, function) == 0) {
            calls.push_back(call);
        }
    }
    return calls;
}

// The names of the logged calls on an index, oldest first.
inline std::vector<std::string> usb_call_names(int index = kUsbCameraIndex) {
    std::vector<std::string> names;
    tagKZSimCall call{};
    for (int n = 0, count = KZSim_CallCount(); n < count; ++n) {
        if (KZSim_GetCall(n, &call) == 0 && call.index == index) {
            names.emplace_back(call.function);
        }
    }
    return names;
}

inline std::vector<int> usb_call_args(const tagKZSimCall& call) {
    return std::vector<int>(call.args, call.args + call.argCount);
}

inline std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string printed(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// A fresh bus with the test camera at kUsbCameraIndex, and a camera object
// for that index whose sink records everything.
class UsbCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        KZSim_ResetBus();
        const tagKZSimCamera sim = usb_test_camera();
        ASSERT_EQ(KZSim_Plug(kUsbCameraIndex, &sim), 0);
        KZSim_ClearCallLog();
        m_camera.SetEventHandle(&m_sink);
    }
    void TearDown() override { KZSim_ResetBus(); }

    // Opens the camera and forgets the open's call and message.
    void open_camera() {
        ASSERT_EQ(m_camera.Open(), KZ_SUCCESS);
        ASSERT_TRUE(m_camera.m_bOpen);
        KZSim_ClearCallLog();
        m_sink.clear();
    }

    // The texts the sink received, in order.
    std::vector<std::string> lines() const { return m_sink.texts(); }

    // Declared before the camera: a disarm thread that the camera's
    // destructor waits for may still report to it.
    RecordingSink m_sink;
    CKZUSB0000 m_camera{kUsbCameraIndex};
};

}  // namespace kztest
