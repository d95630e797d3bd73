// Tests of the Tahr camera model: its format codes and window states, sensor register writes and read-backs,
// the coded global gain, the exposure limits and its own initialisation sequence.
#include "kzusbmodels.h"

#include "kzdefaultconfig.h"
#include "usb_model_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>

namespace {

using kztest::kUsbCameraIndex;
using kztest::usb_call;

using TahrCase = kztest::ModelCase<CKZUSBTahr>;
using TahrTest = kztest::ModelTest<CKZUSBTahr, KZ_MODEL_TAHR_COLOR>;

// The two objects are examined without opening a camera, so these values come from construction
// alone. State -1 matches no window mode, which is why a first Format in window mode 0 or 1 sends
// zoom code 10 before anything else about the window.
TEST(TahrObject, StartsFromTheTahrDefaultsUndetermined) {
    CKZUSBTahr camera(8);
    tagKZU_CameraConfig defaults;
    KZUSB_ORVDefaultConfig.get_config(KZ_MODEL_TAHR_COLOR, defaults);
    EXPECT_EQ(kztest::config_differences(camera.GetCameraConfig(), defaults), "");
    EXPECT_EQ(camera.m_nWindowState, -1);
    // Format does not cut a window down to this maximum: a later row configures a width of INT_MAX
    // and still expects it in the KZ_InitWindowMode call.
    EXPECT_EQ(camera.GetMaxSize().cx, 4096);
    EXPECT_EQ(camera.GetMaxSize().cy, 4096);
    EXPECT_EQ(camera.m_nMinExposure, 1);
    // A copy must start with a definite state too, because Format compares this field with the
    // configured window mode to decide whether zoom has to be switched off.
    const CKZUSBTahr copy(camera);
    EXPECT_EQ(copy.m_nWindowState, -1);
}

// The codes on either side, 10 and 14, pin both ends of the range. Code 10 has to count as no
// zoom, since Format sends it through KZ_SetZoomMode to switch zoom off and, when window mode 2
// asks for it, keeps the configured size instead of taking one from the code.
TEST(TahrObject, ZoomCodesAreElevenToThirteen) {
    const struct {
        int code;
        int zoom;
    } cases[] = {{10, 0}, {11, 1}, {12, 1}, {13, 1}, {14, 0}, {-1, 0}, {0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(CKZUSBTahr::IsZoomMode(c.code), c.zoom) << c.code;
    }
}

// DeriveMaxExposureValue works from the stored subsample code and needs no open camera. Codes 11,
// 12 and 13 have limits of their own; the other codes tried here, down to INT_MIN, fall back to
// 1988. InitCamera uses the result as the upper bound of the exposure it sends, so 3000 under code
// 12 goes out as 488.
TEST(TahrObject, LongestExposureFollowsTheFormatCode) {
    const struct {
        int code;
        int longest;
    } cases[] = {{10, 1988}, {11, 978}, {12, 488}, {13, 208}, {9, 1988}, {14, 1988}, {INT_MIN, 1988}};
    for (const auto& c : cases) {
        // A fresh object for each code keeps a limit derived in an earlier round from passing for
        // the result of this one.
        CKZUSBTahr camera(0);
        // Assigning the field directly leaves the window state alone; SetZoomMode and
        // SetSubSampleMode would record a state together with the code.
        camera.m_CameraConfig.subsample = c.code;
        camera.DeriveMaxExposureValue();
        EXPECT_EQ(camera.m_nMaxExposure, c.longest) << c.code;
    }
}

// A sensor register write or read as the Tahr sends it.
std::string register_write(int request, int reg, int value) {
    // Builds only the expected log text and sends nothing. The direction is KZUSB_DEVICE_TO_HOST
    // even for a write: the value travels as the third argument and the data length is 0, which is
    // what tells a write from a read.
    return usb_call("KZ_TransferControlData", {request, reg, value, KZUSB_DEVICE_TO_HOST, 0});
}
std::string register_read(int request, int reg) {
    // A read passes 0 in the place of the value and asks for one byte of data.
    return usb_call("KZ_TransferControlData", {request, reg, 0, KZUSB_DEVICE_TO_HOST, 1});
}

// Puts a byte into a sensor register of the camera on the bus.
void sensor_holds(int request, int reg, int value) {
    // Goes straight to the API and not through the camera object, so the stored configuration
    // stays as it was and a later read-back has something to change. A failing ASSERT_EQ leaves
    // only this helper; the function that called it carries on with its next register.
    ASSERT_EQ(KZ_TransferControlData(kUsbCameraIndex, request, reg, value, KZUSB_DEVICE_TO_HOST, 0, nullptr), 0);
}

// The sensor's registers as the edge cases give them: global gain 0x35
// (index 37), red 20, blue 30, exposure 6293.
void sensor_reports(CKZUSBTahr&) {
    // The low nibble of the gain code is the index within a block of sixteen, and the high nibble
    // stands for the block. The cases here show blocks 0, 1, 2 and 4 coded as 0, 1, 3 and F: index
    // 37 is 2 * 16 + 5 and becomes 0x35, index 79 is 4 * 16 + 15 and becomes 0xFF. Indexes below 0
    // or above 79 have no code and are refused without a KZ_SetGlobalGain call.
    sensor_holds(0xD1, 0x00, 0x35);
    // Register 0x02 belongs to rggbGain[0] and 0x01 to rggbGain[3]. The two values differ so that
    // a swap of the registers would show in the stored gains.
    sensor_holds(0xD1, 0x02, 20);
    sensor_holds(0xD1, 0x01, 30);
    // The exposure is spread over three registers: the low three bits here, eight bits above them
    // in 0x10, and the rest in 0x45. 0xFD gives 5, 0x12 gives 18 * 8 = 144, and the low bits of
    // 0x23 give 3 * 2048 = 6144, together 6293.
    sensor_holds(0xD0, 0x04, 0xFD);
    sensor_holds(0xD0, 0x10, 0x12);
    // The bit worth 0x20 is set on purpose of the check that it is ignored: the whole byte would
    // add 35 * 2048 = 71680 instead of 6144. When the second of the three reads fails, the
    // remaining one is still made and the stored exposure is left as it was.
    sensor_holds(0xD0, 0x45, 0x23);
}

// The order is part of the expectation: global gain, then 0x01 before 0x02, although SetRGGBGain
// writes 0x02 first, then the exposure registers. SetAutoMode reads only what the mode leaves
// manual. A clear bit 2 reads the global gain, a clear bit 1 the channel gains and a clear bit 0
// the exposure, so mode 3 reads the gain, 5 the channels, 6 the exposure, 7 nothing and 0 this
// whole list.
const std::vector<std::string> kAllReadBacks = {
    register_read(0xD1, 0x00), register_read(0xD1, 0x01), register_read(0xD1, 0x02),
    register_read(0xD0, 0x04), register_read(0xD0, 0x10), register_read(0xD0, 0x45),
};

// What automatic mode 0 stores from the values sensor_reports gives.
void stores_every_read_back(tagKZU_CameraConfig& w) {
    // Also used for mode -1, which is clamped to 0 before it is sent and stored.
    w.autoMode = 0;
    w.globalGain = 37;
    // Elements 1 and 2 are not listed because no register is read for them, so they must keep
    // their configured values.
    w.rggbGain[0] = 20;
    w.rggbGain[3] = 30;
    // 6293 lies above even the largest derived limit, 1988, so a read-back is stored as the sensor
    // gives it and not clamped.
    w.exposureValue = 6293;
}

// The middle two elements are nonzero so that the rows can show them being stored although they
// are never sent; the log line prints a fixed-looking 0 in their place, as in [20,0,30].
const int kRedBlue[4] = {20, 2, 3, 30};
// Both thresholds share one register, the second in the high nibble and the first in the low one:
// 3 and 9 become 0x93. A null pointer in place of such an array is answered with KZ_FAILURE and no
// register write.
const int kThresholds[2] = {3, 9};
// These equal the Tahr defaults, so the row that sends them expects 0x52 and no change in the
// stored configuration.
const int kDefaultThresholds[2] = {2, 5};
// Neither value fits a nibble. 18 is 0x12 and sends 2, -1 sends F, so the register gets 0xF2,
// while the configuration and the log line keep the full values.
const int kWideThresholds[2] = {18, -1};

// The snap size is kept apart from the configured width and height. A camera whose Format stopped
// at the pixel depth, or was called while closed, still has a snap size of 0 by 0 although its
// configuration holds a size.
void expect_format(const CKZUSBTahr& c, int state, int width, int height) {
    EXPECT_EQ(c.m_nWindowState, state);
    EXPECT_EQ(c.GetSnapSize().cx, width);
    EXPECT_EQ(c.GetSnapSize().cy, height);
}

// The first list is taken by value, so appending changes a copy and the shared step lists stay
// intact for the other rows. The calls can be nested to put a format in front of the steps and an
// exposure behind them.
std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The steps of InitCamera after its format, with the Tahr defaults.
const std::vector<std::string> kInitStepCalls = {
    usb_call("KZ_TransferControlData", {0xE2, 0, 0, 0, 3}),
    register_write(0xD1, 0x13, 0xC7),
    usb_call("KZ_SetGlobalGain", {0x01}),
    register_write(0xD1, 0x02, 1),
    register_write(0xD1, 0x01, 1),
    usb_call("KZ_SetAECBrightnessTargets", {48, 64}),
    register_write(0xD0, 0x26, 0x52),
    usb_call("KZ_SetBlackLevels", {0, 0, 0, 0}),
};
// Seven lines answer eight calls because the two channel gain writes share one line. The exposure
// is left out since its value differs from row to row. Mode 7 comes before the gains and reads
// nothing back, so the configured gains go out unchanged. The brightness pair 48 and 64 is a
// target of 56 with a bracket of 8. A refused gain index does not stop the sequence: with index 80
// only KZ_SetGlobalGain is missing and the later steps still run, whereas a failing Format ends
// it.
const std::vector<std::string> kInitStepLines = {
    "[CAM=3]: Set clock index to 1......[SUCCESS]",
    "[CAM=3]: Set Auto Mode (7)......[SUCCESS]",
    "[CAM=3]: Set Global Gain (0X01)......[SUCCESS]",
    "[CAM=3]: Set RGB Gain = [1,0,1]......[SUCCESS]",
    "[CAM=3]: Set AEC Brightness Target = 48,64,......[SUCCESS]",
    "[CAM=3]: Set AEC LSR Threshold (0x2 0x5).........[SUCCESS]",
    "[CAM=3]: Set black offsets to (0, 0, 0, 0)......[SUCCESS]",
};

// Each row is one operation on a camera. A row names open only when the camera is to be closed,
// and result only when KZ_FAILURE is expected. Calls made by setup are not part of the expected
// calls, and stored lists just the changes against the configuration that setup left. Entries of
// inject are used up in order by calls of that name, so a leading KZUSB_SUCCESS lets the first
// call pass and makes the second one fail.
const TahrCase kTahrCases[] = {
    // ---- Format and the window state ----
    {.name = "first plain window switches zoom off first",
     .call = [](CKZUSBTahr& c) { return c.Format(); },
     .calls = {usb_call("KZ_SetPixelDepth", {8}), usb_call("KZ_SetZoomMode", {0, 0, 10}),
               usb_call("KZ_InitWindowMode", {0, 767, 0, 1023, 0, 1000})},
     .stored = [](tagKZU_CameraConfig& w) { w.subsample = 10; },
     .lines = {"[CAM=3]: pixel depth to 8......[SUCCESS]", "[CAM=3]: Set Zoom Mode(0, 0, 10)......[API-RET = 0]",
               "[CAM=3]: KZ_InitWindowMode (0,767,0,1023,0,1000)......[API-RC: #0]"},
     .check =
         [](const CKZUSBTahr& c) {
             // The configured 1024 by 768 window is sent by its inclusive ends, start + size - 1,
             // hence 1023 and 767 in the call. The stored subsample code becomes 10 because the
             // switch off records the code it sent.
             expect_format(c, 0, 1024, 768);
             // At a depth of 8 bits a pixel takes one byte.
             EXPECT_EQ(c.m_nFrameBytes, 1024 * 768);
         }},
    {.name = "plain window in the same mode sends no zoom",
     .setup = [](CKZUSBTahr& c) { c.m_nWindowState = 0; },
     .call = [](CKZUSBTahr& c) { return c.Format(); },
     .calls = {usb_call("KZ_SetPixelDepth", {8}), usb_call("KZ_InitWindowMode", {0, 767, 0, 1023, 0, 1000})},
     .lines = {"[CAM=3]: pixel depth to 8......[SUCCESS]",
               "[CAM=3]: KZ_InitWindowMode (0,767,0,1023,0,1000)......[API-RC: #0]"},
     .check = [](const CKZUSBTahr& c) { expect_format(c, 0, 1024, 768); }},
    {.name = "zoom code 11 takes its size without a switch off",
     .setup =
         [](CKZUSBTahr& c) {
             // Mode 2 goes straight to its own zoom call, even from the undetermined state, since
             // that call replaces whatever zoom was set before.
             c.m_CameraConfig.windowMode = 2;
             c.m_CameraConfig.subsample = 11;
             // A depth above 8 bits takes two bytes a pixel, which doubles the frame to 2 * 1280 *
             // 960 = 2457600 bytes.
             c.m_CameraConfig.bitDepth = 12;
         },
     .call = [](CKZUSBTahr& c) { return c.Format(); },
     .calls = {usb_call("KZ_SetPixelDepth", {12}), usb_call("KZ_SetZoomMode", {0, 0, 11})},
     .stored =
         [](tagKZU_CameraConfig& w) {
             // The size belonging to the code overwrites the configured one, so the earlier width
             // and height are gone after this Format.
             w.width = 1280;
             w.height = 960;
         },
     .lines = {"[CAM=3]: pixel depth to 12......[SUCCESS]", "[CAM=3]: Set Zoom Mode(0, 0, 11)......[API-RET = 0]"},
     .check =
         [](const CKZUSBTahr& c) {
             expect_format(c, 2, 1280, 960);
             EXPECT_EQ(c.m_nFrameBytes, 2 * 1280 * 960);
         }},
    {.name = "zoom code 10 keeps the configured size",
     .setup =
         [](CKZUSBTahr& c) {
             // The window mode alone decides the path and the state: code 10 is still sent as a
             // zoom and leaves state 2, with no KZ_InitWindowMode call, even though it is not a
             // zoom code.
             c.m_CameraConfig.windowMode = 2;
             c.m_CameraConfig.subsample = 10;
         },
     .call = [](CKZUSBTahr& c) { return c.Format(); },
     .calls = {usb_call("KZ_SetPixelDepth", {8}), usb_call("KZ_SetZoomMode", {0, 0, 10})},
     .lines = {"[CAM=3]: pixel depth to 8......[SUCCESS]", "[CAM=3]: Set Zoom Mode(0, 0, 10)......[API-RET = 0]"},
     .check = [](const CKZUSBTahr& c) { expect_format(c, 2, 1024, 768); }},
    {.name = "subsample code 12 after the switch off",
     .setup =
         [](CKZUSBTahr& c) {
             // Two codes pass through here. The switch off sends 10 first, yet 12 is what reaches
             // KZ_SetSubsampleMode and what stays stored. Format therefore has to hold on to the
             // requested code across the switch off, or it would subsample with 10.
             c.m_CameraConfig.windowMode = 1;
             c.m_CameraConfig.subsample = 12;
         },
     .call = [](CKZUSBTahr& c) { return c.Format(); },
     .calls = {usb_call("KZ_SetPixelDepth", {8}), usb_call("KZ_SetZoomMode", {0, 0, 10}),
               usb_call("KZ_SetSubsampleMode", {12})},
     .stored =
         [](tagKZU_CameraConfig& w) {
             // Code 12 gives the same 640 by 480 in subsample mode as it does in zoom mode.
             w.width = 640;
             w.height = 480;
         },
     .lines = {"[CAM=3]: pixel depth to 8......[SUCCESS]", "[CAM=3]: Set Zoom Mode(0, 0, 10)......[API-RET = 0]",
               "[CAM=3]: Set Subsample Mode(12).......[API-RET=0]"},
     .check = [](const CKZUSBTahr& c) { expect_format(c, 1, 640, 480); }},
    {.name = "refused zoom is the formats result and keeps the state",
     .setup =
         [](CKZUSBTahr& c) {
             // From state -1 a successful zoom would leave state 2; the injected timeout must
             // leave -1, so the state keeps telling what the camera last accepted.
             c.m_CameraConfig.windowMode = 2;
             c.m_CameraConfig.subsample = 13;
         },
     .inject = {{"KZ_SetZoomMode", KZUSB_TIME_OUT}},
     .call = [](CKZUSBTahr& c) { return c.Format(); },
     .result = KZ_FAILURE,
     .calls = {usb_call("KZ_SetPixelDepth", {8}), usb_call("KZ_SetZoomMode", {0, 0, 13})},
     .stored =
         [](tagKZU_CameraConfig& w) {
             // The size is taken from the code before the zoom call is made, so it is stored and
             // shown as the snap size even though the call failed.
             w.width = 320;
             w.height = 200;
         },
     .lines = {"[CAM=3]: pixel depth to 8......[SUCCESS]", "[CAM=3]: Set Zoom Mode(0, 0, 13)......[API-RET = 2]"},
     .codes = {KZUSB_SUCCESS, KZUSB_TIME_OUT},
     .check = [](const CKZUSBTahr& c) { expect_format(c, -1, 320, 200); }},
    {.name = "window mode outside the three switches zoom off every time",
     .setup =
         [](CKZUSBTahr& c) {
             // Window modes other than 0, 1 and 2 are handled as a plain window, and the state
             // recorded is 0. The configured 7 never equals that 0, so code 10 is sent again on
             // each Format. The configured mode itself is not corrected.
             c.m_CameraConfig.windowMode = 7;
             c.m_nWindowState = 0;
         },
     .call = [](CKZUSBTahr& c) { return c.Format(); },
     .calls = {usb_call("KZ_SetPixelDepth", {8}), usb_call("KZ_SetZoomMode", {0, 0, 10}),
               usb_call("KZ_InitWindowMode", {0, 767, 0, 1023, 0, 1000})},
     .stored = [](tagKZU_CameraConfig& w) { w.subsample = 10; },
     .lines = {"[CAM=3]: pixel depth to 8......[SUCCESS]", "[CAM=3]: Set Zoom Mode(0, 0, 10)......[API-RET = 0]",
               "[CAM=3]: KZ_InitWindowMode (0,767,0,1023,0,1000)......[API-RC: #0]"},
     .check = [](const CKZUSBTahr& c) { expect_format(c, 0, 1024, 768); }},
    {.name = "refused window still records the plain window",
     .setup = [](CKZUSBTahr& c) { c.m_nWindowState = 0; },
     .inject = {{"KZ_InitWindowMode", KZUSB_FAILURE}},
     .call = [](CKZUSBTahr& c) { return c.Format(); },
     .result = KZ_FAILURE,
     .calls = {usb_call("KZ_SetPixelDepth", {8}), usb_call("KZ_InitWindowMode", {0, 767, 0, 1023, 0, 1000})},
     .lines = {"[CAM=3]: pixel depth to 8......[SUCCESS]",
               "[CAM=3]: KZ_InitWindowMode (0,767,0,1023,0,1000)......[API-RC: #1]"},
     .check = [](const CKZUSBTahr& c) { expect_format(c, 0, 1024, 768); }},
    {.name = "window at the end of the range saturates its ends and frame bytes",
     .setup =
         [](CKZUSBTahr& c) {
             // State 0 matches the default window mode, which keeps the zoom call out of the
             // expected sequence.
             c.m_nWindowState = 0;
             // The end column would be 5 + INT_MAX - 1, beyond the range of int, and must come out
             // as INT_MAX instead of wrapping to a negative number. The frame size, INT_MAX * 768,
             // is held at INT_MAX in the same way. The simulated camera refuses this window by
             // itself, without an injected failure.
             c.m_CameraConfig.width = INT_MAX;
             c.m_CameraConfig.startColumn = 5;
         },
     .call = [](CKZUSBTahr& c) { return c.Format(); },
     .result = KZ_FAILURE,
     .calls = {usb_call("KZ_SetPixelDepth", {8}), usb_call("KZ_InitWindowMode", {0, 767, 5, INT_MAX, 0, 1000})},
     .lines = {"[CAM=3]: pixel depth to 8......[SUCCESS]",
               "[CAM=3]: KZ_InitWindowMode (0,767,5,2147483647,0,1000)......[API-RC: #1]"},
     .check = [](const CKZUSBTahr& c) { EXPECT_EQ(c.m_nFrameBytes, INT_MAX); }},
    {.name = "refused depth ends the format",
     .inject = {{"KZ_SetPixelDepth", KZUSB_FAILURE}},
     .call = [](CKZUSBTahr& c) { return c.Format(); },
     .result = KZ_FAILURE,
     .calls = {usb_call("KZ_SetPixelDepth", {8})},
     .lines = {"[CAM=3]: pixel depth to 8......[FAILURE]"},
     .check = [](const CKZUSBTahr& c) { expect_format(c, -1, 0, 0); }},
    {.name = "closed format changes nothing",
     .open = false,
     .setup = [](CKZUSBTahr& c) { c.m_CameraConfig.windowMode = 2; },
     .call = [](CKZUSBTahr& c) { return c.Format(); },
     .check = [](const CKZUSBTahr& c) { expect_format(c, -1, 0, 0); }},

    // ---- Initialisation ----
    {.name = "initialisation in zoom 12 limits the exposure to 488",
     .setup =
         [](CKZUSBTahr& c) {
             c.m_CameraConfig.windowMode = 2;
             c.m_CameraConfig.subsample = 12;
             // Well above the 488 allowed under code 12, so the clamp has to act before the value
             // is sent.
             c.m_CameraConfig.exposureValue = 3000;
             c.m_nWindowState = 2;
         },
     .call = [](CKZUSBTahr& c) { return c.InitCamera(); },
     .calls = joined({usb_call("KZ_SetPixelDepth", {8}), usb_call("KZ_SetZoomMode", {0, 0, 12})},
                     joined(kInitStepCalls, {usb_call("KZ_SetExposureValue", {488})})),
     .stored =
         [](tagKZU_CameraConfig& w) {
             // Three fields change: the size through Format, and the exposure because the clamped
             // value is stored in place of the 3000 that was asked for.
             w.width = 640;
             w.height = 480;
             w.exposureValue = 488;
         },
     .lines =
         joined({"[CAM=3]: pixel depth to 8......[SUCCESS]", "[CAM=3]: Set Zoom Mode(0, 0, 12)......[API-RET = 0]"},
                joined(kInitStepLines, {"[CAM=3]: Set Exposure_Value = 488......[SUCCESS]"})),
     .check =
         [](const CKZUSBTahr& c) {
             expect_format(c, 2, 640, 480);
             // The limit has to be derived once Format has settled the code, and before the
             // exposure goes out.
             EXPECT_EQ(c.m_nMaxExposure, 488);
         }},
    {.name = "initialisation in zoom 10 raises the exposure to 1",
     .setup =
         [](CKZUSBTahr& c) {
             c.m_CameraConfig.windowMode = 2;
             c.m_CameraConfig.subsample = 10;
             // Below m_nMinExposure, which is 1, so the lower end of the clamp is what acts here.
             c.m_CameraConfig.exposureValue = 0;
         },
     .call = [](CKZUSBTahr& c) { return c.InitCamera(); },
     .calls = joined({usb_call("KZ_SetPixelDepth", {8}), usb_call("KZ_SetZoomMode", {0, 0, 10})},
                     joined(kInitStepCalls, {usb_call("KZ_SetExposureValue", {1})})),
     .stored = [](tagKZU_CameraConfig& w) { w.exposureValue = 1; },
     .lines =
         joined({"[CAM=3]: pixel depth to 8......[SUCCESS]", "[CAM=3]: Set Zoom Mode(0, 0, 10)......[API-RET = 0]"},
                joined(kInitStepLines, {"[CAM=3]: Set Exposure_Value = 1......[SUCCESS]"})),
     .check = [](const CKZUSBTahr& c) { EXPECT_EQ(c.m_nMaxExposure, 1988); }},
    {.name = "initialisation in subsample 12 switches zoom off first",
     .setup =
         [](CKZUSBTahr& c) {
             c.m_CameraConfig.windowMode = 1;
             c.m_CameraConfig.subsample = 12;
             // With state 1 and window mode 1 a plain Format would send no switch off. The
             // expected code 10 shows that InitCamera first resets the state to -1, so it never
             // relies on what was recorded earlier. It does so even on a closed camera, where it
             // then fails.
             c.m_nWindowState = 1;
         },
     .call = [](CKZUSBTahr& c) { return c.InitCamera(); },
     .calls = joined({usb_call("KZ_SetPixelDepth", {8}), usb_call("KZ_SetZoomMode", {0, 0, 10}),
                      usb_call("KZ_SetSubsampleMode", {12})},
                     joined(kInitStepCalls, {usb_call("KZ_SetExposureValue", {488})})),
     .stored =
         [](tagKZU_CameraConfig& w) {
             w.width = 640;
             w.height = 480;
             // The limit follows the code and not the window mode: subsampling with 12 is held to
             // 488 just as zooming with 12 is.
             w.exposureValue = 488;
         },
     .lines = joined({"[CAM=3]: pixel depth to 8......[SUCCESS]", "[CAM=3]: Set Zoom Mode(0, 0, 10)......[API-RET = 0]",
                      "[CAM=3]: Set Subsample Mode(12).......[API-RET=0]"},
                     joined(kInitStepLines, {"[CAM=3]: Set Exposure_Value = 488......[SUCCESS]"})),
     .check =
         [](const CKZUSBTahr& c) {
             expect_format(c, 1, 640, 480);
             EXPECT_EQ(c.m_nMaxExposure, 488);
         }},
    {.name = "initialisation in a plain window leaves code 10 behind",
     .call = [](CKZUSBTahr& c) { return c.InitCamera(); },
     .calls = joined({usb_call("KZ_SetPixelDepth", {8}), usb_call("KZ_SetZoomMode", {0, 0, 10}),
                      usb_call("KZ_InitWindowMode", {0, 767, 0, 1023, 0, 1000})},
                     joined(kInitStepCalls, {usb_call("KZ_SetExposureValue", {1000})})),
     .stored = [](tagKZU_CameraConfig& w) { w.subsample = 10; },
     .lines = joined({"[CAM=3]: pixel depth to 8......[SUCCESS]", "[CAM=3]: Set Zoom Mode(0, 0, 10)......[API-RET = 0]",
                      "[CAM=3]: KZ_InitWindowMode (0,767,0,1023,0,1000)......[API-RC: #0]"},
                     joined(kInitStepLines, {"[CAM=3]: Set Exposure_Value = 1000......[SUCCESS]"})),
     .check =
         [](const CKZUSBTahr& c) {
             expect_format(c, 0, 1024, 768);
             // The default exposure of 1000 lies between 1 and 1988 and is sent unchanged.
             EXPECT_EQ(c.m_nMaxExposure, 1988);
         }},
    {.name = "initialisation refuses a stored gain index past the table",
     .setup = [](CKZUSBTahr& c) { c.m_CameraConfig.globalGain = 80; },
     .call = [](CKZUSBTahr& c) { return c.InitCamera(); },
     .calls = {usb_call("KZ_SetPixelDepth", {8}), usb_call("KZ_SetZoomMode", {0, 0, 10}),
               usb_call("KZ_InitWindowMode", {0, 767, 0, 1023, 0, 1000}),
               usb_call("KZ_TransferControlData", {0xE2, 0, 0, 0, 3}), register_write(0xD1, 0x13, 0xC7),
               register_write(0xD1, 0x02, 1), register_write(0xD1, 0x01, 1),
               usb_call("KZ_SetAECBrightnessTargets", {48, 64}), register_write(0xD0, 0x26, 0x52),
               usb_call("KZ_SetBlackLevels", {0, 0, 0, 0}), usb_call("KZ_SetExposureValue", {1000})},
     .stored = [](tagKZU_CameraConfig& w) { w.subsample = 10; },
     .lines = {"[CAM=3]: pixel depth to 8......[SUCCESS]", "[CAM=3]: Set Zoom Mode(0, 0, 10)......[API-RET = 0]",
               "[CAM=3]: KZ_InitWindowMode (0,767,0,1023,0,1000)......[API-RC: #0]",
               "[CAM=3]: Set clock index to 1......[SUCCESS]", "[CAM=3]: Set Auto Mode (7)......[SUCCESS]",
               "[CAM=3]: Set Global Gain (0XFFFFFFFF)......[FAILURE]", "[CAM=3]: Set RGB Gain = [1,0,1]......[SUCCESS]",
               "[CAM=3]: Set AEC Brightness Target = 48,64,......[SUCCESS]",
               "[CAM=3]: Set AEC LSR Threshold (0x2 0x5).........[SUCCESS]",
               "[CAM=3]: Set black offsets to (0, 0, 0, 0)......[SUCCESS]",
               "[CAM=3]: Set Exposure_Value = 1000......[SUCCESS]"}},
    {.name = "initialisation ends when its format fails",
     .setup = [](CKZUSBTahr& c) { c.m_nWindowState = 0; },
     .inject = {{"KZ_InitWindowMode", KZUSB_FAILURE}},
     .call = [](CKZUSBTahr& c) { return c.InitCamera(); },
     .result = KZ_FAILURE,
     .calls = {usb_call("KZ_SetPixelDepth", {8}), usb_call("KZ_SetZoomMode", {0, 0, 10}),
               usb_call("KZ_InitWindowMode", {0, 767, 0, 1023, 0, 1000})},
     .stored = [](tagKZU_CameraConfig& w) { w.subsample = 10; },
     .lines = {"[CAM=3]: pixel depth to 8......[SUCCESS]", "[CAM=3]: Set Zoom Mode(0, 0, 10)......[API-RET = 0]",
               "[CAM=3]: KZ_InitWindowMode (0,767,0,1023,0,1000)......[API-RC: #1]"}},
    {.name = "closed initialisation fails and forgets the state",
     .open = false,
     .setup = [](CKZUSBTahr& c) { c.m_nWindowState = 2; },
     .call = [](CKZUSBTahr& c) { return c.InitCamera(); },
     .result = KZ_FAILURE,
     .check = [](const CKZUSBTahr& c) { EXPECT_EQ(c.m_nWindowState, -1); }},

    // ---- Automatic modes and read-backs ----
    {.name = "automatic mode 7 reads nothing back",
     .setup = sensor_reports,
     .call = [](CKZUSBTahr& c) { return c.SetAutoMode(7); },
     .calls = {register_write(0xD1, 0x13, 0xC7)},
     .lines = {"[CAM=3]: Set Auto Mode (7)......[SUCCESS]"}},
    {.name = "automatic mode 0 reads back the gains and the exposure",
     .setup = sensor_reports,
     .call = [](CKZUSBTahr& c) { return c.SetAutoMode(0); },
     .calls = joined({register_write(0xD1, 0x13, 0xC0)}, kAllReadBacks),
     .stored = stores_every_read_back,
     .lines = {"[CAM=3]: Set Auto Mode (0)......[SUCCESS]"}},
    {.name = "automatic mode 12 acts as 7",
     .call = [](CKZUSBTahr& c) { return c.SetAutoMode(12); },
     .calls = {register_write(0xD1, 0x13, 0xC7)},
     .lines = {"[CAM=3]: Set Auto Mode (7)......[SUCCESS]"}},
    {.name = "automatic mode -1 acts as 0",
     .setup = sensor_reports,
     .call = [](CKZUSBTahr& c) { return c.SetAutoMode(-1); },
     .calls = joined({register_write(0xD1, 0x13, 0xC0)}, kAllReadBacks),
     .stored = stores_every_read_back,
     .lines = {"[CAM=3]: Set Auto Mode (0)......[SUCCESS]"}},
    {.name = "automatic mode 3 reads back the global gain alone",
     .setup =
         [](CKZUSBTahr& c) {
             sensor_reports(c);
             // Written after the common values, so it replaces the 0x35 there. 0xF0 is the first
             // code of the top block and decodes to 4 * 16 + 0 = 64.
             sensor_holds(0xD1, 0x00, 0xF0);
         },
     .call = [](CKZUSBTahr& c) { return c.SetAutoMode(3); },
     .calls = {register_write(0xD1, 0x13, 0xC3), register_read(0xD1, 0x00)},
     .stored =
         [](tagKZU_CameraConfig& w) {
             // The sensor also holds new channel gains and an exposure, but mode 3 leaves those
             // automatic, so they are neither read nor stored.
             w.autoMode = 3;
             w.globalGain = 64;
         },
     .lines = {"[CAM=3]: Set Auto Mode (3)......[SUCCESS]"}},
    {.name = "refused automatic mode still reads back",
     .setup = sensor_reports,
     .inject = {{"KZ_TransferControlData", KZUSB_NOT_SUPPORTED}},
     .call = [](CKZUSBTahr& c) { return c.SetAutoMode(6); },
     .result = KZ_FAILURE,
     .calls = {register_write(0xD1, 0x13, 0xC6), register_read(0xD0, 0x04), register_read(0xD0, 0x10),
               register_read(0xD0, 0x45)},
     .stored = [](tagKZU_CameraConfig& w) { w.exposureValue = 6293; },
     .lines = {"[CAM=3]: Set Auto Mode (6)......[NOT SUPPORTED]"},
     .codes = {KZUSB_NOT_SUPPORTED}},
    {.name = "a failed gain read keeps the stored gain",
     .setup = sensor_reports,
     .inject = {{"KZ_TransferControlData", KZUSB_SUCCESS}, {"KZ_TransferControlData", KZUSB_FAILURE}},
     .call = [](CKZUSBTahr& c) { return c.SetAutoMode(0); },
     .calls = joined({register_write(0xD1, 0x13, 0xC0)}, kAllReadBacks),
     .stored =
         [](tagKZU_CameraConfig& w) {
             // The first injected result goes to the mode write and the second to the global gain
             // read. That failure does not stop the other reads, whose values are still stored;
             // globalGain is absent here because it must not change.
             w.autoMode = 0;
             w.rggbGain[0] = 20;
             w.rggbGain[3] = 30;
             w.exposureValue = 6293;
         },
     .lines = {"[CAM=3]: Set Auto Mode (0)......[SUCCESS]"}},
    {.name = "a failed channel read keeps that channel",
     .setup = sensor_reports,
     .inject = {{"KZ_TransferControlData", KZUSB_SUCCESS}, {"KZ_TransferControlData", KZUSB_TIME_OUT}},
     .call = [](CKZUSBTahr& c) { return c.SetAutoMode(5); },
     .calls = {register_write(0xD1, 0x13, 0xC5), register_read(0xD1, 0x01), register_read(0xD1, 0x02)},
     .stored =
         [](tagKZU_CameraConfig& w) {
             // The read that times out is register 0x01, the first of the two, so rggbGain[3]
             // keeps its value while rggbGain[0] is still updated from 0x02.
             w.autoMode = 5;
             w.rggbGain[0] = 20;
         },
     .lines = {"[CAM=3]: Set Auto Mode (5)......[SUCCESS]"}},
    {.name = "channel gains read back into the elements they were written from",
     .setup =
         [](CKZUSBTahr& c) {
             // A round trip through the model's own setter: the values are written by SetRGGBGain
             // and read by SetAutoMode, so the two must agree on which register belongs to which
             // element.
             ASSERT_EQ(c.SetRGGBGain(kRedBlue), KZ_SUCCESS);
             // Clearing both elements makes sure the 20 and 30 found afterwards came from the
             // sensor and not from what the setter stored.
             c.m_CameraConfig.rggbGain[0] = 0;
             c.m_CameraConfig.rggbGain[3] = 0;
         },
     .call = [](CKZUSBTahr& c) { return c.SetAutoMode(5); },
     .calls = {register_write(0xD1, 0x13, 0xC5), register_read(0xD1, 0x01), register_read(0xD1, 0x02)},
     .stored =
         [](tagKZU_CameraConfig& w) {
             w.autoMode = 5;
             w.rggbGain[0] = 20;
             w.rggbGain[3] = 30;
         },
     .lines = {"[CAM=3]: Set Auto Mode (5)......[SUCCESS]"}},
    {.name = "global gain reads back the index it was set to",
     .setup =
         [](CKZUSBTahr& c) {
             // The gain is set through KZ_SetGlobalGain but read as register 0x00 of request 0xD1,
             // so this row checks that decoding undoes the coding: 37 to 0x35 and back to 37.
             ASSERT_EQ(c.SetGlobalGain(37), KZ_SUCCESS);
             c.m_CameraConfig.globalGain = 0;
         },
     .call = [](CKZUSBTahr& c) { return c.SetAutoMode(3); },
     .calls = {register_write(0xD1, 0x13, 0xC3), register_read(0xD1, 0x00)},
     .stored =
         [](tagKZU_CameraConfig& w) {
             w.autoMode = 3;
             w.globalGain = 37;
         },
     .lines = {"[CAM=3]: Set Auto Mode (3)......[SUCCESS]"}},
    {.name = "closed camera stores the clamped automatic mode",
     .open = false,
     .call = [](CKZUSBTahr& c) { return c.SetAutoMode(9); },
     .stored = [](tagKZU_CameraConfig& w) { w.autoMode = 7; }},

    // ---- Global gain coding ----
    {.name = "global gain 16 sends 0X10",
     .call = [](CKZUSBTahr& c) { return c.SetGlobalGain(16); },
     .calls = {usb_call("KZ_SetGlobalGain", {0x10})},
     .stored = [](tagKZU_CameraConfig& w) { w.globalGain = 16; },
     .lines = {"[CAM=3]: Set Global Gain (0X10)......[SUCCESS]"}},
    {.name = "global gain 37 sends 0X35",
     .call = [](CKZUSBTahr& c) { return c.SetGlobalGain(37); },
     .calls = {usb_call("KZ_SetGlobalGain", {0x35})},
     .stored = [](tagKZU_CameraConfig& w) { w.globalGain = 37; },
     .lines = {"[CAM=3]: Set Global Gain (0X35)......[SUCCESS]"}},
    {.name = "global gain 79 sends 0XFF",
     .call = [](CKZUSBTahr& c) { return c.SetGlobalGain(79); },
     .calls = {usb_call("KZ_SetGlobalGain", {0xFF})},
     .stored = [](tagKZU_CameraConfig& w) { w.globalGain = 79; },
     .lines = {"[CAM=3]: Set Global Gain (0XFF)......[SUCCESS]"}},
    {.name = "global gain 0 sends 0X00",
     .call = [](CKZUSBTahr& c) { return c.SetGlobalGain(0); },
     .calls = {usb_call("KZ_SetGlobalGain", {0x00})},
     .stored = [](tagKZU_CameraConfig& w) { w.globalGain = 0; },
     .lines = {"[CAM=3]: Set Global Gain (0X00)......[SUCCESS]"}},
    {.name = "global gain 80 is refused unsent",
     .call = [](CKZUSBTahr& c) { return c.SetGlobalGain(80); },
     .result = KZ_FAILURE,
     .lines = {"[CAM=3]: Set Global Gain (0XFFFFFFFF)......[FAILURE]"},
     .codes = {KZUSB_FAILURE}},
    {.name = "negative global gain is refused unsent",
     .call = [](CKZUSBTahr& c) { return c.SetGlobalGain(INT_MIN); },
     .result = KZ_FAILURE,
     .lines = {"[CAM=3]: Set Global Gain (0XFFFFFFFF)......[FAILURE]"}},
    {.name = "refused global gain keeps the index",
     .inject = {{"KZ_SetGlobalGain", KZUSB_FAILURE}},
     .call = [](CKZUSBTahr& c) { return c.SetGlobalGain(20); },
     .result = KZ_FAILURE,
     .calls = {usb_call("KZ_SetGlobalGain", {0x14})},
     .lines = {"[CAM=3]: Set Global Gain (0X14)......[FAILURE]"}},
    {.name = "closed camera stores any global gain",
     .open = false,
     .call = [](CKZUSBTahr& c) { return c.SetGlobalGain(500); },
     .stored = [](tagKZU_CameraConfig& w) { w.globalGain = 500; }},

    // ---- Channel gains ----
    {.name = "red then blue go to their registers as they are",
     .call = [](CKZUSBTahr& c) { return c.SetRGGBGain(kRedBlue); },
     .calls = {register_write(0xD1, 0x02, 20), register_write(0xD1, 0x01, 30)},
     .stored =
         [](tagKZU_CameraConfig& w) {
             // All four elements are stored, but only after both writes succeed. The second write
             // is made even when the first is refused, and their codes are combined with OR:
             // KZUSB_FAILURE, 1, and KZUSB_TIME_OUT, 2, give 3, which the log line shows as NOT
             // SUPPORTED.
             w.rggbGain[0] = 20;
             w.rggbGain[1] = 2;
             w.rggbGain[2] = 3;
             w.rggbGain[3] = 30;
         },
     .lines = {"[CAM=3]: Set RGB Gain = [20,0,30]......[SUCCESS]"}},
    {.name = "either refused write refuses the gains",
     .inject = {{"KZ_TransferControlData", KZUSB_SUCCESS}, {"KZ_TransferControlData", KZUSB_TIME_OUT}},
     .call = [](CKZUSBTahr& c) { return c.SetRGGBGain(kRedBlue); },
     .result = KZ_FAILURE,
     .calls = {register_write(0xD1, 0x02, 20), register_write(0xD1, 0x01, 30)},
     .lines = {"[CAM=3]: Set RGB Gain = [20,0,30]......[TIME OUT]"},
     .codes = {KZUSB_TIME_OUT}},
    {.name = "both refused writes report their codes together",
     .inject = {{"KZ_TransferControlData", KZUSB_FAILURE}, {"KZ_TransferControlData", KZUSB_TIME_OUT}},
     .call = [](CKZUSBTahr& c) { return c.SetRGGBGain(kRedBlue); },
     .result = KZ_FAILURE,
     .calls = {register_write(0xD1, 0x02, 20), register_write(0xD1, 0x01, 30)},
     .lines = {"[CAM=3]: Set RGB Gain = [20,0,30]......[NOT SUPPORTED]"},
     .codes = {KZUSB_FAILURE | KZUSB_TIME_OUT}},
    {.name = "closed camera stores the channel gains",
     .open = false,
     .call = [](CKZUSBTahr& c) { return c.SetRGGBGain(kRedBlue); },
     .stored =
         [](tagKZU_CameraConfig& w) {
             // A closed camera takes settings into the configuration without sending or checking
             // them; a global gain of 500 is stored in the same way although an open camera would
             // refuse it.
             w.rggbGain[0] = 20;
             w.rggbGain[1] = 2;
             w.rggbGain[2] = 3;
             w.rggbGain[3] = 30;
         }},

    // ---- Exposure thresholds, targets and read-back ----
    {.name = "fast thresholds 2 and 5 write 0x52",
     .call = [](CKZUSBTahr& c) { return c.SetFastAECThreshold(kDefaultThresholds); },
     .calls = {register_write(0xD0, 0x26, 0x52)},
     .lines = {"[CAM=3]: Set AEC LSR Threshold (0x2 0x5).........[SUCCESS]"}},
    {.name = "fast thresholds are stored",
     .call = [](CKZUSBTahr& c) { return c.SetFastAECThreshold(kThresholds); },
     .calls = {register_write(0xD0, 0x26, 0x93)},
     .stored =
         [](tagKZU_CameraConfig& w) {
             w.fastAecThreshold[0] = 3;
             w.fastAecThreshold[1] = 9;
         },
     .lines = {"[CAM=3]: Set AEC LSR Threshold (0x3 0x9).........[SUCCESS]"}},
    {.name = "fast thresholds send their low nibbles and show as given",
     .call = [](CKZUSBTahr& c) { return c.SetFastAECThreshold(kWideThresholds); },
     .calls = {register_write(0xD0, 0x26, 0xF2)},
     .stored =
         [](tagKZU_CameraConfig& w) {
             // Stored unmasked, so the configuration can differ from the nibbles the register
             // received.
             w.fastAecThreshold[0] = 18;
             w.fastAecThreshold[1] = -1;
         },
     .lines = {"[CAM=3]: Set AEC LSR Threshold (0x12 0xFFFFFFFF).........[SUCCESS]"}},
    {.name = "refused fast thresholds are kept",
     .inject = {{"KZ_TransferControlData", KZUSB_FAILURE}},
     .call = [](CKZUSBTahr& c) { return c.SetFastAECThreshold(kThresholds); },
     .result = KZ_FAILURE,
     .calls = {register_write(0xD0, 0x26, 0x93)},
     .stored =
         [](tagKZU_CameraConfig& w) {
             // Unlike the gains, the thresholds are stored even when the register write is
             // refused; the result still reports the failure.
             w.fastAecThreshold[0] = 3;
             w.fastAecThreshold[1] = 9;
         },
     .lines = {"[CAM=3]: Set AEC LSR Threshold (0x3 0x9).........[FAILURE]"}},
    {.name = "closed camera stores the fast thresholds",
     .open = false,
     .call = [](CKZUSBTahr& c) { return c.SetFastAECThreshold(kThresholds); },
     .stored =
         [](tagKZU_CameraConfig& w) {
             w.fastAecThreshold[0] = 3;
             w.fastAecThreshold[1] = 9;
         }},
    {.name = "no thresholds to read",
     .call = [](CKZUSBTahr& c) { return c.SetFastAECThreshold(nullptr); },
     .result = KZ_FAILURE},
    {.name = "brightness target sends its window",
     .call = [](CKZUSBTahr& c) { return c.SetAECBrightnessTarget(100, 10); },
     .calls = {usb_call("KZ_SetAECBrightnessTargets", {90, 110})},
     .stored =
         [](tagKZU_CameraConfig& w) {
             // The configuration keeps target and bracket as given, while the call carries the
             // window they span, 100 - 10 and 100 + 10.
             w.aecBriTarget = 100;
             w.aecBriBracket = 10;
         },
     .lines = {"[CAM=3]: Set AEC Brightness Target = 90,110,......[SUCCESS]"}},
    {.name = "exposure assembles from its three registers",
     .setup = sensor_reports,
     .call = [](CKZUSBTahr& c) { return c.GetExposureValue(); },
     .calls = {register_read(0xD0, 0x04), register_read(0xD0, 0x10), register_read(0xD0, 0x45)},
     .stored = [](tagKZU_CameraConfig& w) { w.exposureValue = 6293; }},
    {.name = "exposure reads back what was set",
     .setup =
         [](CKZUSBTahr& c) {
             // 1234 splits into 0 * 2048 + 154 * 8 + 2, so the setter and the three-register read
             // must agree on where the parts meet.
             ASSERT_EQ(c.SetExposureValue(1234), KZ_SUCCESS);
             // Cleared so that the 1234 found afterwards can only have come from the read.
             c.m_CameraConfig.exposureValue = 0;
         },
     .call = [](CKZUSBTahr& c) { return c.GetExposureValue(); },
     .calls = {register_read(0xD0, 0x04), register_read(0xD0, 0x10), register_read(0xD0, 0x45)},
     .stored = [](tagKZU_CameraConfig& w) { w.exposureValue = 1234; }},
    {.name = "a failed exposure read keeps the exposure",
     .setup = sensor_reports,
     .inject = {{"KZ_TransferControlData", KZUSB_SUCCESS}, {"KZ_TransferControlData", KZUSB_FAILURE}},
     .call = [](CKZUSBTahr& c) { return c.GetExposureValue(); },
     .calls = {register_read(0xD0, 0x04), register_read(0xD0, 0x10), register_read(0xD0, 0x45)}},
    {.name = "exposure read on a closed camera asks and keeps the exposure",
     .open = false,
     .call = [](CKZUSBTahr& c) { return c.GetExposureValue(); },
     .calls = {register_read(0xD0, 0x04), register_read(0xD0, 0x10), register_read(0xD0, 0x45)}},

    // ---- Zoom and subsample codes ----
    {.name = "zoom records origin code and state",
     .call =
         [](CKZUSBTahr& c) {
             // The point's first member is the column and the second the row, in the call as well
             // as in the stored fields.
             return c.SetZoomMode(tagKZPoint{64, 32}, 12);
         },
     .calls = {usb_call("KZ_SetZoomMode", {64, 32, 12})},
     .stored =
         [](tagKZU_CameraConfig& w) {
             // Width and height do not change here: SetZoomMode records origin, code and state,
             // and taking the size from the code is left to Format.
             w.startColumn = 64;
             w.startRow = 32;
             w.subsample = 12;
         },
     .lines = {"[CAM=3]: Set Zoom Mode(64, 32, 12)......[API-RET = 0]"},
     .check = [](const CKZUSBTahr& c) { EXPECT_EQ(c.m_nWindowState, 2); }},
    {.name = "zoom the sensor refuses changes nothing",
     .call =
         [](CKZUSBTahr& c) {
             // Code 11 is accepted at the origin in the Format rows, so it is the start row of 100
             // that the simulated camera refuses here. Origin, code and state are recorded only
             // after success and so must all stay as they were.
             return c.SetZoomMode(tagKZPoint{0, 100}, 11);
         },
     .result = KZ_FAILURE,
     .calls = {usb_call("KZ_SetZoomMode", {0, 100, 11})},
     .lines = {"[CAM=3]: Set Zoom Mode(0, 100, 11)......[API-RET = 1]"},
     .check = [](const CKZUSBTahr& c) { EXPECT_EQ(c.m_nWindowState, -1); }},
    {.name = "closed camera records the zoom",
     .open = false,
     .call =
         [](CKZUSBTahr& c) {
             // With no device to refuse them, a negative column and a code outside the zoom range
             // are both recorded, and the state becomes 2 as after a real zoom. SetSubSampleMode
             // treats a closed camera likewise, with state 1.
             return c.SetZoomMode(tagKZPoint{-5, 7}, 99);
         },
     .stored =
         [](tagKZU_CameraConfig& w) {
             w.startColumn = -5;
             w.startRow = 7;
             w.subsample = 99;
         },
     .check = [](const CKZUSBTahr& c) { EXPECT_EQ(c.m_nWindowState, 2); }},
    {.name = "subsample code records code and state",
     .call = [](CKZUSBTahr& c) { return c.SetSubSampleMode(13); },
     .calls = {usb_call("KZ_SetSubsampleMode", {13})},
     .stored = [](tagKZU_CameraConfig& w) { w.subsample = 13; },
     .lines = {"[CAM=3]: Set Subsample Mode(13).......[API-RET=0]"},
     .check = [](const CKZUSBTahr& c) { EXPECT_EQ(c.m_nWindowState, 1); }},
    {.name = "subsample code the sensor refuses changes nothing",
     .setup = [](CKZUSBTahr& c) { c.m_nWindowState = 0; },
     .call = [](CKZUSBTahr& c) { return c.SetSubSampleMode(9); },
     .result = KZ_FAILURE,
     .calls = {usb_call("KZ_SetSubsampleMode", {9})},
     .lines = {"[CAM=3]: Set Subsample Mode(9).......[API-RET=1]"},
     .check = [](const CKZUSBTahr& c) { EXPECT_EQ(c.m_nWindowState, 0); }},
    {.name = "closed camera records the subsample code",
     .open = false,
     .call = [](CKZUSBTahr& c) { return c.SetSubSampleMode(11); },
     .stored = [](tagKZU_CameraConfig& w) { w.subsample = 11; },
     .check = [](const CKZUSBTahr& c) { EXPECT_EQ(c.m_nWindowState, 1); }},
};

// A separate fixture name is needed because Google Test wants one fixture class for a suite; the
// plain TEST_F cases below keep using TahrTest.
class Tahr : public TahrTest, public testing::WithParamInterface<TahrCase> {};

// Google Test creates a new fixture object for each row, so a row must bring its whole starting
// situation in its setup.
TEST_P(Tahr, Operation) { run(GetParam()); }

// The row names become part of the test names, which Google Test requires to be unique and made of
// letters, digits and underscores. Give a new row a name that differs from the others in its
// letters or digits, not just in punctuation.
INSTANTIATE_TEST_SUITE_P(Table, Tahr, testing::ValuesIn(kTahrCases), kztest::case_name<TahrCase>);

// Every window mode in every window state: whether Format switches zoom off
// first, and the state it leaves.
TEST_F(TahrTest, FormatSwitchesZoomOffOnlyWhenTheModeChanges) {
    // In each entry state is what is recorded before Format and newState what it must leave. Mode
    // 5 stands for the modes outside the known three, and mode 2 is the one that expects no switch
    // off from whichever state.
    struct Case {
        int windowMode;
        int state;
        bool switchOff;
        int newState;
    } const cases[] = {
        {0, -1, true, 0}, {0, 0, false, 0}, {0, 1, true, 0},   {0, 2, true, 0},  {1, -1, true, 1}, {1, 0, true, 1},
        {1, 1, false, 1}, {1, 2, true, 1},  {2, -1, false, 2}, {2, 0, false, 2}, {2, 1, false, 2}, {2, 2, false, 2},
        {5, -1, true, 0}, {5, 0, true, 0},  {5, 1, true, 0},   {5, 2, true, 0},
    };
    open_camera();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.windowMode << " in state " << c.state);
        m_camera.m_CameraConfig.windowMode = c.windowMode;
        // Must be set again each round, because a switch off in a plain window leaves 10 in this
        // field. Mode 2 would then send 10 as its own zoom code and be taken for a switch off.
        m_camera.m_CameraConfig.subsample = 12;
        m_camera.m_nWindowState = c.state;
        // The camera stays open across the rounds, so without this the zoom calls of earlier
        // rounds would be counted as well.
        KZSim_ClearCallLog();
        EXPECT_EQ(m_camera.Format(), KZ_SUCCESS);
        const std::vector<tagKZSimCall> zooms = kztest::usb_calls("KZ_SetZoomMode");
        // Mode 2 also logs a zoom call, with code 12, so a call being present proves nothing; the
        // third argument of the first one decides. The empty check has to come first, since
        // front() on an empty vector is undefined.
        const bool switchedOff = !zooms.empty() && zooms.front().args[2] == 10;
        EXPECT_EQ(switchedOff, c.switchOff);
        EXPECT_EQ(m_camera.m_nWindowState, c.newState);
    }
}

// Shows the state being carried from one operation to the next: InitCamera with the default plain
// window leaves state 0, which the following Format finds equal to the configured mode.
TEST_F(TahrTest, AFollowingPlainWindowSendsNoZoom) {
    open_camera();
    ASSERT_EQ(m_camera.InitCamera(), KZ_SUCCESS);
    // InitCamera has itself sent code 10, so its calls must be dropped before the absence of a
    // zoom can be checked.
    KZSim_ClearCallLog();
    EXPECT_EQ(m_camera.Format(), KZ_SUCCESS);
    EXPECT_TRUE(kztest::usb_calls("KZ_SetZoomMode").empty());
    EXPECT_EQ(m_camera.m_nWindowState, 0);
}

}  // namespace
