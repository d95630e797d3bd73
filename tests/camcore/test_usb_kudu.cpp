// Tests of the Kudu camera model: its defaults and gain table, its frame-time setter, and the window, gain
// and exposure operations it offers applications beside the generic slots.
#include "kzusbmodels.h"

#include "kzdefaultconfig.h"
#include "usb_model_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using kztest::usb_call;

using KuduCase = kztest::ModelCase<CKZUSBKudu>;
using KuduTest = kztest::ModelTest<CKZUSBKudu, KZ_MODEL_KUDU_MONO>;

// The object starts from the colour model's defaults, whereas the fixture of the operation tests
// is set up with the mono model. The 4096 x 4096 limit is the generic camera's, as this model sets
// no sensor size of its own.
TEST(KuduObject, StartsFromTheKuduDefaultsAndKeepsTheGenericSize) {
    CKZUSBKudu camera(2);
    tagKZU_CameraConfig defaults;
    KZUSB_ORVDefaultConfig.get_config(KZ_MODEL_KUDU_COLOR, defaults);
    EXPECT_EQ(kztest::config_differences(camera.GetCameraConfig(), defaults), "");
    EXPECT_EQ(camera.GetMaxSize().cx, 4096);
    EXPECT_EQ(camera.GetMaxSize().cy, 4096);
}

// Each row splits a gain into a coarse and a fine code, and the text shows their product: row 5
// holds 1 and 1, which is 2.0 x 1.2 = 2.4. Four fine steps follow each coarse one, so row 11 is
// coarse 2 and fine 3. The totals 2.0 and 4.0 each appear in two rows, so a total does not
// identify an index.
TEST(KuduObject, GainTableHoldsCoarseAndFineCodes) {
    kztest::expect_gain_table(CKZUSBKudu::GainTable, {{0, 0, "1.0 (1.0 x 1.0)"},
                                                      {0, 1, "1.2 (1.0 x 1.2)"},
                                                      {0, 2, "1.4 (1.0 x 1.4)"},
                                                      {0, 3, "2.0 (1.0 x 2.0)"},
                                                      {1, 0, "2.0 (2.0 x 1.0)"},
                                                      {1, 1, "2.4 (2.0 x 1.2)"},
                                                      {1, 2, "2.8 (2.0 x 1.4)"},
                                                      {1, 3, "4.0 (2.0 x 2.0)"},
                                                      {2, 0, "4.0 (4.0 x 1.0)"},
                                                      {2, 1, "4.8 (4.0 x 1.2)"},
                                                      {2, 2, "5.6 (4.0 x 1.4)"},
                                                      {2, 3, "8.0 (4.0 x 2.0)"}});
}

// Frame time and the two-argument InitCamera report success as true, the other operations as a KZ
// code; the casts let both fit the one call type, so the expected result must match the kind of
// operation. What is stored after a refusal differs as well: the frame time and a gain index
// within the table stay stored when the transport refuses them, but an exposure does not. A gain
// index of 12, past the last row, is stored only on a closed camera.
const KuduCase kKuduCases[] = {
    {.name = "frame time",
     .call = [](CKZUSBKudu& c) { return static_cast<int>(c.SetFrameTime(40)); },
     .result = true,
     .calls = {usb_call("KZ_SetFrameTime", {40})},
     .stored = [](tagKZU_CameraConfig& w) { w.frameTime = 40; },
     .lines = {"Set KZKudu camera(#3) frame time  to 40......[SUCCESS]"}},
    {.name = "refused frame time is kept all the same",
     .inject = {{"KZ_SetFrameTime", KZUSB_FAILURE}},
     .call = [](CKZUSBKudu& c) { return static_cast<int>(c.SetFrameTime(40)); },
     .result = false,
     .calls = {usb_call("KZ_SetFrameTime", {40})},
     .stored = [](tagKZU_CameraConfig& w) { w.frameTime = 40; },
     .lines = {"Set KZKudu camera(#3) frame time  to 40......[FAILURE]"},
     .codes = {KZUSB_FAILURE}},
    {.name = "closed camera keeps the frame time",
     .open = false,
     .call = [](CKZUSBKudu& c) { return static_cast<int>(c.SetFrameTime(33)); },
     .result = true,
     .stored = [](tagKZU_CameraConfig& w) { w.frameTime = 33; }},
    {.name = "window from the start to the configured size",
     .call = [](CKZUSBKudu& c) { return static_cast<int>(c.InitCamera(100, 50)); },
     .result = true,
     .calls = {usb_call("KZ_InitWindowMode", {50, 768, 100, 1024, 0, 2000})},
     .lines = {"KZ_InitWindowMode(3,50,768,100,1024,0,2000)......[SUCCESS]"}},
    {.name = "window on a closed camera still asks the transport",
     .open = false,
     .call = [](CKZUSBKudu& c) { return static_cast<int>(c.InitCamera(0, 0)); },
     .result = false,
     .calls = {usb_call("KZ_InitWindowMode", {0, 768, 0, 1024, 0, 2000})},
     .lines = {"KZ_InitWindowMode(3,0,768,0,1024,0,2000)......[FAILURE]"}},
    {.name = "gain 5 sends its coarse code as global and channel gains",
     .call = [](CKZUSBKudu& c) { return c.SetGain(5); },
     .calls = {usb_call("KZ_SetGlobalGain", {1}), usb_call("KZ_SetRGBGain", {1, 1, 1})},
     .stored = [](tagKZU_CameraConfig& w) { w.globalGain = 5; },
     .lines = {"Set camera(#3) global gain to 1......[SUCCESS]", "Set camera(#3) RGB gain (1,1,1)......[SUCCESS]"}},
    {.name = "gain 11 sends coarse code 2",
     .call = [](CKZUSBKudu& c) { return c.SetGain(11); },
     .calls = {usb_call("KZ_SetGlobalGain", {2}), usb_call("KZ_SetRGBGain", {2, 2, 2})},
     .stored = [](tagKZU_CameraConfig& w) { w.globalGain = 11; },
     .lines = {"Set camera(#3) global gain to 2......[SUCCESS]", "Set camera(#3) RGB gain (2,2,2)......[SUCCESS]"}},
    {.name = "refused global gain ends before the channels and keeps the index",
     .inject = {{"KZ_SetGlobalGain", KZUSB_TIME_OUT}},
     .call = [](CKZUSBKudu& c) { return c.SetGain(4); },
     .result = KZ_FAILURE,
     .calls = {usb_call("KZ_SetGlobalGain", {1})},
     .stored = [](tagKZU_CameraConfig& w) { w.globalGain = 4; },
     .lines = {"Set camera(#3) global gain to 1......[TIME OUT]"},
     .codes = {KZUSB_TIME_OUT}},
    {.name = "refused channel gains decide the result",
     .inject = {{"KZ_SetRGBGain", KZUSB_NOT_SUPPORTED}},
     .call = [](CKZUSBKudu& c) { return c.SetGain(0); },
     .result = KZ_FAILURE,
     .calls = {usb_call("KZ_SetGlobalGain", {0}), usb_call("KZ_SetRGBGain", {0, 0, 0})},
     .stored = [](tagKZU_CameraConfig& w) { w.globalGain = 0; },
     .lines = {"Set camera(#3) global gain to 0......[SUCCESS]",
               "Set camera(#3) RGB gain (0,0,0)......[NOT SUPPORTED]"},
     .codes = {KZUSB_SUCCESS, KZUSB_NOT_SUPPORTED}},
    {.name = "gain index past the table is refused unsent and unstored",
     .call = [](CKZUSBKudu& c) { return c.SetGain(12); },
     .result = KZ_FAILURE,
     .lines = {"Set camera(#3) global gain to -1......[FAILURE]"},
     .codes = {KZUSB_FAILURE}},
    {.name = "closed camera stores any gain index",
     .open = false,
     .call = [](CKZUSBKudu& c) { return c.SetGain(12); },
     .stored = [](tagKZU_CameraConfig& w) { w.globalGain = 12; }},
    {.name = "exposure sends the value alone and stores the pair",
     .call = [](CKZUSBKudu& c) { return c.SetExposure(2500, 3, 1800); },
     .calls = {usb_call("KZ_SetExposure", {2500, 0, 0})},
     .stored =
         [](tagKZU_CameraConfig& w) {
             // The three arguments part ways: 2500 goes to the transport, followed by two zeros,
             // while 3 and 1800 are only stored. The printed line shows all three. The pair is
             // stored only after the transport accepts the value, so a refused call and a closed
             // camera both leave the configuration as it was.
             w.tbRange = 3;
             w.exposureValue = 1800;
         },
     .lines = {"[CAM=3]: Set Exposure (2500,3,1800)......[SUCCESS]"}},
    {.name = "refused exposure stores nothing",
     .inject = {{"KZ_SetExposure", KZUSB_FAILURE}},
     .call = [](CKZUSBKudu& c) { return c.SetExposure(2500, 3, 1800); },
     .result = KZ_FAILURE,
     .calls = {usb_call("KZ_SetExposure", {2500, 0, 0})},
     .lines = {"[CAM=3]: Set Exposure (2500,3,1800)......[FAILURE]"}},
    {.name = "closed camera stores no exposure",
     .open = false,
     .call = [](CKZUSBKudu& c) { return c.SetExposure(2500, 3, 1800); }},
    {.name = "slot exposure is not supported",
     .call = [](CKZUSBKudu& c) { return static_cast<CKZUSB0000&>(c).SetExposure(4, 2000); },
     .result = KZ_NOT_SUPPORTED},
    {.name = "slot initialisation is the generic one without gains",
     .call = [](CKZUSBKudu& c) { return static_cast<CKZUSB0000&>(c).InitCamera(); },
     .calls = {usb_call("KZ_SetPixelDepth", {8}), usb_call("KZ_InitWindowMode", {0, 767, 0, 1023, 0, 2000}),
               usb_call("KZ_SetExposureValue", {2000}), usb_call("KZ_TransferControlData", {0xE2, 0, 0, 0, 3}),
               usb_call("KZ_SetBlackOffset", {70}), usb_call("KZ_SetVerticalBlanking", {0}),
               usb_call("KZ_SetHorizontalBlanking", {0})},
     .lines = {"[CAM=3]: pixel depth to 8......[SUCCESS]", "[CAM=3]: Set Exposure_Value = 2000......[SUCCESS]",
               "[CAM=3]: KZ_InitWindowMode(3,0,767,0,1023,0,2000)......[SUCCESS]",
               "[CAM=3]: Set clock index to 1......[SUCCESS]", "[CAM=3]: Set black offset to 70......[SUCCESS]",
               "[CAM=3]: Set Vertical_Blanking = 0......[SUCCESS]",
               "[CAM=3]: Set Horizontal_Blanking = 0......[SUCCESS]"}},
};

// Some cases above call through a CKZUSB0000 reference to pick the generic form of SetExposure or
// InitCamera. In C++ a function declared in a derived class hides the base functions of the same
// name, whatever their parameters, so the cast makes the choice explicit. The generic SetExposure
// answers that it is not supported and sends nothing.
class Kudu : public KuduTest, public testing::WithParamInterface<KuduCase> {};

// The generic initialisation case lists calls and lines in different orders. The transport gets
// the window before the exposure value, yet the window's line is printed after the exposure's, so
// the two lists must not be aligned with each other. No gain call appears in that sequence.
TEST_P(Kudu, Operation) { run(GetParam()); }

// The names become part of the test names, so they must stay distinct after case_name has
// converted them. Adding a row to the table is enough to add a test.
INSTANTIATE_TEST_SUITE_P(Table, Kudu, testing::ValuesIn(kKuduCases), kztest::case_name<KuduCase>);

}  // namespace
