// Tests of the Ibex camera model: its defaults and tables, the whole-sensor format, subsampling, automatic
// modes, gains, brightness targets and its sensor initialisation.
#include "kzusbmodels.h"

#include "kzdefaultconfig.h"
#include "usb_model_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>

namespace {

using kztest::usb_call;
using testing::ElementsAre;
using testing::ElementsAreArray;

using IbexCase = kztest::ModelCase<CKZUSBIbex>;
using IbexTest = kztest::ModelTest<CKZUSBIbex, KZ_MODEL_IBEX_COLOR>;

// The sensor size belongs to the model and is not part of the compared configuration. From 1600 x
// 1200 come the last column 1599 and the last row 1199 that the window cases below expect.
TEST(IbexObject, StartsFromTheIbexDefaultsWithItsSensorSize) {
    CKZUSBIbex camera(5);
    tagKZU_CameraConfig defaults;
    KZUSB_ORVDefaultConfig.get_config(KZ_MODEL_IBEX_COLOR, defaults);
    EXPECT_EQ(kztest::config_differences(camera.GetCameraConfig(), defaults), "");
    EXPECT_EQ(camera.GetMaxSize().cx, 1600);
    EXPECT_EQ(camera.GetMaxSize().cy, 1200);
}

// Callers pass an index into this table and the camera sends the code found there, so the order of
// the rows matters as much as their values. Index 3 gives 0x08 and index 6, the last, gives 0x30;
// an index of 7 has no code and is refused on an open camera.
TEST(IbexObject, TablesHoldTheSensorsCodes) {
    kztest::expect_gain_table(CKZUSBIbex::GainTable, {{0x00, 1.000f, "x1.000 (0X00)"},
                                                      {0x02, 1.125f, "x1.125 (0X02)"},
                                                      {0x04, 1.250f, "x1.250 (0X04)"},
                                                      {0x08, 1.500f, "x1.500 (0X08)"},
                                                      {0x0C, 1.750f, "x1.750 (0X0C)"},
                                                      {0x10, 2.000f, "x2.000 (0X10)"},
                                                      {0x30, 4.000f, "x4.000 (0X30)"}});
    // The position is the automatic mode and the value the code to send, with -1 for a mode the
    // model does not support. Modes 0, 5 and 7 are therefore the usable ones, sent as 0, 4 and 5.
    EXPECT_THAT(CKZUSBIbex::AutoModeTable, ElementsAre(0, -1, -1, -1, -1, 4, -1, 5));
}

// Indices in the order red, green, green, blue. Red 3 becomes 0x08 and blue 5 becomes 0x10; the
// two green entries are stored but the transport gets 0 in their place.
const int kRggb[4] = {3, 1, 2, 5};
// Both greens lie outside the table, one on each side, while red and blue sit on its first and
// last rows. The gains go out as 0, 0 and 0x30, so an unusable green index does not stop them.
const int kRggbGreenPastTable[4] = {0, 99, -4, 6};
// Blue is one past the last index, 6. On an open camera that refuses all the gains before anything
// is sent, and the line shows -1 for the blue code; a closed camera stores the four indices
// unchecked.
const int kRggbBluePastTable[4] = {1, 1, 1, 7};

// Defined before the case table, which copies it while the file's constants are being initialised
// in order of definition; moved below, it would be copied empty. The window covers rows 0 to 1199
// and columns 0 to 1599, both ends included.
const std::vector<std::string> kFormatCalls = {
    usb_call("KZ_SetPixelDepth", {8}),
    usb_call("KZ_SetSubsampleMode", {1}),
    usb_call("KZ_InitWindowMode", {0, 1199, 0, 1599, 0, 1000}),
};
// The printed lines show the camera number 3, which the call records above leave out, so the
// window has seven numbers here and six there.
const std::vector<std::string> kFormatLines = {
    "[CAM=3]: pixel depth to 8......[SUCCESS]",
    "[CAM=3]: Set Subsample Mode (1)......[SUCCESS]",
    "[CAM=3]: KZ_InitWindowMode(3,0,1199,0,1599,0,1000)......[SUCCESS]",
};

// Checks the size of the picture a snap will ask for, which is not the window. The cases expect 0
// x 0 when Format stops before sizing it, as on a closed camera or after a refused pixel depth.
void expect_snap_size(const CKZUSB0000& camera, int width, int height) {
    EXPECT_EQ(camera.GetSnapSize().cx, width);
    EXPECT_EQ(camera.GetSnapSize().cy, height);
}

// Each case names one operation and what it leaves behind: the transport calls in order, the lines
// printed, the result, and through stored the changes to the expected configuration. Cases for a
// closed camera set open to false, and inject makes the transport refuse a chosen call. Designated
// initialisers must keep the member order of ModelCase, so a new field goes in its place, not at
// the end.
const IbexCase kIbexCases[] = {
    {.name = "format reads the whole sensor",
     .call = [](CKZUSBIbex& c) { return c.Format(); },
     .calls = kFormatCalls,
     .lines = kFormatLines,
     .check =
         [](const CKZUSBIbex& c) {
             // The window spans the whole 1600 x 1200 sensor, but the snap size comes from the
             // configured size, 1024 x 768, divided by the subsample factor 1. The refused-window
             // case further down expects the same size, so Format sets it even when it returns a
             // failure.
             expect_snap_size(c, 1024, 768);
             EXPECT_EQ(c.m_nFrameBytes, 0) << "this format leaves the frame bytes alone";
         }},
    {.name = "format ignores the configured origin and divides the configured size",
     .setup =
         [](CKZUSBIbex& c) {
             // The snap size becomes 800 / 2 = 400 by 600 / 2 = 300, while the window sent stays
             // the whole sensor.
             c.SetSize(800, 600);
             // An origin that differs from 0 in both directions, so that any use of it would show
             // in the window call, which still starts at row 0 and column 0.
             c.m_CameraConfig.startColumn = 100;
             c.m_CameraConfig.startRow = 50;
             // A factor of 2 is divided into the size. The next case sets 0, which must not be
             // used as a divisor: the size stays 1024 x 768, and although the transport refuses
             // that subsample mode, Format still succeeds.
             c.m_CameraConfig.subsample = 2;
         },
     .call = [](CKZUSBIbex& c) { return c.Format(); },
     .calls = {usb_call("KZ_SetPixelDepth", {8}), usb_call("KZ_SetSubsampleMode", {2}),
               usb_call("KZ_InitWindowMode", {0, 1199, 0, 1599, 0, 1000})},
     .lines = {"[CAM=3]: pixel depth to 8......[SUCCESS]", "[CAM=3]: Set Subsample Mode (2)......[SUCCESS]",
               "[CAM=3]: KZ_InitWindowMode(3,0,1199,0,1599,0,1000)......[SUCCESS]"},
     .check = [](const CKZUSBIbex& c) { expect_snap_size(c, 400, 300); }},
    {.name = "format with a factor below 1 reads the whole window",
     .setup = [](CKZUSBIbex& c) { c.m_CameraConfig.subsample = 0; },
     .call = [](CKZUSBIbex& c) { return c.Format(); },
     .calls = {usb_call("KZ_SetPixelDepth", {8}), usb_call("KZ_SetSubsampleMode", {0}),
               usb_call("KZ_InitWindowMode", {0, 1199, 0, 1599, 0, 1000})},
     .lines = {"[CAM=3]: pixel depth to 8......[SUCCESS]", "[CAM=3]: Set Subsample Mode (0)......[FAILURE]",
               "[CAM=3]: KZ_InitWindowMode(3,0,1199,0,1599,0,1000)......[SUCCESS]"},
     .check = [](const CKZUSBIbex& c) { expect_snap_size(c, 1024, 768); }},
    {.name = "refused window still sizes the snap",
     .inject = {{"KZ_InitWindowMode", KZUSB_TIME_OUT}},
     .call = [](CKZUSBIbex& c) { return c.Format(); },
     .result = KZ_FAILURE,
     .calls = kFormatCalls,
     .lines = {"[CAM=3]: pixel depth to 8......[SUCCESS]", "[CAM=3]: Set Subsample Mode (1)......[SUCCESS]",
               "[CAM=3]: KZ_InitWindowMode(3,0,1199,0,1599,0,1000)......[TIME OUT]"},
     .codes = {KZUSB_SUCCESS, KZUSB_SUCCESS, KZUSB_TIME_OUT},
     .check = [](const CKZUSBIbex& c) { expect_snap_size(c, 1024, 768); }},
    {.name = "refused depth ends the format",
     .inject = {{"KZ_SetPixelDepth", KZUSB_FAILURE}},
     .call = [](CKZUSBIbex& c) { return c.Format(); },
     .result = KZ_FAILURE,
     .calls = {usb_call("KZ_SetPixelDepth", {8})},
     .lines = {"[CAM=3]: pixel depth to 8......[FAILURE]"},
     .check = [](const CKZUSBIbex& c) { expect_snap_size(c, 0, 0); }},
    {.name = "closed format does nothing",
     .open = false,
     .call = [](CKZUSBIbex& c) { return c.Format(); },
     .check = [](const CKZUSBIbex& c) { expect_snap_size(c, 0, 0); }},
    {.name = "subsample mode",
     .call = [](CKZUSBIbex& c) { return c.SetSubSampleMode(2); },
     .calls = {usb_call("KZ_SetSubsampleMode", {2})},
     .stored = [](tagKZU_CameraConfig& w) { w.subsample = 2; },
     .lines = {"[CAM=3]: Set Subsample Mode (2)......[SUCCESS]"}},
    {.name = "closed camera stores the subsample mode",
     .open = false,
     .call = [](CKZUSBIbex& c) { return c.SetSubSampleMode(3); },
     .stored = [](tagKZU_CameraConfig& w) { w.subsample = 3; }},
    {.name = "automatic mode 9 acts as 7 and sends code 5",
     .call = [](CKZUSBIbex& c) { return c.SetAutoMode(9); },
     .calls = {usb_call("KZ_SetAutoModes", {5})},
     .stored = [](tagKZU_CameraConfig& w) { w.autoMode = 7; },
     .lines = {"[CAM=3]: Set Auto Mode (5)......[SUCCESS]"}},
    {.name = "automatic mode -3 acts as 0 and sends code 0",
     .call = [](CKZUSBIbex& c) { return c.SetAutoMode(-3); },
     .calls = {usb_call("KZ_SetAutoModes", {0})},
     .stored = [](tagKZU_CameraConfig& w) { w.autoMode = 0; },
     .lines = {"[CAM=3]: Set Auto Mode (0)......[SUCCESS]"}},
    {.name = "automatic mode 5 sends code 4",
     .setup = [](CKZUSBIbex& c) { c.m_CameraConfig.autoMode = 0; },
     .call = [](CKZUSBIbex& c) { return c.SetAutoMode(5); },
     .calls = {usb_call("KZ_SetAutoModes", {4})},
     .stored = [](tagKZU_CameraConfig& w) { w.autoMode = 5; },
     .lines = {"[CAM=3]: Set Auto Mode (4)......[SUCCESS]"}},
    {.name = "unsupported automatic mode on an open camera",
     .call = [](CKZUSBIbex& c) { return c.SetAutoMode(3); },
     .result = KZ_NOT_SUPPORTED},
    {.name = "unsupported automatic mode on a closed camera",
     .open = false,
     .call = [](CKZUSBIbex& c) { return c.SetAutoMode(6); },
     .result = KZ_NOT_SUPPORTED},
    {.name = "refused automatic mode keeps the mode",
     .inject = {{"KZ_SetAutoModes", KZUSB_FAILURE}},
     .call = [](CKZUSBIbex& c) { return c.SetAutoMode(7); },
     .result = KZ_FAILURE,
     .calls = {usb_call("KZ_SetAutoModes", {5})},
     .lines = {"[CAM=3]: Set Auto Mode (5)......[FAILURE]"}},
    {.name = "closed camera stores the clamped automatic mode",
     .open = false,
     .call = [](CKZUSBIbex& c) { return c.SetAutoMode(100); },
     .stored = [](tagKZU_CameraConfig& w) { w.autoMode = 7; }},
    {.name = "global gain index 6 sends 0X30",
     .call = [](CKZUSBIbex& c) { return c.SetGlobalGain(6); },
     .calls = {usb_call("KZ_SetGlobalGain", {0x30})},
     .stored = [](tagKZU_CameraConfig& w) { w.globalGain = 6; },
     .lines = {"[CAM=3]: Set Global Gain (0X30)......[SUCCESS]"}},
    {.name = "global gain index past the table is refused unsent",
     .call = [](CKZUSBIbex& c) { return c.SetGlobalGain(7); },
     .result = KZ_FAILURE,
     .lines = {"[CAM=3]: Set Global Gain (0XFFFFFFFF)......[FAILURE]"}},
    {.name = "closed camera stores any global gain index",
     .open = false,
     .call = [](CKZUSBIbex& c) { return c.SetGlobalGain(7); },
     .stored = [](tagKZU_CameraConfig& w) { w.globalGain = 7; }},
    {.name = "channel gains send red and blue",
     .call = [](CKZUSBIbex& c) { return c.SetRGGBGain(kRggb); },
     .calls = {usb_call("KZ_SetRGBGain", {0x08, 0, 0x10})},
     .stored =
         [](tagKZU_CameraConfig& w) {
             // The configuration keeps the table indices, not the codes sent. Here index 3 is
             // stored while 0x08 goes to the transport, so writing a code back would select a
             // different row at the next initialisation.
             w.rggbGain[0] = 3;
             w.rggbGain[1] = 1;
             w.rggbGain[2] = 2;
             w.rggbGain[3] = 5;
         },
     .lines = {"[CAM=3]: Set RGB Gain = [8,0,16]......[SUCCESS]"}},
    {.name = "green indices are kept unsent whatever they are",
     .call = [](CKZUSBIbex& c) { return c.SetRGGBGain(kRggbGreenPastTable); },
     .calls = {usb_call("KZ_SetRGBGain", {0x00, 0, 0x30})},
     .stored =
         [](tagKZU_CameraConfig& w) {
             w.rggbGain[0] = 0;
             // The green indices are stored exactly as given, 99 and -4 included, so code that
             // reads these two fields must not use them as table positions unchecked.
             w.rggbGain[1] = 99;
             w.rggbGain[2] = -4;
             w.rggbGain[3] = 6;
         },
     .lines = {"[CAM=3]: Set RGB Gain = [0,0,48]......[SUCCESS]"}},
    {.name = "blue index past the table refuses the gains unsent",
     .call = [](CKZUSBIbex& c) { return c.SetRGGBGain(kRggbBluePastTable); },
     .result = KZ_FAILURE,
     .lines = {"[CAM=3]: Set RGB Gain = [2,0,-1]......[FAILURE]"}},
    {.name = "refused channel gains keep the indices",
     .inject = {{"KZ_SetRGBGain", KZUSB_NOT_SUPPORTED}},
     .call = [](CKZUSBIbex& c) { return c.SetRGGBGain(kRggb); },
     .result = KZ_FAILURE,
     .calls = {usb_call("KZ_SetRGBGain", {0x08, 0, 0x10})},
     .lines = {"[CAM=3]: Set RGB Gain = [8,0,16]......[NOT SUPPORTED]"}},
    {.name = "closed camera stores the channel gains",
     .open = false,
     .call = [](CKZUSBIbex& c) { return c.SetRGGBGain(kRggbBluePastTable); },
     .stored =
         [](tagKZU_CameraConfig& w) {
             w.rggbGain[0] = 1;
             w.rggbGain[1] = 1;
             w.rggbGain[2] = 1;
             // Stored although 7 has no row in the gain table. The range is checked when the gain
             // is sent, and a closed camera sends nothing.
             w.rggbGain[3] = 7;
         }},
    {.name = "brightness target 180 within 20 sends 160 and 200",
     .call = [](CKZUSBIbex& c) { return c.SetAECBrightnessTarget(180, 20); },
     .calls = {usb_call("KZ_SetAECBrightnessTargets", {160, 200})},
     .lines = {"[CAM=3]: Set AEC Brightness Target = 160,200,......[SUCCESS]"}},
    {.name = "brightness target stores both values",
     .call = [](CKZUSBIbex& c) { return c.SetAECBrightnessTarget(100, 30); },
     .calls = {usb_call("KZ_SetAECBrightnessTargets", {70, 130})},
     .stored =
         [](tagKZU_CameraConfig& w) {
             // The two values are stored as given, while the transport receives the window around
             // the target: 100 - 30 = 70 and 100 + 30 = 130. A refusal by the transport leaves
             // both stored values as they were.
             w.aecBriTarget = 100;
             w.aecBriBracket = 30;
         },
     .lines = {"[CAM=3]: Set AEC Brightness Target = 70,130,......[SUCCESS]"}},
    {.name = "brightness window saturates at the ends of the range",
     .call = [](CKZUSBIbex& c) { return c.SetAECBrightnessTarget(INT_MAX, 1); },
     .calls = {usb_call("KZ_SetAECBrightnessTargets", {INT_MAX - 1, INT_MAX})},
     .stored =
         [](tagKZU_CameraConfig& w) {
             // Adding 1 to INT_MAX would overflow a signed int, which is undefined in C++. The
             // upper end has to stop at INT_MAX instead, while the lower end, INT_MAX - 1, is an
             // ordinary difference.
             w.aecBriTarget = INT_MAX;
             w.aecBriBracket = 1;
         },
     .lines = {"[CAM=3]: Set AEC Brightness Target = 2147483646,2147483647,......[SUCCESS]"}},
    {.name = "refused brightness target keeps both values",
     .inject = {{"KZ_SetAECBrightnessTargets", KZUSB_FAILURE}},
     .call = [](CKZUSBIbex& c) { return c.SetAECBrightnessTarget(100, 30); },
     .result = KZ_FAILURE,
     .calls = {usb_call("KZ_SetAECBrightnessTargets", {70, 130})},
     .lines = {"[CAM=3]: Set AEC Brightness Target = 70,130,......[FAILURE]"}},
    {.name = "closed camera stores the brightness target",
     .open = false,
     .call = [](CKZUSBIbex& c) { return c.SetAECBrightnessTarget(INT_MIN, INT_MAX); },
     .stored =
         [](tagKZU_CameraConfig& w) {
             // The widest values an int can hold. On a closed camera they are stored untouched and
             // no window is sent, so neither is limited at this stage.
             w.aecBriTarget = INT_MIN;
             w.aecBriBracket = INT_MAX;
         }},
    {.name = "initialisation runs the generic sequence with the model steps",
     .call = [](CKZUSBIbex& c) { return c.InitCamera(); },
     .calls = {usb_call("KZ_SetPixelDepth", {8}), usb_call("KZ_SetSubsampleMode", {1}),
               usb_call("KZ_InitWindowMode", {0, 1199, 0, 1599, 0, 1000}),
               usb_call("KZ_TransferControlData", {0xE2, 0, 0, 0, 3}), usb_call("KZ_SetGlobalGain", {0x02}),
               usb_call("KZ_SetRGBGain", {0x02, 0, 0x02}), usb_call("KZ_SetBlackOffset", {0}),
               usb_call("KZ_SetVerticalBlanking", {25}), usb_call("KZ_SetHorizontalBlanking", {0}),
               usb_call("KZ_SetAutoModes", {4}), usb_call("KZ_SetGlobalGain", {0x02}),
               usb_call("KZ_SetRGBGain", {0x02, 0, 0x02})},
     .lines = {"[CAM=3]: pixel depth to 8......[SUCCESS]", "[CAM=3]: Set Subsample Mode (1)......[SUCCESS]",
               "[CAM=3]: KZ_InitWindowMode(3,0,1199,0,1599,0,1000)......[SUCCESS]",
               "[CAM=3]: Set clock index to 1......[SUCCESS]", "[CAM=3]: Set Global Gain (0X02)......[SUCCESS]",
               "[CAM=3]: Set RGB Gain = [2,0,2]......[SUCCESS]", "[CAM=3]: Set black offset to 0......[SUCCESS]",
               "[CAM=3]: Set Vertical_Blanking = 25......[SUCCESS]",
               "[CAM=3]: Set Horizontal_Blanking = 0......[SUCCESS]", "[CAM=3]: Set Auto Mode (4)......[SUCCESS]",
               "[CAM=3]: Set Global Gain (0X02)......[SUCCESS]", "[CAM=3]: Set RGB Gain = [2,0,2]......[SUCCESS]"},
     .check = [](const CKZUSBIbex& c) { expect_snap_size(c, 1024, 768); }},
    {.name = "model steps go on past an unsupported automatic mode",
     .setup = [](CKZUSBIbex& c) { c.m_CameraConfig.autoMode = 2; },
     .call = [](CKZUSBIbex& c) { return c.ModelBasedInit(); },
     .calls = {usb_call("KZ_SetGlobalGain", {0x02}), usb_call("KZ_SetRGBGain", {0x02, 0, 0x02})},
     .lines = {"[CAM=3]: Set Global Gain (0X02)......[SUCCESS]", "[CAM=3]: Set RGB Gain = [2,0,2]......[SUCCESS]"}},
};

// TEST_P needs a fixture that also supplies the parameter, so the model's fixture is joined with
// the parameter interface here. The shared run method then gets its case through GetParam.
class Ibex : public IbexTest, public testing::WithParamInterface<IbexCase> {};

// The full initialisation case expects the gains twice: once in the generic sequence and again in
// the model steps, after the automatic mode is set. The last case runs those model steps alone
// with mode 2, which has no code; nothing is sent for it, but the gains still follow and the
// result is a success.
TEST_P(Ibex, Operation) { run(GetParam()); }

// GoogleTest accepts only letters, digits and underscores in a parameter name and requires the
// names in a suite to be unique. The case names contain spaces, so case_name has to convert them,
// and two cases must not end up with the same text.
INSTANTIATE_TEST_SUITE_P(Table, Ibex, testing::ValuesIn(kIbexCases), kztest::case_name<IbexCase>);

}  // namespace
