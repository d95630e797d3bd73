// Tests of the Mink camera model: its defaults and gain table, global and channel gains as register
// writes, the gain selection, the start row and its sensor initialisation.
#include "kzusbmodels.h"

#include "kzdefaultconfig.h"
#include "usb_model_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <vector>

namespace {

using kztest::usb_call;

using MinkCase = kztest::ModelCase<CKZUSBMink>;
using MinkTest = kztest::ModelTest<CKZUSBMink, KZ_MODEL_MINK_COLOR>;

// A directly built camera is compared with the mono defaults, while the MinkTest fixture uses the
// colour model.
TEST(MinkObject, StartsFromTheMinkDefaultsWithItsSensorSize) {
    CKZUSBMink camera(1);
    tagKZU_CameraConfig defaults;
    KZUSB_ORVDefaultConfig.get_config(KZ_MODEL_MINK_MONO, defaults);
    EXPECT_EQ(kztest::config_differences(camera.GetCameraConfig(), defaults), "");
    // The literal pins the default apart from the table that both sides of the comparison come
    // from. It is also the 768 that the initialisation calls below send, twice in a full run.
    EXPECT_EQ(camera.GetCameraConfig().exposureValue, 768);
    EXPECT_EQ(camera.GetMaxSize().cx, 1280);
    EXPECT_EQ(camera.GetMaxSize().cy, 1024);
}

// The expected rows are computed rather than listed, with one formula for each step width. The
// borders are worth checking when the table changes: index 24 is 0x20 at x4, index 25 is 0x51 at
// x4.25, index 40 is 0x60 at x8, index 41 is 0x61 at x9 and index 47 is 0x67 at x15.
TEST(MinkObject, GainTableRunsInThreeSteps) {
    // Eighths up to x4 with labels, quarters up to x8, then whole steps to
    // x15; the sensor has no registers 0x21 to 0x50.
    std::vector<kztest::GainRow> rows;
    // Static storage keeps the text valid for as long as a row may point to it. There are 25
    // buffers because only indexes 0 to 24 have labels, and 20 bytes leave room for a text such as
    // x1.000 (0X08), which takes 14 with its terminator.
    static char labels[25][20];
    for (int i = 0; i < 48; ++i) {
        if (i <= 24) {
            std::snprintf(labels[i], sizeof labels[i], "x%.3f (0X%02X)", 1 + i / 8.0, 0x08 + i);
            // Eighths are exact in binary floating point, so the computed factor carries no
            // rounding error. Index 8 gives register 0x10 and factor 2.0.
            rows.push_back({0x08 + i, 1.0f + i / 8.0f, labels[i]});
        } else if (i <= 40) {
            // Adding 56 steps over the register gap: index 25 becomes 81, which is 0x51, whereas
            // going on from 0x08 would have given 0x21. The label is empty from here on.
            rows.push_back({i + 56, 4.25f + (i - 25) * 0.25f, ""});
        } else {
            // The register offset stays at 56 and only the step width changes, so the registers
            // run on without a gap from 0x60 to 0x61 while the factor goes from 8 to 9.
            rows.push_back({i + 56, 9.0f + (i - 41), ""});
        }
    }
    kztest::expect_gain_table(CKZUSBMink::GainTable, rows);
    // The labels above come from snprintf, so these literals check the same text without relying
    // on the format string. They cover the first row, the x2 row and the last row that has a
    // label.
    EXPECT_STREQ(CKZUSBMink::GainTable[0].label, "x1.000 (0X08)");
    EXPECT_STREQ(CKZUSBMink::GainTable[8].label, "x2.000 (0X10)");
    EXPECT_STREQ(CKZUSBMink::GainTable[24].label, "x4.000 (0X20)");
}

// A channel-gain register write of the Mink's sensor.
std::string channel_write(int reg, int value) {
    // Only the register and the value vary between channel gains. The value is a register value
    // already looked up in the gain table, not an index: index 8 is expected here as 0x10.
    return usb_call("KZ_TransferControlData", {0x94, reg, value, KZUSB_DEVICE_TO_HOST, 0});
}

// These are gain table indexes, one for each channel. Through the table they become the registers
// 0x08, 0x10, 0x10 and 0x20, which are the values seen in the calls and in the log line.
const int kRggb[4] = {0, 8, 8, 24};
// Index 48 is one past the last row, 47. It sits in the second place, behind a valid entry, so an
// open camera must check the whole set before its first write to send nothing at all.
const int kRggbPastTable[4] = {0, 48, 8, 8};

// The generic sequence with the Mink defaults, through the Mink's gains.
const std::vector<std::string> kGenericInitCalls = {
    usb_call("KZ_SetPixelDepth", {8}),
    usb_call("KZ_InitWindowMode", {0, 767, 0, 1023, 0, 768}),
    usb_call("KZ_SetExposureValue", {768}),
    usb_call("KZ_TransferControlData", {0xE2, 0, 0, 0, 3}),
    usb_call("KZ_SetGlobalGain", {0x09}),
    channel_write(0x2D, 0x09),
    channel_write(0x2B, 0x09),
    channel_write(0x2E, 0x09),
    channel_write(0x2C, 0x09),
    usb_call("KZ_SetBlackOffset", {0}),
    usb_call("KZ_SetVerticalBlanking", {0}),
    usb_call("KZ_SetHorizontalBlanking", {0}),
    usb_call("KZ_SetExposureValue", {768}),
};
// There are fewer lines than calls, because the four channel writes share one RGGB line. The
// exposure line has to stay last: the case with a refused exposure cuts off the final entry and
// puts a failing one in its place. Gains are logged here as registers, so the default index 1
// appears as 0X09.
const std::vector<std::string> kGenericInitLines = {
    "[CAM=3]: pixel depth to 8......[SUCCESS]",
    "[CAM=3]: Set Exposure_Value = 768......[SUCCESS]",
    "[CAM=3]: KZ_InitWindowMode(3,0,767,0,1023,0,768)......[SUCCESS]",
    "[CAM=3]: Set clock index to 1......[SUCCESS]",
    "[CAM=3]: Set Global Gain (0X09)......[SUCCESS]",
    "[CAM=3]: Set RGGB Gain = [0X09,0X09,0X09,0X09]......[SUCCESS]",
    "[CAM=3]: Set black offset to 0......[SUCCESS]",
    "[CAM=3]: Set Vertical_Blanking = 0......[SUCCESS]",
    "[CAM=3]: Set Horizontal_Blanking = 0......[SUCCESS]",
    "[CAM=3]: Set Exposure_Value = 768......[SUCCESS]",
};

// The by-value parameter is the copy that gets extended, so the generic lists can be reused by
// several cases. The unnamed namespace gives the function internal linkage, which lets another
// test source define the same name.
std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Injected results are used up in order, one for each call of the named function, and the optional
// third member repeats a result: success with 3 and then a time-out fails the fourth write. During
// initialisation the second exposure decides the outcome. If it is refused, the last gain and the
// shutter delay are not sent; a refused window or a gain index past the table doesn't change the
// result. The shutter delay goes out even when the camera is closed, and it has no log line. A
// selection other than the global one takes the channel path.
const MinkCase kMinkCases[] = {
    {.name = "global gain index 24 sends 0X20",
     .call = [](CKZUSBMink& c) { return c.SetGlobalGain(24); },
     .calls = {usb_call("KZ_SetGlobalGain", {0x20})},
     .stored = [](tagKZU_CameraConfig& w) { w.globalGain = 24; },
     .lines = {"[CAM=3]: Set Global Gain (0X20)......[SUCCESS]"}},
    {.name = "global gain index 25 sends 0X51",
     .call = [](CKZUSBMink& c) { return c.SetGlobalGain(25); },
     .calls = {usb_call("KZ_SetGlobalGain", {0x51})},
     .stored = [](tagKZU_CameraConfig& w) { w.globalGain = 25; },
     .lines = {"[CAM=3]: Set Global Gain (0X51)......[SUCCESS]"}},
    {.name = "global gain index 47 sends 0X67",
     .call = [](CKZUSBMink& c) { return c.SetGlobalGain(47); },
     .calls = {usb_call("KZ_SetGlobalGain", {0x67})},
     .stored = [](tagKZU_CameraConfig& w) { w.globalGain = 47; },
     .lines = {"[CAM=3]: Set Global Gain (0X67)......[SUCCESS]"}},
    {.name = "refused global gain keeps the index",
     .inject = {{"KZ_SetGlobalGain", KZUSB_FAILURE}},
     .call = [](CKZUSBMink& c) { return c.SetGlobalGain(8); },
     .result = KZ_FAILURE,
     .calls = {usb_call("KZ_SetGlobalGain", {0x10})},
     .lines = {"[CAM=3]: Set Global Gain (0X10)......[FAILURE]"}},
    {.name = "global gain index past the table is refused unsent",
     .call = [](CKZUSBMink& c) { return c.SetGlobalGain(48); },
     .result = KZ_FAILURE,
     .lines = {"[CAM=3]: Set Global Gain (0XFFFFFFFF)......[FAILURE]"},
     .codes = {KZUSB_FAILURE}},
    {.name = "channel gains are four register writes in channel order",
     .call = [](CKZUSBMink& c) { return c.SetRGGBGain(kRggb); },
     .calls = {channel_write(0x2D, 0x08), channel_write(0x2B, 0x10), channel_write(0x2E, 0x10),
               channel_write(0x2C, 0x20)},
     .stored =
         [](tagKZU_CameraConfig& w) {
             // The configuration keeps the indexes as passed in, while the calls and the log line
             // show registers. Index 24 is stored as 24 but sent as 0x20.
             w.rggbGain[0] = 0;
             w.rggbGain[1] = 8;
             w.rggbGain[2] = 8;
             w.rggbGain[3] = 24;
         },
     .lines = {"[CAM=3]: Set RGGB Gain = [0X08,0X10,0X10,0X20]......[SUCCESS]"},
     .check =
         [](const CKZUSBMink&) {
             // Reading the simulated device back shows that the writes reached its registers,
             // beyond the calls being recorded. The first and the fourth channel are checked, and
             // their differing values would reveal a swap of the two.
             const tagKZSimDeviceState s = kztest::usb_device_state();
             EXPECT_EQ(s.register94[0x2D], 0x08);
             EXPECT_EQ(s.register94[0x2C], 0x20);
         }},
    {.name = "only the fourth channel write decides: the second fails",
     .inject = {{"KZ_TransferControlData", KZUSB_SUCCESS}, {"KZ_TransferControlData", KZUSB_FAILURE}},
     .call = [](CKZUSBMink& c) { return c.SetRGGBGain(kRggb); },
     .calls = {channel_write(0x2D, 0x08), channel_write(0x2B, 0x10), channel_write(0x2E, 0x10),
               channel_write(0x2C, 0x20)},
     .stored =
         [](tagKZU_CameraConfig& w) {
             // The new indexes are expected here despite the failure injected for the second
             // write, since the fourth write succeeds and it alone sets the result. When the
             // fourth one fails, as in the next case, nothing is stored.
             w.rggbGain[0] = 0;
             w.rggbGain[1] = 8;
             w.rggbGain[2] = 8;
             w.rggbGain[3] = 24;
         },
     .lines = {"[CAM=3]: Set RGGB Gain = [0X08,0X10,0X10,0X20]......[SUCCESS]"}},
    {.name = "only the fourth channel write decides: the fourth fails",
     .inject = {{"KZ_TransferControlData", KZUSB_SUCCESS, 3}, {"KZ_TransferControlData", KZUSB_TIME_OUT}},
     .call = [](CKZUSBMink& c) { return c.SetRGGBGain(kRggb); },
     .result = KZ_FAILURE,
     .calls = {channel_write(0x2D, 0x08), channel_write(0x2B, 0x10), channel_write(0x2E, 0x10),
               channel_write(0x2C, 0x20)},
     .lines = {"[CAM=3]: Set RGGB Gain = [0X08,0X10,0X10,0X20]......[TIME OUT]"},
     .codes = {KZUSB_TIME_OUT}},
    {.name = "channel gain past the table refuses the set unsent",
     .call = [](CKZUSBMink& c) { return c.SetRGGBGain(kRggbPastTable); },
     .result = KZ_FAILURE,
     .lines = {"[CAM=3]: Set RGGB Gain = [0X08,0XFFFFFFFF,0X10,0X10]......[FAILURE]"}},
    {.name = "closed camera stores the channel gains",
     .open = false,
     .call = [](CKZUSBMink& c) { return c.SetRGGBGain(kRggbPastTable); },
     .stored =
         [](tagKZU_CameraConfig& w) {
             // The index 48 is kept as it is, because a closed camera stores the set without
             // refusing it. The same array is turned down as a whole on an open camera.
             w.rggbGain[0] = 0;
             w.rggbGain[1] = 48;
             w.rggbGain[2] = 8;
             w.rggbGain[3] = 8;
         }},
    {.name = "no channel gains to read",
     .call = [](CKZUSBMink& c) { return c.SetRGGBGain(nullptr); },
     .result = KZ_FAILURE},
    {.name = "channel selection programs the channel gains",
     .call = [](CKZUSBMink& c) { return c.SetGainSelection(KZ_GAIN_SELECT_CHANNELS); },
     .calls = {channel_write(0x2D, 0x09), channel_write(0x2B, 0x09), channel_write(0x2E, 0x09),
               channel_write(0x2C, 0x09)},
     .stored = [](tagKZU_CameraConfig& w) { w.gainSelection = KZ_GAIN_SELECT_CHANNELS; },
     .lines = {"[CAM=3]: Set RGGB Gain = [0X09,0X09,0X09,0X09]......[SUCCESS]"}},
    {.name = "any other selection is the channel one and keeps its value",
     .inject = {{"KZ_TransferControlData", KZUSB_FAILURE, 4}},
     .call = [](CKZUSBMink& c) { return c.SetGainSelection(static_cast<tagKZGainSelection>(2)); },
     .result = KZ_FAILURE,
     .calls = {channel_write(0x2D, 0x09), channel_write(0x2B, 0x09), channel_write(0x2E, 0x09),
               channel_write(0x2C, 0x09)},
     .stored = [](tagKZU_CameraConfig& w) { w.gainSelection = static_cast<tagKZGainSelection>(2); },
     .lines = {"[CAM=3]: Set RGGB Gain = [0X09,0X09,0X09,0X09]......[FAILURE]"}},
    {.name = "global selection programs the global gain",
     .setup = [](CKZUSBMink& c) { c.m_CameraConfig.gainSelection = KZ_GAIN_SELECT_CHANNELS; },
     .call = [](CKZUSBMink& c) { return c.SetGainSelection(KZ_GAIN_SELECT_GLOBAL); },
     .calls = {usb_call("KZ_SetGlobalGain", {0x09})},
     .stored = [](tagKZU_CameraConfig& w) { w.gainSelection = KZ_GAIN_SELECT_GLOBAL; },
     .lines = {"[CAM=3]: Set Global Gain (0X09)......[SUCCESS]"}},
    {.name = "closed camera only stores the selection",
     .open = false,
     .call = [](CKZUSBMink& c) { return c.SetGainSelection(static_cast<tagKZGainSelection>(2)); },
     .stored = [](tagKZU_CameraConfig& w) { w.gainSelection = static_cast<tagKZGainSelection>(2); }},
    {.name = "start row is a register write above the active area",
     .call = [](CKZUSBMink& c) { return c.SetOrigin(40, 100); },
     .calls = {usb_call("KZ_TransferControlData", {0x94, 1, 112, KZUSB_HOST_TO_DEVICE, 0}),
               usb_call("KZ_SetStartColumn", {40})},
     .stored =
         [](tagKZU_CameraConfig& w) {
             // SetOrigin takes the column first and the row second. The configuration keeps the
             // row as given, 100, although the register receives 112, which is 100 plus the offset
             // of 12. For INT_MAX that sum would overflow, so the next case expects the register
             // value to stop at INT_MAX.
             w.startRow = 100;
             w.startColumn = 40;
         },
     .lines = {"[CAM=3]: Set Start Row = 100......[SUCCESS]", "[CAM=3]: Start Column = 40.......[SUCCESS]"}},
    {.name = "start row register saturates at the last row a request can carry",
     .call = [](CKZUSBMink& c) { return c.SetOrigin(0, INT_MAX); },
     .calls = {usb_call("KZ_TransferControlData", {0x94, 1, INT_MAX, KZUSB_HOST_TO_DEVICE, 0}),
               usb_call("KZ_SetStartColumn", {0})},
     .stored = [](tagKZU_CameraConfig& w) { w.startRow = INT_MAX; },
     .lines = {"[CAM=3]: Set Start Row = 2147483647......[SUCCESS]", "[CAM=3]: Start Column = 0.......[SUCCESS]"}},
    {.name = "initialisation sends the exposure the global gain and the shutter delay",
     .call = [](CKZUSBMink& c) { return c.InitCamera(); },
     .calls = joined(kGenericInitCalls, {usb_call("KZ_SetGlobalGain", {0x09}), usb_call("KZ_SetShutterDelay", {500})}),
     .lines = joined(kGenericInitLines, {"[CAM=3]: Set Global Gain (0X09)......[SUCCESS]"}),
     .check = [](const CKZUSBMink&) { EXPECT_EQ(kztest::usb_device_state().shutterDelay, 500); }},
    {.name = "initialisation with channel gains sends them again",
     .setup = [](CKZUSBMink& c) { c.m_CameraConfig.gainSelection = KZ_GAIN_SELECT_CHANNELS; },
     .call = [](CKZUSBMink& c) { return c.InitCamera(); },
     .calls =
         joined(kGenericInitCalls, {channel_write(0x2D, 0x09), channel_write(0x2B, 0x09), channel_write(0x2E, 0x09),
                                    channel_write(0x2C, 0x09), usb_call("KZ_SetShutterDelay", {500})}),
     .lines = joined(kGenericInitLines, {"[CAM=3]: Set RGGB Gain = [0X09,0X09,0X09,0X09]......[SUCCESS]"})},
    {.name = "initialisation fails only on a refused exposure",
     .inject = {{"KZ_SetExposureValue", KZUSB_SUCCESS}, {"KZ_SetExposureValue", KZUSB_FAILURE}},
     .call = [](CKZUSBMink& c) { return c.InitCamera(); },
     .result = KZ_FAILURE,
     .calls = kGenericInitCalls,
     .lines = joined(std::vector<std::string>(kGenericInitLines.begin(), kGenericInitLines.end() - 1),
                     {"[CAM=3]: Set Exposure_Value = 768......[FAILURE]"})},
    {.name = "initialisation refuses a stored gain index past the table",
     .setup = [](CKZUSBMink& c) { c.m_CameraConfig.globalGain = 60; },
     .inject = {{"KZ_InitWindowMode", KZUSB_FAILURE}},
     .call = [](CKZUSBMink& c) { return c.InitCamera(); },
     .calls = {usb_call("KZ_SetPixelDepth", {8}), usb_call("KZ_InitWindowMode", {0, 767, 0, 1023, 0, 768}),
               usb_call("KZ_SetExposureValue", {768}), usb_call("KZ_SetExposureValue", {768}),
               usb_call("KZ_SetShutterDelay", {500})},
     .lines = {"[CAM=3]: pixel depth to 8......[SUCCESS]", "[CAM=3]: Set Exposure_Value = 768......[SUCCESS]",
               "[CAM=3]: KZ_InitWindowMode(3,0,767,0,1023,0,768)......[FAILURE]",
               "[CAM=3]: Set Exposure_Value = 768......[SUCCESS]",
               "[CAM=3]: Set Global Gain (0XFFFFFFFF)......[FAILURE]"}},
    {.name = "closed initialisation stores and sends only the shutter delay",
     .open = false,
     .call = [](CKZUSBMink& c) { return c.InitCamera(); },
     .calls = {usb_call("KZ_SetShutterDelay", {500})}},
};

// MinkTest brings the camera and run, and the parameter interface brings the current table entry,
// so a new operation needs only another entry and no new test body.
class Mink : public MinkTest, public testing::WithParamInterface<MinkCase> {};

TEST_P(Mink, Operation) { run(GetParam()); }

// The case names end up in the generated test names, which GoogleTest requires to be unique within
// the suite, so a duplicate name in the table is not allowed.
INSTANTIATE_TEST_SUITE_P(Table, Mink, testing::ValuesIn(kMinkCases), kztest::case_name<MinkCase>);

}  // namespace
