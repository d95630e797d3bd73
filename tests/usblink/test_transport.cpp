// Results and device effects of the transport's calls, one camera at a time.
#include "sim_fixture.h"
#include "temp_path.h"

#include <cstdio>
#include <functional>
#include <string>

namespace {

// Every function with valid arguments, as a row: its name, a call on an index,
// and whether it blocks on an open camera (those are covered by the blocking
// tests).
struct FunctionCase {
    // Rows are matched to KZSim_FunctionName by position, so this has to be the exact name of the
    // function called.
    const char* name;
    std::function<int(int)> call;
    // When true, the call would hang a test that makes it on an open camera, unless something else
    // ends its wait or its stream.
    bool blocks;
};

// Shared by the rows that need memory. The largest snap in the table, 8 x 6 at depth 12, needs 96
// bytes of it.
BYTE g_frame[64 * 64 * 2];
int g_received;
BYTE g_reply[16];

// The rows stand in the order of the simulator's function numbers, 0 to 31, and a new function
// needs its row at the matching place. The firmware path is copied into its lambda, so that row
// doesn't depend on the caller's string.
std::vector<FunctionCase> function_cases(const std::string& firmwareFile) {
    return {
        {"KZ_OpenCamera", [](int i) { return KZ_OpenCamera(i, "Ezusb-0"); }, false},
        {"KZ_CloseCamera", [](int i) { return KZ_CloseCamera(i); }, false},
        {"KZ_TransferControlData", [](int i) { return KZ_TransferControlData(i, 0xE7, 0, 0, 1, 16, g_reply); }, false},
        {"KZ_TransferFirmware", [firmwareFile](int i) { return KZ_TransferFirmware(i, firmwareFile.c_str(), 0); },
         false},
        {"KZ_SetPixelDepth", [](int i) { return KZ_SetPixelDepth(i, 12); }, false},
        {"KZ_InitWindowMode", [](int i) { return KZ_InitWindowMode(i, 0, 7, 0, 9, 0, 100); }, false},
        {"KZ_SetStartRow", [](int i) { return KZ_SetStartRow(i, 2); }, false},
        {"KZ_SetStartColumn", [](int i) { return KZ_SetStartColumn(i, 3); }, false},
        {"KZ_SetBlackOffset", [](int i) { return KZ_SetBlackOffset(i, 70); }, false},
        {"KZ_SetVerticalBlanking", [](int i) { return KZ_SetVerticalBlanking(i, 25); }, false},
        {"KZ_SetHorizontalBlanking", [](int i) { return KZ_SetHorizontalBlanking(i, 9); }, false},
        {"KZ_SetColumnOffset", [](int i) { return KZ_SetColumnOffset(i, 4); }, false},
        {"KZ_SetExposureValue", [](int i) { return KZ_SetExposureValue(i, 500); }, false},
        {"KZ_SetFrameTime", [](int i) { return KZ_SetFrameTime(i, 33); }, false},
        {"KZ_SetSubsampleMode", [](int i) { return KZ_SetSubsampleMode(i, 2); }, false},
        {"KZ_SetGlobalShutterMode", [](int i) { return KZ_SetGlobalShutterMode(i, 1); }, false},
        {"KZ_SetGlobalGain", [](int i) { return KZ_SetGlobalGain(i, 0x40); }, false},
        {"KZ_SetAutoModes", [](int i) { return KZ_SetAutoModes(i, 5); }, false},
        {"KZ_SetGammaMode", [](int i) { return KZ_SetGammaMode(i, 1); }, false},
        {"KZ_SetDriverDelay", [](int i) { return KZ_SetDriverDelay(i, 5); }, false},
        {"KZ_SetShutterDelay", [](int i) { return KZ_SetShutterDelay(i, 500); }, false},
        {"KZ_SetBlackLevels", [](int i) { return KZ_SetBlackLevels(i, 70, 70, 70, 70); }, false},
        {"KZ_SetExposure", [](int i) { return KZ_SetExposure(i, 2000, 4, 2000); }, false},
        {"KZ_SetRGBGain", [](int i) { return KZ_SetRGBGain(i, 8, 0, 16); }, false},
        {"KZ_SetAECBrightnessTargets", [](int i) { return KZ_SetAECBrightnessTargets(i, 160, 200); }, false},
        {"KZ_SetZoomMode", [](int i) { return KZ_SetZoomMode(i, 4, 6, 11); }, false},
        {"KZ_SnapBulkImage", [](int i) { return KZ_SnapBulkImage(i, 8, 6, 12, g_frame, &g_received); }, false},
        {"KZ_ArmTriggerWait", [](int i) { return KZ_ArmTriggerWait(i); }, true},
        {"KZ_DisarmTrigger", [](int i) { return KZ_DisarmTrigger(i); }, false},
        {"KZ_SnapBulkLiveStart",
         [](int i) {
             // Local events are enough: the call returns only when the stream has ended or been
             // refused, and nothing here waits on them.
             CEvent e0, e1, e2;
             return KZ_SnapBulkLiveStart(i, 8, 6, 8, g_frame, 0, e0, e1, e2);
         },
         true},
        {"KZ_SnapBulkLiveStop", [](int i) { return KZ_SnapBulkLiveStop(i); }, false},
        {"KZ_SetImageBuffers", [](int i) { return KZ_SetImageBuffers(i, g_frame, g_frame + 64); }, false},
    };
}

class TransportTest : public SimBusTest {
protected:
    // The firmware row needs a file it can open, so one is written before each test. If that
    // fails, the ASSERT keeps the test body from running.
    void SetUp() override {
        SimBusTest::SetUp();
        m_firmware = kztest::process_temp_path("usblink_firmware.hex");
        std::FILE* file = std::fopen(m_firmware.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // A lone Intel HEX end-of-file record: byte count 00, address 0000, type 01, checksum FF.
        std::fputs(":00000001FF\n", file);
        std::fclose(file);
    }
    void TearDown() override {
        std::remove(m_firmware.c_str());
        SimBusTest::TearDown();
    }
    std::string m_firmware;
};

TEST_F(TransportTest, EveryFunctionIsLoggedUnderItsOwnName) {
    const std::vector<FunctionCase> cases = function_cases(m_firmware);
    // The loop below pairs rows with numbers, so a missing or extra row has to stop the test here.
    ASSERT_EQ(cases.size(), 32u);
    for (std::size_t n = 0; n < cases.size(); ++n) {
        SCOPED_TRACE(cases[n].name);
        EXPECT_STREQ(KZSim_FunctionName(static_cast<int>(n)), cases[n].name);
        // Cleared for each row so that exactly one entry can remain: the call must log itself and
        // not log further functions on its way.
        KZSim_ClearCallLog();
        cases[n].call(5);  // an empty index: fails without blocking
        ASSERT_EQ(KZSim_CallCount(), 1);
        tagKZSimCall call{};
        ASSERT_EQ(KZSim_GetCall(0, &call), 0);
        EXPECT_STREQ(call.function, cases[n].name);
        EXPECT_EQ(call.index, 5);
        EXPECT_EQ(KZSim_CountCalls(cases[n].name, 5), 1);
    }
    EXPECT_EQ(KZSim_FunctionName(32), nullptr);
    EXPECT_EQ(KZSim_FunctionName(-1), nullptr);
}

TEST_F(TransportTest, EveryFunctionFailsWithoutAnOpenCamera) {
    const std::vector<FunctionCase> cases = function_cases(m_firmware);
    // -1 and 16 lie just outside the bus, and 7 is a real index with nothing plugged in. The
    // blocking rows can be called here as well, because they fail before they wait.
    for (const FunctionCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(-1), KZUSB_FAILURE) << "below the bus";
        EXPECT_EQ(c.call(16), KZUSB_FAILURE) << "above the bus";
        EXPECT_EQ(c.call(7), KZUSB_FAILURE) << "empty index";
        // Index 0 holds a closed camera, and opening it would succeed, so that one row is left
        // out.
        if (std::string(c.name) != "KZ_OpenCamera") {
            EXPECT_EQ(c.call(0), KZUSB_FAILURE) << "closed camera";
        }
    }
    EXPECT_EQ(device_state(0).open, 0);
}

TEST_F(TransportTest, EveryNonBlockingFunctionSucceedsOnAnOpenCamera) {
    plug_open(2, small_camera(8));
    for (const FunctionCase& c : function_cases(m_firmware)) {
        // KZ_CloseCamera is the second row, so running it in place would make the rows after it
        // fail. It is tested last instead.
        if (c.blocks || std::string(c.name) == "KZ_CloseCamera") {
            continue;
        }
        SCOPED_TRACE(c.name);
        // KZ_DisarmTrigger and KZ_SnapBulkLiveStop pass here too, although nothing is armed or
        // streaming.
        EXPECT_EQ(c.call(2), KZUSB_SUCCESS);
    }
    EXPECT_EQ(KZ_CloseCamera(2), KZUSB_SUCCESS);
    EXPECT_EQ(KZ_CloseCamera(2), KZUSB_FAILURE) << "already closed";
}

TEST_F(TransportTest, OpeningAnOpenCameraSucceedsAndKeepsItsFrameCount) {
    plug_open(2, small_camera(7));
    // Takes frame 0 and moves the counter to 1, which gives the second open something to disturb.
    EXPECT_EQ(KZ_SnapBulkImage(2, 8, 6, 8, g_frame, &g_received), 0);
    EXPECT_EQ(KZ_OpenCamera(2, "Ezusb-0"), 0);
    EXPECT_EQ(device_state(2).frameCounter, 1u) << "a second open changes nothing";
    ASSERT_EQ(KZ_CloseCamera(2), 0);
    ASSERT_EQ(KZ_OpenCamera(2, "Ezusb-0"), 0);
    EXPECT_EQ(device_state(2).frameCounter, 0u) << "opening a closed camera restarts the numbering";
    // A null name fails even though the camera is open, and the log stores it as empty text.
    EXPECT_EQ(KZ_OpenCamera(2, nullptr), KZUSB_FAILURE);
    EXPECT_STREQ(last_call("KZ_OpenCamera").text, "");
    KZ_OpenCamera(2, "Ezusb-0");
    EXPECT_STREQ(last_call("KZ_OpenCamera").text, "Ezusb-0");
}

// Each setter's value, read back from the device state.
struct SetterCase {
    const char* name;
    std::function<int(int)> call;
    std::function<bool(const tagKZSimDeviceState&)> stored;
};

TEST_F(TransportTest, SettersStoreTheirValues) {
    // Setters with several arguments get values that mostly differ, such as 70, 71, 72 and 73, so
    // that swapped arguments would show.
    const SetterCase cases[] = {
        {"pixel depth 12", [](int i) { return KZ_SetPixelDepth(i, 12); },
         [](const tagKZSimDeviceState& s) { return s.pixelDepth == 12; }},
        {"pixel depth -12", [](int i) { return KZ_SetPixelDepth(i, -12); },
         [](const tagKZSimDeviceState& s) { return s.pixelDepth == -12; }},
        {"window", [](int i) { return KZ_InitWindowMode(i, 1, 10, 2, 15, 33, 700); },
         [](const tagKZSimDeviceState& s) {
             // Setting the window also sets the frame time and the exposure, so all six arguments
             // are checked.
             return s.firstRow == 1 && s.lastRow == 10 && s.firstColumn == 2 && s.lastColumn == 15 &&
                    s.frameTime == 33 && s.exposure == 700;
         }},
        {"start row", [](int i) { return KZ_SetStartRow(i, 11); },
         [](const tagKZSimDeviceState& s) { return s.startRow == 11; }},
        {"start column", [](int i) { return KZ_SetStartColumn(i, 15); },
         [](const tagKZSimDeviceState& s) { return s.startColumn == 15; }},
        {"black offset", [](int i) { return KZ_SetBlackOffset(i, -3); },
         [](const tagKZSimDeviceState& s) { return s.blackOffset == -3; }},
        {"vertical blanking", [](int i) { return KZ_SetVerticalBlanking(i, 25); },
         [](const tagKZSimDeviceState& s) { return s.verticalBlanking == 25; }},
        {"horizontal blanking", [](int i) { return KZ_SetHorizontalBlanking(i, 7); },
         [](const tagKZSimDeviceState& s) { return s.horizontalBlanking == 7; }},
        {"column offset", [](int i) { return KZ_SetColumnOffset(i, 5); },
         [](const tagKZSimDeviceState& s) { return s.columnOffset == 5; }},
        {"exposure value", [](int i) { return KZ_SetExposureValue(i, 1234); },
         [](const tagKZSimDeviceState& s) { return s.exposureValue == 1234 && s.exposure == 1234; }},
        {"frame time", [](int i) { return KZ_SetFrameTime(i, 40); },
         [](const tagKZSimDeviceState& s) { return s.frameTime == 40; }},
        {"subsample", [](int i) { return KZ_SetSubsampleMode(i, 12); },
         [](const tagKZSimDeviceState& s) { return s.subsampleMode == 12; }},
        {"shutter mode", [](int i) { return KZ_SetGlobalShutterMode(i, 1); },
         [](const tagKZSimDeviceState& s) { return s.globalShutterMode == 1; }},
        {"global gain", [](int i) { return KZ_SetGlobalGain(i, 0x35); },
         [](const tagKZSimDeviceState& s) { return s.globalGain == 0x35; }},
        {"auto modes", [](int i) { return KZ_SetAutoModes(i, 4); },
         [](const tagKZSimDeviceState& s) { return s.autoModes == 4; }},
        {"gamma", [](int i) { return KZ_SetGammaMode(i, 1); },
         [](const tagKZSimDeviceState& s) { return s.gammaMode == 1; }},
        {"driver delay", [](int i) { return KZ_SetDriverDelay(i, 5); },
         [](const tagKZSimDeviceState& s) { return s.driverDelay == 5; }},
        {"shutter delay", [](int i) { return KZ_SetShutterDelay(i, 500); },
         [](const tagKZSimDeviceState& s) { return s.shutterDelay == 500; }},
        {"black levels", [](int i) { return KZ_SetBlackLevels(i, 70, 71, 72, 73); },
         [](const tagKZSimDeviceState& s) {
             return s.blackLevels[0] == 70 && s.blackLevels[1] == 71 && s.blackLevels[2] == 72 &&
                    s.blackLevels[3] == 73;
         }},
        {"exposure", [](int i) { return KZ_SetExposure(i, 2000, 4, 1999); },
         [](const tagKZSimDeviceState& s) {
             // The first of the three values becomes the current exposure as well, as the single
             // value of KZ_SetExposureValue does above.
             return s.exposureTriple[0] == 2000 && s.exposureTriple[1] == 4 && s.exposureTriple[2] == 1999 &&
                    s.exposure == 2000;
         }},
        {"RGB gain", [](int i) { return KZ_SetRGBGain(i, 8, 0, 16); },
         [](const tagKZSimDeviceState& s) { return s.rgbGain[0] == 8 && s.rgbGain[1] == 0 && s.rgbGain[2] == 16; }},
        {"AEC targets", [](int i) { return KZ_SetAECBrightnessTargets(i, 160, 200); },
         [](const tagKZSimDeviceState& s) { return s.aecTargets[0] == 160 && s.aecTargets[1] == 200; }},
        {"zoom", [](int i) { return KZ_SetZoomMode(i, 4, 6, 11); },
         [](const tagKZSimDeviceState& s) { return s.zoom[0] == 4 && s.zoom[1] == 6 && s.zoom[2] == 11; }},
        {"image buffers", [](int i) { return KZ_SetImageBuffers(i, g_frame, g_frame + 64); },
         [](const tagKZSimDeviceState& s) {
             // The state holds the buffer addresses as integers, so only the addresses are
             // compared.
             return s.imageBuffers[0] == reinterpret_cast<UINT_PTR>(g_frame) &&
                    s.imageBuffers[1] == reinterpret_cast<UINT_PTR>(g_frame + 64);
         }},
    };
    // One camera serves all rows and settings pile up on it, so each check looks only at the
    // fields of its own setter. Start row 11 and start column 15 have to lie on its sensor.
    plug_open(3, small_camera(8));
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(3), KZUSB_SUCCESS);
        EXPECT_TRUE(c.stored(device_state(3)));
    }
}

TEST_F(TransportTest, PowerOnStateHoldsTheWholeSensorAtReferenceBrightness) {
    // 20 columns and 14 rows make the last column 19 and the last row 13: the window's ends are
    // inclusive and count from 0.
    tagKZSimCamera camera = small_camera(2, 20, 14);
    // The power-on exposure and global gain are taken from these two fields.
    camera.referenceExposure = 1500;
    camera.unityGain = 0x40;
    ASSERT_EQ(KZSim_Plug(4, &camera), 0);
    const tagKZSimDeviceState s = device_state(4);
    EXPECT_EQ(s.plugged, 1);
    EXPECT_EQ(s.open, 0);
    EXPECT_EQ(s.pixelDepth, 8);
    EXPECT_EQ(s.firstRow, 0);
    EXPECT_EQ(s.lastRow, 13);
    EXPECT_EQ(s.firstColumn, 0);
    EXPECT_EQ(s.lastColumn, 19);
    EXPECT_EQ(s.exposure, 1500);
    EXPECT_EQ(s.globalGain, 0x40);
    // An empty index still yields a state, marked as not plugged.
    EXPECT_EQ(device_state(9).plugged, 0);
}

TEST_F(TransportTest, BadSetterArgumentsFailAndChangeNothing) {
    plug_open(3, small_camera(8, 16, 12));
    const tagKZSimDeviceState before = device_state(3);
    EXPECT_EQ(KZ_SetPixelDepth(3, 10), KZUSB_FAILURE);
    EXPECT_EQ(KZ_SetPixelDepth(3, 16), KZUSB_FAILURE);
    EXPECT_EQ(KZ_SetGammaMode(3, 2), KZUSB_FAILURE);
    // On a sensor of 16 x 12 the last valid column is 15 and the last valid row 11. Each bad
    // window breaks one bound and keeps the others valid, so a missing check can't hide behind
    // another.
    EXPECT_EQ(KZ_InitWindowMode(3, 0, 12, 0, 15, 0, 1), KZUSB_FAILURE) << "last row off the sensor";
    EXPECT_EQ(KZ_InitWindowMode(3, 0, 11, 0, 16, 0, 1), KZUSB_FAILURE) << "last column off the sensor";
    EXPECT_EQ(KZ_InitWindowMode(3, 5, 4, 0, 15, 0, 1), KZUSB_FAILURE) << "rows reversed";
    EXPECT_EQ(KZ_InitWindowMode(3, 0, 11, -1, 15, 0, 1), KZUSB_FAILURE) << "column before the sensor";
    EXPECT_EQ(KZ_SetStartRow(3, 12), KZUSB_FAILURE);
    EXPECT_EQ(KZ_SetStartColumn(3, -1), KZUSB_FAILURE);
    const tagKZSimDeviceState after = device_state(3);
    // Compares every byte of the two states, so a change to any field is caught, even one that the
    // failed setter has nothing to do with.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    // The largest window allowed shows that the checks above refuse only what is past the edge.
    EXPECT_EQ(KZ_InitWindowMode(3, 0, 11, 0, 15, 0, 1), KZUSB_SUCCESS) << "the whole sensor";
}

TEST_F(TransportTest, SnapArgumentsAreChecked) {
    plug_open(3, small_camera(8));
    // Starts at 7 so that the 0 below proves that a refused snap clears the count.
    int received = 7;
    EXPECT_EQ(KZ_SnapBulkImage(3, 8, 6, 8, nullptr, &received), KZUSB_FAILURE);
    EXPECT_EQ(received, 0);
    EXPECT_EQ(KZ_SnapBulkImage(3, 8, 6, 8, g_frame, nullptr), KZUSB_FAILURE);
    // A size must be at least 1 in each direction, and a width of 8193 is too large.
    EXPECT_EQ(KZ_SnapBulkImage(3, 0, 6, 8, g_frame, &received), KZUSB_FAILURE);
    EXPECT_EQ(KZ_SnapBulkImage(3, 8, -1, 8, g_frame, &received), KZUSB_FAILURE);
    EXPECT_EQ(KZ_SnapBulkImage(3, 8193, 1, 8, g_frame, &received), KZUSB_FAILURE);
    EXPECT_EQ(device_state(3).frameCounter, 0u) << "no frame was taken";
    // 8 x 6 gives 48 bytes at depth 8, and twice that, 96, at depth 12, where a sample takes two
    // bytes.
    EXPECT_EQ(KZ_SnapBulkImage(3, 8, 6, 8, g_frame, &received), KZUSB_SUCCESS);
    EXPECT_EQ(received, 48);
    EXPECT_EQ(KZ_SnapBulkImage(3, 8, 6, 12, g_frame, &received), KZUSB_SUCCESS);
    EXPECT_EQ(received, 96);
    EXPECT_EQ(last_call("KZ_SnapBulkImage").bytes, 96);
}

// ---------------------------------------------------------------------------
// Vendor requests
// ---------------------------------------------------------------------------

TEST_F(TransportTest, TextRequestsReturnTheCamerasSixteenBytes) {
    tagKZSimCamera camera = small_camera(2);
    std::memcpy(camera.serial, "LXC-0123456789AB", 16);  // all 16 bytes used, no terminator
    ASSERT_EQ(KZSim_Plug(3, &camera), 0);
    ASSERT_EQ(KZ_OpenCamera(3, "Ezusb-0"), 0);

    // Twice the length of the reply and filled with a pattern, so a terminator written after byte
    // 15 would show at buffer[16].
    BYTE buffer[32];
    std::memset(buffer, 0xAA, sizeof buffer);
    EXPECT_EQ(KZ_TransferControlData(3, 0xE7, 0, 0, KZUSB_DEVICE_TO_HOST, 16, buffer), 0);
    EXPECT_EQ(std::memcmp(buffer, "LXC-0123456789AB", 16), 0);
    EXPECT_EQ(buffer[16], 0xAA) << "nothing appended";
    const tagKZSimCall call = last_call("KZ_TransferControlData");
    EXPECT_EQ(call.bytes, 16);
    ASSERT_EQ(call.dataLength, 16);
    EXPECT_EQ(std::memcmp(call.data, buffer, 16), 0);

    // Zeroing removes the serial, so the match below can only come from the firmware text.
    std::memset(buffer, 0, sizeof buffer);
    EXPECT_EQ(KZ_TransferControlData(3, 0xE1, 0, 0, KZUSB_DEVICE_TO_HOST, 16, buffer), 0);
    EXPECT_EQ(std::memcmp(buffer, camera.firmware, 16), 0);

    // A text request is refused when it is sent towards the device or asks for 0 bytes.
    EXPECT_EQ(KZ_TransferControlData(3, 0xE1, 0, 0, KZUSB_HOST_TO_DEVICE, 16, buffer), KZUSB_FAILURE);
    EXPECT_EQ(KZ_TransferControlData(3, 0xE7, 0, 0, KZUSB_DEVICE_TO_HOST, 0, buffer), KZUSB_FAILURE);
}

TEST_F(TransportTest, ClockRequestStoresItsThreeBytes) {
    plug_open(3, small_camera(8));
    BYTE clock[3] = {0x30, 0x68, 0x8E};
    EXPECT_EQ(KZ_TransferControlData(3, 0xE2, 0, 0, KZUSB_HOST_TO_DEVICE, 3, clock), 0);
    tagKZSimDeviceState s = device_state(3);
    EXPECT_EQ(s.clock[0], 0x30);
    EXPECT_EQ(s.clock[1], 0x68);
    EXPECT_EQ(s.clock[2], 0x8E);
    EXPECT_EQ(s.clockWrites, 1);
    const tagKZSimCall call = last_call("KZ_TransferControlData");
    // After the camera's index come request, value, request index, direction and length, so
    // args[4] is the 3 bytes.
    ASSERT_EQ(call.argCount, 5);
    EXPECT_EQ(call.args[0], 0xE2);
    EXPECT_EQ(call.args[4], 3);
    ASSERT_EQ(call.dataLength, 3);
    EXPECT_EQ(std::memcmp(call.data, clock, 3), 0);

    // Two bytes or the wrong direction are refused, and clockWrites stays at 1 because neither
    // write was taken.
    EXPECT_EQ(KZ_TransferControlData(3, 0xE2, 0, 0, KZUSB_HOST_TO_DEVICE, 2, clock), KZUSB_FAILURE);
    EXPECT_EQ(KZ_TransferControlData(3, 0xE2, 0, 0, KZUSB_DEVICE_TO_HOST, 3, clock), KZUSB_FAILURE);
    EXPECT_EQ(device_state(3).clockWrites, 1);
}

TEST_F(TransportTest, CommitAnswersTheCamerasReply) {
    plug_open(3, small_camera(8));
    BYTE reply[4] = {};
    // The 7 is kept in the device state as commitIndex, and the camera answers with its own four
    // bytes.
    EXPECT_EQ(KZ_TransferControlData(3, 0xE4, 0, 7, KZUSB_DEVICE_TO_HOST, 4, reply), 0);
    EXPECT_EQ(std::memcmp(reply, "DONE", 4), 0);
    EXPECT_EQ(device_state(3).commits, 1);
    EXPECT_EQ(device_state(3).commitIndex, 7);

    // A camera that answers FAIL still completes the transfer with result 0. The outcome of a
    // commit lies in the reply, so a caller has to compare the four bytes and can't rely on the
    // return value.
    tagKZSimCamera failing = small_camera(8);
    std::memcpy(failing.commitReply, "FAIL", 4);
    plug_open(4, failing);
    EXPECT_EQ(KZ_TransferControlData(4, 0xE4, 0, 0, KZUSB_DEVICE_TO_HOST, 4, reply), 0);
    EXPECT_EQ(std::memcmp(reply, "FAIL", 4), 0);
    // A length of 3 can't hold the reply, so the request is refused.
    EXPECT_EQ(KZ_TransferControlData(4, 0xE4, 0, 0, KZUSB_DEVICE_TO_HOST, 3, reply), KZUSB_FAILURE);
}

TEST_F(TransportTest, ZeroLengthRegisterWritesAreStored) {
    plug_open(3, small_camera(10));
    // With length 0 the data travels in the request itself: the value names the register and the
    // request index carries its content, here 112 for register 1. Both directions work, since no
    // data bytes follow.
    EXPECT_EQ(KZ_TransferControlData(3, 0x94, 1, 112, KZUSB_HOST_TO_DEVICE, 0, nullptr), 0);
    EXPECT_EQ(KZ_TransferControlData(3, 0x94, 0x2D, 0x08, KZUSB_DEVICE_TO_HOST, 0, nullptr), 0);
    EXPECT_EQ(KZ_TransferControlData(3, 0x9C, 8, 0x0C, KZUSB_DEVICE_TO_HOST, 0, nullptr), 0);
    const tagKZSimDeviceState s = device_state(3);
    EXPECT_EQ(s.register94[1], 112);
    EXPECT_EQ(s.register94[0x2D], 0x08);
    EXPECT_EQ(s.register9C[8], 0x0C);
    EXPECT_EQ(s.globalGain, 0x0C) << "register 8 of 0x9C is the global gain";
    EXPECT_EQ(last_call("KZ_TransferControlData").dataLength, 0);

    BYTE byte = 0;
    // A one-byte read of 0x94 is refused, and so is register number 256.
    EXPECT_EQ(KZ_TransferControlData(3, 0x94, 1, 0, KZUSB_DEVICE_TO_HOST, 1, &byte), KZUSB_FAILURE);
    EXPECT_EQ(KZ_TransferControlData(3, 0x94, 256, 0, KZUSB_HOST_TO_DEVICE, 0, nullptr), KZUSB_FAILURE);
}

TEST_F(TransportTest, SensorRegistersReadBackTheLastByteWritten) {
    plug_open(3, small_camera(16));
    struct Case {
        int request;
        int reg;
        // Passed as a full int, but only its low byte is kept, so 0x1FF reads back as 0xFF.
        int written;
        BYTE expected;
    } cases[] = {
        {0xD1, 0x13, 0xC7, 0xC7}, {0xD1, 0x01, 0x35, 0x35}, {0xD1, 0x02, 0x1FF, 0xFF},
        {0xD0, 0x26, 0x52, 0x52}, {0xD0, 0x04, 0xFD, 0xFD}, {0xD0, 0x13, 0x11, 0x11},
    };
    // All writes come before the first read, so a write landing in another case's register would
    // show up in the second loop.
    for (const Case& c : cases) {
        EXPECT_EQ(KZ_TransferControlData(3, c.request, c.reg, c.written, KZUSB_DEVICE_TO_HOST, 0, nullptr), 0);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reg);
        BYTE byte = 0;
        // The length decides here: 1 reads the register, while 0 in the loop above wrote it, with
        // the same direction both times.
        EXPECT_EQ(KZ_TransferControlData(3, c.request, c.reg, 0, KZUSB_DEVICE_TO_HOST, 1, &byte), 0);
        EXPECT_EQ(byte, c.expected);
    }
    BYTE byte = 0;
    // Register 0x13 was written through 0xD1 and later, with 0x11, through 0xD0; the first value
    // has to survive.
    EXPECT_EQ(KZ_TransferControlData(3, 0xD1, 0x13, 0, KZUSB_DEVICE_TO_HOST, 1, &byte), 0);
    EXPECT_EQ(byte, 0xC7) << "each request has its own registers";
    EXPECT_EQ(KZ_TransferControlData(3, 0xD1, 0x45, 0, KZUSB_DEVICE_TO_HOST, 1, &byte), 0);
    EXPECT_EQ(byte, 0) << "a register never written reads 0";

    BYTE two[2];
    // A read of two bytes, a one-byte transfer towards the device and a negative register are all
    // refused.
    EXPECT_EQ(KZ_TransferControlData(3, 0xD0, 0x04, 0, KZUSB_DEVICE_TO_HOST, 2, two), KZUSB_FAILURE);
    EXPECT_EQ(KZ_TransferControlData(3, 0xD0, 0x04, 0, KZUSB_HOST_TO_DEVICE, 1, two), KZUSB_FAILURE);
    EXPECT_EQ(KZ_TransferControlData(3, 0xD0, -1, 0, KZUSB_DEVICE_TO_HOST, 0, nullptr), KZUSB_FAILURE);
}

TEST_F(TransportTest, MalformedTransfersFail) {
    plug_open(3, small_camera(8));
    BYTE data[8] = {};
    EXPECT_EQ(KZ_TransferControlData(3, 0xE7, 0, 0, 2, 8, data), KZUSB_FAILURE) << "direction";
    EXPECT_EQ(KZ_TransferControlData(3, 0xE7, 0, 0, 1, -1, data), KZUSB_FAILURE) << "length";
    EXPECT_EQ(KZ_TransferControlData(3, 0xE7, 0, 0, 1, 8, nullptr), KZUSB_FAILURE) << "no data";
    // The buffer has only 8 bytes, so the length has to be refused before any data is read from
    // it.
    EXPECT_EQ(KZ_TransferControlData(3, 0x40, 0, 0, 0, 4097, data), KZUSB_FAILURE) << "too long";
}

TEST_F(TransportTest, UnknownRequestsAreTakenAndReadAsZeros) {
    plug_open(3, small_camera(8));
    BYTE data[8];
    // The pattern isn't 0, so zeros after the read must have been written by it.
    std::memset(data, 0x5A, sizeof data);
    EXPECT_EQ(KZ_TransferControlData(3, 0x40, 1, 2, KZUSB_HOST_TO_DEVICE, 8, data), 0);
    EXPECT_EQ(last_call("KZ_TransferControlData").dataLength, 8);
    EXPECT_EQ(KZ_TransferControlData(3, 0x41, 1, 2, KZUSB_DEVICE_TO_HOST, 8, data), 0);
    for (BYTE b : data) {
        EXPECT_EQ(b, 0);
    }
}

TEST_F(TransportTest, FirmwareUploadNeedsAReadableFile) {
    plug_open(3, small_camera(8));
    // A missing file, a folder and a null path all fail. The folder matters because some platforms
    // let fopen open one for reading, so a successful open alone doesn't prove there is a file to
    // upload.
    EXPECT_EQ(KZ_TransferFirmware(3, kztest::process_temp_path("no_such_firmware.hex").c_str(), 0), KZUSB_FAILURE);
    EXPECT_EQ(KZ_TransferFirmware(3, ::testing::TempDir().c_str(), 0), KZUSB_FAILURE) << "a folder";
    EXPECT_EQ(KZ_TransferFirmware(3, nullptr, 0), KZUSB_FAILURE);
    EXPECT_EQ(device_state(3).firmwareUploads, 0);
    EXPECT_EQ(KZ_TransferFirmware(3, m_firmware.c_str(), 0), 0);
    const tagKZSimDeviceState s = device_state(3);
    EXPECT_EQ(s.firmwareUploads, 1);
    // The path is kept both in the device state and in the log entry.
    EXPECT_STREQ(s.firmwarePath, m_firmware.c_str());
    EXPECT_STREQ(last_call("KZ_TransferFirmware").text, m_firmware.c_str());
}

}  // namespace
