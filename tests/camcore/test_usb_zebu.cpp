// Tests of the Zebu camera model: its defaults and gain table, the subsampling windows of its format, the
// gain request, gamma, the clock with its pause, the exposure bound and its sensor initialisation.
#include "kzusbmodels.h"

#include "kzdefaultconfig.h"
#include "usb_model_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>

namespace {

using kztest::usb_call;

using ZebuCase = kztest::ModelCase<CKZUSBZebu>;
using ZebuTest = kztest::ModelTest<CKZUSBZebu, KZ_MODEL_ZEBU_COLOR>;

void expect_rect(const RECT& rect, LONG right, LONG bottom) {
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, right);
    EXPECT_EQ(rect.bottom, bottom);
}

void expect_snap_size(const CKZUSB0000& camera, int width, int height) {
    EXPECT_EQ(camera.GetSnapSize().cx, width);
    EXPECT_EQ(camera.GetSnapSize().cy, height);
}

TEST(ZebuObject, StartsFromTheZebuDefaultsOnItsWholeSensor) {
    CKZUSBZebu camera(7);
    tagKZU_CameraConfig defaults;
    KZUSB_ORVDefaultConfig.get_config(KZ_MODEL_ZEBU_COLOR, defaults);
    EXPECT_EQ(kztest::config_differences(camera.GetCameraConfig(), defaults), "");
    EXPECT_EQ(camera.GetCameraConfig().gammaMode, 1);
    expect_rect(camera.m_rcSensor, 2210, 3002);
    expect_rect(camera.m_rcWindow, 2210, 3002);
    EXPECT_EQ(camera.GetMaxSize().cx, 2210);
    EXPECT_EQ(camera.GetMaxSize().cy, 2976) << "not the sensor's 3002 rows";
}

TEST(ZebuObject, GainTableRunsFromUnitGainThroughTheSixteenRegisters) {
    kztest::expect_gain_table(CKZUSBZebu::GainTable, {{0x10, 1.00f, "x1.00 (0X10)"},
                                                      {0x00, 1.36f, "x1.36 (0X00)"},
                                                      {0x01, 1.64f, "x1.64 (0X01)"},
                                                      {0x02, 1.95f, "x1.95 (0X02)"},
                                                      {0x03, 2.35f, "x2.35 (0X03)"},
                                                      {0x04, 2.82f, "x2.82 (0X04)"},
                                                      {0x05, 3.32f, "x3.32 (0X05)"},
                                                      {0x06, 3.93f, "x3.93 (0X06)"},
                                                      {0x07, 4.63f, "x4.63 (0X07)"},
                                                      {0x08, 5.40f, "x5.40 (0X08)"},
                                                      {0x09, 6.35f, "x6.35 (0X09)"},
                                                      {0x0A, 7.44f, "x7.44 (0X0A)"},
                                                      {0x0B, 8.79f, "x8.79 (0X0B)"},
                                                      {0x0C, 10.30f, "x10.31 (0X0C)"},
                                                      {0x0D, 12.36f, "x12.36 (0X0D)"},
                                                      {0x0E, 14.67f, "x14.67 (0X0E)"},
                                                      {0x0F, 17.38f, "x17.38 (0X0F)"}});
}

// The exposure bound alone, on a camera that never opens.
TEST(ZebuObject, ExposureStaysWithinOneAndTheWindowHeightPlus31) {
    struct Case {
        int height;
        int exposure;
        int bounded;
    } const cases[] = {
        {3000, 0, 1}, {3000, 5000, 3031},          {3000, 3031, 3031}, {768, 500, 500},
        {768, -7, 1}, {INT_MAX, INT_MAX, INT_MAX}, {-100, 50, 1},      {INT_MIN, INT_MIN, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " rows, exposure " << c.exposure);
        CKZUSBZebu camera(0);
        camera.m_CameraConfig.height = c.height;
        camera.m_CameraConfig.exposureValue = c.exposure;
        camera.validate_exposure();
        EXPECT_EQ(camera.GetCameraConfig().exposureValue, c.bounded);
    }
}

const ZebuCase kZebuCases[] = {
    {.name = "format programs the plain window on the whole sensor",
     .call = [](CKZUSBZebu& c) { return c.Format(); },
     .calls = {usb_call("KZ_SetPixelDepth", {8}), usb_call("KZ_InitWindowMode", {0, 767, 0, 1023, 0, 768}),
               usb_call("KZ_SetExposureValue", {768})},
     .lines = {"[CAM=3]: pixel depth to 8......[SUCCESS]", "[CAM=3]: Set Exposure_Value = 768......[SUCCESS]",
               "[CAM=3]: KZ_InitWindowMode(3,0,767,0,1023,0,768)......[API-RC 0]"},
     .codes = {KZUSB_SUCCESS, KZUSB_SUCCESS, KZUSB_SUCCESS},
     .check =
         [](const CKZUSBZebu& c) {
             expect_snap_size(c, 1024, 768);
             EXPECT_EQ(c.m_nFrameBytes, 1024 * 768);
             expect_rect(c.m_rcWindow, 2210, 3002);
         }},
    {.name = "format of a subsampling window puts the origin on the grid",
     .setup =
         [](CKZUSBZebu& c) {
             tagKZU_CameraConfig& k = c.m_CameraConfig;
             k.windowMode = 1;
             k.subsample = 3;
             k.startColumn = 50;
             k.startRow = 100;
             k.width = 2100;
             k.height = 3000;
             k.bitDepth = 12;
         },
     .call = [](CKZUSBZebu& c) { return c.Format(); },
     .calls = {usb_call("KZ_SetPixelDepth", {12}), usb_call("KZ_InitWindowMode", {32, 1031, 16, 715, 0, 768}),
               usb_call("KZ_SetExposureValue", {768})},
     .stored =
         [](tagKZU_CameraConfig& w) {
             w.startColumn = 48;
             w.startRow = 96;
         },
     .lines = {"[CAM=3]: pixel depth to 12......[SUCCESS]", "[CAM=3]: Set Exposure_Value = 768......[SUCCESS]",
               "[CAM=3]: KZ_InitWindowMode(3,32,1031,16,715,0,768)......[API-RC 0]"},
     .check =
         [](const CKZUSBZebu& c) {
             expect_snap_size(c, 700, 1000);
             EXPECT_EQ(c.m_nFrameBytes, 2 * 700 * 1000);
             expect_rect(c.m_rcWindow, 738, 1002);
         }},
    {.name = "format without subsampling resets the factor and bounds the size",
     .setup =
         [](CKZUSBZebu& c) {
             c.m_CameraConfig.subsample = 4;
             c.m_CameraConfig.width = 2400;
             c.m_CameraConfig.height = 3100;
             c.m_CameraConfig.startRow = 30;
             c.m_rcWindow.right = 554;
         },
     .call = [](CKZUSBZebu& c) { return c.Format(); },
     .result = KZ_FAILURE,
     .calls = {usb_call("KZ_SetPixelDepth", {8}), usb_call("KZ_InitWindowMode", {24, 3025, 0, 2209, 0, 768}),
               usb_call("KZ_SetExposureValue", {768})},
     .stored =
         [](tagKZU_CameraConfig& w) {
             w.subsample = 1;
             w.width = 2210;
             w.height = 3002;
             w.startRow = 24;
         },
     .lines = {"[CAM=3]: pixel depth to 8......[SUCCESS]", "[CAM=3]: Set Exposure_Value = 768......[SUCCESS]",
               "[CAM=3]: KZ_InitWindowMode(3,24,3025,0,2209,0,768)......[API-RC 1]"},
     .check =
         [](const CKZUSBZebu& c) {
             expect_snap_size(c, 2210, 3002);
             expect_rect(c.m_rcWindow, 2210, 3002);
         }},
    {.name = "format of each subsampling factor records its window",
     .setup =
         [](CKZUSBZebu& c) {
             c.m_CameraConfig.windowMode = 1;
             c.m_CameraConfig.subsample = 2;
         },
     .call = [](CKZUSBZebu& c) { return c.Format(); },
     .calls = {usb_call("KZ_SetPixelDepth", {8}), usb_call("KZ_InitWindowMode", {0, 383, 0, 511, 0, 768}),
               usb_call("KZ_SetExposureValue", {768})},
     .lines = {"[CAM=3]: pixel depth to 8......[SUCCESS]", "[CAM=3]: Set Exposure_Value = 768......[SUCCESS]",
               "[CAM=3]: KZ_InitWindowMode(3,0,383,0,511,0,768)......[API-RC 0]"},
     .check =
         [](const CKZUSBZebu& c) {
             expect_snap_size(c, 512, 384);
             expect_rect(c.m_rcWindow, 1106, 1502);
         }},
    {.name = "format of an unknown factor in subsampling mode reads every pixel",
     .setup =
         [](CKZUSBZebu& c) {
             c.m_CameraConfig.windowMode = 1;
             c.m_CameraConfig.subsample = 0;
         },
     .call = [](CKZUSBZebu& c) { return c.Format(); },
     .calls = {usb_call("KZ_SetPixelDepth", {8}), usb_call("KZ_InitWindowMode", {0, 767, 0, 1023, 0, 768}),
               usb_call("KZ_SetExposureValue", {768})},
     .stored = [](tagKZU_CameraConfig& w) { w.subsample = 1; },
     .lines = {"[CAM=3]: pixel depth to 8......[SUCCESS]", "[CAM=3]: Set Exposure_Value = 768......[SUCCESS]",
               "[CAM=3]: KZ_InitWindowMode(3,0,767,0,1023,0,768)......[API-RC 0]"},
     .check = [](const CKZUSBZebu& c) { expect_rect(c.m_rcWindow, 2210, 3002); }},
    {.name = "format of an origin at the end of the range saturates the window",
     .setup = [](CKZUSBZebu& c) { c.m_CameraConfig.startRow = INT_MAX; },
     .call = [](CKZUSBZebu& c) { return c.Format(); },
     .result = KZ_FAILURE,
     .calls = {usb_call("KZ_SetPixelDepth", {8}), usb_call("KZ_InitWindowMode", {2147483640, INT_MAX, 0, 1023, 0, 768}),
               usb_call("KZ_SetExposureValue", {768})},
     .stored = [](tagKZU_CameraConfig& w) { w.startRow = 2147483640; },
     .lines = {"[CAM=3]: pixel depth to 8......[SUCCESS]", "[CAM=3]: Set Exposure_Value = 768......[SUCCESS]",
               "[CAM=3]: KZ_InitWindowMode(3,2147483640,2147483647,0,1023,0,768)......[API-RC 1]"}},
    {.name = "refused depth ends the format before any change",
     .setup = [](CKZUSBZebu& c) { c.m_CameraConfig.width = 3000; },
     .inject = {{"KZ_SetPixelDepth", KZUSB_TIME_OUT}},
     .call = [](CKZUSBZebu& c) { return c.Format(); },
     .result = KZ_FAILURE,
     .calls = {usb_call("KZ_SetPixelDepth", {8})},
     .lines = {"[CAM=3]: pixel depth to 8......[TIME OUT]"}},
    {.name = "closed format changes nothing",
     .open = false,
     .setup = [](CKZUSBZebu& c) { c.m_CameraConfig.width = 3000; },
     .call = [](CKZUSBZebu& c) { return c.Format(); },
     .check = [](const CKZUSBZebu& c) { expect_snap_size(c, 0, 0); }},
    {.name = "subsample factor 5 is taken as 1",
     .setup = [](CKZUSBZebu& c) { c.m_CameraConfig.windowMode = 1; },
     .call = [](CKZUSBZebu& c) { return c.SetSubSampleMode(5); },
     .calls = {usb_call("KZ_SetSubsampleMode", {1})},
     .stored = [](tagKZU_CameraConfig& w) { w.windowMode = 0; },
     .lines = {"[CAM=3]: Set Subsample Mode(1).......[API-RET=0]"}},
    {.name = "subsample factor 6 selects the subsampling mode",
     .call = [](CKZUSBZebu& c) { return c.SetSubSampleMode(6); },
     .calls = {usb_call("KZ_SetSubsampleMode", {6})},
     .stored =
         [](tagKZU_CameraConfig& w) {
             w.windowMode = 1;
             w.subsample = 6;
         },
     .lines = {"[CAM=3]: Set Subsample Mode(6).......[API-RET=0]"}},
    {.name = "refused subsample factor still sets the mode",
     .inject = {{"KZ_SetSubsampleMode", KZUSB_NOT_SUPPORTED}},
     .call = [](CKZUSBZebu& c) { return c.SetSubSampleMode(2); },
     .result = KZ_FAILURE,
     .calls = {usb_call("KZ_SetSubsampleMode", {2})},
     .stored = [](tagKZU_CameraConfig& w) { w.windowMode = 1; },
     .lines = {"[CAM=3]: Set Subsample Mode(2).......[API-RET=3]"},
     .codes = {KZUSB_NOT_SUPPORTED}},
    {.name = "closed camera stores the factor and the mode",
     .open = false,
     .call = [](CKZUSBZebu& c) { return c.SetSubSampleMode(3); },
     .stored =
         [](tagKZU_CameraConfig& w) {
             w.windowMode = 1;
             w.subsample = 3;
         }},
    {.name = "global gain index 0 is the unit gain register",
     .call = [](CKZUSBZebu& c) { return c.SetGlobalGain(0); },
     .calls = {usb_call("KZ_TransferControlData", {0x9C, 8, 0x10, KZUSB_DEVICE_TO_HOST, 0})},
     .stored = [](tagKZU_CameraConfig& w) { w.globalGain = 0; },
     .lines = {"[CAM=3]: Set Global Gain = 16......[SUCCESS]"},
     .check = [](const CKZUSBZebu&) { EXPECT_EQ(kztest::usb_device_state().globalGain, 0x10); }},
    {.name = "global gain index 13 sends register 12",
     .call = [](CKZUSBZebu& c) { return c.SetGlobalGain(13); },
     .calls = {usb_call("KZ_TransferControlData", {0x9C, 8, 0x0C, KZUSB_DEVICE_TO_HOST, 0})},
     .stored = [](tagKZU_CameraConfig& w) { w.globalGain = 13; },
     .lines = {"[CAM=3]: Set Global Gain = 12......[SUCCESS]"}},
    {.name = "global gain index past the table is refused unsent",
     .call = [](CKZUSBZebu& c) { return c.SetGlobalGain(17); },
     .result = KZ_FAILURE,
     .lines = {"[CAM=3]: Set Global Gain = -1......[FAILURE]"},
     .codes = {KZUSB_FAILURE}},
    {.name = "closed camera stores any global gain index",
     .open = false,
     .call = [](CKZUSBZebu& c) { return c.SetGlobalGain(-9); },
     .stored = [](tagKZU_CameraConfig& w) { w.globalGain = -9; }},
    {.name = "gamma on",
     .setup = [](CKZUSBZebu& c) { c.m_CameraConfig.gammaMode = 0; },
     .call = [](CKZUSBZebu& c) { return c.SetGammaMode(1); },
     .calls = {usb_call("KZ_SetGammaMode", {1})},
     .stored = [](tagKZU_CameraConfig& w) { w.gammaMode = 1; },
     .lines = {"[CAM=3]: Set Gamma Mode (1)......[API-RTN = 0]"}},
    {.name = "any nonzero gamma mode switches gamma on and is kept as given",
     .call = [](CKZUSBZebu& c) { return c.SetGammaMode(5); },
     .calls = {usb_call("KZ_SetGammaMode", {1})},
     .stored = [](tagKZU_CameraConfig& w) { w.gammaMode = 5; },
     .lines = {"[CAM=3]: Set Gamma Mode (5)......[API-RTN = 0]"}},
    {.name = "refused gamma keeps the mode",
     .inject = {{"KZ_SetGammaMode", KZUSB_NOT_SUPPORTED}},
     .call = [](CKZUSBZebu& c) { return c.SetGammaMode(0); },
     .result = KZ_FAILURE,
     .calls = {usb_call("KZ_SetGammaMode", {0})},
     .lines = {"[CAM=3]: Set Gamma Mode (0)......[API-RTN = 3]"}},
    {.name = "clock is the generic request followed by the pause",
     .call = [](CKZUSBZebu& c) { return c.SetClock(3); },
     .calls = {usb_call("KZ_TransferControlData", {0xE2, 0, 0, 0, 3})},
     .stored = [](tagKZU_CameraConfig& w) { w.clockIndex = 3; },
     .lines = {"[CAM=3]: Set clock index to 3......[SUCCESS]"},
     .check = [](const CKZUSBZebu&) { EXPECT_EQ(kztest::usb_device_state().clock[2], 0x8E); }},
    {.name = "closed camera stores the clock and pauses all the same",
     .open = false,
     .call = [](CKZUSBZebu& c) { return c.SetClock(30); },
     .stored = [](tagKZU_CameraConfig& w) { w.clockIndex = 30; }},
    {.name = "initialisation sends the exposure before bounding it",
     .setup = [](CKZUSBZebu& c) { c.m_CameraConfig.exposureValue = 5000; },
     .call = [](CKZUSBZebu& c) { return c.InitCamera(); },
     .calls = {usb_call("KZ_SetPixelDepth", {8}), usb_call("KZ_InitWindowMode", {0, 767, 0, 1023, 0, 5000}),
               usb_call("KZ_SetExposureValue", {5000}), usb_call("KZ_TransferControlData", {0xE2, 0, 0, 0, 3}),
               usb_call("KZ_TransferControlData", {0x9C, 8, 0x00, KZUSB_DEVICE_TO_HOST, 0}),
               usb_call("KZ_SetBlackOffset", {0}), usb_call("KZ_SetVerticalBlanking", {0}),
               usb_call("KZ_SetHorizontalBlanking", {0}), usb_call("KZ_SetExposureValue", {5000}),
               usb_call("KZ_SetBlackOffset", {0}), usb_call("KZ_SetColumnOffset", {0}),
               usb_call("KZ_SetGammaMode", {1})},
     .stored = [](tagKZU_CameraConfig& w) { w.exposureValue = 768 + 31; },
     .lines = {"[CAM=3]: pixel depth to 8......[SUCCESS]", "[CAM=3]: Set Exposure_Value = 5000......[SUCCESS]",
               "[CAM=3]: KZ_InitWindowMode(3,0,767,0,1023,0,5000)......[API-RC 0]",
               "[CAM=3]: Set clock index to 1......[SUCCESS]", "[CAM=3]: Set Global Gain = 0......[SUCCESS]",
               "[CAM=3]: Set black offset to 0......[SUCCESS]", "[CAM=3]: Set Vertical_Blanking = 0......[SUCCESS]",
               "[CAM=3]: Set Horizontal_Blanking = 0......[SUCCESS]",
               "[CAM=3]: Set Exposure_Value = 5000......[SUCCESS]", "[CAM=3]: Set black offset to 0......[SUCCESS]",
               "[CAM=3]: Set Column Offset 0......[SUCCESS]", "[CAM=3]: Set Gamma Mode (1)......[API-RTN = 0]"}},
    {.name = "initialisation succeeds when its format fails",
     .inject = {{"KZ_InitWindowMode", KZUSB_FAILURE}},
     .call = [](CKZUSBZebu& c) { return c.InitCamera(); },
     .calls = {usb_call("KZ_SetPixelDepth", {8}), usb_call("KZ_InitWindowMode", {0, 767, 0, 1023, 0, 768}),
               usb_call("KZ_SetExposureValue", {768}), usb_call("KZ_SetExposureValue", {768}),
               usb_call("KZ_SetBlackOffset", {0}), usb_call("KZ_SetColumnOffset", {0}),
               usb_call("KZ_SetGammaMode", {1})},
     .lines = {"[CAM=3]: pixel depth to 8......[SUCCESS]", "[CAM=3]: Set Exposure_Value = 768......[SUCCESS]",
               "[CAM=3]: KZ_InitWindowMode(3,0,767,0,1023,0,768)......[API-RC 1]",
               "[CAM=3]: Set Exposure_Value = 768......[SUCCESS]", "[CAM=3]: Set black offset to 0......[SUCCESS]",
               "[CAM=3]: Set Column Offset 0......[SUCCESS]", "[CAM=3]: Set Gamma Mode (1)......[API-RTN = 0]"}},
    {.name = "closed initialisation stores, bounds and succeeds",
     .open = false,
     .setup = [](CKZUSBZebu& c) { c.m_CameraConfig.exposureValue = 0; },
     .call = [](CKZUSBZebu& c) { return c.InitCamera(); },
     .stored = [](tagKZU_CameraConfig& w) { w.exposureValue = 1; }},
};

class Zebu : public ZebuTest, public testing::WithParamInterface<ZebuCase> {};

TEST_P(Zebu, Operation) { run(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Table, Zebu, testing::ValuesIn(kZebuCases), kztest::case_name<ZebuCase>);

}  // namespace
