// Tests of model detection and the camera factory: texts read from the camera, models from serial texts,
// the class made for every model number, and each model's frames after its initialisation.
#include "kzusbcamera.h"

#include "kzdefaultconfig.h"
#include "kzusbmodels.h"
#include "usb_model_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace {

using kztest::kUsbCameraIndex;
using kztest::usb_call;
using kztest::usb_call_texts;
using testing::ElementsAre;

// Buffers as the callers hand them over: 32 bytes, here filled with a
// sentinel so that every byte written shows.
constexpr BYTE kSentinel = 0xA5;
// Both buffers start out full of the sentinel, so a byte written too far, or by a request that
// failed, can be told from one left alone.
struct TextBuffers {
    BYTE serial[32];
    BYTE firmware[32];
    TextBuffers() {
        std::memset(serial, kSentinel, sizeof serial);
        std::memset(firmware, kSentinel, sizeof firmware);
    }
};

// Takes the array by reference, so `sizeof buffer` is 32; with a pointer parameter it would be the
// size of a pointer. A `from` of 16 looks only at the part behind a text the camera sent.
bool untouched(const BYTE (&buffer)[32], std::size_t from = 0) {
    for (std::size_t i = from; i < sizeof buffer; ++i) {
        if (buffer[i] != kSentinel) {
            return false;
        }
    }
    return true;
}

// The bus is one object for the whole process, so what a test leaves on it would reach the next
// one. It is reset on both sides because tests of other fixtures may use it as well.
class FactoryTest : public testing::Test {
protected:
    void SetUp() override { KZSim_ResetBus(); }
    void TearDown() override { KZSim_ResetBus(); }

    // Plugs a camera whose serial is the text (16 bytes, zero-padded).
    static void plug_serial(const std::string& text) {
        tagKZSimCamera camera = kztest::usb_test_camera();
        // Clears the test camera's own serial first, or a short text such as "mkb" would keep its
        // tail. The copy goes by the string's size and stops at 16 bytes, so zeros inside the text
        // are kept.
        std::memset(camera.serial, 0, sizeof camera.serial);
        std::memcpy(camera.serial, text.data(), std::min(text.size(), sizeof camera.serial));
        // The text is exactly 16 characters, so its terminating zero is not copied and the
        // camera's firmware field has none.
        std::memcpy(camera.firmware, "FW 2.31 test cam", 16);
        ASSERT_EQ(KZSim_Plug(kUsbCameraIndex, &camera), 0);
        // Plugging may not leave anything in the log that the tests compare in full, so each one
        // starts from an empty log here.
        KZSim_ClearCallLog();
    }
};

// ---- Firmware and serial texts ----

TEST_F(FactoryTest, TextsAreTheCamerasSixteenBytesWithNothingAppended) {
    plug_serial("MKC-0123456789AB");
    TextBuffers b;
    // The request needs an open camera: the readers do not open it themselves but report the
    // failure.
    EXPECT_EQ(CKZUSB0000::ReadSerial(kUsbCameraIndex, b.serial), KZ_FAILURE) << "the camera is not open";
    ASSERT_EQ(KZ_OpenCamera(kUsbCameraIndex, "Ezusb-0"), 0);
    // Drops the refused request and the opening, so that the list below holds just the two
    // successful reads.
    KZSim_ClearCallLog();
    EXPECT_EQ(CKZUSB0000::ReadSerial(kUsbCameraIndex, b.serial), KZ_SUCCESS);
    EXPECT_EQ(CKZUSB0000::ReadFirmware(kUsbCameraIndex, b.firmware), KZ_SUCCESS);
    EXPECT_EQ(std::memcmp(b.serial, "MKC-0123456789AB", 16), 0);
    EXPECT_EQ(std::memcmp(b.firmware, "FW 2.31 test cam", 16), 0);
    EXPECT_TRUE(untouched(b.serial, 16));
    EXPECT_TRUE(untouched(b.firmware, 16));
    // The order ties the codes to the texts: the serial is read first with 0xE7, then the firmware
    // with 0xE1, 16 bytes each.
    EXPECT_THAT(usb_call_texts(), ElementsAre(usb_call("KZ_TransferControlData", {0xE7, 0, 0, 1, 16}),
                                              usb_call("KZ_TransferControlData", {0xE1, 0, 0, 1, 16})));

    // A count of 2 gives one timeout to each of the next two reads. The link's own code does not
    // get through: both return the plain KZ_FAILURE.
    ASSERT_EQ(KZSim_InjectResult(kUsbCameraIndex, "KZ_TransferControlData", KZUSB_TIME_OUT, 2), 0);
    EXPECT_EQ(CKZUSB0000::ReadSerial(kUsbCameraIndex, b.serial), KZ_FAILURE);
    EXPECT_EQ(CKZUSB0000::ReadFirmware(kUsbCameraIndex, b.firmware), KZ_FAILURE);
    KZSim_ClearCallLog();
    EXPECT_EQ(CKZUSB0000::ReadSerial(kUsbCameraIndex, nullptr), KZ_FAILURE);
    EXPECT_EQ(CKZUSB0000::ReadFirmware(kUsbCameraIndex, nullptr), KZ_FAILURE);
    EXPECT_EQ(KZSim_CallCount(), 0) << "no request into a missing buffer";
}

// ---- Detection ----

struct DetectCase {
    const char* name;
    std::string serial;
    int model;
};

// GoogleTest finds this by the type of its argument and prints the case's name in place of the raw
// bytes of the struct.
void PrintTo(const DetectCase& c, std::ostream* os) { *os << c.name; }

// The first two letters name the family in either case, and the third the variant: C is colour, M
// and B are monochrome, anything else gives no model. Tahr alone takes every third character but C
// as monochrome, even a missing one. The entry with a zero inside passes its length, since the
// string would otherwise end at that zero.
std::vector<DetectCase> detect_cases() {
    std::vector<DetectCase> cases = {
        {"lower case family code", "lxc-1", KZ_MODEL_LYNX_COLOR},
        {"mixed case family code", "lXc-1", KZ_MODEL_LYNX_COLOR},
        {"mixed case the other way", "Lxm", KZ_MODEL_LYNX_MONO},
        {"variant B", "LXB-7", KZ_MODEL_LYNX_MONO},
        {"variant b", "mkb", KZ_MODEL_MINK_MONO},
        {"variant m", "OXm", KZ_MODEL_ORYX_MONO},
        {"unknown variant", "LXX-7", KZ_MODEL_NONE},
        {"digit as variant", "ZB1", KZ_MODEL_NONE},
        {"family code alone", std::string("IB\0Z", 4), KZ_MODEL_NONE},
        {"only the first letter of a code", "L0C", KZ_MODEL_NONE},
        {"only the second letter of a code", "0XC", KZ_MODEL_NONE},
        {"unknown family", "QQC-0001", KZ_MODEL_NONE},
        {"empty serial", "", KZ_MODEL_NONE},
        {"Tahr C in upper case", "THC-9", KZ_MODEL_TAHR_COLOR},
        {"Tahr colour lower case", "thc", KZ_MODEL_TAHR_COLOR},
        {"Tahr monochrome", "THM", KZ_MODEL_TAHR_MONO},
        {"Tahr with an unknown letter", "ThX", KZ_MODEL_TAHR_MONO},
        {"Tahr with a digit", "TH7", KZ_MODEL_TAHR_MONO},
        {"Tahr with nothing after the code", "TH", KZ_MODEL_TAHR_MONO},
        {"Tahr with B", "THB", KZ_MODEL_TAHR_MONO},
    };
    // Every family in both variants, as the simulator's cameras name them.
    static const char* const kNames[16] = {
        "Lynx mono", "Lynx colour", "Kudu mono", "Kudu colour", "Ibex mono", "Ibex colour", "Vole mono", "Vole colour",
        "Mink mono", "Mink colour", "Oryx mono", "Oryx colour", "Zebu mono", "Zebu colour", "Tahr mono", "Tahr colour",
    };
    for (int model = 1; model <= 16; ++model) {
        tagKZSimCamera camera;
        KZSim_DefaultCamera(model, &camera);
        // The length of 16 is given because the serial field need not end in a zero. The names are
        // indexed with `model - 1`, as the models count from 1.
        cases.push_back({kNames[model - 1], std::string(reinterpret_cast<const char*>(camera.serial), 16), model});
    }
    return cases;
}

class Detect : public FactoryTest, public testing::WithParamInterface<DetectCase> {};

TEST_P(Detect, NamesTheModelOfTheSerial) {
    const DetectCase& c = GetParam();
    plug_serial(c.serial);
    TextBuffers b;
    // 99 is none of the models, so a model that detection never wrote would not pass for a result.
    KZCameraModel model = static_cast<KZCameraModel>(99);
    EXPECT_EQ(CKZUSB0000::DetectModel(kUsbCameraIndex, model, b.serial, b.firmware), KZ_SUCCESS);
    EXPECT_EQ(model, c.model);
    EXPECT_EQ(std::memcmp(b.firmware, "FW 2.31 test cam", 16), 0);
    EXPECT_TRUE(untouched(b.serial, 16)) << "detection writes only the 16 bytes the camera sends";
    EXPECT_TRUE(untouched(b.firmware, 16));
    // The camera is opened once, then the firmware is asked for before the serial. The injection
    // tests below rely on this order to choose which request fails.
    EXPECT_THAT(usb_call_texts(),
                ElementsAre(usb_call("KZ_OpenCamera"), usb_call("KZ_TransferControlData", {0xE1, 0, 0, 1, 16}),
                            usb_call("KZ_TransferControlData", {0xE7, 0, 0, 1, 16})));
    EXPECT_STREQ(kztest::usb_calls("KZ_OpenCamera").at(0).text, "Ezusb-0");
    // Whoever detects a camera has to reckon with it staying open; the frame tests call Open on
    // such a camera and expect success.
    EXPECT_EQ(kztest::usb_device_state().open, 1) << "detection leaves the camera open";
}

INSTANTIATE_TEST_SUITE_P(Serials, Detect, testing::ValuesIn(detect_cases()), kztest::case_name<DetectCase>);

TEST_F(FactoryTest, AFailingSerialRequestLeavesNoModelButTheFirmware) {
    plug_serial("LXC-0001");
    // One matching call is skipped, which is the firmware request, so the failure hits the serial
    // request after it.
    ASSERT_EQ(KZSim_InjectResultAfter(kUsbCameraIndex, "KZ_TransferControlData", 1, KZUSB_FAILURE, 1), 0);
    TextBuffers b;
    KZCameraModel model = KZ_MODEL_ORYX_COLOR;
    EXPECT_EQ(CKZUSB0000::DetectModel(kUsbCameraIndex, model, b.serial, b.firmware), KZ_SUCCESS);
    // The model passed in is overwritten with none, although the call as a whole reports success.
    // A caller therefore has to look at the model as well as the result.
    EXPECT_EQ(model, KZ_MODEL_NONE);
    EXPECT_EQ(std::memcmp(b.firmware, "FW 2.31 test cam", 16), 0);
    EXPECT_TRUE(untouched(b.serial)) << "the failed request delivered nothing";
}

TEST_F(FactoryTest, AFailingFirmwareRequestStillDetects) {
    plug_serial("VLC-0008");
    // With nothing skipped the timeout falls on the firmware request, the first of the two. The
    // serial is still read and decides the model.
    ASSERT_EQ(KZSim_InjectResult(kUsbCameraIndex, "KZ_TransferControlData", KZUSB_TIME_OUT, 1), 0);
    TextBuffers b;
    KZCameraModel model = KZ_MODEL_NONE;
    EXPECT_EQ(CKZUSB0000::DetectModel(kUsbCameraIndex, model, b.serial, b.firmware), KZ_SUCCESS);
    EXPECT_EQ(model, KZ_MODEL_VOLE_COLOR);
    EXPECT_TRUE(untouched(b.firmware));
}

// When the opening itself fails, the caller's model keeps its old value, whereas a failed serial
// request resets it to none. No transfer may follow the failed opening.
TEST_F(FactoryTest, ACameraThatCannotBeOpenedIsLeftAsItWas) {
    const struct {
        const char* what;
        std::function<void()> arrange;
    } cases[] = {
        {"empty index", [] { KZSim_Unplug(kUsbCameraIndex); }},
        {"refused open",
         [] { ASSERT_EQ(KZSim_InjectResult(kUsbCameraIndex, "KZ_OpenCamera", KZUSB_NOT_SUPPORTED, 1), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Plugs the camera anew in each pass, since the first case unplugs it, and empties the
        // log. The arrangement has to come afterwards, or the plugging would undo the unplugging.
        plug_serial("LXC-0001");
        c.arrange();
        TextBuffers b;
        KZCameraModel model = KZ_MODEL_ZEBU_MONO;
        EXPECT_EQ(CKZUSB0000::DetectModel(kUsbCameraIndex, model, b.serial, b.firmware), KZ_FAILURE);
        EXPECT_EQ(model, KZ_MODEL_ZEBU_MONO);
        EXPECT_TRUE(untouched(b.serial));
        EXPECT_TRUE(untouched(b.firmware));
        EXPECT_THAT(usb_call_texts(), ElementsAre(usb_call("KZ_OpenCamera")));
    }
    // The single injected refusal was used up in the loop and the camera is plugged, so nothing
    // but the missing buffer can be the cause of these failures. The empty log shows that the
    // buffers are checked before the opening.
    TextBuffers b;
    KZCameraModel model = KZ_MODEL_NONE;
    KZSim_ClearCallLog();
    EXPECT_EQ(CKZUSB0000::DetectModel(kUsbCameraIndex, model, nullptr, b.firmware), KZ_FAILURE);
    EXPECT_EQ(CKZUSB0000::DetectModel(kUsbCameraIndex, model, b.serial, nullptr), KZ_FAILURE);
    EXPECT_EQ(KZSim_CallCount(), 0) << "without buffers nothing is opened";
}

// ---- The factory ----

struct FactoryCase {
    int model;
    std::type_index type;
};

// Each class serves two neighbouring numbers, monochrome then colour. The values outside 1 to 16
// get the generic class, so the factory returns an object for them too.
const FactoryCase kFactoryCases[] = {
    {-3, typeid(CKZUSB0000)}, {0, typeid(CKZUSB0000)},  {1, typeid(CKZUSBLynx)},  {2, typeid(CKZUSBLynx)},
    {3, typeid(CKZUSBKudu)},  {4, typeid(CKZUSBKudu)},  {5, typeid(CKZUSBIbex)},  {6, typeid(CKZUSBIbex)},
    {7, typeid(CKZUSBVole)},  {8, typeid(CKZUSBVole)},  {9, typeid(CKZUSBMink)},  {10, typeid(CKZUSBMink)},
    {11, typeid(CKZUSBOryx)}, {12, typeid(CKZUSBOryx)}, {13, typeid(CKZUSBZebu)}, {14, typeid(CKZUSBZebu)},
    {15, typeid(CKZUSBTahr)}, {16, typeid(CKZUSBTahr)}, {17, typeid(CKZUSB0000)},
};

TEST(Factory, MakesTheClassOfEveryModelNumber) {
    BYTE serial[32];
    BYTE firmware[32];
    // Neither text has a zero in its 32 bytes, so a factory that copied them as C strings would
    // not pass the comparison of the full length. The firmware bytes run from 0x80 to 0x9F.
    for (int i = 0; i < 32; ++i) {
        serial[i] = static_cast<BYTE>('A' + i % 26);
        firmware[i] = static_cast<BYTE>(0x80 + i);
    }
    for (const FactoryCase& c : kFactoryCases) {
        SCOPED_TRACE(c.model);
        const KZCameraModel model = static_cast<KZCameraModel>(c.model);
        // The factory returns a bare pointer and the caller owns the object, so it goes straight
        // into a `unique_ptr`.
        const std::unique_ptr<CKZUSB0000> camera(CKZUSB0000::CreateCamera(6, model, serial, firmware));
        ASSERT_NE(camera, nullptr);
        // Applied to the object, `typeid` gives the class actually made and not the declared
        // CKZUSB0000.
        EXPECT_EQ(std::type_index(typeid(*camera)), c.type);
        EXPECT_EQ(camera->m_Model, model);
        EXPECT_EQ(camera->m_nCameraID, 6);
        EXPECT_FALSE(camera->m_bOpen);
        EXPECT_EQ(std::memcmp(camera->m_Serial, serial, 32), 0) << "all 32 bytes";
        EXPECT_EQ(std::memcmp(camera->m_Firmware, firmware, 32), 0);

        // A model class loads its defaults; the generic camera loads none.
        tagKZU_CameraConfig want{};
        // For -3, 0 and 17 `want` stays zeroed, and so must the generic camera's configuration.
        if (c.model >= 1 && c.model <= 16) {
            KZUSB_ORVDefaultConfig.get_config(model, want);
        }
        EXPECT_EQ(kztest::config_differences(camera->GetCameraConfig(), want), "");
    }
}

// Null texts are allowed here, whereas detection refuses null buffers because it has to write into
// them. The cast to a reference throws if the factory made another class.
TEST(Factory, TakesMissingTextsAsEmpty) {
    const std::unique_ptr<CKZUSB0000> camera(CKZUSB0000::CreateCamera(2, KZ_MODEL_TAHR_COLOR, nullptr, nullptr));
    ASSERT_NE(camera, nullptr);
    EXPECT_STREQ(camera->GetSerial(), "");
    EXPECT_STREQ(camera->GetFirmWare(), "");
    EXPECT_EQ(dynamic_cast<CKZUSBTahr&>(*camera).m_nWindowState, -1);
}

// ---- Each model's frames after its initialisation ----

// A model detected on a camera of its family, created, opened and
// initialised with its defaults changed as `configure` says; the snap that
// follows must be a frame of the size the camera announced.
struct FrameCase {
    const char* name;
    int model;
    std::function<void(tagKZU_CameraConfig&)> configure;
    int width;
    int height;
};

const FrameCase kFrameCases[] = {
    {"Lynx mono", 1, nullptr, 1024, 768},
    {"Lynx colour subsampled", 2, [](tagKZU_CameraConfig& k) { k.subsample = 2; }, 512, 384},
    {"Kudu mono", 3, nullptr, 1024, 768},
    {"Kudu colour off the origin", 4,
     [](tagKZU_CameraConfig& k) {
         // Only the size decides the announced frame; the shifted origin must not enlarge or
         // shrink it.
         k.startColumn = 100;
         k.startRow = 50;
         k.width = 640;
         k.height = 480;
     },
     640, 480},
    {"Ibex mono", 5, nullptr, 1024, 768},
    {"Ibex colour as the reader sets it", 6,
     [](tagKZU_CameraConfig& k) {
         // The announced size is the configured one divided by the subsampling: 1600 / 2 = 800 and
         // 1200 / 2 = 600.
         k.width = 1600;
         k.height = 1200;
         k.subsample = 2;
     },
     800, 600},
    {"Vole mono at 12 bits", 7, [](tagKZU_CameraConfig& k) { k.bitDepth = 12; }, 1024, 768},
    {"Vole colour", 8, nullptr, 1024, 768},
    {"Mink mono whole sensor", 9,
     [](tagKZU_CameraConfig& k) {
         k.width = 1280;
         k.height = 1024;
     },
     1280, 1024},
    {"Mink colour channel gains", 10, [](tagKZU_CameraConfig& k) { k.gainSelection = KZ_GAIN_SELECT_CHANNELS; }, 1024,
     768},
    {"Oryx mono whole sensor", 11,
     [](tagKZU_CameraConfig& k) {
         k.width = 2048;
         k.height = 1536;
     },
     2048, 1536},
    {"Oryx colour", 12, nullptr, 1024, 768},
    {"Zebu mono", 13, nullptr, 1024, 768},
    {"Zebu colour subsampled by 4", 14,
     [](tagKZU_CameraConfig& k) {
         // The sides do not divide evenly: 2210 / 4 = 552.5 and 3002 / 4 = 750.5, and the
         // announced size drops the halves.
         k.windowMode = 1;
         k.subsample = 4;
         k.width = 2210;
         k.height = 3002;
     },
     552, 750},
    {"Tahr mono window", 15, nullptr, 1024, 768},
    {"Tahr colour zoom 11", 16,
     [](tagKZU_CameraConfig& k) {
         // No width or height is set in this case or the next, yet the expected sizes differ from
         // the default 1024 x 768: with these window modes the size follows from the mode and the
         // subsampling code.
         k.windowMode = 2;
         k.subsample = 11;
     },
     1280, 960},
    {"Tahr mono subsample 13", 15,
     [](tagKZU_CameraConfig& k) {
         k.windowMode = 1;
         k.subsample = 13;
     },
     320, 200},
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class ModelFrames : public FactoryTest, public testing::WithParamInterface<FrameCase> {};

TEST_P(ModelFrames, InitCameraThenSnapGivesAFrameOfTheAnnouncedSize) {
    const FrameCase& c = GetParam();
    ASSERT_EQ(KZSim_PlugModel(kUsbCameraIndex, c.model), 0);
    // A period of 0 with the manual clock off, so the test has no frames to grant through
    // KZSim_AdvanceFrames before the snap.
    ASSERT_EQ(KZSim_SetFrameClock(kUsbCameraIndex, 0, 0), 0);
    TextBuffers b;
    KZCameraModel model = KZ_MODEL_NONE;
    ASSERT_EQ(CKZUSB0000::DetectModel(kUsbCameraIndex, model, b.serial, b.firmware), KZ_SUCCESS);
    ASSERT_EQ(model, c.model);
    const std::unique_ptr<CKZUSB0000> camera(CKZUSB0000::CreateCamera(kUsbCameraIndex, model, b.serial, b.firmware));
    ASSERT_NE(camera, nullptr);
    kztest::RecordingSink sink;
    // Set before Open, so that the messages of the opening are checked below along with those of
    // the initialisation.
    camera->SetEventHandle(&sink);
    ASSERT_EQ(camera->Open(), KZ_SUCCESS);
    // An empty `std::function` tests as false. The change has to be in place before InitCamera,
    // which works from the configuration the camera holds at that moment.
    if (c.configure) {
        tagKZU_CameraConfig config = camera->GetCameraConfig();
        c.configure(config);
        camera->SetCameraConfig(config);
    }
    ASSERT_EQ(camera->InitCamera(), KZ_SUCCESS);

    const tagKZSize size = camera->GetSnapSize();
    EXPECT_EQ(size.cx, c.width);
    EXPECT_EQ(size.cy, c.height);
    const int depth = camera->GetCameraConfig().bitDepth;
    // One byte a sample at 8 bits and two at other depths: the 12-bit Vole frame takes 1024 * 768
    // * 2 = 1572864 bytes.
    const int bytes = size.cx * size.cy * (depth == 8 ? 1 : 2);
    // The 64 spare bytes hold the sentinel, so a write just past the frame is seen and lands in
    // memory the vector owns.
    std::vector<BYTE> frame(static_cast<std::size_t>(bytes) + 64, kSentinel);
    int received = -1;
    ASSERT_EQ(camera->snap_sync(frame.data(), received), KZ_SUCCESS);
    EXPECT_EQ(received, bytes);
    std::vector<BYTE> expected(static_cast<std::size_t>(bytes));
    // Renders frame number 0 directly, without a transfer, so the snap must deliver the first
    // frame in the announced size and the depth in use, not just the right number of bytes.
    ASSERT_EQ(KZSim_RenderFrame(kUsbCameraIndex, size.cx, size.cy, depth, 0, 0, expected.data()), 0);
    EXPECT_EQ(std::memcmp(frame.data(), expected.data(), expected.size()), 0);
    EXPECT_EQ(frame[static_cast<std::size_t>(bytes)], kSentinel) << "nothing past the frame";

    // A step may fail without stopping InitCamera, so its result alone would not be enough; the
    // messages carry the result of each reported step.
    for (const kztest::RecordingSink::Message& m : sink.messages()) {
        EXPECT_EQ(m.result, KZUSB_SUCCESS) << "every step succeeds on the camera's own family: " << m.text;
    }
    EXPECT_TRUE(camera->Close());
}

INSTANTIATE_TEST_SUITE_P(Models, ModelFrames, testing::ValuesIn(kFrameCases), kztest::case_name<FrameCase>);

// The default cameras stand in for any model: every class programs them
// without a refusal and gets frames of the size it announces, whatever its
// sensor would be.
TEST_F(FactoryTest, EveryModelClassDrivesADefaultCamera) {
    // Steps by 2 through the monochrome numbers, which meets each of the eight model classes once:
    // 1 is Lynx, 3 is Kudu, and 15 is Tahr.
    for (int model = 1; model <= 16; model += 2) {
        for (int index : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "model " << model << " at index " << index);
            if (model == KZ_MODEL_ZEBU_MONO && index == 1) {
                continue;  // one pass through the Zebu's clock pause is enough
            }
            // No camera is plugged here, and KZSim_SetFrameClock succeeds only on a plugged one,
            // so the reset itself must leave cameras at 0 and 1.
            KZSim_ResetBus();
            ASSERT_EQ(KZSim_SetFrameClock(index, 0, 0), 0);
            // Empty texts will do, as the model is passed to the factory and not detected from the
            // serial.
            BYTE serial[32] = {};
            BYTE firmware[32] = {};
            const std::unique_ptr<CKZUSB0000> camera(
                CKZUSB0000::CreateCamera(index, static_cast<KZCameraModel>(model), serial, firmware));
            kztest::RecordingSink sink;
            camera->SetEventHandle(&sink);
            ASSERT_EQ(camera->Open(), KZ_SUCCESS);
            // The largest frame the class offers, at the origin, past the
            // default camera's 1280 x 1024 sensor for most.
            tagKZU_CameraConfig config = camera->GetCameraConfig();
            const tagKZSize largest = camera->GetMaxSize();
            // Caps each side at 4096, which bounds the frame at 4096 x 4096 samples however large
            // a sensor the class reports.
            config.width = std::min(largest.cx, 4096);
            config.height = std::min(largest.cy, 4096);
            camera->SetCameraConfig(config);
            // EXPECT lets the test go on, so that the messages below can name the step that was
            // refused.
            EXPECT_EQ(camera->InitCamera(), KZ_SUCCESS);
            for (const kztest::RecordingSink::Message& m : sink.messages()) {
                EXPECT_EQ(m.result, KZUSB_SUCCESS) << m.text;
            }
            // Asked for after InitCamera, since the buffer must fit the size the camera finally
            // announces, which may differ from the one configured above.
            const tagKZSize size = camera->GetSnapSize();
            const int bytes = size.cx * size.cy * (camera->GetCameraConfig().bitDepth == 8 ? 1 : 2);
            std::vector<BYTE> frame(static_cast<std::size_t>(bytes));
            int received = -1;
            EXPECT_EQ(camera->snap_sync(frame.data(), received), KZ_SUCCESS);
            EXPECT_EQ(received, bytes);
            // Guards against a class that passes the checks above with an empty or tiny frame, for
            // which the byte count would agree as well.
            EXPECT_GE(size.cx, 1024);
        }
    }
}

}  // namespace
