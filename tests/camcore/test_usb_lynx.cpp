// Tests of the Lynx camera model: its defaults, gain table, gain, exposure and trigger operations and its
// sensor initialisation, against a Lynx camera on the simulated bus.
#include "kzusbmodels.h"

#include "kzdefaultconfig.h"
#include "sim_background.h"
#include "usb_model_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

using kztest::Background;
using kztest::kUsbCameraIndex;
using kztest::kUsbHandshakeMs;
using kztest::usb_call;
using testing::ElementsAre;

using LynxCase = kztest::ModelCase<CKZUSBLynx>;
using LynxTest = kztest::ModelTest<CKZUSBLynx, KZ_MODEL_LYNX_COLOR>;

// The comparison uses the mono defaults, so a camera built directly takes those, while the
// LynxTest fixture works with the colour model. The object is const and never opened, which limits
// the first half to what construction alone sets up.
TEST(LynxObject, StartsFromTheLynxDefaultsWithItsSensorSize) {
    const CKZUSBLynx camera(4);
    tagKZU_CameraConfig defaults;
    KZUSB_ORVDefaultConfig.get_config(KZ_MODEL_LYNX_MONO, defaults);
    // config_differences returns text naming what differs, so an empty string means the two
    // configurations agree and a failure prints the differing fields.
    EXPECT_EQ(kztest::config_differences(camera.GetCameraConfig(), defaults), "");
    // The literals are needed beside the comparison above: a changed entry in the default table
    // would alter both sides of that comparison alike and pass, but it fails here. The table cases
    // further down rely on the same values, for example black offset 70 in the initialisation
    // calls.
    EXPECT_EQ(camera.GetCameraConfig().blackOffset, 70);
    EXPECT_EQ(camera.GetCameraConfig().tbRange, 4);
    EXPECT_EQ(camera.GetCameraConfig().exposureValue, 2000);
    EXPECT_EQ(camera.m_nCameraID, 4);
    EXPECT_FALSE(camera.m_bOpen);
    // The size is read from a copy that is not const, so this also runs the copy constructor. The
    // limit of 1280 by 1024 is the sensor's, not the window: the default window in the
    // initialisation calls covers rows 0 to 767 and columns 0 to 1023.
    CKZUSBLynx copy(camera);
    EXPECT_EQ(copy.GetMaxSize().cx, 1280);
    EXPECT_EQ(copy.GetMaxSize().cy, 1024);
}

// Row order matters as much as content, because SetGlobalGain takes an index into this table, and
// the stored globalGain is that index and not the register.
TEST(LynxObject, GainTableHoldsTheSensorsRegisters) {
    // The register can't be computed from the index with one formula. Index 0 is 0x50, index 1
    // drops to 0x40, the registers then rise by one up to 0x4C at index 13, and index 14 jumps to
    // 0x4E because 0x4D has no row. The factors still rise from row to row. The default index 1
    // therefore means x1.41 and appears as 0x40 in the initialisation calls.
    kztest::expect_gain_table(CKZUSBLynx::GainTable, {{0x50, 1.00f, "x1.00 (0X50)"},
                                                      {0x40, 1.41f, "x1.41 (0X40)"},
                                                      {0x41, 1.62f, "x1.62 (0X41)"},
                                                      {0x42, 1.88f, "x1.88 (0X42)"},
                                                      {0x43, 2.17f, "x2.17 (0X43)"},
                                                      {0x44, 2.52f, "x2.52 (0X44)"},
                                                      {0x45, 2.92f, "x2.92 (0X45)"},
                                                      {0x46, 3.38f, "x3.38 (0X46)"},
                                                      {0x47, 3.90f, "x3.90 (0X47)"},
                                                      {0x48, 4.50f, "x4.50 (0X48)"},
                                                      {0x49, 5.17f, "x5.17 (0X49)"},
                                                      {0x4A, 5.93f, "x5.93 (0X4A)"},
                                                      {0x4B, 6.76f, "x6.76 (0X4B)"},
                                                      {0x4C, 7.86f, "x7.86 (0X4C)"},
                                                      {0x4E, 9.61f, "x9.61 (0X4E)"},
                                                      {0x4F, 10.69f, "x10.69 (0X4F)"}});
}

// The calls of the generic sequence with the Lynx defaults: the window, the
// clock, the gain, the black offset and the blanking.
const std::vector<std::string> kGenericInitCalls = {
    usb_call("KZ_SetPixelDepth", {8}),       usb_call("KZ_InitWindowMode", {0, 767, 0, 1023, 0, 2000}),
    usb_call("KZ_SetExposureValue", {2000}), usb_call("KZ_TransferControlData", {0xE2, 0, 0, 0, 3}),
    usb_call("KZ_SetGlobalGain", {0x40}),    usb_call("KZ_SetBlackOffset", {70}),
    usb_call("KZ_SetVerticalBlanking", {0}), usb_call("KZ_SetHorizontalBlanking", {0}),
};
// The log order differs from the call order at one place. KZ_InitWindowMode is called before
// KZ_SetExposureValue, but its line comes after the exposure line, since the window step reports
// only once the exposure has been sent. The gain line shows the index 1, while the matching call
// carries the register 0x40.
const std::vector<std::string> kGenericInitLines = {
    "[CAM=3]: pixel depth to 8......[SUCCESS]",
    "[CAM=3]: Set Exposure_Value = 2000......[SUCCESS]",
    "[CAM=3]: KZ_InitWindowMode(3,0,767,0,1023,0,2000)......[SUCCESS]",
    "[CAM=3]: Set clock index to 1......[SUCCESS]",
    "[CAM=3]: Set Global Gain = 1......[SUCCESS]",
    "[CAM=3]: Set black offset to 70......[SUCCESS]",
    "[CAM=3]: Set Vertical_Blanking = 0......[SUCCESS]",
    "[CAM=3]: Set Horizontal_Blanking = 0......[SUCCESS]",
};

// The first list is taken by value, so the insertion extends a copy and the shared generic lists
// stay as they are for the other cases. The order is kept, first list and then second, which
// matters because the expectations describe a sequence.
std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Designated initialisers must follow the member order of ModelCase, so a new entry has to keep
// it: setup before inject, inject before call. Omitted members keep their defaults; a case without
// result expects success, and one without stored expects no configuration change. An index outside
// 0 to 15 is refused before anything is sent, but a closed camera stores even 99. InitCamera
// succeeds although its window or gain step fails: after a refused window the rest of the generic
// sequence is dropped, yet the sensor's own steps still run. The generic lists must be defined
// above, as this array is built from them.
const LynxCase kLynxCases[] = {
    {.name = "global gain index 0 sends 0x50",
     .call = [](CKZUSBLynx& c) { return c.SetGlobalGain(0); },
     .calls = {usb_call("KZ_SetGlobalGain", {0x50})},
     .stored = [](tagKZU_CameraConfig& w) { w.globalGain = 0; },
     .lines = {"[CAM=3]: Set Global Gain = 0......[SUCCESS]"},
     .codes = {KZUSB_SUCCESS}},
    {.name = "global gain index 14 sends 0x4E and shows the index",
     .call = [](CKZUSBLynx& c) { return c.SetGlobalGain(14); },
     .calls = {usb_call("KZ_SetGlobalGain", {0x4E})},
     .stored = [](tagKZU_CameraConfig& w) { w.globalGain = 14; },
     .lines = {"[CAM=3]: Set Global Gain = 14......[SUCCESS]"}},
    {.name = "global gain index 15 sends 0x4F",
     .call = [](CKZUSBLynx& c) { return c.SetGlobalGain(15); },
     .calls = {usb_call("KZ_SetGlobalGain", {0x4F})},
     .stored = [](tagKZU_CameraConfig& w) { w.globalGain = 15; },
     .lines = {"[CAM=3]: Set Global Gain = 15......[SUCCESS]"}},
    {.name = "refused global gain keeps the index",
     .inject = {{"KZ_SetGlobalGain", KZUSB_NOT_SUPPORTED}},
     .call = [](CKZUSBLynx& c) { return c.SetGlobalGain(3); },
     .result = KZ_FAILURE,
     .calls = {usb_call("KZ_SetGlobalGain", {0x42})},
     .lines = {"[CAM=3]: Set Global Gain = 3......[NOT SUPPORTED]"},
     .codes = {KZUSB_NOT_SUPPORTED}},
    {.name = "global gain index past the table is refused unsent",
     .call = [](CKZUSBLynx& c) { return c.SetGlobalGain(16); },
     .result = KZ_FAILURE,
     .lines = {"[CAM=3]: Set Global Gain = 16......[FAILURE]"},
     .codes = {KZUSB_FAILURE}},
    {.name = "negative global gain index is refused unsent",
     .call = [](CKZUSBLynx& c) { return c.SetGlobalGain(-1); },
     .result = KZ_FAILURE,
     .lines = {"[CAM=3]: Set Global Gain = -1......[FAILURE]"}},
    {.name = "closed camera stores any global gain index",
     .open = false,
     .call = [](CKZUSBLynx& c) { return c.SetGlobalGain(99); },
     .stored = [](tagKZU_CameraConfig& w) { w.globalGain = 99; }},
    {.name = "exposure goes with its TB range",
     .call = [](CKZUSBLynx& c) { return c.SetExposure(4, 2000); },
     .calls = {usb_call("KZ_SetExposure", {2000, 4, 2000})},
     .lines = {"[CAM=3]: Set Exposure (2000,4,2000)......[SUCCESS]"}},
    {.name = "exposure stores both values",
     .call = [](CKZUSBLynx& c) { return c.SetExposure(3, 1500); },
     .calls = {usb_call("KZ_SetExposure", {1500, 3, 1500})},
     .stored =
         [](tagKZU_CameraConfig& w) {
             // SetExposure takes the TB range first and the exposure second, whereas the transport
             // gets the exposure, the range and the exposure again. SetExposure(3, 1500) is thus
             // sent as 1500, 3, 1500. Both fields change together or not at all: the refused case
             // that follows expects neither to be stored.
             w.tbRange = 3;
             w.exposureValue = 1500;
         },
     .lines = {"[CAM=3]: Set Exposure (1500,3,1500)......[SUCCESS]"}},
    {.name = "refused exposure keeps both values",
     .inject = {{"KZ_SetExposure", KZUSB_TIME_OUT}},
     .call = [](CKZUSBLynx& c) { return c.SetExposure(3, 1500); },
     .result = KZ_FAILURE,
     .calls = {usb_call("KZ_SetExposure", {1500, 3, 1500})},
     .lines = {"[CAM=3]: Set Exposure (1500,3,1500)......[TIME OUT]"},
     .codes = {KZUSB_TIME_OUT}},
    {.name = "closed camera stores the exposure",
     .open = false,
     .call = [](CKZUSBLynx& c) { return c.SetExposure(6, 300); },
     .stored =
         [](tagKZU_CameraConfig& w) {
             // With the camera closed there is no transport call and no log line, so the stored
             // pair is the only effect. The trigger wait behaves differently, as it calls the
             // transport on a closed camera too and reports the failure.
             w.tbRange = 6;
             w.exposureValue = 300;
         }},
    {.name = "trigger wait reports its own line",
     .inject = {{"KZ_ArmTriggerWait", KZUSB_SUCCESS}},
     .call = [](CKZUSBLynx& c) { return c.ArmTriggerWait(); },
     .calls = {usb_call("KZ_ArmTriggerWait")},
     .lines = {"[CAM=3]: Arm Trigger Wait ......[SUCCESS]"}},
    {.name = "trigger wait on a closed camera still asks the transport",
     .open = false,
     .call = [](CKZUSBLynx& c) { return c.ArmTriggerWait(); },
     .result = KZ_FAILURE,
     .calls = {usb_call("KZ_ArmTriggerWait")},
     .lines = {"[CAM=3]: Arm Trigger Wait ......[FAILURE]"}},
    {.name = "initialisation programs the sensor after the generic sequence",
     .call = [](CKZUSBLynx& c) { return c.InitCamera(); },
     .calls =
         joined(kGenericInitCalls, {usb_call("KZ_SetGlobalGain", {0x40}), usb_call("KZ_SetBlackOffset", {70}),
                                    usb_call("KZ_SetColumnOffset", {0}), usb_call("KZ_SetExposure", {2000, 4, 2000}),
                                    usb_call("KZ_TransferControlData", {0xE2, 0, 0, 0, 3})}),
     .lines =
         joined(kGenericInitLines,
                {"[CAM=3]: Set Global Gain = 1......[SUCCESS]", "[CAM=3]: Set black offset to 70......[SUCCESS]",
                 "[CAM=3]: Set Column Offset 0......[SUCCESS]", "[CAM=3]: Set Exposure (2000,4,2000)......[SUCCESS]",
                 "[CAM=3]: Set clock index to 1......[SUCCESS]"}),
     .check = [](const CKZUSBLynx& c) { EXPECT_EQ(c.GetSnapSize().cx, 1024); }},
    {.name = "initialisation without a clock index skips the second clock",
     .setup = [](CKZUSBLynx& c) { c.m_CameraConfig.clockIndex = -1; },
     .call = [](CKZUSBLynx& c) { return c.InitCamera(); },
     .calls = {usb_call("KZ_SetPixelDepth", {8}), usb_call("KZ_InitWindowMode", {0, 767, 0, 1023, 0, 2000}),
               usb_call("KZ_SetExposureValue", {2000}), usb_call("KZ_SetGlobalGain", {0x40}),
               usb_call("KZ_SetBlackOffset", {70}), usb_call("KZ_SetVerticalBlanking", {0}),
               usb_call("KZ_SetHorizontalBlanking", {0}), usb_call("KZ_SetGlobalGain", {0x40}),
               usb_call("KZ_SetBlackOffset", {70}), usb_call("KZ_SetColumnOffset", {0}),
               usb_call("KZ_SetExposure", {2000, 4, 2000})},
     .lines = {"[CAM=3]: pixel depth to 8......[SUCCESS]", "[CAM=3]: Set Exposure_Value = 2000......[SUCCESS]",
               "[CAM=3]: KZ_InitWindowMode(3,0,767,0,1023,0,2000)......[SUCCESS]",
               "[CAM=3]: Set clock index to -1......[FAILURE]", "[CAM=3]: Set Global Gain = 1......[SUCCESS]",
               "[CAM=3]: Set black offset to 70......[SUCCESS]", "[CAM=3]: Set Vertical_Blanking = 0......[SUCCESS]",
               "[CAM=3]: Set Horizontal_Blanking = 0......[SUCCESS]", "[CAM=3]: Set Global Gain = 1......[SUCCESS]",
               "[CAM=3]: Set black offset to 70......[SUCCESS]", "[CAM=3]: Set Column Offset 0......[SUCCESS]",
               "[CAM=3]: Set Exposure (2000,4,2000)......[SUCCESS]"}},
    {.name = "initialisation refuses a stored gain index past the table",
     .setup = [](CKZUSBLynx& c) { c.m_CameraConfig.globalGain = 40; },
     .inject = {{"KZ_InitWindowMode", KZUSB_FAILURE}},
     .call = [](CKZUSBLynx& c) { return c.InitCamera(); },
     .calls = {usb_call("KZ_SetPixelDepth", {8}), usb_call("KZ_InitWindowMode", {0, 767, 0, 1023, 0, 2000}),
               usb_call("KZ_SetExposureValue", {2000}), usb_call("KZ_SetBlackOffset", {70}),
               usb_call("KZ_SetColumnOffset", {0}), usb_call("KZ_SetExposure", {2000, 4, 2000}),
               usb_call("KZ_TransferControlData", {0xE2, 0, 0, 0, 3})},
     .lines = {"[CAM=3]: pixel depth to 8......[SUCCESS]", "[CAM=3]: Set Exposure_Value = 2000......[SUCCESS]",
               "[CAM=3]: KZ_InitWindowMode(3,0,767,0,1023,0,2000)......[FAILURE]",
               "[CAM=3]: Set Global Gain = 40......[FAILURE]", "[CAM=3]: Set black offset to 70......[SUCCESS]",
               "[CAM=3]: Set Column Offset 0......[SUCCESS]", "[CAM=3]: Set Exposure (2000,4,2000)......[SUCCESS]",
               "[CAM=3]: Set clock index to 1......[SUCCESS]"}},
    {.name = "closed initialisation stores and still succeeds",
     .open = false,
     .setup = [](CKZUSBLynx& c) { c.m_CameraConfig.globalGain = 77; },
     .call = [](CKZUSBLynx& c) { return c.InitCamera(); }},
};

// The fixture joins the camera set-up of LynxTest with GoogleTest's parameter access, so that one
// test body can serve the whole table while the trigger test below uses LynxTest directly.
class Lynx : public LynxTest, public testing::WithParamInterface<LynxCase> {};

TEST_P(Lynx, Operation) { run(GetParam()); }

// GoogleTest needs each generated name to be unique within the suite and made of letters, digits
// and underscores. The name comes from the case through case_name, so two entries must not share
// one.
INSTANTIATE_TEST_SUITE_P(Table, Lynx, testing::ValuesIn(kLynxCases), kztest::case_name<LynxCase>);

// Two threads take part: a background snap blocks in the trigger wait, and the test thread disarms
// the camera to let it go. The snap then still succeeds with a full frame, even though the wait
// itself is logged as a failure.
TEST_F(LynxTest, AnArmedSnapWaitsInTheLynxTriggerWaitUntilTheDisarm) {
    open_camera();
    ASSERT_EQ(m_camera.Format(), KZ_SUCCESS);
    tagKZU_CameraConfig config = m_camera.GetCameraConfig();
    // The flag is set through a copy of the configuration that is handed back to the camera, and
    // this has to happen before the snap starts, as it is what sends the snap into
    // KZ_ArmTriggerWait.
    config.armTrigger = 1;
    m_camera.SetCameraConfig(config);
    // Messages from opening, formatting and configuring are dropped here, so the wait for two
    // messages further down counts only what the snap and the disarm produce.
    m_sink.clear();

    // At a pixel depth of 8 a pixel takes one byte, so a 1024 by 768 frame needs 786432 bytes. The
    // buffer and the byte count are captured by reference and written on the other thread, so they
    // are declared before the Background object and outlive it.
    std::vector<BYTE> frame(1024 * 768);
    int bytes = 0;
    Background snap([&] { return m_camera.snap_sync(frame.data(), bytes); });
    // This handshake fixes the order of the two threads. Without it the disarm could run before
    // the snap had reached the trigger wait, and there would be nothing to release. The time limit
    // turns a snap that never arrives into a failure instead of a hang.
    ASSERT_EQ(KZSim_WaitForCalls("KZ_ArmTriggerWait", kUsbCameraIndex, 1, kUsbHandshakeMs), 0);
    EXPECT_EQ(m_camera.DisarmTrigger(), KZ_SUCCESS);
    // Joining must come before the byte count is read, because until then the snap thread may
    // still be writing it.
    EXPECT_EQ(snap.join(), KZ_SUCCESS);
    EXPECT_EQ(bytes, 1024 * 768);
    // The log is awaited with a time limit and not read at once, so the check on the lines doesn't
    // depend on the messages having arrived by the time the snap returns.
    ASSERT_TRUE(m_sink.wait_for_messages(2, std::chrono::milliseconds(kUsbHandshakeMs)));
    EXPECT_THAT(lines(), testing::Contains("[CAM=3]: Arm Trigger Wait ......[FAILURE]"))
        << "the disarm releases the wait without a trigger";
}

}  // namespace
