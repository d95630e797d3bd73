// The sensor families of the bus: cameras plugged under a family's serial, the permissive default cameras,
// each family's formats and readout, and the sensor registers that mirror gain and exposure.
#include "sim_fixture.h"

#include "usblink_families.h"

#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using FamilyTest = SimBusTest;

// The sensor of each family, in model order.
struct SensorCase {
    // Entry (model - 1) / 2 serves two neighbouring models: 13 and 14 both give 6, the 2210 x 3002
    // sensor. The order of the rows is therefore part of the lookup.
    int width;
    int height;
} const kSensors[KZUSB_FAMILY_COUNT] = {
    {1280, 1024}, {1280, 1024}, {1600, 1200}, {1280, 1024}, {1280, 1024}, {2048, 1536}, {2210, 3002}, {1280, 1024},
};

// Holds exactly one 4096 x 4096 frame at one byte per sample, the largest that the tests here
// snap; the same frame at two bytes per sample would not fit. The tests here share it and look
// only at result codes, not at its pixels.
BYTE g_frame[4096 * 4096];

// Asks for 8 bits, so width * height must stay within g_frame. The received count is dropped:
// callers learn only whether the size was accepted.
int snap(int index, int width, int height) {
    int received = 0;
    return KZ_SnapBulkImage(index, width, height, 8, g_frame, &received);
}

// A row's description as a test name: its letters and digits.
std::string letters(const char* text) {
    // GoogleTest accepts only letters, digits and underscores in parameter names and needs them
    // unique within a suite, so two descriptions that differ only in spaces or punctuation would
    // clash. "Ibex factor 1" becomes "Ibexfactor1".
    std::string name;
    for (const char* p = text; *p != '\0'; ++p) {
        // The cast matters because std::isalnum is undefined for negative values, which a plain
        // char can hold.
        if (std::isalnum(static_cast<unsigned char>(*p))) {
            name += *p;
        }
    }
    return name;
}

BYTE read_register(int index, int request, int reg) {
    // If the transfer left the byte unwritten, the caller would see 0xAA rather than a plausible
    // zero. The check below is an EXPECT because ASSERT cannot be used in a function that returns
    // a value.
    BYTE byte = 0xAA;
    EXPECT_EQ(KZ_TransferControlData(index, request, reg, 0, KZUSB_DEVICE_TO_HOST, 1, &byte), 0);
    return byte;
}

TEST_F(FamilyTest, PlugModelPutsEachFamilyUnderItsSerial) {
    // Each pass plugs the next model at the same index 3 and opens it again, so the checks below
    // see the new model and not the one before it.
    for (int model = 1; model <= 16; ++model) {
        SCOPED_TRACE(model);
        ASSERT_EQ(KZSim_PlugModel(3, model), 0);
        ASSERT_EQ(KZ_OpenCamera(3, "Ezusb-0"), 0);
        BYTE serial[16] = {};
        ASSERT_EQ(KZ_TransferControlData(3, 0xE7, 0, 0, KZUSB_DEVICE_TO_HOST, 16, serial), 0);
        const tagKZUSBFamilyCode* family = KZUSB_FamilyOfModel(model);
        // The first two serial characters must lead to the same table entry as the model number
        // does; pointers are compared, not contents.
        EXPECT_EQ(KZUSB_FindFamily(static_cast<char>(serial[0]), static_cast<char>(serial[1])), family);
        // The third character separates the two models of a pair: odd models carry M, even ones C.
        EXPECT_EQ(serial[2], model % 2 == 0 ? 'C' : 'M');

        const SensorCase& sensor = kSensors[(model - 1) / 2];
        const tagKZSimDeviceState s = device_state(3);
        // lastColumn and lastRow are inclusive, hence the + 1: a 1280-column sensor ends at column
        // 1279.
        EXPECT_EQ(s.lastColumn + 1, sensor.width);
        EXPECT_EQ(s.lastRow + 1, sensor.height);
        EXPECT_EQ(s.frameWidth, sensor.width) << "the power-on readout is the whole sensor";
        EXPECT_EQ(s.frameHeight, sensor.height);
        // The row limits are inclusive too, so height - 1 is the last row accepted, and the next
        // call, one row further, must fail.
        EXPECT_EQ(KZ_InitWindowMode(3, 0, sensor.height - 1, 0, sensor.width - 1, 0, 100), 0);
        EXPECT_EQ(KZ_InitWindowMode(3, 0, sensor.height, 0, sensor.width - 1, 0, 100), KZUSB_FAILURE)
            << "a strict camera keeps to its sensor";
    }
    // Model 2 was accepted in the loop above, so these two refusals can only come from the index:
    // 16 and -1 both lie outside the bus.
    EXPECT_EQ(KZSim_PlugModel(16, 2), KZUSB_FAILURE);
    EXPECT_EQ(KZSim_PlugModel(-1, 2), KZUSB_FAILURE);
}

TEST_F(FamilyTest, DefaultCamerasTakeAnyWindowUpToTheFullField) {
    struct Case {
        const char* what;
        // Limits are inclusive: 0 to 4095 is 4096 rows, while 100 to 4196 is 4097 columns, one too
        // many. The accepted window at rows 2000 to 2999 and columns 3000 to 3999 shows that the
        // position is not tied to a sensor.
        int firstRow, lastRow, firstColumn, lastColumn;
        bool accepted;
    } const cases[] = {
        {"4096 x 4096", 0, 4095, 0, 4095, true},
        {"past the sensor's edge", 2000, 2999, 3000, 3999, true},
        {"an Ibex's whole sensor", 0, 1199, 0, 1599, true},
        {"a Zebu's whole sensor", 0, 3001, 0, 2209, true},
        {"4097 rows", 0, 4096, 0, 15, false},
        {"4097 columns", 10, 20, 100, 4196, false},
        {"before the first row", -1, 10, 0, 15, false},
        {"before the first column", 0, 10, -5, 15, false},
        {"rows reversed", 10, 9, 0, 15, false},
    };
    // The test plugs nothing itself; it relies on the cameras that the bus already has at indexes
    // 0 and 1.
    for (int index : {0, 1}) {
        ASSERT_EQ(KZ_OpenCamera(index, "Ezusb-0"), 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " on camera " + std::to_string(index));
            EXPECT_EQ(KZ_InitWindowMode(index, c.firstRow, c.lastRow, c.firstColumn, c.lastColumn, 0, 100),
                      c.accepted ? KZUSB_SUCCESS : KZUSB_FAILURE);
        }
        // A start position has a lower bound of 0 but is not held to the 4096 field: column 5000
        // is taken.
        EXPECT_EQ(KZ_SetStartRow(index, 3000), 0);
        EXPECT_EQ(KZ_SetStartColumn(index, 5000), 0);
        EXPECT_EQ(KZ_SetStartRow(index, -1), KZUSB_FAILURE);
        EXPECT_EQ(KZ_SetSubsampleMode(index, 12), 0) << "any model's format request";
        EXPECT_EQ(KZ_SetZoomMode(index, 4000, 4000, 11), 0);
        // The subsample and zoom requests just accepted do not shrink what a snap may ask for on
        // these cameras.
        EXPECT_EQ(snap(index, 4096, 4096), 0);
    }
}

// One format request on a strict camera of a model.
struct FormatCase {
    const char* what;
    int model;
    // Receives the camera index from the test and returns the transport's result code, so that one
    // test body can judge accepted and refused rows alike.
    std::function<int(int)> call;
    bool accepted;
};

// The zoom rows sit on exact edges of the 1280 x 1024 sensor. Code 11 reads 1280 x 960, so row 64
// fits (64 + 960 = 1024) while row 65 or column 1 does not. Code 12 reads 640 x 480, so the origin
// 640, 544 ends exactly in the far corner. With code 10 the origin may be any pixel of the sensor,
// up to 1279, 1023.
const FormatCase kFormatCases[] = {
    {"Lynx window on the sensor", 1, [](int i) { return KZ_InitWindowMode(i, 0, 767, 0, 1023, 0, 2000); }, true},
    {"Lynx origin past the sensor", 2, [](int i) { return KZ_SetStartColumn(i, 1280); }, false},
    {"Lynx subsampling", 1, [](int i) { return KZ_SetSubsampleMode(i, 2); }, false},
    {"Lynx zoom", 2, [](int i) { return KZ_SetZoomMode(i, 0, 0, 11); }, false},
    {"Ibex factor 1", 5, [](int i) { return KZ_SetSubsampleMode(i, 1); }, true},
    {"Ibex factor 2", 6, [](int i) { return KZ_SetSubsampleMode(i, 2); }, true},
    {"Ibex factor 3", 6, [](int i) { return KZ_SetSubsampleMode(i, 3); }, false},
    {"Zebu factor 6", 13, [](int i) { return KZ_SetSubsampleMode(i, 6); }, true},
    {"Zebu factor 5", 14, [](int i) { return KZ_SetSubsampleMode(i, 5); }, false},
    {"Zebu factor 0", 14, [](int i) { return KZ_SetSubsampleMode(i, 0); }, false},
    {"Zebu whole sensor", 14, [](int i) { return KZ_InitWindowMode(i, 0, 3001, 0, 2209, 0, 768); }, true},
    {"Tahr subsample code 10", 15, [](int i) { return KZ_SetSubsampleMode(i, 10); }, true},
    {"Tahr subsample code 13", 16, [](int i) { return KZ_SetSubsampleMode(i, 13); }, true},
    {"Tahr subsample code 9", 16, [](int i) { return KZ_SetSubsampleMode(i, 9); }, false},
    {"Tahr subsample code 14", 15, [](int i) { return KZ_SetSubsampleMode(i, 14); }, false},
    {"Tahr zoom 11 at the corner", 16, [](int i) { return KZ_SetZoomMode(i, 0, 64, 11); }, true},
    {"Tahr zoom 11 below the sensor", 16, [](int i) { return KZ_SetZoomMode(i, 0, 65, 11); }, false},
    {"Tahr zoom 11 right of the sensor", 16, [](int i) { return KZ_SetZoomMode(i, 1, 0, 11); }, false},
    {"Tahr zoom 12 in the far corner", 15, [](int i) { return KZ_SetZoomMode(i, 640, 544, 12); }, true},
    {"Tahr zoom 10 on the last pixel", 15, [](int i) { return KZ_SetZoomMode(i, 1279, 1023, 10); }, true},
    {"Tahr zoom 10 off the sensor", 15, [](int i) { return KZ_SetZoomMode(i, 1280, 0, 10); }, false},
    {"Tahr zoom before the sensor", 16, [](int i) { return KZ_SetZoomMode(i, -1, 0, 13); }, false},
    {"Tahr zoom code 14", 16, [](int i) { return KZ_SetZoomMode(i, 0, 0, 14); }, false},
};

// GoogleTest finds this overload through the argument's type; without it a failing row would be
// printed as raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.what; }

class FamilyFormat : public SimBusTest, public testing::WithParamInterface<FormatCase> {};

TEST_P(FamilyFormat, TakesOnlyTheFamilysFormats) {
    const FormatCase& c = GetParam();
    ASSERT_EQ(KZSim_PlugModel(3, c.model), 0);
    ASSERT_EQ(KZ_OpenCamera(3, "Ezusb-0"), 0);
    // Taken after the open, so that the request under test is the only thing between the two
    // snapshots.
    const tagKZSimDeviceState before = device_state(3);
    EXPECT_EQ(c.call(3), c.accepted ? KZUSB_SUCCESS : KZUSB_FAILURE);
    if (!c.accepted) {
        const tagKZSimDeviceState after = device_state(3);
        // The whole structure is compared, so a refused request may not touch any field, including
        // ones added later.
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "a refused request changes nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FamilyFormat, testing::ValuesIn(kFormatCases),
                         [](const testing::TestParamInfo<FormatCase>& row) { return letters(row.param.what); });

// A sequence of format requests and the readout it leaves.
struct ReadoutCase {
    const char* what;
    int model;
    // Returns void because the ASSERT macros in the rows need that. A failed ASSERT leaves only
    // the lambda; the test body carries on with its own checks.
    std::function<void(int)> program;
    int width;
    int height;
};

// Width comes before height here, whereas KZ_InitWindowMode takes rows first: rows 10 to 59 and
// columns 20 to 119 give 100, 50.
const ReadoutCase kReadoutCases[] = {
    {"Lynx window", 1, [](int i) { ASSERT_EQ(KZ_InitWindowMode(i, 10, 59, 20, 119, 0, 100), 0); }, 100, 50},
    {"Ibex whole sensor at factor 2", 6,
     [](int i) {
         // The factor is set first and must survive the window that follows: 1600 x 1200 at factor
         // 2 reads out 800 x 600.
         ASSERT_EQ(KZ_SetSubsampleMode(i, 2), 0);
         ASSERT_EQ(KZ_InitWindowMode(i, 0, 1199, 0, 1599, 0, 1000), 0);
     },
     800, 600},
    {"Zebu subsampled window", 14, [](int i) { ASSERT_EQ(KZ_InitWindowMode(i, 32, 1031, 16, 715, 0, 768), 0); }, 700,
     1000},
    {"Tahr zoom 11", 16, [](int i) { ASSERT_EQ(KZ_SetZoomMode(i, 0, 0, 11), 0); }, 1280, 960},
    {"Tahr zoom stays over a window", 16,
     [](int i) {
         ASSERT_EQ(KZ_SetZoomMode(i, 0, 0, 11), 0);
         // This 100 x 100 window is accepted but does not change the readout while zoom code 11 is
         // in effect.
         ASSERT_EQ(KZ_InitWindowMode(i, 0, 99, 0, 99, 0, 1000), 0);
     },
     1280, 960},
    {"Tahr code 10 returns to the window", 15,
     [](int i) {
         ASSERT_EQ(KZ_SetZoomMode(i, 0, 0, 12), 0);
         ASSERT_EQ(KZ_InitWindowMode(i, 0, 99, 0, 199, 0, 1000), 0);
         // The window sent during the zoom was remembered: once code 10 ends the zoom, its 200
         // columns and 100 rows become the readout.
         ASSERT_EQ(KZ_SetZoomMode(i, 0, 0, 10), 0);
     },
     200, 100},
    {"Tahr subsample code 12", 15, [](int i) { ASSERT_EQ(KZ_SetSubsampleMode(i, 12), 0); }, 640, 480},
    {"Tahr subsample code 13 after a zoom", 16,
     [](int i) {
         ASSERT_EQ(KZ_SetZoomMode(i, 0, 0, 11), 0);
         // The later code replaces the earlier one, so 1280 x 960 from the zoom gives way to 320 x
         // 200.
         ASSERT_EQ(KZ_SetSubsampleMode(i, 13), 0);
     },
     320, 200},
};

void PrintTo(const ReadoutCase& c, std::ostream* os) { *os << c.what; }

class FamilyReadout : public SimBusTest, public testing::WithParamInterface<ReadoutCase> {};

TEST_P(FamilyReadout, SnapsAskForNoMoreThanTheReadout) {
    const ReadoutCase& c = GetParam();
    ASSERT_EQ(KZSim_PlugModel(3, c.model), 0);
    ASSERT_EQ(KZSim_SetFrameClock(3, 0, 0), 0);
    ASSERT_EQ(KZ_OpenCamera(3, "Ezusb-0"), 0);
    c.program(3);
    const tagKZSimDeviceState s = device_state(3);
    EXPECT_EQ(s.frameWidth, c.width);
    EXPECT_EQ(s.frameHeight, c.height);
    EXPECT_EQ(snap(3, c.width, c.height), 0);
    EXPECT_EQ(snap(3, c.width / 2, c.height), 0) << "a part of the readout";
    // One column too many, then one row too many: each dimension is checked by itself, and the
    // full readout accepted above is the largest size.
    EXPECT_EQ(snap(3, c.width + 1, c.height), KZUSB_FAILURE);
    EXPECT_EQ(snap(3, c.width, c.height + 1), KZUSB_FAILURE);

    CEvent e0, e1;
    EXPECT_EQ(KZ_SnapBulkLiveStart(3, c.width + 2, c.height, 8, g_frame, 0, e0, e1, nullptr), KZUSB_FAILURE)
        << "a stream keeps to the readout too";
}

INSTANTIATE_TEST_SUITE_P(Table, FamilyReadout, testing::ValuesIn(kReadoutCases),
                         [](const testing::TestParamInfo<ReadoutCase>& row) { return letters(row.param.what); });

TEST_F(FamilyTest, SensorChecksLeaveTheSnapSizeFree) {
    // A 16 x 12 sensor, far smaller than the readout that zoom code 11 selects; the zoom is
    // accepted all the same, and so is a 64 x 64 snap, larger than the sensor both ways.
    plug_open(3, small_camera(16, 16, 12));
    EXPECT_EQ(KZ_SetZoomMode(3, 0, 0, 11), 0);
    EXPECT_EQ(device_state(3).frameWidth, 1280) << "the Tahr family's readout";
    EXPECT_EQ(snap(3, 64, 64), 0) << "but the snap is not held to it";
}

TEST_F(FamilyTest, GainAndExposureShowInTheSensorRegisters) {
    plug_open(3, small_camera(16));
    // Built with the same argument as the camera just plugged, so its fields serve as the expected
    // power-on values.
    const tagKZSimCamera camera = small_camera(16);
    EXPECT_EQ(read_register(3, 0xD1, 0x00), camera.unityGain) << "at power-on";
    EXPECT_EQ(read_register(3, 0xD0, 0x04), camera.referenceExposure & 7);
    EXPECT_EQ(read_register(3, 0xD0, 0x10), (camera.referenceExposure >> 3) & 0xFF);

    struct Case {
        const char* what;
        std::function<int(int)> call;
        int gain;      // expected in register 0x00 of 0xD1, or -1 for unchanged
        int exposure;  // expected in registers 0x04, 0x10 and 0x45 of 0xD0, or -1
    } const cases[] = {
        {"global gain", [](int i) { return KZ_SetGlobalGain(i, 0x35); }, 0x35, -1},
        {"gain past a byte", [](int i) { return KZ_SetGlobalGain(i, 0x1FF); }, 0xFF, -1},
        {"gain register 8 of 0x9C",
         [](int i) { return KZ_TransferControlData(i, 0x9C, 8, 0x0C, KZUSB_DEVICE_TO_HOST, 0, nullptr); }, 0x0C, -1},
        {"exposure value", [](int i) { return KZ_SetExposureValue(i, 6293); }, -1, 6293},
        {"window exposure", [](int i) { return KZ_InitWindowMode(i, 0, 11, 0, 15, 0, 488); }, -1, 488},
        {"exposure triple", [](int i) { return KZ_SetExposure(i, 0xFFFF, 4, 1); }, -1, 0xFFFF},
    };
    // The rows run in order on one camera and their effects add up. The exposure triple must stay
    // last, because the check after the loop expects its 0xFFFF.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BYTE gainBefore = read_register(3, 0xD1, 0x00);
        ASSERT_EQ(c.call(3), 0);
        // A gain of -1 still checks something: the register must keep the value read just before
        // the call. An exposure of -1 merely skips the exposure check.
        EXPECT_EQ(read_register(3, 0xD1, 0x00), c.gain >= 0 ? c.gain : gainBefore);
        if (c.exposure >= 0) {
            // The 16-bit exposure is split 3, 8 and 5 bits, low to high. For 6293 the registers
            // give 5, 18 and 3, and 5 + 18 * 8 + 3 * 2048 = 6293.
            const int assembled = (read_register(3, 0xD0, 0x04) & 7) | (read_register(3, 0xD0, 0x10) << 3) |
                                  ((read_register(3, 0xD0, 0x45) & 0x1F) << 11);
            EXPECT_EQ(assembled, c.exposure);
        }
    }
    EXPECT_EQ(device_state(3).exposure, 0xFFFF) << "the registers follow the exposure in effect";
}

}  // namespace
