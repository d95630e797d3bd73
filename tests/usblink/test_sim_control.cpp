// The bus's control side: default bus, family codes, plugging, injected results and the call log.
#include "sim_fixture.h"

#include "usblink_families.h"

#include <set>
#include <string>

namespace {

using ControlTest = SimBusTest;

// The model that the serial text's first three characters name, by the rules
// model detection applies.
int model_of(const BYTE* serial) {
    // An unknown code gives 0, which can't be mistaken for a camera because model numbers start at
    // 1.
    const tagKZUSBFamilyCode* family = KZUSB_FindFamily(static_cast<char>(serial[0]), static_cast<char>(serial[1]));
    if (family == nullptr) {
        return 0;
    }
    // Only 'C' after upper-casing means colour. Anything else, a digit or a terminator included,
    // falls to the monochrome model, so a wrong third character shows up as an odd model number.
    const char variant = KZUSB_FamilyUpper(static_cast<char>(serial[2]));
    return variant == 'C' ? family->colorModel : family->monoModel;
}

// Family f owns two neighbouring numbers, the odd one monochrome and the even one colour: f = 3
// gives models 7 and 8, and f = 7 gives 15 and 16. The lookups are compared by address, so they
// must return the table's own entry and not a copy.
TEST(FamilyCodes, AreEightDistinctCodesInModelOrder) {
    std::set<std::string> codes;
    for (int f = 0; f < KZUSB_FAMILY_COUNT; ++f) {
        const tagKZUSBFamilyCode& family = KZUSB_FamilyCodes[f];
        codes.insert(family.code);
        EXPECT_EQ(family.monoModel, 2 * f + 1);
        EXPECT_EQ(family.colorModel, 2 * f + 2);
        EXPECT_EQ(KZUSB_FamilyOfModel(2 * f + 1), &family);
        EXPECT_EQ(KZUSB_FamilyOfModel(2 * f + 2), &family);
    }
    // The set drops duplicates, so a repeated code would leave fewer than 8 here. A new family
    // would change this number and the upper bound of 17 below.
    EXPECT_EQ(codes.size(), 8u);
    EXPECT_EQ(KZUSB_FamilyOfModel(0), nullptr);
    EXPECT_EQ(KZUSB_FamilyOfModel(17), nullptr);
}

TEST(FamilyCodes, MatchInEitherCaseAndOnlyWhole) {
    for (const tagKZUSBFamilyCode& family : KZUSB_FamilyCodes) {
        const char a = family.code[0];
        const char b = family.code[1];
        // Lower-casing by offset works only while the codes are plain capital letters, as in 'B' -
        // 'A' + 'a' = 'b'.
        const char la = static_cast<char>(a - 'A' + 'a');
        const char lb = static_cast<char>(b - 'A' + 'a');
        EXPECT_EQ(KZUSB_FindFamily(a, b), &family);
        EXPECT_EQ(KZUSB_FindFamily(la, lb), &family);
        EXPECT_EQ(KZUSB_FindFamily(la, b), &family);
        EXPECT_EQ(KZUSB_FindFamily(a, lb), &family);
        EXPECT_EQ(KZUSB_FindFamily(a, '0'), nullptr) << "only the first character";
    }
    EXPECT_EQ(KZUSB_FindFamily('\0', '\0'), nullptr);
}

TEST(DefaultCamera, NamesItsModelInTheSerial) {
    for (int model = 1; model <= 16; ++model) {
        SCOPED_TRACE(model);
        tagKZSimCamera camera;
        ASSERT_EQ(KZSim_DefaultCamera(model, &camera), 0);
        EXPECT_EQ(model_of(camera.serial), model);
        EXPECT_EQ(camera.color, model % 2 == 0 ? 1 : 0);
        EXPECT_EQ(std::memcmp(camera.commitReply, "DONE", 4), 0);
        EXPECT_EQ(KZSim_Plug(15, &camera), 0) << "a default camera is always valid";
    }
    // Model 0 is accepted too, but its serial starts with no known family code, so model_of finds
    // nothing.
    tagKZSimCamera generic;
    ASSERT_EQ(KZSim_DefaultCamera(0, &generic), 0);
    EXPECT_EQ(model_of(generic.serial), 0);
    EXPECT_EQ(KZSim_DefaultCamera(3, nullptr), KZUSB_FAILURE);
    // This test runs without the fixture, so it clears index 15 itself; otherwise the model 16
    // camera would stay plugged for whatever runs next.
    KZSim_ResetBus();
}

TEST_F(ControlTest, DefaultBusHoldsAColourAndAMonochromeCamera) {
    KZSim_ResetBus();
    BYTE serial[16];
    ASSERT_EQ(KZ_OpenCamera(0, "Ezusb-0"), 0);
    // Request 0xE7 reads the 16 bytes of the serial, whose first three characters tell which
    // default camera sits at the index.
    ASSERT_EQ(KZ_TransferControlData(0, 0xE7, 0, 0, KZUSB_DEVICE_TO_HOST, 16, serial), 0);
    EXPECT_EQ(model_of(serial), 8);
    ASSERT_EQ(KZ_OpenCamera(1, "Ezusb-0"), 0);
    ASSERT_EQ(KZ_TransferControlData(1, 0xE7, 0, 0, KZUSB_DEVICE_TO_HOST, 16, serial), 0);
    EXPECT_EQ(model_of(serial), 7);
    for (int i = 2; i < 16; ++i) {
        EXPECT_EQ(device_state(i).plugged, 0) << i;
        EXPECT_EQ(KZ_OpenCamera(i, "Ezusb-0"), KZUSB_FAILURE) << i;
    }
    std::vector<BYTE> frame(1024 * 768);
    int received = 0;
    EXPECT_EQ(KZ_SnapBulkImage(0, 1024, 768, 8, frame.data(), &received), 0) << "the default window fits the sensor";
    EXPECT_EQ(received, 1024 * 768);
}

TEST_F(ControlTest, ResetBusRestoresTheDefaults) {
    // Leaves three kinds of traces to wipe: a missing camera, an injection waiting for the next
    // five opens on any index, and log entries.
    KZSim_Unplug(0);
    KZSim_InjectResult(KZSIM_ANY_INDEX, "KZ_OpenCamera", KZUSB_FAILURE, 5);
    KZ_CloseCamera(1);
    KZSim_ResetBus();
    EXPECT_EQ(KZSim_CallCount(), 0);
    EXPECT_EQ(device_state(0).plugged, 1);
    EXPECT_EQ(KZ_OpenCamera(0, "Ezusb-0"), 0) << "injections are gone";
}

TEST_F(ControlTest, PlugRejectsBadDescriptions) {
    // Each case spoils one field of a valid description, so a plug that succeeds points straight
    // at the check that did not act. The lambdas capture nothing, which lets them convert to plain
    // function pointers.
    struct Case {
        const char* what;
        void (*spoil)(tagKZSimCamera&);
    } cases[] = {
        {"no width", [](tagKZSimCamera& c) { c.sensorWidth = 0; }},
        {"too high", [](tagKZSimCamera& c) { c.sensorHeight = 8193; }},
        {"colour flag", [](tagKZSimCamera& c) { c.color = 2; }},
        {"phase", [](tagKZSimCamera& c) { c.bayerPhase = 4; }},
        {"period", [](tagKZSimCamera& c) { c.framePeriodUs = -1; }},
        {"scene", [](tagKZSimCamera& c) { c.scene = 3; }},
        {"noise", [](tagKZSimCamera& c) { c.noise = 65; }},
        {"hot pixels", [](tagKZSimCamera& c) { c.hotPixels = -1; }},
        {"dead pixels", [](tagKZSimCamera& c) { c.deadPixels = 257; }},
        {"reference exposure", [](tagKZSimCamera& c) { c.referenceExposure = 0; }},
        {"unity gain", [](tagKZSimCamera& c) { c.unityGain = -1; }},
        {"checks", [](tagKZSimCamera& c) { c.checks = 3; }},
    };
    for (const Case& c : cases) {
        tagKZSimCamera camera = small_camera(8);
        c.spoil(camera);
        EXPECT_EQ(KZSim_Plug(5, &camera), KZUSB_FAILURE) << c.what;
    }
    // For the next two calls the description is valid, so the index is the only reason left to
    // refuse them.
    const tagKZSimCamera good = small_camera(8);
    EXPECT_EQ(KZSim_Plug(-1, &good), KZUSB_FAILURE);
    EXPECT_EQ(KZSim_Plug(16, &good), KZUSB_FAILURE);
    EXPECT_EQ(KZSim_Plug(5, nullptr), KZUSB_FAILURE);
    EXPECT_EQ(device_state(5).plugged, 0);
    EXPECT_EQ(KZSim_Unplug(16), KZUSB_FAILURE);
    tagKZSimDeviceState state;
    EXPECT_EQ(KZSim_GetDeviceState(16, &state), KZUSB_FAILURE);
    EXPECT_EQ(KZSim_GetDeviceState(0, nullptr), KZUSB_FAILURE);
}

TEST_F(ControlTest, PluggingReplacesTheCameraClosedAndAtPowerOn) {
    plug_open(0, small_camera(8));
    ASSERT_EQ(KZ_SetExposureValue(0, 42), 0);
    const tagKZSimCamera other = small_camera(3, 10, 10);
    ASSERT_EQ(KZSim_Plug(0, &other), 0);
    // The new sensor is 10 columns wide, so its power-on window ends at column 9.
    const tagKZSimDeviceState s = device_state(0);
    EXPECT_EQ(s.open, 0);
    EXPECT_EQ(s.exposureValue, 0);
    EXPECT_EQ(s.lastColumn, 9);
    EXPECT_EQ(KZ_SetExposureValue(0, 42), KZUSB_FAILURE) << "closed";
}

// ---------------------------------------------------------------------------
// Injected results
// ---------------------------------------------------------------------------

TEST_F(ControlTest, InjectionReplacesTheNextCallsAndDoesNothingElse) {
    plug_open(2, small_camera(8));
    // The last argument is how many matching calls to answer: the first two get
    // KZUSB_NOT_SUPPORTED and the third reaches the camera.
    ASSERT_EQ(KZSim_InjectResult(2, "KZ_SetBlackOffset", KZUSB_NOT_SUPPORTED, 2), 0);
    EXPECT_EQ(KZ_SetBlackOffset(2, 10), KZUSB_NOT_SUPPORTED);
    EXPECT_EQ(KZ_SetBlackOffset(2, 20), KZUSB_NOT_SUPPORTED);
    EXPECT_EQ(device_state(2).blackOffset, 0) << "an injected call changes nothing";
    EXPECT_EQ(KZ_SetBlackOffset(2, 30), KZUSB_SUCCESS);
    EXPECT_EQ(device_state(2).blackOffset, 30);
    EXPECT_EQ(last_call("KZ_SetBlackOffset").result, KZUSB_SUCCESS);
    EXPECT_EQ(last_call("KZ_SetBlackOffset").args[0], 30);
}

TEST_F(ControlTest, InjectionCanForceSuccessOnAClosedCamera) {
    // The injection is applied ahead of the open check, so the closed camera at index 0 reports
    // success once; with the injection spent, the second call fails as usual.
    ASSERT_EQ(KZSim_InjectResult(0, "KZ_SetExposureValue", KZUSB_SUCCESS, 1), 0);
    EXPECT_EQ(KZ_SetExposureValue(0, 5), KZUSB_SUCCESS);
    EXPECT_EQ(KZ_SetExposureValue(0, 5), KZUSB_FAILURE);
}

TEST_F(ControlTest, InjectionsMatchTheirIndexAndApplyInOrder) {
    plug_open(2, small_camera(8));
    plug_open(3, small_camera(8));
    // Three injections wait in a queue, and a call takes the first one that fits its index. Index
    // 2 passes over the KZUSB_TIME_OUT entry and uses up KZUSB_FAILURE; index 3 then gets
    // KZUSB_TIME_OUT, next KZUSB_NOT_SUPPORTED, and after that the real function.
    ASSERT_EQ(KZSim_InjectResult(3, "KZ_SetFrameTime", KZUSB_TIME_OUT, 1), 0);
    ASSERT_EQ(KZSim_InjectResult(KZSIM_ANY_INDEX, "KZ_SetFrameTime", KZUSB_FAILURE, 1), 0);
    ASSERT_EQ(KZSim_InjectResult(KZSIM_ANY_INDEX, "KZ_SetFrameTime", KZUSB_NOT_SUPPORTED, 1), 0);
    EXPECT_EQ(KZ_SetFrameTime(2, 1), KZUSB_FAILURE) << "the index-3 injection is not for index 2";
    EXPECT_EQ(KZ_SetFrameTime(3, 1), KZUSB_TIME_OUT);
    EXPECT_EQ(KZ_SetFrameTime(3, 1), KZUSB_NOT_SUPPORTED);
    EXPECT_EQ(KZ_SetFrameTime(3, 1), KZUSB_SUCCESS);
    EXPECT_EQ(KZ_SetGlobalGain(3, 1), KZUSB_SUCCESS) << "other functions are untouched";
}

TEST_F(ControlTest, InjectionAfterLetsTheFirstCallsRunAsUsual) {
    plug_open(2, small_camera(8));
    // The number after the name is how many matching calls run normally first. While this
    // injection counts its two, the one queued behind it must wait too, or offset 10 would already
    // be refused.
    ASSERT_EQ(KZSim_InjectResultAfter(2, "KZ_SetBlackOffset", 2, KZUSB_TIME_OUT, 1), 0);
    ASSERT_EQ(KZSim_InjectResult(2, "KZ_SetBlackOffset", KZUSB_NOT_SUPPORTED, 1), 0);
    EXPECT_EQ(KZ_SetBlackOffset(2, 10), KZUSB_SUCCESS);
    EXPECT_EQ(KZ_SetBlackOffset(2, 20), KZUSB_SUCCESS);
    EXPECT_EQ(device_state(2).blackOffset, 20) << "the skipped calls took effect";
    EXPECT_EQ(KZ_SetBlackOffset(2, 30), KZUSB_TIME_OUT);
    EXPECT_EQ(KZ_SetBlackOffset(2, 40), KZUSB_NOT_SUPPORTED) << "the next injection follows in order";
    EXPECT_EQ(KZ_SetBlackOffset(2, 50), KZUSB_SUCCESS);
    EXPECT_EQ(device_state(2).blackOffset, 50);
    EXPECT_EQ(KZSim_InjectResultAfter(2, "KZ_SetBlackOffset", -1, KZUSB_FAILURE, 1), KZUSB_FAILURE);
    EXPECT_EQ(KZSim_InjectResultAfter(2, "KZ_SetBlackOffset", 0, KZUSB_FAILURE, 0), KZUSB_FAILURE);
}

TEST_F(ControlTest, InjectionRejectsUnknownNamesAndBadCounts) {
    EXPECT_EQ(KZSim_InjectResult(0, "KZ_SetExposureValues", 1, 1), KZUSB_FAILURE);
    EXPECT_EQ(KZSim_InjectResult(0, "kz_setexposurevalue", 1, 1), KZUSB_FAILURE) << "names are exact";
    EXPECT_EQ(KZSim_InjectResult(0, nullptr, 1, 1), KZUSB_FAILURE);
    EXPECT_EQ(KZSim_InjectResult(0, "KZ_SetExposureValue", 1, 0), KZUSB_FAILURE);
    // An index outside 0 to 15 is refused unless it is KZSIM_ANY_INDEX.
    EXPECT_EQ(KZSim_InjectResult(16, "KZ_SetExposureValue", 1, 1), KZUSB_FAILURE);
    EXPECT_EQ(KZSim_InjectResult(-2, "KZ_SetExposureValue", 1, 1), KZUSB_FAILURE);
    // Each of the 32 function names can be injected. This leaves a result of 1 waiting on
    // KZ_OpenCamera at index 0, so the open after the clear would not return 0 if that entry
    // survived.
    for (int n = 0; n < 32; ++n) {
        EXPECT_EQ(KZSim_InjectResult(0, KZSim_FunctionName(n), 1, 1), 0) << KZSim_FunctionName(n);
    }
    KZSim_ClearInjections();
    EXPECT_EQ(KZ_OpenCamera(0, "Ezusb-0"), 0) << "cleared";
}

TEST_F(ControlTest, InjectedTransferErrorStillDeliversTheFrame) {
    plug_open(2, small_camera(7, 8, 6));
    BYTE frame[48];
    BYTE expected[48];
    int received = 0;
    // KZUSB_TRANSFER_ERROR is special for snaps: the frame is still taken and delivered, and only
    // the result changes. KZUSB_TIME_OUT further down takes no frame and sets the received count
    // to 0.
    ASSERT_EQ(KZSim_InjectResult(2, "KZ_SnapBulkImage", KZUSB_TRANSFER_ERROR, 1), 0);
    EXPECT_EQ(KZ_SnapBulkImage(2, 8, 6, 8, frame, &received), KZUSB_TRANSFER_ERROR);
    EXPECT_EQ(received, 48);
    // Rendering frame 0 separately gives the bytes the snap had to deliver, 8 x 6 = 48 of them.
    ASSERT_EQ(KZSim_RenderFrame(2, 8, 6, 8, 0, 0, expected), 0);
    EXPECT_EQ(std::memcmp(frame, expected, sizeof frame), 0);

    std::memset(frame, 0x77, sizeof frame);
    ASSERT_EQ(KZSim_InjectResult(2, "KZ_SnapBulkImage", KZUSB_TIME_OUT, 1), 0);
    EXPECT_EQ(KZ_SnapBulkImage(2, 8, 6, 8, frame, &received), KZUSB_TIME_OUT);
    EXPECT_EQ(received, 0);
    EXPECT_EQ(frame[0], 0x77) << "a timed-out snap delivers nothing";
    EXPECT_EQ(device_state(2).frameCounter, 1u);
}

// ---------------------------------------------------------------------------
// Call log
// ---------------------------------------------------------------------------

TEST_F(ControlTest, LogHoldsEveryCallWithItsArgumentsInOrder) {
    plug_open(2, small_camera(8));
    // Opening the camera was logged as well; clearing makes the window call entry 0.
    KZSim_ClearCallLog();
    KZ_InitWindowMode(2, 1, 10, 2, 15, 33, 700);
    KZ_SetBlackLevels(2, 70, 70, 70, 70);
    // Index 20 is off the bus, yet the call must still be logged together with its failure.
    KZ_SetExposure(20, 1, 2, 3);
    ASSERT_EQ(KZSim_CallCount(), 3);

    tagKZSimCall call{};
    ASSERT_EQ(KZSim_GetCall(0, &call), 0);
    EXPECT_STREQ(call.function, "KZ_InitWindowMode");
    EXPECT_EQ(call.index, 2);
    ASSERT_EQ(call.argCount, 6);
    const int window[6] = {1, 10, 2, 15, 33, 700};
    for (int a = 0; a < 6; ++a) {
        EXPECT_EQ(call.args[a], window[a]) << a;
    }
    EXPECT_EQ(call.result, KZUSB_SUCCESS);

    ASSERT_EQ(KZSim_GetCall(1, &call), 0);
    EXPECT_STREQ(call.function, "KZ_SetBlackLevels");
    EXPECT_EQ(call.argCount, 4);

    ASSERT_EQ(KZSim_GetCall(2, &call), 0);
    EXPECT_STREQ(call.function, "KZ_SetExposure");
    EXPECT_EQ(call.index, 20);
    EXPECT_EQ(call.result, KZUSB_FAILURE);

    EXPECT_EQ(KZSim_GetCall(3, &call), KZUSB_FAILURE);
    EXPECT_EQ(KZSim_GetCall(-1, &call), KZUSB_FAILURE);
    EXPECT_EQ(KZSim_GetCall(0, nullptr), KZUSB_FAILURE);
}

TEST_F(ControlTest, CountsAreKeptPerFunctionAndIndex) {
    KZ_OpenCamera(0, "Ezusb-0");
    KZ_OpenCamera(0, "Ezusb-0");
    KZ_OpenCamera(1, "Ezusb-0");
    // Calls that fail count too: index 99 doesn't exist, but it brings the total over all indices
    // to 2 + 1 + 1 = 4.
    KZ_OpenCamera(99, "Ezusb-0");
    EXPECT_EQ(KZSim_CountCalls("KZ_OpenCamera", 0), 2);
    EXPECT_EQ(KZSim_CountCalls("KZ_OpenCamera", 1), 1);
    EXPECT_EQ(KZSim_CountCalls("KZ_OpenCamera", KZSIM_ANY_INDEX), 4);
    EXPECT_EQ(KZSim_CountCalls("KZ_CloseCamera", KZSIM_ANY_INDEX), 0);
    // -1 marks a name that doesn't exist, while 0 means a known function that wasn't called.
    EXPECT_EQ(KZSim_CountCalls("KZ_Nothing", 0), -1);
    // With a timeout of 0 the wait only looks at the count as it stands, so it can't hold up the
    // test.
    EXPECT_EQ(KZSim_WaitForCalls("KZ_OpenCamera", 0, 2, 0), 0) << "already there";
    EXPECT_EQ(KZSim_WaitForCalls("KZ_OpenCamera", 0, 3, 0), KZUSB_TIME_OUT);
    EXPECT_EQ(KZSim_WaitForCalls("KZ_Nothing", 0, 1, 0), KZUSB_FAILURE);
    KZSim_ClearCallLog();
    EXPECT_EQ(KZSim_CallCount(), 0);
    EXPECT_EQ(KZSim_CountCalls("KZ_OpenCamera", KZSIM_ANY_INDEX), 0);
}

TEST_F(ControlTest, LogKeepsTheNewestEntriesAndStillCountsAll) {
    plug_open(2, small_camera(8));
    KZSim_ClearCallLog();
    // Ten calls more than the log holds, so entries 0 to 9 are dropped. Entries keep their
    // original numbers: number 10 is the oldest left, and the counts still cover all 65546 calls.
    const int calls = 65536 + 10;
    for (int n = 0; n < calls; ++n) {
        // Passing n as the frame time stamps each entry with its own number, which shows below
        // that the right entries survived.
        KZ_SetFrameTime(2, n);
    }
    EXPECT_EQ(KZSim_CallCount(), calls);
    EXPECT_EQ(KZSim_CountCalls("KZ_SetFrameTime", 2), calls);
    tagKZSimCall call{};
    EXPECT_EQ(KZSim_GetCall(9, &call), KZUSB_FAILURE) << "dropped";
    ASSERT_EQ(KZSim_GetCall(10, &call), 0);
    EXPECT_EQ(call.args[0], 10);
    ASSERT_EQ(KZSim_GetCall(calls - 1, &call), 0);
    EXPECT_EQ(call.args[0], calls - 1);
}

}  // namespace
