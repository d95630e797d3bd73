// Tests of the Vole camera model: the generic camera with the generic defaults on a Vole camera.
#include "kzusbmodels.h"

#include "kzdefaultconfig.h"
#include "usb_model_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using kztest::usb_call;

using VoleCase = kztest::ModelCase<CKZUSBVole>;
using VoleTest = kztest::ModelTest<CKZUSBVole, KZ_MODEL_VOLE_MONO>;

TEST(VoleObject, StartsFromTheGenericDefaultsAndKeepsTheGenericSize) {
    CKZUSBVole camera(6);
    tagKZU_CameraConfig defaults;
    KZUSB_ORVDefaultConfig.get_config(KZ_MODEL_NONE, defaults);
    EXPECT_EQ(kztest::config_differences(camera.GetCameraConfig(), defaults), "");
    EXPECT_EQ(camera.GetMaxSize().cx, 4096);
    EXPECT_EQ(camera.GetMaxSize().cy, 4096);
}

const int kGains[4] = {1, 2, 3, 4};

const VoleCase kVoleCases[] = {
    {.name = "initialisation is the generic one",
     .call = [](CKZUSBVole& c) { return c.InitCamera(); },
     .calls = {usb_call("KZ_SetPixelDepth", {8}), usb_call("KZ_InitWindowMode", {0, 767, 0, 1023, 0, 1000}),
               usb_call("KZ_SetExposureValue", {1000}), usb_call("KZ_TransferControlData", {0xE2, 0, 0, 0, 3}),
               usb_call("KZ_SetBlackOffset", {0}), usb_call("KZ_SetVerticalBlanking", {0}),
               usb_call("KZ_SetHorizontalBlanking", {0})},
     .lines = {"[CAM=3]: pixel depth to 8......[SUCCESS]", "[CAM=3]: Set Exposure_Value = 1000......[SUCCESS]",
               "[CAM=3]: KZ_InitWindowMode(3,0,767,0,1023,0,1000)......[SUCCESS]",
               "[CAM=3]: Set clock index to 1......[SUCCESS]", "[CAM=3]: Set black offset to 0......[SUCCESS]",
               "[CAM=3]: Set Vertical_Blanking = 0......[SUCCESS]",
               "[CAM=3]: Set Horizontal_Blanking = 0......[SUCCESS]"},
     .check =
         [](const CKZUSBVole& c) {
             EXPECT_EQ(c.GetSnapSize().cx, 1024);
             EXPECT_EQ(c.GetSnapSize().cy, 768);
         }},
    {.name = "gains are not supported",
     .call = [](CKZUSBVole& c) { return c.SetGlobalGain(1) + c.SetRGGBGain(kGains); },
     .result = 2 * KZ_NOT_SUPPORTED},
};

class Vole : public VoleTest, public testing::WithParamInterface<VoleCase> {};

TEST_P(Vole, Operation) { run(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Table, Vole, testing::ValuesIn(kVoleCases), kztest::case_name<VoleCase>);

}  // namespace
