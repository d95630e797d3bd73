// Test fixture for the camera model classes: a camera of the model's family on the simulated bus, and a
// runner for tables of operations with the calls, stored members, lines and result each must give.
#pragma once

#include "camera_config_members.h"
#include "kzusbmodels.h"
#include "usb_camera_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace kztest {

// A transport call as the tables write it: the name and the integer
// arguments after the camera index, "KZ_SetGlobalGain(64)".
inline std::string usb_call(const char* function, std::initializer_list<int> args = {}) {
    std::ostringstream text;
    text << function << '(';
    const char* separator = "";
    for (int arg : args) {
        text << separator << arg;
        separator = ",";
    }
    text << ')';
    return text.str();
}

// Every logged call on an index, oldest first, written as usb_call writes it.
inline std::vector<std::string> usb_call_texts(int index = kUsbCameraIndex) {
    std::vector<std::string> texts;
    tagKZSimCall call{};
    for (int n = 0, count = KZSim_CallCount(); n < count; ++n) {
        if (KZSim_GetCall(n, &call) == 0 && call.index == index) {
            std::ostringstream text;
            text << call.function << '(';
            for (int i = 0; i < call.argCount; ++i) {
                text << (i > 0 ? "," : "") << call.args[i];
            }
            text << ')';
            texts.push_back(text.str());
        }
    }
    return texts;
}

// The members in which two camera configurations differ, as "name: got
// value, want value" lines; empty when they are equal.
inline std::string config_differences(const tagKZU_CameraConfig& got, const tagKZU_CameraConfig& want) {
    const std::array<int, 31> a = camera_config_values(got);
    const std::array<int, 31> b = camera_config_values(want);
    std::ostringstream text;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            text << kCameraConfigMembers[i] << ": got " << a[i] << ", want " << b[i] << "\n";
        }
    }
    return text.str();
}

// A result injected into the next calls of a transport function.
struct Injection {
    const char* function;
    int code;
    int count = 1;
};

// One row of a model's table: on an open or closed camera, after setup and
// with results injected, call gives result; the transport receives exactly
// calls; the configuration changes only as stored says; the sink receives
// exactly lines through OnMessage, with the raw transport codes of codes
// when that is given; check looks at anything else.
template <typename Camera>
struct ModelCase {
    const char* name = "";
    bool open = true;
    std::function<void(Camera&)> setup = {};
    std::vector<Injection> inject = {};
    std::function<int(Camera&)> call = {};
    int result = KZ_SUCCESS;
    std::vector<std::string> calls = {};
    std::function<void(tagKZU_CameraConfig&)> stored = {};
    std::vector<std::string> lines = {};
    std::vector<int> codes = {};
    std::function<void(const Camera&)> check = {};
};

// A failing row names itself.
template <typename Camera>
void PrintTo(const ModelCase<Camera>& c, std::ostream* os) {
    *os << c.name;
}

// The name of a table row for GoogleTest: its letters and digits.
template <typename Case>
std::string case_name(const testing::TestParamInfo<Case>& row) {
    std::string name;
    for (const char* p = row.param.name; *p != '\0'; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p))) {
            name += *p;
        }
    }
    return name;
}

// A fresh bus with a camera of model kModel (strictly modelled, frames that
// take no time) at kUsbCameraIndex, and a camera object of class Camera for
// that index whose sink records everything.
template <typename Camera, int kModel>
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        KZSim_ResetBus();
        ASSERT_EQ(KZSim_PlugModel(kUsbCameraIndex, kModel), 0);
        ASSERT_EQ(KZSim_SetFrameClock(kUsbCameraIndex, 0, 0), 0);
        KZSim_ClearCallLog();
        m_camera.SetEventHandle(&m_sink);
        m_camera.m_Model = static_cast<KZCameraModel>(kModel);
    }
    void TearDown() override { KZSim_ResetBus(); }

    void open_camera() {
        ASSERT_EQ(m_camera.Open(), KZ_SUCCESS);
        KZSim_ClearCallLog();
        m_sink.clear();
    }

    std::vector<std::string> lines() const { return m_sink.texts(); }

    void run(const ModelCase<Camera>& c) {
        if (c.open) {
            open_camera();
        }
        if (c.setup) {
            c.setup(m_camera);
        }
        KZSim_ClearCallLog();
        m_sink.clear();
        for (const Injection& i : c.inject) {
            ASSERT_EQ(KZSim_InjectResult(kUsbCameraIndex, i.function, i.code, i.count), 0) << i.function;
        }
        tagKZU_CameraConfig want = m_camera.GetCameraConfig();
        if (c.stored) {
            c.stored(want);
        }

        EXPECT_EQ(c.call(m_camera), c.result);
        EXPECT_THAT(usb_call_texts(), testing::ElementsAreArray(c.calls));
        EXPECT_EQ(config_differences(m_camera.GetCameraConfig(), want), "");
        EXPECT_THAT(lines(), testing::ElementsAreArray(c.lines));
        const std::vector<RecordingSink::Message> messages = m_sink.messages();
        for (const RecordingSink::Message& m : messages) {
            EXPECT_EQ(m.cameraId, -1) << "through OnMessage: " << m.text;
        }
        if (!c.codes.empty()) {
            std::vector<int> codes;
            for (const RecordingSink::Message& m : messages) {
                codes.push_back(m.result);
            }
            EXPECT_THAT(codes, testing::ElementsAreArray(c.codes)) << "the sink gets the raw transport codes";
        }
        if (c.check) {
            c.check(m_camera);
        }
    }

    // Declared before the camera, which may report to it until it is gone.
    RecordingSink m_sink;
    Camera m_camera{kUsbCameraIndex};
};

// Checks a gain table entry by entry against its register values, gains and
// labels.
struct GainRow {
    int registerValue;
    float gain;
    const char* label;
};

template <std::size_t N>
void expect_gain_table(const CKZUSB0000::tagGain (&table)[N], const std::vector<GainRow>& rows) {
    ASSERT_EQ(rows.size(), N);
    for (std::size_t i = 0; i < N; ++i) {
        SCOPED_TRACE("index " + std::to_string(i));
        EXPECT_EQ(table[i].registerValue, rows[i].registerValue);
        EXPECT_FLOAT_EQ(table[i].gain, rows[i].gain);
        EXPECT_STREQ(table[i].label, rows[i].label);
    }
}

}  // namespace kztest
