// Tests of the Oryx camera model: its defaults and sensor size, its global shutter, and the Mink's gains,
// start row and initialisation on an Oryx camera.
#include "kzusbmodels.h"

#include "kzdefaultconfig.h"
#include "usb_model_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using kztest::usb_call;

using OryxCase = kztest::ModelCase<CKZUSBOryx>;
using OryxTest = kztest::ModelTest<CKZUSBOryx, KZ_MODEL_ORYX_COLOR>;

// Unlike the Lynx and Mink object tests, this one compares a directly built camera with the colour
// defaults.
TEST(OryxObject, StartsFromTheOryxDefaultsWithItsSensorSize) {
    CKZUSBOryx camera(0);
    tagKZU_CameraConfig defaults;
    KZUSB_ORVDefaultConfig.get_config(KZ_MODEL_ORYX_COLOR, defaults);
    EXPECT_EQ(kztest::config_differences(camera.GetCameraConfig(), defaults), "");
    EXPECT_EQ(camera.GetCameraConfig().exposureValue, 768);
    EXPECT_EQ(camera.GetMaxSize().cx, 2048);
    EXPECT_EQ(camera.GetMaxSize().cy, 1536);
    // The reference to the base type checks that the size is chosen by the object's real type. If
    // the Oryx merely hid the Mink's method, this call would return the Mink's 1280 and not 2048.
    CKZUSBMink& mink = camera;
    EXPECT_EQ(mink.GetMaxSize().cx, 2048) << "through the Mink's slot too";
}

// The entries cover what the Oryx changes and sample what it takes over from the Mink. The row
// offset is 20 here and 12 there, so row 100 is sent as 120 but stored as 100. A refused shutter
// mode is still stored and reported as success; the failure shows only in the log line and the
// code. Initialisation starts with shutterMode 1 and expects no KZ_SetGlobalShutterMode call, so a
// stored mode isn't sent by InitCamera. Its channel writes are spelled out, with 1 in the
// direction place.
const OryxCase kOryxCases[] = {
    {.name = "global shutter",
     .call = [](CKZUSBOryx& c) { return c.SetShutterMode(1); },
     .calls = {usb_call("KZ_SetGlobalShutterMode", {1})},
     .stored = [](tagKZU_CameraConfig& w) { w.shutterMode = 1; },
     .lines = {"[CAM=3]: Set Global Shutter Mode = 1......[SUCCESS]"}},
    {.name = "refused shutter mode is kept and still succeeds",
     .inject = {{"KZ_SetGlobalShutterMode", KZUSB_FAILURE}},
     .call = [](CKZUSBOryx& c) { return c.SetShutterMode(2); },
     .calls = {usb_call("KZ_SetGlobalShutterMode", {2})},
     .stored = [](tagKZU_CameraConfig& w) { w.shutterMode = 2; },
     .lines = {"[CAM=3]: Set Global Shutter Mode = 2......[FAILURE]"},
     .codes = {KZUSB_FAILURE}},
    {.name = "closed camera stores the shutter mode",
     .open = false,
     .call = [](CKZUSBOryx& c) { return c.SetShutterMode(1); },
     .stored = [](tagKZU_CameraConfig& w) { w.shutterMode = 1; }},
    {.name = "start row lies twenty rows lower",
     .call = [](CKZUSBOryx& c) { return c.SetOrigin(0, 100); },
     .calls = {usb_call("KZ_TransferControlData", {0x94, 1, 120, KZUSB_HOST_TO_DEVICE, 0}),
               usb_call("KZ_SetStartColumn", {0})},
     .stored = [](tagKZU_CameraConfig& w) { w.startRow = 100; },
     .lines = {"[CAM=3]: Set Start Row = 100......[SUCCESS]", "[CAM=3]: Start Column = 0.......[SUCCESS]"}},
    {.name = "gains are the Mink's",
     .call = [](CKZUSBOryx& c) { return c.SetGlobalGain(8); },
     .calls = {usb_call("KZ_SetGlobalGain", {0x10})},
     .stored = [](tagKZU_CameraConfig& w) { w.globalGain = 8; },
     .lines = {"[CAM=3]: Set Global Gain (0X10)......[SUCCESS]"}},
    {.name = "initialisation is the Mink's and leaves the shutter mode",
     .setup = [](CKZUSBOryx& c) { c.m_CameraConfig.shutterMode = 1; },
     .call = [](CKZUSBOryx& c) { return c.InitCamera(); },
     .calls = {usb_call("KZ_SetPixelDepth", {8}), usb_call("KZ_InitWindowMode", {0, 767, 0, 1023, 0, 768}),
               usb_call("KZ_SetExposureValue", {768}), usb_call("KZ_TransferControlData", {0xE2, 0, 0, 0, 3}),
               usb_call("KZ_SetGlobalGain", {0x09}), usb_call("KZ_TransferControlData", {0x94, 0x2D, 0x09, 1, 0}),
               usb_call("KZ_TransferControlData", {0x94, 0x2B, 0x09, 1, 0}),
               usb_call("KZ_TransferControlData", {0x94, 0x2E, 0x09, 1, 0}),
               usb_call("KZ_TransferControlData", {0x94, 0x2C, 0x09, 1, 0}), usb_call("KZ_SetBlackOffset", {0}),
               usb_call("KZ_SetVerticalBlanking", {0}), usb_call("KZ_SetHorizontalBlanking", {0}),
               usb_call("KZ_SetExposureValue", {768}), usb_call("KZ_SetGlobalGain", {0x09}),
               usb_call("KZ_SetShutterDelay", {500})},
     .lines = {"[CAM=3]: pixel depth to 8......[SUCCESS]", "[CAM=3]: Set Exposure_Value = 768......[SUCCESS]",
               "[CAM=3]: KZ_InitWindowMode(3,0,767,0,1023,0,768)......[SUCCESS]",
               "[CAM=3]: Set clock index to 1......[SUCCESS]", "[CAM=3]: Set Global Gain (0X09)......[SUCCESS]",
               "[CAM=3]: Set RGGB Gain = [0X09,0X09,0X09,0X09]......[SUCCESS]",
               "[CAM=3]: Set black offset to 0......[SUCCESS]", "[CAM=3]: Set Vertical_Blanking = 0......[SUCCESS]",
               "[CAM=3]: Set Horizontal_Blanking = 0......[SUCCESS]",
               "[CAM=3]: Set Exposure_Value = 768......[SUCCESS]", "[CAM=3]: Set Global Gain (0X09)......[SUCCESS]"}},
};

// The camera type is CKZUSBOryx throughout, so the cases for gains, start row and initialisation
// run the Mink's code on an Oryx object and would notice an override that changes it.
class Oryx : public OryxTest, public testing::WithParamInterface<OryxCase> {};

TEST_P(Oryx, Operation) { run(GetParam()); }

// Each entry becomes a separate test named after its case, so one failing operation doesn't keep
// the others from running.
INSTANTIATE_TEST_SUITE_P(Table, Oryx, testing::ValuesIn(kOryxCases), kztest::case_name<OryxCase>);

}  // namespace
