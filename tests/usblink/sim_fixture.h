// Test fixture for the transport: a fresh bus per test and small helpers for plugging cameras.
#pragma once

#include "usblink.h"
#include "usblink_sim.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// The deadline of every hand-shake wait: long enough never to be reached by
// a working build, short enough that a broken one fails instead of hanging.
constexpr int kHandshakeMs = 10000;

// A small, clean camera of a model: tiny sensor, no noise, no defects, and a
// frame clock of no duration (or a manual one).
inline tagKZSimCamera small_camera(int model, int width = 16, int height = 12, bool manual = false) {
    tagKZSimCamera camera;
    KZSim_DefaultCamera(model, &camera);
    camera.sensorWidth = width;
    camera.sensorHeight = height;
    camera.framePeriodUs = 0;
    camera.manualClock = manual ? 1 : 0;
    return camera;
}

inline tagKZSimDeviceState device_state(int index) {
    tagKZSimDeviceState state{};
    EXPECT_EQ(KZSim_GetDeviceState(index, &state), 0);
    return state;
}

// The last logged call of a function, or a record with an empty name.
inline tagKZSimCall last_call(const char* function) {
    tagKZSimCall found{};
    tagKZSimCall call{};
    for (int n = 0, count = KZSim_CallCount(); n < count; ++n) {
        if (KZSim_GetCall(n, &call) == 0 && std::strcmp(call.function, function) == 0) {
            found = call;
        }
    }
    return found;
}

// Every test starts from the default bus, with frames that take no time.
class SimBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        KZSim_ResetBus();
        KZSim_SetFrameClock(0, 0, 0);
        KZSim_SetFrameClock(1, 0, 0);
    }
    void TearDown() override { KZSim_ResetBus(); }

    // Plugs a clean camera at index and opens it.
    static void plug_open(int index, const tagKZSimCamera& camera) {
        ASSERT_EQ(KZSim_Plug(index, &camera), 0);
        ASSERT_EQ(KZ_OpenCamera(index, "Ezusb-0"), 0);
    }
};
