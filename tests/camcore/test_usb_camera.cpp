// Tests of the generic USB camera against the simulated transport: set-up, open and close, the sensor
// setters, the window origin, the frame format and the sensor initialisation.
#include "kzusbcamera.h"

#include "usb_camera_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kztest::kUsbCameraIndex;
using kztest::printed;
using kztest::usb_call_args;
using kztest::usb_call_names;
using kztest::usb_calls;
using kztest::usb_device_state;
using kztest::UsbCameraTest;
using testing::ElementsAre;
using testing::ElementsAreArray;

// ---- Construction and copies ----

TEST(UsbCameraObject, StartsClosedWithTheDefaultProfileAndAnEmptyRecord) {
    // No fixture and no transport are involved here: these are the values the constructor sets by
    // itself. The id is simply stored.
    CKZUSB0000 camera(5);
    EXPECT_EQ(camera.m_nCameraID, 5);
    EXPECT_FALSE(camera.m_bOpen);
    EXPECT_EQ(camera.m_nSnapCount.load(), 0);
    EXPECT_EQ(camera.m_pEvent, nullptr);
    EXPECT_EQ(camera.m_nMinExposure, 1);
    EXPECT_EQ(camera.m_nMaxExposure, 100);
    EXPECT_EQ(camera.GetSnapSize().cx, 0);
    EXPECT_EQ(camera.GetSnapSize().cy, 0);

    const tagKZU_ImagingProfile& p = camera.GetImagingProfile();
    EXPECT_STREQ(p.description, "Orvita default");
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // The default matrix is the identity, with ones on the diagonal and zeros elsewhere.
            EXPECT_EQ(p.saturationMatrix[r][c], r == c ? 1.0f : 0.0f) << "matrix " << r << "," << c;
        }
        EXPECT_EQ(p.whiteBalanceGains[r], 1.0f);
        EXPECT_EQ(p.rgbGains[r], 1.0f);
    }
    EXPECT_EQ(p.globalGain, 1.0f);
    EXPECT_EQ(p.saturationFactor, 1.0f);
    EXPECT_EQ(p.globalOffset, 1);
    EXPECT_EQ(p.bayerPhase, 0);
    EXPECT_EQ(p.bayerInterpAlgo, 1);
    EXPECT_EQ(p.whiteBalanceAlgo, 1);

    const tagKZUCConfig zero{};
    // Compares the whole configuration record bytewise, so a member added later is covered too.
    // The default profile checked above is a member of its own and not part of this record.
    EXPECT_EQ(std::memcmp(&camera.GetConfig(), &zero, sizeof zero), 0);
    EXPECT_EQ(camera.GetMaxSize().cx, 4096);
    EXPECT_EQ(camera.GetMaxSize().cy, 4096);
}

TEST(UsbCameraObject, CopiesEveryMember) {
    kztest::RecordingSink sink;
    CKZUSB0000 source(2);
    // The copies receive the pointer and not a sink of their own, so source and copies report to
    // the same sink, which has to outlive their use of it.
    source.SetEventHandle(&sink);
    source.m_Model = KZ_MODEL_ORYX_COLOR;
    source.m_CameraConfig.exposureValue = 1234;
    source.m_CameraConfig.armTrigger = 1;
    source.m_RunStatus.verbose = 7;
    source.m_SnapSize = {320, 240};
    source.m_nSnapCount = 9;
    source.m_nFrameBytes = 76800;
    source.m_nMaxExposure = 488;
    // The lengths include the terminator: 15 letters and a zero make 16, and "fw 1.2" needs 7. The
    // getters below read both members as C strings.
    std::memcpy(source.m_Serial, "OXC-serial-text", 16);
    std::memcpy(source.m_Firmware, "fw 1.2", 7);

    // One set of checks serves the copy constructor and the assignment, which have to agree member
    // for member.
    const auto same = [&](const CKZUSB0000& copy) {
        EXPECT_EQ(copy.m_nCameraID, 2);
        EXPECT_EQ(copy.m_Model, KZ_MODEL_ORYX_COLOR);
        EXPECT_EQ(std::memcmp(&copy.m_CameraConfig, &source.m_CameraConfig, sizeof copy.m_CameraConfig), 0);
        EXPECT_EQ(copy.m_RunStatus.verbose, 7);
        EXPECT_EQ(copy.m_SnapSize.cx, 320);
        EXPECT_EQ(copy.m_nSnapCount.load(), 9);
        EXPECT_EQ(copy.m_nFrameBytes, 76800);
        EXPECT_EQ(copy.m_nMaxExposure, 488);
        EXPECT_EQ(copy.m_pEvent, &sink);
        EXPECT_STREQ(copy.GetSerial(), "OXC-serial-text");
        EXPECT_STREQ(copy.GetFirmWare(), "fw 1.2");
        EXPECT_STREQ(copy.m_ImagingProfile.description, "Orvita default");
    };
    const CKZUSB0000 constructed(source);
    same(constructed);
    // Starts with another id, so that finding 2 afterwards shows that assignment replaces the id
    // as well.
    CKZUSB0000 assigned(11);
    assigned = source;
    same(assigned);
}

TEST(UsbCameraObject, SmallOperationsOnlyStoreAndRead) {
    CKZUSB0000 camera(0);
    camera.SetSize(800, 600);
    EXPECT_EQ(camera.GetCameraConfig().width, 800);
    EXPECT_EQ(camera.GetCameraConfig().height, 600);

    tagKZU_CameraConfig config{};
    config.clockIndex = 21;
    config.armTrigger = 1;
    config.gammaMode = 1;
    camera.SetCameraConfig(config);
    EXPECT_EQ(std::memcmp(&camera.GetCameraConfig(), &config, sizeof config), 0);
    // The current clock is read from the stored configuration; on this closed camera there is no
    // device to ask.
    EXPECT_EQ(camera.GetCurrentClock(), 21);

    tagKZU_RunStatus status{KZ_COLOR_MODE_COLOR, KZ_SNAP_MODE_STREAM, 5, 4};
    camera.SetRunStatus(status);
    EXPECT_EQ(camera.GetRunStatus().snapMode, KZ_SNAP_MODE_STREAM);
    EXPECT_EQ(camera.GetRunStatus().verbose, 4);
}

// ---- Open and close ----

TEST_F(UsbCameraTest, OpenReportsEveryAttemptOnAClosedCamera) {
    // The injected failure is used up by one call, so the first Open fails and the next one gets
    // through.
    ASSERT_EQ(KZSim_InjectResult(kUsbCameraIndex, "KZ_OpenCamera", KZUSB_FAILURE, 1), 0);
    EXPECT_EQ(m_camera.Open(), KZ_FAILURE);
    EXPECT_FALSE(m_camera.m_bOpen);

    // A count other than zero makes the reset by a successful Open visible.
    m_camera.m_nSnapCount = 4;
    EXPECT_EQ(m_camera.Open(), KZ_SUCCESS);
    EXPECT_TRUE(m_camera.m_bOpen);
    EXPECT_EQ(m_camera.m_nSnapCount.load(), 0);
    EXPECT_EQ(usb_device_state().open, 1);

    const std::vector<tagKZSimCall> opens = usb_calls("KZ_OpenCamera");
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_STREQ(opens[1].text, "Ezusb-0");

    // The failed attempt is reported as well. Both messages have the same text and differ in the
    // transport code they carry, and they arrive with the camera's id.
    const auto messages = m_sink.messages();
    ASSERT_EQ(messages.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(messages[i].cameraId, kUsbCameraIndex) << "through OnCameraMessage";
        EXPECT_EQ(messages[i].text, "Camera Open");
    }
    EXPECT_EQ(messages[0].result, KZUSB_FAILURE);
    EXPECT_EQ(messages[1].result, KZUSB_SUCCESS);
}

// Success is returned at once: no transport call, no message, and the snap count of 3 survives,
// whereas a real opening would set it to 0.
TEST_F(UsbCameraTest, OpenOnAnOpenCameraDoesNothing) {
    open_camera();
    m_camera.m_nSnapCount = 3;
    EXPECT_EQ(m_camera.Open(), KZ_SUCCESS);
    EXPECT_EQ(KZSim_CallCount(), 0);
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(m_camera.m_nSnapCount.load(), 3);
}

// A refused close returns false and leaves the camera marked as open, so the caller can try again,
// as the second call does. The snap count is reset already by the refused attempt.
TEST_F(UsbCameraTest, CloseKeepsTheCameraOpenWhenTheTransportRefuses) {
    open_camera();
    ASSERT_EQ(KZSim_InjectResult(kUsbCameraIndex, "KZ_CloseCamera", KZUSB_TIME_OUT, 1), 0);
    m_camera.m_nSnapCount = 6;
    EXPECT_FALSE(m_camera.Close());
    EXPECT_TRUE(m_camera.m_bOpen);
    EXPECT_EQ(m_camera.m_nSnapCount.load(), 0);

    EXPECT_TRUE(m_camera.Close());
    EXPECT_FALSE(m_camera.m_bOpen);
    EXPECT_EQ(usb_device_state().open, 0);
    EXPECT_THAT(lines(), ElementsAre("Close camera(#3) ......[TIME OUT]", "Close camera(#3) ......[SUCCESS]"));
    // The close message comes without a camera id, which the sink records as -1; the number stands
    // in the text instead.
    EXPECT_EQ(m_sink.messages()[0].cameraId, -1) << "through OnMessage";
}

// The three operations answer differently on a closed camera: Close and Format count as success,
// InitCamera fails. Close still resets the snap count.
TEST_F(UsbCameraTest, ClosedCameraClosesFormatsAndInitialisesNothing) {
    m_camera.m_nSnapCount = 2;
    m_camera.m_SnapSize = {7, 5};
    // A usable window of 16 by 12, so that a Format that went ahead would replace the snap size of
    // 7 by 5.
    m_camera.SetSize(16, 12);
    m_camera.m_CameraConfig.subsample = 1;
    EXPECT_TRUE(m_camera.Close());
    EXPECT_EQ(m_camera.m_nSnapCount.load(), 0);
    EXPECT_EQ(m_camera.Format(), KZ_SUCCESS);
    EXPECT_EQ(m_camera.GetSnapSize().cx, 7) << "Format left the snap size";
    EXPECT_EQ(m_camera.InitCamera(), KZ_FAILURE);
    EXPECT_EQ(KZSim_CallCount(), 0);
    EXPECT_TRUE(lines().empty());
}

// The setter has to check the sink before it reports. The results stay the same: the refused call
// fails, the repeated one succeeds.
TEST_F(UsbCameraTest, NoSinkMeansNoMessageAndTheSameResults) {
    m_camera.SetEventHandle(nullptr);
    open_camera();
    ASSERT_EQ(KZSim_InjectResult(kUsbCameraIndex, "KZ_SetBlackOffset", KZUSB_FAILURE, 1), 0);
    EXPECT_EQ(m_camera.SetBlackOffset(9), KZ_FAILURE);
    EXPECT_EQ(m_camera.SetBlackOffset(9), KZ_SUCCESS);
    EXPECT_TRUE(m_camera.Close());
    EXPECT_TRUE(lines().empty());
}

// ---- The sensor setters: closed, then open with every result ----

// One setter: how to call it, the value it stores, the transport call it
// makes (with its leading integer arguments), and its line with "%s" in
// place of the result text.
struct SetterCase {
    const char* name;
    std::function<KZResult(CKZUSB0000&)> call;
    // A pointer to the member lets one test body preset and read back whichever setting the row is
    // about.
    int tagKZU_CameraConfig::*member;
    int stored;
    const char* function;
    // Compared with the beginning of the recorded arguments; a call may have more than are listed
    // here.
    std::vector<int> args;
    const char* line;
};

// Only the first level counts: 70 is sent for all four channels and stored as the black offset.
// The zeros would appear in the call if the other entries were used.
const int kBlackLevels[4] = {70, 0, 0, 0};

// The depth rows show the rounding: 10 and 16 both become 12, while 8 and -12 pass unchanged. The
// rounded value is the one stored, sent and printed. Negative values reach the transport as they
// are.
const SetterCase kSetterCases[] = {
    {"Bpp8",
     [](CKZUSB0000& c) { return c.SetBpp(8); },
     &tagKZU_CameraConfig::bitDepth,
     8,
     "KZ_SetPixelDepth",
     {8},
     "[CAM=3]: pixel depth to 8......[%s]"},
    {"Bpp10",
     [](CKZUSB0000& c) { return c.SetBpp(10); },
     &tagKZU_CameraConfig::bitDepth,
     12,
     "KZ_SetPixelDepth",
     {12},
     "[CAM=3]: pixel depth to 12......[%s]"},
    {"Bpp16",
     [](CKZUSB0000& c) { return c.SetBpp(16); },
     &tagKZU_CameraConfig::bitDepth,
     12,
     "KZ_SetPixelDepth",
     {12},
     "[CAM=3]: pixel depth to 12......[%s]"},
    {"BppMinus12",
     [](CKZUSB0000& c) { return c.SetBpp(-12); },
     &tagKZU_CameraConfig::bitDepth,
     -12,
     "KZ_SetPixelDepth",
     {-12},
     "[CAM=3]: pixel depth to -12......[%s]"},
    {"Clock3",
     [](CKZUSB0000& c) { return c.SetClock(3); },
     &tagKZU_CameraConfig::clockIndex,
     3,
     "KZ_TransferControlData",
     {0xE2, 0, 0, 0, 3},
     "[CAM=3]: Set clock index to 3......[%s]"},
    {"BlackOffset",
     [](CKZUSB0000& c) { return c.SetBlackOffset(42); },
     &tagKZU_CameraConfig::blackOffset,
     42,
     "KZ_SetBlackOffset",
     {42},
     "[CAM=3]: Set black offset to 42......[%s]"},
    {"BlackLevels",
     [](CKZUSB0000& c) { return c.SetBlackLevels(kBlackLevels); },
     &tagKZU_CameraConfig::blackOffset,
     70,
     "KZ_SetBlackLevels",
     {70, 70, 70, 70},
     "[CAM=3]: Set black offsets to (70, 70, 70, 70)......[%s]"},
    {"VerticalBlanking",
     [](CKZUSB0000& c) { return c.SetVerticalBlanking(25); },
     &tagKZU_CameraConfig::vertBlanking,
     25,
     "KZ_SetVerticalBlanking",
     {25},
     "[CAM=3]: Set Vertical_Blanking = 25......[%s]"},
    {"HorizontalBlanking",
     [](CKZUSB0000& c) { return c.SetHorizontalBlanking(-4); },
     &tagKZU_CameraConfig::horiBlanking,
     -4,
     "KZ_SetHorizontalBlanking",
     {-4},
     "[CAM=3]: Set Horizontal_Blanking = -4......[%s]"},
    {"ColumnOffset",
     [](CKZUSB0000& c) { return c.SetColumnOffset(13); },
     &tagKZU_CameraConfig::columnOffset,
     13,
     "KZ_SetColumnOffset",
     {13},
     "[CAM=3]: Set Column Offset 13......[%s]"},
    {"ExposureValue",
     [](CKZUSB0000& c) { return c.SetExposureValue(2000); },
     &tagKZU_CameraConfig::exposureValue,
     2000,
     "KZ_SetExposureValue",
     {2000},
     "[CAM=3]: Set Exposure_Value = 2000......[%s]"},
};

// The transport's result and the text it ends the line with; codes outside
// the four known ones print as their number.
struct ResultCase {
    int code;
    const char* text;
};
const ResultCase kResultCases[] = {
    {KZUSB_SUCCESS, "SUCCESS"},   {KZUSB_FAILURE, "FAILURE"},
    {KZUSB_TIME_OUT, "TIME OUT"}, {KZUSB_NOT_SUPPORTED, "NOT SUPPORTED"},
    {KZUSB_TRANSFER_ERROR, "5"},
};

// Differs from every stored value in the table, so a setting that was left alone cannot be
// mistaken for one that was written.
constexpr int kOldValue = -77;

// Each test below runs once for every row of kSetterCases, on a fresh fixture.
class Setter : public UsbCameraTest, public testing::WithParamInterface<SetterCase> {};

// A closed camera takes the setting as it would be stored after a successful call, but makes no
// transport call and sends no message.
TEST_P(Setter, OnAClosedCameraOnlyStores) {
    const SetterCase& c = GetParam();
    m_camera.m_CameraConfig.*c.member = kOldValue;
    EXPECT_EQ(c.call(m_camera), KZ_SUCCESS);
    EXPECT_EQ(m_camera.GetCameraConfig().*c.member, c.stored);
    EXPECT_EQ(KZSim_CallCount(), 0);
    EXPECT_TRUE(lines().empty());
}

// For the BlackOffset row, the setting goes from -77 to 42 when the transport accepts and stays at
// -77 with any of the four refusals. The order therefore has to be to call the transport first and
// to store afterwards.
TEST_P(Setter, OnAnOpenCameraStoresOnlyWhatTheCameraAccepted) {
    const SetterCase& c = GetParam();
    open_camera();
    for (const ResultCase& r : kResultCases) {
        SCOPED_TRACE(r.text);
        // Log, sink and setting are reset in each round, because the checks below expect exactly
        // one call and one message.
        KZSim_ClearCallLog();
        m_sink.clear();
        m_camera.m_CameraConfig.*c.member = kOldValue;
        // Without an injected result the simulated device accepts the call by itself, so the
        // success round needs none.
        if (r.code != KZUSB_SUCCESS) {
            ASSERT_EQ(KZSim_InjectResult(kUsbCameraIndex, c.function, r.code, 1), 0);
        }

        EXPECT_EQ(c.call(m_camera), r.code == KZUSB_SUCCESS ? KZ_SUCCESS : KZ_FAILURE);
        EXPECT_EQ(m_camera.GetCameraConfig().*c.member, r.code == KZUSB_SUCCESS ? c.stored : kOldValue);

        const std::vector<tagKZSimCall> calls = usb_calls(c.function);
        ASSERT_EQ(calls.size(), 1u);
        const std::vector<int> args = usb_call_args(calls[0]);
        // Checked with an assertion that ends the test, since the range taken below would run past
        // a shorter list.
        ASSERT_GE(args.size(), c.args.size());
        EXPECT_EQ(std::vector<int>(args.begin(), args.begin() + c.args.size()), c.args);

        const auto messages = m_sink.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, printed(c.line, r.text));
        // The caller learns success or failure only; which refusal it was can be told from the
        // code and the text in the message.
        EXPECT_EQ(messages[0].result, r.code) << "the sink gets the raw transport code";
        EXPECT_EQ(messages[0].cameraId, -1) << "through OnMessage";
    }
}

// The row's name becomes part of the test's name, so names have to be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Table, Setter, testing::ValuesIn(kSetterCases),
                         [](const testing::TestParamInfo<SetterCase>& row) { return row.param.name; });

// The pointer is checked before anything is sent or reported, even though the camera is open.
TEST_F(UsbCameraTest, SetBlackLevelsRefusesANullPointer) {
    open_camera();
    EXPECT_EQ(m_camera.SetBlackLevels(nullptr), KZ_FAILURE);
    EXPECT_EQ(KZSim_CallCount(), 0);
    EXPECT_TRUE(lines().empty());
}

// The generic camera lacks these operations, and calling them on an open camera must neither alter
// a setting nor reach the transport. SetFrameTime answers with false, while ModelBasedInit reports
// success because a model without additional steps has nothing to fail.
TEST_F(UsbCameraTest, UnsupportedOperationsChangeAndReportNothing) {
    open_camera();
    const tagKZU_CameraConfig before = m_camera.GetCameraConfig();
    const int values[4] = {1, 2, 3, 4};
    EXPECT_EQ(m_camera.SetExposure(4, 2000), KZ_NOT_SUPPORTED);
    EXPECT_FALSE(m_camera.SetFrameTime(100));
    EXPECT_EQ(m_camera.SetRollingShutter(1), KZ_NOT_SUPPORTED);
    EXPECT_EQ(m_camera.SetSubSampleMode(2), KZ_NOT_SUPPORTED);
    EXPECT_EQ(m_camera.SetRGGBGain(values), KZ_NOT_SUPPORTED);
    EXPECT_EQ(m_camera.SetGainSelection(KZ_GAIN_SELECT_GLOBAL), KZ_NOT_SUPPORTED);
    EXPECT_EQ(m_camera.SetGlobalGain(3), KZ_NOT_SUPPORTED);
    EXPECT_EQ(m_camera.SetAutoMode(7), KZ_NOT_SUPPORTED);
    EXPECT_EQ(m_camera.SetFastAECThreshold(values), KZ_NOT_SUPPORTED);
    EXPECT_EQ(m_camera.SetAECBrightnessTarget(180, 20), KZ_NOT_SUPPORTED);
    EXPECT_EQ(m_camera.SetShutterMode(1), KZ_NOT_SUPPORTED);
    EXPECT_EQ(m_camera.SetZoomMode(tagKZPoint{10, 20}, 11), KZ_NOT_SUPPORTED);
    EXPECT_EQ(m_camera.SetGammaMode(1), KZ_NOT_SUPPORTED);
    // The not-supported code comes back in place of a value, so a caller has to tell it apart from
    // an exposure.
    EXPECT_EQ(m_camera.GetExposureValue(), KZ_NOT_SUPPORTED);
    EXPECT_EQ(m_camera.ModelBasedInit(), KZ_SUCCESS);
    m_camera.UseSWDefaultCameraConfig();
    m_camera.DeriveMaxExposureValue();
    m_camera.validate_exposure();
    // The bytewise comparison covers all settings at once, including those that none of the calls
    // above is named after.
    EXPECT_EQ(std::memcmp(&m_camera.GetCameraConfig(), &before, sizeof before), 0);
    EXPECT_EQ(m_camera.m_nMaxExposure, 100);
    EXPECT_EQ(KZSim_CallCount(), 0);
    EXPECT_TRUE(lines().empty());
}

// ---- The clock ----

// The clock generator's bytes, as the camera's hardware defines them.
struct ClockCase {
    int mhz;
    BYTE bytes[3];
} const kClocks[28] = {
    {7, {0x30, 0x0F, 0x02}},  {8, {0x30, 0x42, 0x8B}},   {9, {0x30, 0x1A, 0x83}},   {10, {0x30, 0x68, 0x8E}},
    {15, {0x32, 0x8E, 0x90}}, {20, {0x30, 0x68, 0x86}},  {25, {0x30, 0xB6, 0x89}},  {30, {0x37, 0xCB, 0x8F}},
    {35, {0x35, 0xD4, 0x0B}}, {40, {0x30, 0x68, 0x82}},  {41, {0x37, 0xB3, 0x89}},  {42, {0x32, 0x9B, 0x85}},
    {43, {0x30, 0x53, 0x81}}, {44, {0x35, 0xB8, 0x07}},  {45, {0x35, 0xE7, 0x09}},  {50, {0x34, 0xB6, 0x89}},
    {55, {0x34, 0xB6, 0x88}}, {60, {0x36, 0xCB, 0x8F}},  {65, {0x36, 0x73, 0x07}},  {70, {0x36, 0xEE, 0x0F}},
    {75, {0x34, 0xAE, 0x05}}, {80, {0x34, 0x68, 0x82}},  {85, {0x31, 0xC0, 0x0F}},  {90, {0x31, 0xCB, 0x8F}},
    {95, {0x31, 0xA3, 0x8B}}, {100, {0x33, 0x68, 0x82}}, {105, {0x36, 0xE7, 0x09}}, {110, {0x36, 0x55, 0x82}},
};

// Index 3 stands for 10 MHz and sends 0x30, 0x68, 0x8E. The index is what gets stored; the
// frequency is only compared with the camera's own table.
TEST_F(UsbCameraTest, SetClockSendsTheTableEntryOfItsIndex) {
    open_camera();
    for (int index = 0; index < 28; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(CKZUSB0000::ClockTable[index].frequencyMHz, kClocks[index].mhz);
        ASSERT_EQ(m_camera.SetClock(index), KZ_SUCCESS);
        // Read inside the loop, because the next index overwrites the clock bytes held by the
        // device.
        const tagKZSimDeviceState state = usb_device_state();
        EXPECT_THAT(state.clock, ElementsAreArray(kClocks[index].bytes));
        EXPECT_EQ(m_camera.GetCurrentClock(), index);
    }
    const std::vector<tagKZSimCall> calls = usb_calls("KZ_TransferControlData");
    ASSERT_EQ(calls.size(), 28u);
    // The call log is not cleared between rounds, so the call at position 3 is the one made for
    // index 3.
    EXPECT_EQ(calls[3].dataLength, 3);
    EXPECT_THAT(std::vector<BYTE>(calls[3].data, calls[3].data + 3), ElementsAre(0x30, 0x68, 0x8E));
}

// The table has 28 entries, so 27 is the last valid index. 28 and -1 fail before any transport
// call, the clock stays at 5, and the refusal is still printed like a failed transfer.
TEST_F(UsbCameraTest, SetClockOnAnOpenCameraRefusesAnIndexPastTheTable) {
    open_camera();
    ASSERT_EQ(m_camera.SetClock(5), KZ_SUCCESS);
    KZSim_ClearCallLog();
    m_sink.clear();
    EXPECT_EQ(m_camera.SetClock(28), KZ_FAILURE);
    EXPECT_EQ(m_camera.SetClock(-1), KZ_FAILURE);
    EXPECT_EQ(m_camera.GetCurrentClock(), 5);
    EXPECT_EQ(KZSim_CallCount(), 0) << "nothing sent";
    EXPECT_THAT(lines(), ElementsAre("[CAM=3]: Set clock index to 28......[FAILURE]",
                                     "[CAM=3]: Set clock index to -1......[FAILURE]"));
}

// ---- The window origin ----

struct OriginCase {
    int model;
    bool registerWrite;  // the start row goes as request 0x94 ...
    int rowIndex;        // ... with this index field
};
// The test sets start row 100 for every model, so the index field lies 12 above the row for Mink
// (112) and 20 above it for Oryx (120). Changing the row in the test means changing these numbers.
// The other models listed use the plain start-row call.
const OriginCase kOriginCases[] = {
    {KZ_MODEL_MINK_MONO, true, 112},  {KZ_MODEL_MINK_COLOR, true, 112}, {KZ_MODEL_ORYX_MONO, true, 120},
    {KZ_MODEL_ORYX_COLOR, true, 120}, {KZ_MODEL_NONE, false, 0},        {KZ_MODEL_LYNX_MONO, false, 0},
    {KZ_MODEL_ZEBU_COLOR, false, 0},  {KZ_MODEL_TAHR_COLOR, false, 0},
};

class Origin : public UsbCameraTest, public testing::WithParamInterface<OriginCase> {};

TEST_P(Origin, ProgramsTheStartRowTheModelsWay) {
    const OriginCase& c = GetParam();
    // Plugged before the camera is opened, with a sensor large enough for column 40 and row 100.
    const tagKZSimCamera sim = kztest::usb_test_camera(256, 256);
    ASSERT_EQ(KZSim_Plug(kUsbCameraIndex, &sim), 0);
    // SetOrigin chooses the way to send the row by this member, so it has to be set first.
    m_camera.m_Model = static_cast<KZCameraModel>(c.model);
    open_camera();

    // The column is the first argument and the row the second, although the row is programmed
    // first.
    EXPECT_EQ(m_camera.SetOrigin(40, 100), KZ_SUCCESS);
    // The configuration keeps the row as asked for, 100, also for models whose index field holds
    // 112 or 120.
    EXPECT_EQ(m_camera.GetCameraConfig().startRow, 100);
    EXPECT_EQ(m_camera.GetCameraConfig().startColumn, 40);
    const tagKZSimDeviceState state = usb_device_state();
    EXPECT_EQ(state.startColumn, 40);
    if (c.registerWrite) {
        const std::vector<tagKZSimCall> calls = usb_calls("KZ_TransferControlData");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_THAT(usb_call_args(calls[0]), ElementsAre(0x94, 1, c.rowIndex, KZUSB_HOST_TO_DEVICE, 0));
        EXPECT_EQ(state.register94[1], c.rowIndex);
        // The two ways exclude each other: a model that writes the register makes no start-row
        // call, and the other branch checks the reverse.
        EXPECT_TRUE(usb_calls("KZ_SetStartRow").empty());
    } else {
        EXPECT_EQ(state.startRow, 100);
        EXPECT_TRUE(usb_calls("KZ_TransferControlData").empty());
    }
    EXPECT_THAT(usb_call_names(),
                ElementsAre(c.registerWrite ? "KZ_TransferControlData" : "KZ_SetStartRow", "KZ_SetStartColumn"));
    EXPECT_THAT(lines(), ElementsAre("[CAM=3]: Set Start Row = 100......[SUCCESS]",
                                     "[CAM=3]: Start Column = 40.......[SUCCESS]"));
}

// The name is built from the model number alone, so a model can appear only once in the table.
INSTANTIATE_TEST_SUITE_P(Models, Origin, testing::ValuesIn(kOriginCases),
                         [](const testing::TestParamInfo<OriginCase>& row) {
                             return "Model" + std::to_string(row.param.model);
                         });

// Row and column are handled one by one: a refusal of one neither stops nor undoes the other, but
// it makes the whole call fail.
TEST_F(UsbCameraTest, SetOriginStoresEachHalfTheCameraAccepted) {
    const tagKZSimCamera sim = kztest::usb_test_camera(256, 256);
    ASSERT_EQ(KZSim_Plug(kUsbCameraIndex, &sim), 0);
    open_camera();
    m_camera.m_CameraConfig.startRow = 7;
    m_camera.m_CameraConfig.startColumn = 8;

    ASSERT_EQ(KZSim_InjectResult(kUsbCameraIndex, "KZ_SetStartRow", KZUSB_NOT_SUPPORTED, 1), 0);
    // The row is refused and keeps 7, the column is still sent and becomes 40.
    EXPECT_EQ(m_camera.SetOrigin(40, 100), KZ_FAILURE);
    EXPECT_EQ(m_camera.GetCameraConfig().startRow, 7);
    EXPECT_EQ(m_camera.GetCameraConfig().startColumn, 40);

    ASSERT_EQ(KZSim_InjectResult(kUsbCameraIndex, "KZ_SetStartColumn", KZUSB_TIME_OUT, 1), 0);
    // Now the row becomes 110 and the refused column keeps the 40 of the call before.
    EXPECT_EQ(m_camera.SetOrigin(50, 110), KZ_FAILURE);
    EXPECT_EQ(m_camera.GetCameraConfig().startRow, 110);
    EXPECT_EQ(m_camera.GetCameraConfig().startColumn, 40);

    EXPECT_THAT(
        lines(),
        ElementsAre("[CAM=3]: Set Start Row = 100......[NOT SUPPORTED]", "[CAM=3]: Start Column = 40.......[SUCCESS]",
                    "[CAM=3]: Set Start Row = 110......[SUCCESS]", "[CAM=3]: Start Column = 50.......[TIME OUT]"));
}

TEST_F(UsbCameraTest, SetOriginOnAClosedCameraOnlyStores) {
    EXPECT_EQ(m_camera.SetOrigin(40, 100), KZ_SUCCESS);
    EXPECT_EQ(m_camera.GetCameraConfig().startRow, 100);
    EXPECT_EQ(m_camera.GetCameraConfig().startColumn, 40);
    EXPECT_EQ(KZSim_CallCount(), 0);
    EXPECT_TRUE(lines().empty());
}

// ---- The frame format ----

class FormatTest : public UsbCameraTest {
protected:
    // The sensor is plugged before the camera opens, and the configuration is stored while it is
    // still closed, so nothing is sent for it. Tests then change single settings directly and call
    // Format to program them.
    void SetUp() override {
        UsbCameraTest::SetUp();
        const tagKZSimCamera sim = kztest::usb_test_camera(1280, 1024);
        ASSERT_EQ(KZSim_Plug(kUsbCameraIndex, &sim), 0);
        tagKZU_CameraConfig config{};
        config.width = 1280;
        config.height = 1024;
        config.bitDepth = 8;
        config.subsample = 2;
        config.frameTime = 55;
        config.exposureValue = 300;
        m_camera.SetCameraConfig(config);
        open_camera();
    }
};

// The window ends are inclusive: 1024 rows from 0 end at 1023, 1280 columns at 1279. Subsampling
// by 2 gives a snap of 640 by 512, and at one byte per sample 327680 bytes.
TEST_F(FormatTest, ProgramsTheWindowAndSizesTheSnap) {
    EXPECT_EQ(m_camera.Format(), KZ_SUCCESS);
    const std::vector<tagKZSimCall> windows = usb_calls("KZ_InitWindowMode");
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_THAT(usb_call_args(windows[0]), ElementsAre(0, 1023, 0, 1279, 55, 300));
    EXPECT_EQ(m_camera.GetSnapSize().cx, 640);
    EXPECT_EQ(m_camera.GetSnapSize().cy, 512);
    EXPECT_EQ(m_camera.m_nFrameBytes, 327680);
    // The window is programmed before the exposure, yet its line is printed after the exposure's.
    // Calls and lines are therefore compared as two separate sequences.
    EXPECT_THAT(usb_call_names(), ElementsAre("KZ_SetPixelDepth", "KZ_InitWindowMode", "KZ_SetExposureValue"));
    EXPECT_THAT(lines(), ElementsAre("[CAM=3]: pixel depth to 8......[SUCCESS]",
                                     "[CAM=3]: Set Exposure_Value = 300......[SUCCESS]",
                                     "[CAM=3]: KZ_InitWindowMode(3,0,1023,0,1279,55,300)......[SUCCESS]"));
}

// 640 * 512 samples of two bytes make 655360 bytes. Twelve-bit samples are not packed.
TEST_F(FormatTest, CountsTwoBytesPerSampleAboveEightBits) {
    m_camera.m_CameraConfig.bitDepth = 12;
    EXPECT_EQ(m_camera.Format(), KZ_SUCCESS);
    EXPECT_EQ(m_camera.m_nFrameBytes, 655360);
    EXPECT_EQ(usb_device_state().pixelDepth, 12);
}

// The last row is 50 + 480 - 1 = 529 and the last column 100 + 640 - 1 = 739. The start shifts the
// window but has no influence on the snap size.
TEST_F(FormatTest, WindowOffTheOriginEndsWhereItsSizeSays) {
    m_camera.m_CameraConfig.startColumn = 100;
    m_camera.m_CameraConfig.startRow = 50;
    m_camera.SetSize(640, 480);
    m_camera.m_CameraConfig.subsample = 1;
    EXPECT_EQ(m_camera.Format(), KZ_SUCCESS);
    EXPECT_THAT(usb_call_args(usb_calls("KZ_InitWindowMode").at(0)), ElementsAre(50, 529, 100, 739, 55, 300));
    EXPECT_EQ(m_camera.GetSnapSize().cx, 640);
    EXPECT_EQ(m_camera.GetSnapSize().cy, 480);
}

// Factors 0 and -2 behave like 1, which also keeps a zero from ending up as a divisor.
TEST_F(FormatTest, ASubsampleFactorBelowOneReadsTheWholeWindow) {
    for (int factor : {1, 0, -2}) {
        SCOPED_TRACE(factor);
        m_camera.m_CameraConfig.subsample = factor;
        // Reset in each round, so that the size left by the factor before cannot satisfy the
        // checks.
        m_camera.m_SnapSize = {1, 1};
        EXPECT_EQ(m_camera.Format(), KZ_SUCCESS);
        EXPECT_EQ(m_camera.GetSnapSize().cx, 1280);
        EXPECT_EQ(m_camera.GetSnapSize().cy, 1024);
        EXPECT_EQ(m_camera.m_nFrameBytes, 1280 * 1024);
    }
}

// Plain int arithmetic would overflow here. The row end, INT_MAX - 10 + INT_MAX - 1, is held at
// INT_MAX; the column end, INT_MIN + INT_MIN - 1, at INT_MIN; and the byte count, a negative
// product doubled for 12 bits, at INT_MIN.
TEST_F(FormatTest, WindowEndsAndFrameBytesSaturateAtTheEndsOfTheRange) {
    m_camera.m_CameraConfig.startRow = INT_MAX - 10;
    m_camera.m_CameraConfig.startColumn = INT_MIN;
    m_camera.SetSize(INT_MIN, INT_MAX);
    m_camera.m_CameraConfig.subsample = 1;
    m_camera.m_CameraConfig.bitDepth = 12;
    EXPECT_EQ(m_camera.Format(), KZ_FAILURE) << "the camera refuses what lies off its sensor";
    EXPECT_THAT(usb_call_args(usb_calls("KZ_InitWindowMode").at(0)),
                ElementsAre(INT_MAX - 10, INT_MAX, INT_MIN, INT_MIN, 55, 300));
    EXPECT_EQ(m_camera.m_nFrameBytes, INT_MIN) << "INT_MIN x INT_MAX samples";
}

// The depth comes first, and its refusal ends Format at once: no window, no exposure, and the snap
// size stays as it was.
TEST_F(FormatTest, ARefusedDepthEndsBeforeTheWindow) {
    ASSERT_EQ(KZSim_InjectResult(kUsbCameraIndex, "KZ_SetPixelDepth", KZUSB_FAILURE, 1), 0);
    EXPECT_EQ(m_camera.Format(), KZ_FAILURE);
    EXPECT_THAT(usb_call_names(), ElementsAre("KZ_SetPixelDepth"));
    EXPECT_EQ(m_camera.GetSnapSize().cx, 0);
    EXPECT_THAT(lines(), ElementsAre("[CAM=3]: pixel depth to 8......[FAILURE]"));
}

// Unlike a refused depth, a refused window does not end Format. Size, byte count and exposure are
// still handled, and the failure shows in the result and in the last line.
TEST_F(FormatTest, ARefusedWindowStillSizesTheSnapAndSetsTheExposure) {
    ASSERT_EQ(KZSim_InjectResult(kUsbCameraIndex, "KZ_InitWindowMode", KZUSB_TIME_OUT, 1), 0);
    ASSERT_EQ(KZSim_InjectResult(kUsbCameraIndex, "KZ_SetExposureValue", KZUSB_FAILURE, 1), 0);
    EXPECT_EQ(m_camera.Format(), KZ_FAILURE);
    EXPECT_EQ(m_camera.GetSnapSize().cx, 640);
    EXPECT_EQ(m_camera.m_nFrameBytes, 327680);
    EXPECT_THAT(lines(), ElementsAre("[CAM=3]: pixel depth to 8......[SUCCESS]",
                                     "[CAM=3]: Set Exposure_Value = 300......[FAILURE]",
                                     "[CAM=3]: KZ_InitWindowMode(3,0,1023,0,1279,55,300)......[TIME OUT]"));
    // The third message is the window's. It carries the window's own code, not that of the
    // exposure refused in between.
    EXPECT_EQ(m_sink.messages()[2].result, KZUSB_TIME_OUT);
}

// ---- Sensor initialisation ----

TEST_F(FormatTest, InitCameraProgramsTheSensorInOrderAndSkipsWhatItCannotDo) {
    m_camera.m_CameraConfig.clockIndex = 9;
    m_camera.m_CameraConfig.blackOffset = 70;
    m_camera.m_CameraConfig.vertBlanking = 20;
    m_camera.m_CameraConfig.horiBlanking = 30;
    // The clock is sent as a control transfer, so this refusal hits the clock step; the next one
    // hits the black offset.
    ASSERT_EQ(KZSim_InjectResult(kUsbCameraIndex, "KZ_TransferControlData", KZUSB_FAILURE, 1), 0);
    ASSERT_EQ(KZSim_InjectResult(kUsbCameraIndex, "KZ_SetBlackOffset", KZUSB_NOT_SUPPORTED, 1), 0);

    EXPECT_EQ(m_camera.InitCamera(), KZ_SUCCESS) << "later steps' failures only show in their lines";
    // The first three calls are Format's. The gain steps leave no trace here, since the generic
    // camera does not support them and they neither send nor print.
    EXPECT_THAT(usb_call_names(),
                ElementsAre("KZ_SetPixelDepth", "KZ_InitWindowMode", "KZ_SetExposureValue", "KZ_TransferControlData",
                            "KZ_SetBlackOffset", "KZ_SetVerticalBlanking", "KZ_SetHorizontalBlanking"));
    EXPECT_THAT(lines(), ElementsAre("[CAM=3]: pixel depth to 8......[SUCCESS]",
                                     "[CAM=3]: Set Exposure_Value = 300......[SUCCESS]",
                                     "[CAM=3]: KZ_InitWindowMode(3,0,1023,0,1279,55,300)......[SUCCESS]",
                                     "[CAM=3]: Set clock index to 9......[FAILURE]",
                                     "[CAM=3]: Set black offset to 70......[NOT SUPPORTED]",
                                     "[CAM=3]: Set Vertical_Blanking = 20......[SUCCESS]",
                                     "[CAM=3]: Set Horizontal_Blanking = 30......[SUCCESS]"));
    const tagKZSimDeviceState state = usb_device_state();
    // The blanking values reached the device although the two steps before them had been refused.
    EXPECT_EQ(state.verticalBlanking, 20);
    EXPECT_EQ(state.horizontalBlanking, 30);
}

// The exposure call still belongs to Format, which finishes its work after a refused window. No
// clock call follows, so InitCamera has stopped there.
TEST_F(FormatTest, InitCameraStopsWhenTheFormatFails) {
    ASSERT_EQ(KZSim_InjectResult(kUsbCameraIndex, "KZ_InitWindowMode", KZUSB_FAILURE, 1), 0);
    EXPECT_EQ(m_camera.InitCamera(), KZ_FAILURE);
    EXPECT_THAT(usb_call_names(), ElementsAre("KZ_SetPixelDepth", "KZ_InitWindowMode", "KZ_SetExposureValue"));
}

// ---- The models' replacements of the slots ----

// A model that replaces every slot the generic operations call and records
// each call with its values. Every replacement refuses, which the callers
// must put up with; with m_failFormat its Format refuses before programming.
class SlotModel : public CKZUSB0000 {
public:
    using CKZUSB0000::CKZUSB0000;

    // Records itself and then runs the generic Format, whose transport calls are therefore real.
    // That one sets the exposure through the virtual slot, so the call lands in SetExposureValue
    // below.
    KZResult Format() override {
        record("Format", {});
        return m_failFormat ? KZ_FAILURE : CKZUSB0000::Format();
    }
    KZResult ModelBasedInit() override { return record("ModelBasedInit", {}); }
    KZResult ArmTriggerWait() override { return record("ArmTriggerWait", {}); }
    KZResult SetExposureValue(int v) override { return record("SetExposureValue", {v}); }
    KZResult SetBlackOffset(int v) override { return record("SetBlackOffset", {v}); }
    // Reads four values, so the caller has to pass a pointer to at least four ints.
    KZResult SetRGGBGain(const int* p) override { return record("SetRGGBGain", {p[0], p[1], p[2], p[3]}); }
    KZResult SetGlobalGain(int v) override { return record("SetGlobalGain", {v}); }
    KZResult SetVerticalBlanking(int v) override { return record("SetVerticalBlanking", {v}); }
    KZResult SetHorizontalBlanking(int v) override { return record("SetHorizontalBlanking", {v}); }
    KZResult SetClock(int v) override { return record("SetClock", {v}); }

    std::vector<std::string> m_calls;
    // Chosen per test. With false, the result of the generic Format is passed on.
    bool m_failFormat = false;

private:
    // Writes the name and the values separated by blanks, such as "SetRGGBGain 11 12 13 14", and
    // returns KZ_FAILURE so that each replacement can hand its result straight on.
    KZResult record(const char* name, std::initializer_list<int> values) {
        std::ostringstream call;
        call << name;
        for (int v : values) {
            call << ' ' << v;
        }
        m_calls.push_back(call.str());
        return KZ_FAILURE;
    }
};

class ModelSlotTest : public UsbCameraTest {
protected:
    // Sets up m_model, a second camera object on the fixture's index; the fixture's own m_camera
    // is not opened here. The values handed to the slots all differ, so a value passed to the
    // wrong slot would be noticed.
    void SetUp() override {
        UsbCameraTest::SetUp();
        tagKZU_CameraConfig config{};
        config.width = 16;
        config.height = 12;
        config.bitDepth = 8;
        config.subsample = 1;
        config.frameTime = 55;
        config.exposureValue = 300;
        config.clockIndex = 9;
        config.globalGain = 4;
        const int gains[4] = {11, 12, 13, 14};
        std::memcpy(config.rggbGain, gains, sizeof gains);
        config.blackOffset = 70;
        config.vertBlanking = 20;
        config.horiBlanking = 30;
        m_model.SetCameraConfig(config);
        m_model.SetEventHandle(&m_sink);
        ASSERT_EQ(m_model.Open(), KZ_SUCCESS);
        // Opening leaves a call and a message behind; both logs are emptied so that tests see what
        // they cause themselves.
        KZSim_ClearCallLog();
        m_sink.clear();
    }

    SlotModel m_model{kUsbCameraIndex};
};

// The exposure comes right after "Format" because the generic Format sets it, and ModelBasedInit
// comes last, after all settings. The replaced slots send nothing, so only depth and window reach
// the transport.
TEST_F(ModelSlotTest, InitCameraProgramsThroughTheModelsSlots) {
    EXPECT_EQ(m_model.InitCamera(), KZ_SUCCESS) << "the refused steps after the format are ignored";
    EXPECT_THAT(m_model.m_calls, ElementsAre("Format", "SetExposureValue 300", "SetClock 9", "SetGlobalGain 4",
                                             "SetRGGBGain 11 12 13 14", "SetBlackOffset 70", "SetVerticalBlanking 20",
                                             "SetHorizontalBlanking 30", "ModelBasedInit"));
    EXPECT_THAT(usb_call_names(), ElementsAre("KZ_SetPixelDepth", "KZ_InitWindowMode"));
    EXPECT_THAT(lines(), ElementsAre("[CAM=3]: pixel depth to 8......[SUCCESS]",
                                     "[CAM=3]: KZ_InitWindowMode(3,0,11,0,15,55,300)......[SUCCESS]"));
}

// Format is the one step whose failure counts: none of the other slots is called afterwards, and
// nothing is sent.
TEST_F(ModelSlotTest, InitCameraEndsWhenTheModelsFormatFails) {
    m_model.m_failFormat = true;
    EXPECT_EQ(m_model.InitCamera(), KZ_FAILURE);
    EXPECT_THAT(m_model.m_calls, ElementsAre("Format"));
    EXPECT_EQ(KZSim_CallCount(), 0);
}

TEST_F(ModelSlotTest, AnArmedSnapWaitsThroughTheModelsTriggerWait) {
    // Format has to come first, as it works out the frame size: 16 * 12 samples of one byte make
    // 192 bytes.
    ASSERT_EQ(m_model.Format(), KZ_SUCCESS);
    m_model.m_calls.clear();
    KZSim_ClearCallLog();
    // Starts from the current configuration, so that arming the trigger changes that one setting
    // and keeps the window just programmed.
    tagKZU_CameraConfig config = m_model.GetCameraConfig();
    config.armTrigger = 1;
    m_model.SetCameraConfig(config);

    BYTE frame[16 * 12];
    // Starts at -1, so that a byte count that was never written cannot pass for a result.
    int bytes = -1;
    EXPECT_EQ(m_model.snap_sync(frame, bytes), KZ_SUCCESS) << "the wait's result is ignored";
    // The trigger wait goes through the virtual slot, and although the replacement refuses, the
    // image is still fetched.
    EXPECT_THAT(m_model.m_calls, ElementsAre("ArmTriggerWait"));
    EXPECT_THAT(usb_call_names(), ElementsAre("KZ_SnapBulkImage"));
    EXPECT_EQ(bytes, 16 * 12);
}

TEST_F(UsbCameraTest, SetDualBufferHandsTheTwoBuffersToTheTransport) {
    open_camera();
    BYTE first[8];
    BYTE second[8];
    m_camera.SetDualBuffer(first, second);
    const tagKZSimDeviceState state = usb_device_state();
    // The device keeps the addresses in the order given. Here they are just compared; for real
    // snaps the buffers would have to live as long as the device may write to them.
    EXPECT_EQ(state.imageBuffers[0], reinterpret_cast<UINT_PTR>(first));
    EXPECT_EQ(state.imageBuffers[1], reinterpret_cast<UINT_PTR>(second));
    EXPECT_TRUE(lines().empty());
}

}  // namespace
