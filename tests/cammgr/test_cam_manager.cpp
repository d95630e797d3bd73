// Tests of the camera manager against the simulated bus: camera creation for every model, the colour mode,
// refused creations, single snaps, formats, managers without a camera and DestroyObject from every state.
#include "kzmanager.h"

#include "kzhandles.h"
#include "kzusbmodels.h"

#include "cam_manager_support.h"
#include "manager_support.h"
#include "temp_path.h"
#include "usb_model_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace {

using kztest::context_of;
using kztest::device_state;
using kztest::kSmallHeight;
using kztest::kSmallWidth;
using kztest::ManagerSink;
using kztest::plug_clean_camera;
using kztest::raw_frame_of;
using kztest::rendered_frame;
using kztest::returns_in_time;
using kztest::saw_calls;
using kztest::small_record;

// A fresh bus with two clean cameras whose frames take no time: the colour
// Vole at index 0, where a first manager's camera goes, and the monochrome
// one at index 1.
class CamManagerTest : public testing::Test {
protected:
    // The simulated bus is shared by the whole process, so what an earlier test left is dropped
    // first. The call log is cleared last, so that plugging the cameras does not count in tests
    // that expect no calls.
    void SetUp() override {
        KZSim_ResetBus();
        plug_clean_camera(0, KZ_MODEL_VOLE_COLOR);
        plug_clean_camera(1, KZ_MODEL_VOLE_MONO);
        KZSim_ClearCallLog();
    }
    void TearDown() override {
        // A camera waiting for a frame would keep the manager's stop waiting.
        for (int index = 0; index < KZ_CAMERA_ID_COUNT; ++index) KZSim_SetFrameClock(index, 0, 0);
        // The manager goes before the bus is reset, since destroying it still stops threads and
        // closes the camera on that bus. The loop above has set the clocks to zero, so no frame is
        // left to wait for.
        manager.reset();
        KZSim_ResetBus();
    }

    // Returns the new camera's ID, or -1 when none was created. The caller's record is used here;
    // passing null to CreateCamera instead makes it read the model's settings file.
    int Create(const tagKZUCConfig& record) { return manager->CreateCamera(false, &sink, &record); }

    // Declared before the manager, whose threads report to it.
    ManagerSink sink;
    // Constructed with the fixture, before SetUp resets the bus, which works because a manager has
    // no camera until CreateCamera. Tests that need several rounds replace it with a new one.
    std::unique_ptr<CORVCamManager> manager = std::make_unique<CORVCamManager>(&sink);
};

// ---------------------------------------------------------------------------
// Creation

struct ModelCase {
    const char* name;
    int model;
    // The class the camera object must have. std::type_index is used because std::type_info itself
    // cannot be copied into a table.
    std::type_index type;
};

// Row n holds model n. Apart from the generic row, models come in pairs of one class, monochrome
// on the odd number and colour on the next even one, for example 7 and 8 for CKZUSBVole.
// derived_mode() depends on that parity.
const ModelCase kModelCases[] = {
    {"generic", 0, typeid(CKZUSB0000)},      {"Lynx mono", 1, typeid(CKZUSBLynx)},
    {"Lynx colour", 2, typeid(CKZUSBLynx)},  {"Kudu mono", 3, typeid(CKZUSBKudu)},
    {"Kudu colour", 4, typeid(CKZUSBKudu)},  {"Ibex mono", 5, typeid(CKZUSBIbex)},
    {"Ibex colour", 6, typeid(CKZUSBIbex)},  {"Vole mono", 7, typeid(CKZUSBVole)},
    {"Vole colour", 8, typeid(CKZUSBVole)},  {"Mink mono", 9, typeid(CKZUSBMink)},
    {"Mink colour", 10, typeid(CKZUSBMink)}, {"Oryx mono", 11, typeid(CKZUSBOryx)},
    {"Oryx colour", 12, typeid(CKZUSBOryx)}, {"Zebu mono", 13, typeid(CKZUSBZebu)},
    {"Zebu colour", 14, typeid(CKZUSBZebu)}, {"Tahr mono", 15, typeid(CKZUSBTahr)},
    {"Tahr colour", 16, typeid(CKZUSBTahr)},
};

// gtest finds this by argument lookup and prints the case's name instead of the bytes of the
// struct.
void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }

// The camera of a model as its family makes it, strictly checked; a generic
// camera whose serial names no model for model 0.
void plug_model_camera(int index, int model) {
    if (model == KZ_MODEL_NONE) {
        plug_clean_camera(index, model);
    } else {
        // A fatal assertion in a helper leaves just the helper: the test is marked as failed but
        // its body goes on.
        ASSERT_EQ(KZSim_PlugModel(index, model), 0);
        ASSERT_EQ(KZSim_SetFrameClock(index, 0, 0), 0);
    }
}

// The colour mode a record without one gets: monochrome for the odd models.
KZColorMode derived_mode(int model) { return model % 2 == 1 ? KZ_COLOR_MODE_MONO : KZ_COLOR_MODE_COLOR; }

// Joins the fixture's bus and manager with the table row, so each model is tested on a fresh bus.
class EveryModel : public CamManagerTest, public testing::WithParamInterface<ModelCase> {};

TEST_P(EveryModel, IsCreatedFromACallersRecordAndSnapsItsWindow) {
    const ModelCase& c = GetParam();
    // Takes the place of the colour Vole that SetUp put at index 0.
    plug_model_camera(0, c.model);
    const tagKZUCConfig record = small_record(c.model);

    // The initial configuration is written to standard output. The capture is ended before the
    // first fatal assertion, so a failed creation cannot leave the output captured for the tests
    // that follow.
    testing::internal::CaptureStdout();
    const int id = Create(record);
    const std::string logged = testing::internal::GetCapturedStdout();
    ASSERT_EQ(id, 0);
    EXPECT_NE(logged.find("Initial camera config (camera ID = 0)\n"), std::string::npos);

    CKZXCamera* camera = manager->GetXCamera();
    ASSERT_NE(camera, nullptr);
    // typeid on the dereferenced pointer gives the object's run-time class. The null check above
    // has to come first, because typeid on a dereferenced null pointer throws.
    EXPECT_EQ(std::type_index(typeid(*camera)), c.type);
    EXPECT_EQ(camera->m_Model, c.model);
    EXPECT_EQ(camera->m_nCameraID, 0);
    EXPECT_EQ(KZUCM_GetCameraHandle(0), camera);
    // ID 0 is now taken, so the next one is 1, where SetUp plugged a second camera.
    EXPECT_EQ(KZUCM_GetNextAvailableCameraID(), 1);
    EXPECT_EQ(device_state(0).open, 1);
    EXPECT_STREQ(manager->Info_Config_File().GetString(), "") << "a caller's record reads no file";
    EXPECT_EQ(manager->Info_Status(), CORVObjectManager::STATUS_IDLE);

    const KZColorMode mode = derived_mode(c.model);
    // The mode is held in several places: the manager, the configuration it returns, the camera's
    // run status and the pipeline. A change that missed one would make the display and the
    // reported mode disagree. Model 8 gives colour in all of them, model 7 monochrome.
    EXPECT_EQ(manager->Info_ColorMode(), mode);
    EXPECT_EQ(manager->GetConfig().runStatus.colorMode, mode);
    EXPECT_EQ(camera->GetRunStatus().colorMode, mode);
    EXPECT_EQ(context_of(*manager).runStatus.colorMode, mode);
    // Applying colour mode 2 goes through the change, which stops (nothing).
    const std::vector<int> codes =
        mode == KZ_COLOR_MODE_COLOR ? std::vector<int>{KZ_NOTIFY_LIVE_OFF} : std::vector<int>{};
    EXPECT_EQ(sink.state_codes(), codes);
    EXPECT_GT(sink.message_count(), 0u) << "the camera reports its programming to the sink";

    EXPECT_EQ(manager->GetConfig().cameraConfig.width, kSmallWidth);
    EXPECT_EQ(manager->GetConfig().totalImagingProfiles, 2);
    EXPECT_STREQ(camera->GetImagingProfile().description, "First");
    EXPECT_EQ(camera->GetSnapSize().cx, kSmallWidth);
    EXPECT_EQ(camera->GetSnapSize().cy, kSmallHeight);

    sink.clear();
    ASSERT_EQ(manager->Ctrl_Snap(), KZ_SUCCESS);
    const auto frames = sink.frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(frames[0].onCallerThread);
    EXPECT_EQ(frames[0].value, &context_of(*manager));
    // The raw bytes must match the simulated camera's frame number 0, so creating the camera has
    // not used up a frame.
    EXPECT_EQ(raw_frame_of(*manager), rendered_frame(0, kSmallWidth, kSmallHeight, 8, 0));
    EXPECT_EQ(frames[0].dibWidth, kSmallWidth);
    // A negative height marks a bitmap whose first row in memory is the top one. The pixel size
    // follows the mode: 8 bits in monochrome, 24 in colour.
    EXPECT_EQ(frames[0].dibHeight, -kSmallHeight);
    EXPECT_EQ(frames[0].dibBits, mode == KZ_COLOR_MODE_MONO ? 8 : 24);
    EXPECT_TRUE(frames[0].dibHasPixels);

    manager->DestroyObject();
    // Destroying must undo both halves of the creation: the registered handle and the open device.
    EXPECT_EQ(KZUCM_GetCameraHandle(0), nullptr);
    EXPECT_EQ(device_state(0).open, 0);
}

// Makes 17 tests, one for each model from 0 to 16. The name generator is needed because gtest test
// names cannot contain spaces, as \"Lynx mono\" does.
INSTANTIATE_TEST_SUITE_P(Models, EveryModel, testing::ValuesIn(kModelCases), kztest::case_name<ModelCase>);

// The file of every model in a "Settings" folder made for the test: a small
// window, no deviant-pixel correction, no colour mode and a profile named
// after the file. Lynx colour's file names monochrome, and Kudu colour's file
// is missing, so that camera gets the reader's defaults for its model, in
// monochrome.
std::string settings_file(const char* name, int colorMode) {
    // The text differs between files in the colour mode and the profile description. The
    // description carries the file's name, so a test can tell from the camera's profile which file
    // was read.
    return std::string("[CAMERA CONFIG]\nCAMIF FORMAT = 64 48 8 1 0\n[IMAGING CONFIG]\nDPC = 0 1 50000\n") +
           "[RUN STATUS]\nCOLOR MODE = " + std::to_string(colorMode) + "\n[IPS]\nDESCRIPTION = From " + name + "\n";
}

TEST_F(CamManagerTest, EveryModelIsCreatedFromItsFileInTheSettingsFolder) {
    // The file written here is also the one model 0 uses, which is why the loop that writes the
    // other files skips that model.
    if (kztest::ran_in_child_with_startup(settings_file("startup.cfg", 0).c_str())) {
        return;
    }
    struct Case {
        int model;
        const char* file;
        int fileColorMode;  // -1: no file
        KZColorMode mode;
        int width;  // of the snap
        int height;
    };
    // The mode column shows which source wins. Lynx colour has 1 in its file and stays monochrome
    // although the model is colour; Mink colour has 0 and gets colour from its model. Kudu colour
    // has no file and ends with the defaults, 1024 x 768 in monochrome.
    const Case kCases[] = {
        {0, "startup.cfg", 0, KZ_COLOR_MODE_COLOR, 64, 48},
        {1, "kzlynxm.cfg", 0, KZ_COLOR_MODE_MONO, 64, 48},
        {2, "kzlynxc.cfg", 1, KZ_COLOR_MODE_MONO, 64, 48},
        {3, "kzkudum.cfg", 0, KZ_COLOR_MODE_MONO, 64, 48},
        {4, "kzkuduc.cfg", -1, KZ_COLOR_MODE_MONO, 1024, 768},
        // The reader gives the Ibex its whole sensor, whatever the file says.
        {5, "kzibexm.cfg", 0, KZ_COLOR_MODE_MONO, 1600, 1200},
        {6, "kzibexc.cfg", 0, KZ_COLOR_MODE_COLOR, 1600, 1200},
        {7, "kzvolem.cfg", 0, KZ_COLOR_MODE_MONO, 64, 48},
        {8, "kzvolec.cfg", 0, KZ_COLOR_MODE_COLOR, 64, 48},
        {9, "kzminkm.cfg", 0, KZ_COLOR_MODE_MONO, 64, 48},
        {10, "kzminkc.cfg", 0, KZ_COLOR_MODE_COLOR, 64, 48},
        {11, "kzoryxm.cfg", 0, KZ_COLOR_MODE_MONO, 64, 48},
        {12, "kzoryxc.cfg", 0, KZ_COLOR_MODE_COLOR, 64, 48},
        {13, "kzzebum.cfg", 0, KZ_COLOR_MODE_MONO, 64, 48},
        {14, "kzzebuc.cfg", 0, KZ_COLOR_MODE_COLOR, 64, 48},
        {15, "kztahrm.cfg", 0, KZ_COLOR_MODE_MONO, 64, 48},
        {16, "kztahrc.cfg", 0, KZ_COLOR_MODE_COLOR, 64, 48},
    };
    const std::filesystem::path settings = std::filesystem::path(kztest::manager_child_folder()) / "Settings";
    for (const Case& c : kCases) {
        if (c.model != 0 && c.fileColorMode >= 0) {
            // The temporary stream closes at the end of the statement, so the files are complete
            // before the first camera is created.
            std::ofstream(settings / c.file) << settings_file(c.file, c.fileColorMode);
        }
    }
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        plug_model_camera(0, c.model);
        // Declared before the manager and so destroyed after it, since the manager reports to it
        // while it lives. Both go at the end of the round, which frees ID 0 for the next model.
        ManagerSink events;
        CORVCamManager created(&events);
        // The null record makes the manager look for the model's settings file.
        ASSERT_EQ(created.CreateCamera(false, &events, nullptr), 0);
        const std::string path = KZUCM_GetConfigFile(static_cast<KZCameraModel>(c.model));
        EXPECT_EQ((settings / c.file).string(), path);
        EXPECT_EQ(std::string(created.Info_Config_File().GetString()), path) << "named even when it could not be read";
        EXPECT_EQ(created.Info_ColorMode(), c.mode);
        EXPECT_EQ(created.GetConfig().runStatus.colorMode, c.mode);
        // The manager starts in monochrome, so a colour result goes through a mode change, which
        // reports live-off once. A monochrome result changes nothing and sends no state code.
        EXPECT_EQ(events.state_codes(),
                  c.mode == KZ_COLOR_MODE_COLOR ? std::vector<int>{KZ_NOTIFY_LIVE_OFF} : std::vector<int>{});
        CKZXCamera* camera = created.GetXCamera();
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->m_Model, c.model);
        EXPECT_EQ(camera->GetSnapSize().cx, c.width);
        EXPECT_EQ(camera->GetSnapSize().cy, c.height);
        // Skipped for the model without a file, which has no description to compare. For the
        // others, the camera and the pipeline must both hold the profile read from that file.
        if (c.fileColorMode >= 0) {
            EXPECT_EQ(std::string(camera->GetImagingProfile().description), std::string("From ") + c.file);
            EXPECT_STREQ(context_of(created).imagingProfile.description, camera->GetImagingProfile().description);
            EXPECT_EQ(created.GetConfig().imagingConfig.dpcEnable, 0);
        }
        EXPECT_EQ(KZUCM_GetCameraHandle(0), camera);
    }
    // The last manager went out of scope with its round, and its destructor must have removed the
    // handle.
    EXPECT_EQ(KZUCM_GetCameraHandle(0), nullptr);
}

// A colour mode in the record is kept; 0 becomes the model's. Any other value
// is applied as given: it builds no display stage, so a snap shows nothing
// and fails.
TEST_F(CamManagerTest, TheRecordsColourModeIsKeptAndZeroFollowsTheModel) {
    struct Case {
        const char* name;
        // The bus index the camera must land on, and so also the ID that CreateCamera is expected
        // to return.
        int index;
        int model;
        int recordMode;
        int mode;
    };
    const Case kCases[] = {
        {"mono model, no mode", 1, KZ_MODEL_VOLE_MONO, 0, KZ_COLOR_MODE_MONO},
        {"colour model, no mode", 0, KZ_MODEL_VOLE_COLOR, 0, KZ_COLOR_MODE_COLOR},
        {"colour model, mono", 0, KZ_MODEL_VOLE_COLOR, 1, KZ_COLOR_MODE_MONO},
        {"mono model, colour", 1, KZ_MODEL_VOLE_MONO, 2, KZ_COLOR_MODE_COLOR},
        {"generic, no mode", 2, KZ_MODEL_NONE, 0, KZ_COLOR_MODE_COLOR},
        {"colour model, mode 3", 0, KZ_MODEL_VOLE_COLOR, 3, 3},
    };
    plug_clean_camera(2, KZ_MODEL_NONE);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Every other index taken, so the camera goes where the case wants it.
        std::vector<std::unique_ptr<CORVCamManager>> others;
        // CreateCamera takes the lowest free ID, so the places below the wanted one are filled
        // first. For the generic camera at index 2, two helper managers take 0 and 1. They get no
        // sink, so their events do not mix with those being checked.
        for (int index = 0; index < c.index; ++index) {
            others.push_back(std::make_unique<CORVCamManager>());
            const tagKZUCConfig mono = small_record(KZ_MODEL_VOLE_MONO, KZ_COLOR_MODE_MONO);
            ASSERT_EQ(others.back()->CreateCamera(false, nullptr, &mono), index);
        }
        sink.clear();
        manager = std::make_unique<CORVCamManager>(&sink);
        ASSERT_EQ(Create(small_record(c.model, c.recordMode)), c.index);
        EXPECT_EQ(manager->GetXCamera()->m_Model, c.model);
        EXPECT_EQ(manager->Info_ColorMode(), c.mode);
        EXPECT_EQ(manager->GetConfig().runStatus.colorMode, c.mode);
        EXPECT_EQ(context_of(*manager).runStatus.colorMode, c.mode);
        EXPECT_EQ(sink.state_codes(),
                  c.mode == KZ_COLOR_MODE_MONO ? std::vector<int>{} : std::vector<int>{KZ_NOTIFY_LIVE_OFF})
            << "only a change away from the manager's initial monochrome runs";
        const KZResult snapped = manager->Ctrl_Snap();
        // Mode 3 is stored and reported like the others, but it leaves the bitmap without pixels.
        // The snap then returns a failure and notifies nobody, even though the camera itself is in
        // order.
        if (c.mode == KZ_COLOR_MODE_MONO || c.mode == KZ_COLOR_MODE_COLOR) {
            EXPECT_EQ(snapped, KZ_SUCCESS);
            EXPECT_EQ(sink.frame_count(), 1u);
        } else {
            EXPECT_EQ(snapped, KZ_FAILURE) << "a bitmap without pixels is no success";
            EXPECT_EQ(sink.frame_count(), 0u);
        }
        // Frees the ID before the next round fills the lower places. Otherwise, going from a case
        // at index 0 to one at index 1, the helper manager would get ID 1 where 0 is asserted.
        manager.reset();
    }
}

TEST_F(CamManagerTest, ASecondCreateCameraIsRefusedAndChangesNothing) {
    ASSERT_EQ(Create(small_record(KZ_MODEL_VOLE_COLOR)), 0);
    CKZXCamera* first = manager->GetXCamera();
    // Copied before the refused calls, so that the comparison below shows they added no event. The
    // call log is cleared for the same purpose.
    const std::vector<int> codes = sink.codes();
    KZSim_ClearCallLog();

    // Differs from the first record in model and colour mode, so a refusal that still took over
    // part of it would show in the mode checked below.
    const tagKZUCConfig other = small_record(KZ_MODEL_VOLE_MONO, KZ_COLOR_MODE_MONO);
    EXPECT_EQ(manager->CreateCamera(false, &sink, &other), -1);
    EXPECT_EQ(manager->CreateCamera(false, &sink, nullptr), -1);
    EXPECT_EQ(manager->GetXCamera(), first);
    EXPECT_EQ(KZUCM_GetCameraHandle(0), first);
    EXPECT_EQ(KZUCM_GetCameraHandle(1), nullptr);
    EXPECT_EQ(KZSim_CallCount(), 0) << "nothing is detected or opened";
    EXPECT_EQ(sink.codes(), codes);
    EXPECT_EQ(manager->Info_ColorMode(), KZ_COLOR_MODE_COLOR);
    EXPECT_EQ(manager->Ctrl_Snap(), KZ_SUCCESS);
}

// When the camera does not open, nothing stays registered and the manager
// keeps no camera. A camera that detection cannot open but whose own open
// succeeds is created as the generic camera.
TEST_F(CamManagerTest, ACameraThatCannotBeOpenedIsNotCreated) {
    struct Case {
        const char* name;
        // Run after the camera is plugged and just before the creation, so the injected results
        // meet the opens made by CreateCamera.
        std::function<void()> arrange;
        int result;
    };
    // Creation opens the device twice: once for detection, then once for the camera itself.
    // Refusing two opens stops both, and letting one pass before refusing the next hits the
    // camera's own. Refusing just the first spoils detection alone, so the creation goes on
    // without knowing the model.
    const Case kCases[] = {
        {"nothing plugged", [] { KZSim_Unplug(0); }, -1},
        {"every open refused", [] { ASSERT_EQ(KZSim_InjectResult(0, "KZ_OpenCamera", KZUSB_NOT_SUPPORTED, 2), 0); },
         -1},
        {"only the camera's own open refused",
         [] { ASSERT_EQ(KZSim_InjectResultAfter(0, "KZ_OpenCamera", 1, KZUSB_FAILURE, 1), 0); }, -1},
        {"only detection's open refused",
         [] { ASSERT_EQ(KZSim_InjectResult(0, "KZ_OpenCamera", KZUSB_FAILURE, 1), 0); }, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Starts each case on a clean bus, so an injected result that was not used up cannot reach
        // the next case.
        KZSim_ResetBus();
        plug_clean_camera(0, KZ_MODEL_VOLE_COLOR);
        c.arrange();
        sink.clear();
        manager = std::make_unique<CORVCamManager>(&sink);
        EXPECT_EQ(Create(small_record(KZ_MODEL_VOLE_COLOR)), c.result);
        if (c.result < 0) {
            EXPECT_EQ(manager->GetXCamera(), nullptr);
            EXPECT_EQ(KZUCM_GetCameraHandle(0), nullptr);
            // The failed attempt must give its ID back, or a later creation would skip index 0.
            EXPECT_EQ(KZUCM_GetNextAvailableCameraID(), 0);
            EXPECT_TRUE(sink.codes().empty());
            EXPECT_EQ(manager->Info_ColorMode(), KZ_COLOR_MODE_MONO);
            EXPECT_EQ(manager->Ctrl_Snap(), KZ_ERR_NO_CAMERA);
        } else {
            ASSERT_NE(manager->GetXCamera(), nullptr);
            // The record names the colour Vole, yet the class is the generic one: detection
            // decides which class is made, not the record.
            EXPECT_EQ(std::type_index(typeid(*manager->GetXCamera())), std::type_index(typeid(CKZUSB0000)));
            EXPECT_EQ(manager->GetXCamera()->m_Model, KZ_MODEL_NONE);
            EXPECT_EQ(KZUCM_GetCameraHandle(0), manager->GetXCamera());
            EXPECT_EQ(manager->Ctrl_Snap(), KZ_SUCCESS);
        }
        manager.reset();
        EXPECT_EQ(KZUCM_GetCameraHandle(0), nullptr);
    }
}

// ---------------------------------------------------------------------------
// Snaps

// Each snap takes the camera's next frame through the chain in the caller's
// thread and notifies it once; the raw frame is the camera's as delivered and
// the bitmap has the window's size in the colour mode's format.
TEST_F(CamManagerTest, ASnapShowsTheCamerasNextFrameInTheDisplayBitmap) {
    struct Case {
        const char* name;
        int model;
        int mode;
        int depth;
    };
    const Case kCases[] = {
        {"mono 8 bits", KZ_MODEL_VOLE_MONO, KZ_COLOR_MODE_MONO, 8},
        {"colour 8 bits", KZ_MODEL_VOLE_COLOR, KZ_COLOR_MODE_COLOR, 8},
        {"mono 12 bits", KZ_MODEL_VOLE_MONO, KZ_COLOR_MODE_MONO, 12},
        {"colour 12 bits", KZ_MODEL_VOLE_COLOR, KZ_COLOR_MODE_COLOR, 12},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Replaces the camera at index 0 with one of the wanted model. A newly plugged camera
        // numbers its frames from 0, which the frame numbers checked below depend on.
        plug_clean_camera(0, c.model);
        manager = std::make_unique<CORVCamManager>(&sink);
        ASSERT_EQ(Create(small_record(c.model, c.mode, c.depth)), 0);
        // Cleared after the creation so that the count at the end covers the snaps alone.
        KZSim_ClearCallLog();
        for (unsigned number = 0; number < 2; ++number) {
            sink.clear();
            ASSERT_EQ(manager->Ctrl_Snap(), KZ_SUCCESS);
            const auto events = sink.events();
            ASSERT_EQ(events.size(), 1u) << "frame " << number;
            EXPECT_EQ(events[0].code, KZ_NOTIFY_FRAME_READY);
            EXPECT_TRUE(events[0].onCallerThread);
            // Two snaps must bring frames 0 and 1. A skipped number would mean that a frame was
            // taken from the camera and dropped; a repeated one, that an old frame was shown
            // again.
            EXPECT_EQ(events[0].frame, number);
            EXPECT_EQ(events[0].rawDepth, c.depth);
            EXPECT_EQ(raw_frame_of(*manager), rendered_frame(0, kSmallWidth, kSmallHeight, c.depth, number));
            const tagKZPackedDIB& dib = context_of(*manager).dib;
            EXPECT_EQ(dib.bmiHeader.biWidth, kSmallWidth);
            EXPECT_EQ(dib.bmiHeader.biHeight, -kSmallHeight);
            EXPECT_EQ(dib.bmiHeader.biBitCount, c.mode == KZ_COLOR_MODE_MONO ? 8 : 24);
            ASSERT_NE(dib.pixels, nullptr);
            // The bytes can be compared directly in this case alone: colour has three bytes per
            // pixel, and 12-bit samples do not fit the bitmap's single byte.
            if (c.mode == KZ_COLOR_MODE_MONO && c.depth == 8) {
                EXPECT_EQ(std::vector<BYTE>(dib.pixels, dib.pixels + kSmallWidth * kSmallHeight),
                          raw_frame_of(*manager))
                    << "an 8-bit monochrome bitmap shows the raw frame";
            }
        }
        // Two snaps, two transfers: a snap reads the camera once and does not try again.
        EXPECT_EQ(KZSim_CountCalls("KZ_SnapBulkImage", 0), 2);
        EXPECT_EQ(manager->Info_Status(), CORVObjectManager::STATUS_IDLE);
        manager.reset();
    }
}

// A failing snap's result comes back unchanged, nothing runs and the pipeline
// keeps the frame it held, whether a snap or live display brought it; a
// refresh then runs over that frame, or over nothing when no frame had come
// yet, and the next snap works again.
TEST_F(CamManagerTest, TransportFaultsOfASnapArePassedOnWithoutAFrame) {
    // What the pipeline holds when the fault arrives: no frame, one from a snap, or one from live
    // display. It decides whether the later refresh has something to show.
    enum class Before { Nothing, Snap, Live };
    struct Case {
        const char* name;
        int code;  // injected into the snap
        KZResult result;
        Before before;
    };
    // Each transport code has its own manager result: a time-out comes back as KZ_ERR_TIMEOUT, a
    // transfer error as KZ_ERR_TRANSFER and a plain failure as KZ_FAILURE. That does not change
    // with what the pipeline held before.
    const Case kCases[] = {
        {"time-out", KZUSB_TIME_OUT, KZ_ERR_TIMEOUT, Before::Snap},
        {"transfer error", KZUSB_TRANSFER_ERROR, KZ_ERR_TRANSFER, Before::Snap},
        {"failure", KZUSB_FAILURE, KZ_FAILURE, Before::Snap},
        {"transfer error after live display", KZUSB_TRANSFER_ERROR, KZ_ERR_TRANSFER, Before::Live},
        {"time-out before any frame", KZUSB_TIME_OUT, KZ_ERR_TIMEOUT, Before::Nothing},
        {"failure before any frame", KZUSB_FAILURE, KZ_FAILURE, Before::Nothing},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        KZSim_ResetBus();
        plug_clean_camera(0, KZ_MODEL_VOLE_MONO, kztest::kLivePeriodUs);
        manager = std::make_unique<CORVCamManager>(&sink);
        ASSERT_EQ(Create(small_record(KZ_MODEL_VOLE_MONO)), 0);
        sink.clear();
        if (c.before == Before::Snap) {
            ASSERT_EQ(manager->Ctrl_Snap(), KZ_SUCCESS);
        } else if (c.before == Before::Live) {
            // One frame, after which the snap loop ends at a failing snap: the
            // pipeline then holds the first buffer the capture job was given.
            ASSERT_EQ(KZSim_InjectResultAfter(0, "KZ_SnapBulkImage", 1, KZUSB_FAILURE, 1), 0);
            manager->Ctrl_StartLive();
            // The second call on the bus shows that the failing snap was reached, and the wait for
            // a frame that the first one was displayed. Both are needed before stopping, since
            // capture and display run on their own threads. The count after the stop then has to
            // be exactly 1.
            ASSERT_TRUE(saw_calls("KZ_SnapBulkImage", 0, 2));
            ASSERT_TRUE(sink.wait_for_frames(1));
            manager->Ctrl_StopLive();
            ASSERT_EQ(sink.frame_count(), 1u);
        }
        // A copy, because the buffers behind the pipeline may be written again by the snap that
        // follows.
        const std::vector<BYTE> shown = raw_frame_of(*manager);
        sink.clear();
        ASSERT_EQ(KZSim_InjectResult(0, "KZ_SnapBulkImage", c.code, 1), 0);
        EXPECT_EQ(manager->Ctrl_Snap(), c.result);
        EXPECT_EQ(sink.frame_count(), 0u);
        // Compared inside EXPECT_TRUE so that a mismatch prints the message instead of two whole
        // frames of bytes.
        EXPECT_TRUE(raw_frame_of(*manager) == shown) << "the failed snap's bytes reached the frame held";

        // The chain still begins with the fetch stage here: a refresh must not
        // wait for a frame that nothing delivers.
        ASSERT_TRUE(returns_in_time([&] { manager->Ips_Change_Bayer(KZ_BAYER_PHASE_1, KZ_BAYER_BILINEAR); },
                                    "the refresh after a failed snap"));
        // The sink was cleared before the failed snap, so this counts the refresh alone: 1 when a
        // frame was held, 0 when there was none.
        EXPECT_EQ(sink.frame_count(), c.before == Before::Nothing ? 0u : 1u);
        EXPECT_TRUE(raw_frame_of(*manager) == shown);

        ASSERT_EQ(manager->Ctrl_Snap(), KZ_SUCCESS);
        const auto frames = sink.frames();
        ASSERT_FALSE(frames.empty());
        EXPECT_TRUE(frames.back().hasFrame);
        // The expected picture is built from the frame number that the event reports. The failed
        // snap and the live ones may have used up numbers, so a fixed one would tie the test to
        // the simulator's counting.
        EXPECT_EQ(raw_frame_of(*manager), rendered_frame(0, kSmallWidth, kSmallHeight, 8, frames.back().frame));
        EXPECT_TRUE(sink.state_codes().empty());
        manager.reset();
    }
}

// With a window off the sensor's origin, a subsample factor or a new depth,
// a snap delivers the camera's snap size and the pipeline shows exactly that
// frame.
TEST_F(CamManagerTest, FormatChangesWhileIdleGiveSnapsOfTheSnapSize) {
    struct Case {
        const char* name;
        tagKZU_CAMIFFormat format;
        // The size expected after subsampling: 64 x 48 by 2 gives 32 x 24, and by 4 gives 16 x 12.
        // The window's offset moves the picture but does not change its size.
        int width;  // of the snap
        int height;
    };
    const Case kCases[] = {
        {"subsampled by 2", {64, 48, 8, 2, 0, 0, 0, KZ_COLOR_SPACE_DEFAULT}, 32, 24},
        {"window off the origin", {48, 32, 8, 1, 0, 16, 8, KZ_COLOR_SPACE_DEFAULT}, 48, 32},
        {"12 bits subsampled by 4", {64, 48, 12, 4, 0, 8, 4, KZ_COLOR_SPACE_DEFAULT}, 16, 12},
        {"a larger window", {128, 96, 8, 1, 0, 0, 0, KZ_COLOR_SPACE_DEFAULT}, 128, 96},
    };
    for (const Case& c : kCases) {
        for (const int mode : {KZ_COLOR_MODE_MONO, KZ_COLOR_MODE_COLOR}) {
            SCOPED_TRACE(testing::Message() << c.name << ", colour mode " << mode);
            manager = std::make_unique<CORVCamManager>(&sink);
            ASSERT_EQ(Create(small_record(KZ_MODEL_VOLE_COLOR, mode)), 0);
            sink.clear();
            manager->Cam_Change_Format(c.format);
            // The order is part of the check: live-off comes before the format change. It is sent
            // although nothing was running, so a listener must accept live-off while idle.
            EXPECT_EQ(sink.codes(), (std::vector<int>{KZ_NOTIFY_LIVE_OFF, KZ_NOTIFY_FORMAT_CHANGED}));
            const tagKZU_CameraConfig& config = manager->GetXCamera()->GetCameraConfig();
            // Compares as many bytes as the format has with the start of the larger camera
            // configuration. This holds as long as both structs begin with the same members in the
            // same layout; a member inserted at the front of one would break it.
            EXPECT_EQ(std::memcmp(&config, &c.format, sizeof c.format), 0) << "the first eight members";
            EXPECT_EQ(manager->GetXCamera()->GetSnapSize().cx, c.width);
            EXPECT_EQ(manager->GetXCamera()->GetSnapSize().cy, c.height);
            EXPECT_EQ(manager->Info_Status(), CORVObjectManager::STATUS_IDLE);

            sink.clear();
            ASSERT_EQ(manager->Ctrl_Snap(), KZ_SUCCESS);
            const auto frames = sink.frames();
            ASSERT_EQ(frames.size(), 1u);
            // The raw frame and the bitmap must both have the reduced size. The bitmap's height is
            // negative again, as its rows run from the top down.
            EXPECT_EQ(frames[0].rawWidth, c.width);
            EXPECT_EQ(frames[0].rawHeight, c.height);
            EXPECT_EQ(frames[0].rawDepth, c.format.bitDepth);
            EXPECT_EQ(frames[0].dibWidth, c.width);
            EXPECT_EQ(frames[0].dibHeight, -c.height);
            EXPECT_EQ(raw_frame_of(*manager), rendered_frame(0, c.width, c.height, c.format.bitDepth, frames[0].frame));
            manager.reset();
        }
    }
}

// A format the buffers cannot hold, or no window at all, leaves the manager
// without frames: snaps fail, refreshes and live display find nothing to
// show and never wait for it, and the next sound format works again.
TEST_F(CamManagerTest, AFormatTheBuffersCannotHoldGivesNoFrameAndNoHang) {
    ASSERT_EQ(Create(small_record(KZ_MODEL_VOLE_COLOR, KZ_COLOR_MODE_MONO)), 0);
    ASSERT_EQ(manager->Ctrl_Snap(), KZ_SUCCESS);
    // The first has 4096 * 4096 = 16,777,216 samples, which at two bytes each is 33,554,432 bytes.
    // The second has a height but no width, so it describes no pixels at all.
    const tagKZU_CAMIFFormat kUnusable[] = {
        {4096, 4096, 12, 1, 0, 0, 0, KZ_COLOR_SPACE_DEFAULT},
        {0, 48, 8, 1, 0, 0, 0, KZ_COLOR_SPACE_DEFAULT},
    };
    for (const tagKZU_CAMIFFormat& format : kUnusable) {
        SCOPED_TRACE(testing::Message() << format.width << " x " << format.height);
        manager->Cam_Change_Format(format);
        // Cleared after the format change, whose own notifications are not under test here.
        sink.clear();
        // The result is a plain failure, not KZ_ERR_NO_CAMERA: the camera is still there, just
        // without a buffer for its frames.
        EXPECT_EQ(manager->Ctrl_Snap(), KZ_FAILURE);
        // The calls run under a time limit, so a wait for a frame that cannot come is reported as
        // a failure instead of blocking the test run.
        ASSERT_TRUE(returns_in_time(
            [&] {
                manager->Ips_Change_Bayer(KZ_BAYER_PHASE_2, KZ_BAYER_BILINEAR);
                manager->Ctrl_StartLive();
                EXPECT_EQ(manager->Info_Status(), CORVObjectManager::STATUS_IDLE) << "nothing started";
                manager->Ctrl_StopLive();
            },
            "a refresh and live display without frames"));
        EXPECT_EQ(sink.frame_count(), 0u);
        const std::vector<int> codes = sink.codes();
        // Counts live-on alone instead of asking for an empty list, because stopping may report
        // live-off even when nothing ran.
        EXPECT_EQ(std::count(codes.begin(), codes.end(), KZ_NOTIFY_LIVE_ON), 0) << "no live start reported";
    }
    // Going back to a usable format on the same manager shows that the refused ones left nothing
    // behind that blocks a snap.
    manager->Cam_Change_Format({kSmallWidth, kSmallHeight, 8, 1, 0, 0, 0, KZ_COLOR_SPACE_DEFAULT});
    sink.clear();
    ASSERT_EQ(manager->Ctrl_Snap(), KZ_SUCCESS);
    const auto frames = sink.frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(raw_frame_of(*manager), rendered_frame(0, kSmallWidth, kSmallHeight, 8, frames[0].frame));
}

// ---------------------------------------------------------------------------
// A manager without a camera

// Before CreateCamera and after DestroyObject every operation leaves the
// manager, the bus, the sink and the user alone.
TEST_F(CamManagerTest, WithoutACameraEveryOperationDoesNothing) {
    const std::string binPath = kztest::process_temp_path("no-camera.bin");
    const std::string bmpPath = kztest::process_temp_path("no-camera.bmp");
    struct Case {
        const char* name;
        // std::function rather than a function pointer, because the cases that write a file
        // capture its path.
        std::function<void(CORVCamManager&)> run;
    };
    const Case kCases[] = {
        {"Ctrl_Snap", [](CORVCamManager& m) { EXPECT_EQ(m.Ctrl_Snap(), KZ_ERR_NO_CAMERA); }},
        {"Ctrl_StartLive", [](CORVCamManager& m) { m.Ctrl_StartLive(); }},
        {"Ctrl_StopLive", [](CORVCamManager& m) { m.Ctrl_StopLive(); }},
        {"Ctrl_Record", [&](CORVCamManager& m) { m.Ctrl_Record(true, binPath.c_str(), true); }},
        {"Op_ChangeColorMode", [](CORVCamManager& m) { m.Op_ChangeColorMode(KZ_COLOR_MODE_COLOR); }},
        {"Op_ChangeSnapMode", [](CORVCamManager& m) { m.Op_ChangeSnapMode(KZ_SNAP_MODE_STREAM); }},
        {"Op_Enable_Display off", [](CORVCamManager& m) { m.Op_Enable_Display(false); }},
        {"Op_Enable_Display on", [](CORVCamManager& m) { m.Op_Enable_Display(true); }},
        {"Op_Grab_BlackReference", [](CORVCamManager& m) { m.Op_Grab_BlackReference(); }},
        {"Op_Enable_BlackReference", [](CORVCamManager& m) { m.Op_Enable_BlackReference(true); }},
        {"Ips_Change_Bayer", [](CORVCamManager& m) { m.Ips_Change_Bayer(KZ_BAYER_PHASE_3, KZ_BAYER_REPLICATION); }},
        {"Ips_Change_Color", [](CORVCamManager& m) { m.Ips_Change_Color(kztest::default_profile()); }},
        {"Ips_Activate_Imaging_Profile", [](CORVCamManager& m) { m.Ips_Activate_Imaging_Profile(1); }},
        {"Ips_Detect_DeviantPixel", [](CORVCamManager& m) { m.Ips_Detect_DeviantPixel(); }},
        {"Ips_Change_WB", [](CORVCamManager& m) { m.Ips_Change_WB(KZ_WB_GREY_WORLD); }},
        {"Ips_Change_SatFactor", [](CORVCamManager& m) { m.Ips_Change_SatFactor(2.0f); }},
        {"Ips_Enable_DP_Correction", [](CORVCamManager& m) { m.Ips_Enable_DP_Correction(true); }},
        {"Ippl_Hold_WBGain", [](CORVCamManager& m) { m.Ippl_Hold_WBGain(1); }},
        {"Ippl_Enable_Saturation", [](CORVCamManager& m) { m.Ippl_Enable_Saturation(0); }},
        {"File_Save_Bin", [&](CORVCamManager& m) { m.File_Save_Bin(binPath.c_str()); }},
        {"File_Save_Bmp", [](CORVCamManager& m) { m.File_Save_Bmp(); }},
        {"Cam_Change_Format",
         [](CORVCamManager& m) {
             m.Cam_Change_Format({32, 24, 12, 1, 0, 0, 0, {}});
         }},
        {"Cam_Change_ArmTrigger on", [](CORVCamManager& m) { m.Cam_Change_ArmTrigger(1); }},
        {"Cam_Change_ArmTrigger off", [](CORVCamManager& m) { m.Cam_Change_ArmTrigger(0); }},
        {"Cam_Change_DualBufferSnap", [](CORVCamManager& m) { m.Cam_Change_DualBufferSnap(1); }},
        {"DestroyObject", [](CORVCamManager& m) { m.DestroyObject(); }},
    };
    for (const bool destroyed : {false, true}) {
        manager = std::make_unique<CORVCamManager>(&sink);
        // The expected mode differs between the rounds. A fresh manager reports monochrome; one
        // that had the colour Vole keeps reporting colour after its camera is gone.
        KZColorMode mode = KZ_COLOR_MODE_MONO;
        if (destroyed) {
            ASSERT_EQ(Create(small_record(KZ_MODEL_VOLE_COLOR)), 0);
            ASSERT_EQ(manager->Ctrl_Snap(), KZ_SUCCESS);
            manager->DestroyObject();
            mode = KZ_COLOR_MODE_COLOR;
        }
        kztest::ManagerUiAnswers ui;
        // An answer is ready so that a save which wrongly reached the dialog would be recorded and
        // would leave a file at this path.
        ui.choose_in_dialog(bmpPath);
        // Done after the setup, because in the second round creating, snapping and destroying
        // leave calls and events that would fail the checks.
        KZSim_ClearCallLog();
        sink.clear();
        // The cases share one manager and nothing is cleared in between, so the bus and sink
        // counts must stay at 0 throughout. The trace names the operation after which one of them
        // first rose. DestroyObject comes last, which in the second round makes it a repeated
        // call.
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message() << c.name << (destroyed ? " after DestroyObject" : " before CreateCamera"));
            c.run(*manager);
            EXPECT_TRUE(sink.codes().empty());
            EXPECT_EQ(sink.message_count(), 0u);
            EXPECT_EQ(KZSim_CallCount(), 0) << "nothing reaches the bus";
            EXPECT_TRUE(ui.dialogs().empty());
            EXPECT_TRUE(ui.error_boxes().empty());
            EXPECT_FALSE(std::filesystem::exists(binPath));
            EXPECT_FALSE(std::filesystem::exists(bmpPath));
            EXPECT_EQ(manager->GetXCamera(), nullptr);
            EXPECT_EQ(manager->Info_Status(), CORVObjectManager::STATUS_IDLE);
            EXPECT_EQ(manager->Info_ColorMode(), mode);
            EXPECT_TRUE(manager->Info_Enable_Display());
            EXPECT_FALSE(manager->Info_Enable_Record());
            EXPECT_EQ(manager->get_ippl()->m_nState.load(), CKZLiveTask::LIVE_STOPPED);
            EXPECT_EQ(KZUCM_GetNextAvailableCameraID(), 0);
            // Without a camera the configuration must still be readable and must equal an empty
            // record, whatever record an earlier camera was created with.
            const tagKZUCConfig none{};
            EXPECT_EQ(std::memcmp(&manager->GetConfig(), &none, sizeof none), 0);
        }
        EXPECT_TRUE(manager->Ips_Change_Config_File("any.cfg"));
    }
}

// ---------------------------------------------------------------------------
// DestroyObject from every state

// DestroyObject stops whatever runs, closes and releases the camera, sends
// nothing and leaves the status as it was; the manager can then create a
// camera again under the same ID.
TEST_F(CamManagerTest, DestroyObjectReleasesTheCameraFromEveryState) {
    struct Case {
        const char* name;
        int snapMode;
        int armTrigger;
        std::function<void(CORVCamManager&, ManagerSink&)> arrange;
        // The status expected after DestroyObject, which is also the one that the arrangement
        // leaves.
        CORVObjectManager::Status status;
    };
    // Waits for two more frames, so that the capture and display threads are known to be running
    // when DestroyObject comes. Starting alone would not show that, and the test could pass
    // without ever stopping a busy thread.
    const auto live = [](CORVCamManager& m, ManagerSink& s) {
        m.Ctrl_StartLive();
        ASSERT_TRUE(s.wait_for_more_frames(2));
    };
    const Case kCases[] = {
        {"idle", KZ_SNAP_MODE_SYNC, 0, nullptr, CORVObjectManager::STATUS_IDLE},
        {"after a snap", KZ_SNAP_MODE_SYNC, 0,
         [](CORVCamManager& m, ManagerSink&) { ASSERT_EQ(m.Ctrl_Snap(), KZ_SUCCESS); }, CORVObjectManager::STATUS_IDLE},
        {"after a failed snap", KZ_SNAP_MODE_SYNC, 0,
         [](CORVCamManager& m, ManagerSink&) {
             ASSERT_EQ(KZSim_InjectResult(0, "KZ_SnapBulkImage", KZUSB_TIME_OUT, 1), 0);
             ASSERT_EQ(m.Ctrl_Snap(), KZ_ERR_TIMEOUT);
         },
         CORVObjectManager::STATUS_IDLE},
        {"after live display", KZ_SNAP_MODE_SYNC, 0,
         [live](CORVCamManager& m, ManagerSink& s) {
             live(m, s);
             m.Ctrl_StopLive();
         },
         CORVObjectManager::STATUS_IDLE},
        {"live", KZ_SNAP_MODE_SYNC, 0, live, CORVObjectManager::STATUS_LIVE},
        {"live streaming", KZ_SNAP_MODE_STREAM, 0,
         [](CORVCamManager& m, ManagerSink& s) {
             kztest::use_clock_for(0, true);
             m.Ctrl_StartLive();
             ASSERT_TRUE(kztest::show_frames(s, 0, 2, true));
         },
         CORVObjectManager::STATUS_LIVE},
        {"live with the display off", KZ_SNAP_MODE_SYNC, 0,
         [live](CORVCamManager& m, ManagerSink& s) {
             live(m, s);
             // With the display off, frames no longer show that capture goes on. The bus calls are
             // counted instead: two more than at this moment mean that the snap loop is still
             // running.
             m.Op_Enable_Display(false);
             const int snaps = KZSim_CountCalls("KZ_SnapBulkImage", 0);
             ASSERT_TRUE(saw_calls("KZ_SnapBulkImage", 0, snaps + 2));
         },
         CORVObjectManager::STATUS_LIVE},
        {"live with the display paused", KZ_SNAP_MODE_SYNC, 0,
         [live](CORVCamManager& m, ManagerSink& s) {
             live(m, s);
             // Paused on the pipeline directly, behind the manager's back, so the manager's status
             // stays live while the display stands still. DestroyObject must be able to end a
             // paused task too.
             m.get_ippl()->Pause_Live();
         },
         CORVObjectManager::STATUS_LIVE},
        {"live waiting for the trigger", KZ_SNAP_MODE_SYNC, 1,
         [](CORVCamManager& m, ManagerSink&) {
             // The wait for this call puts the capture inside KZ_ArmTriggerWait, where no frame
             // will arrive to release it. DestroyObject has to end that wait itself.
             m.Ctrl_StartLive();
             ASSERT_TRUE(saw_calls("KZ_ArmTriggerWait", 0, 1));
         },
         CORVObjectManager::STATUS_LIVE},
        {"live on an unplugged camera", KZ_SNAP_MODE_SYNC, 0,
         [live](CORVCamManager& m, ManagerSink& s) {
             live(m, s);
             // Pulled while frames are being taken, so stopping has to work although the device no
             // longer answers. The device checks below are skipped in this case.
             KZSim_Unplug(0);
         },
         CORVObjectManager::STATUS_LIVE},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        KZSim_ResetBus();
        plug_clean_camera(0, KZ_MODEL_VOLE_MONO, kztest::kLivePeriodUs);
        manager = std::make_unique<CORVCamManager>(&sink);
        tagKZUCConfig record = small_record(KZ_MODEL_VOLE_MONO, KZ_COLOR_MODE_MONO, 8, c.snapMode);
        record.cameraConfig.armTrigger = c.armTrigger;
        ASSERT_EQ(Create(record), 0);
        // The idle case has a null function, and calling an empty std::function would throw.
        if (c.arrange) c.arrange(*manager, sink);
        // Taken after the arrangement and limited to state codes: with live display running, more
        // frames may still arrive until the stop, so a list with frames in it could differ for a
        // good reason.
        const std::vector<int> codes = sink.state_codes();
        const bool plugged = device_state(0).plugged != 0;

        ASSERT_TRUE(returns_in_time([&] { manager->DestroyObject(); }, "DestroyObject"));
        EXPECT_EQ(manager->GetXCamera(), nullptr);
        EXPECT_EQ(KZUCM_GetCameraHandle(0), nullptr);
        EXPECT_EQ(manager->get_ippl()->m_nState.load(), CKZLiveTask::LIVE_STOPPED);
        EXPECT_EQ(sink.state_codes(), codes) << "DestroyObject sends nothing";
        // In the live cases the status stays STATUS_LIVE while the pipeline is LIVE_STOPPED. After
        // DestroyObject the status therefore does not tell whether anything runs.
        EXPECT_EQ(manager->Info_Status(), c.status);
        if (plugged) {
            const tagKZSimDeviceState state = device_state(0);
            EXPECT_EQ(state.open, 0);
            // A wait still counted here would mean that a thread is left inside the driver after
            // the camera was released.
            EXPECT_EQ(state.triggerWaits, 0);
            EXPECT_EQ(state.streaming, 0);
        }
        // Counted once everything has stopped, so here the number of frames must hold still, also
        // across a second DestroyObject.
        const std::size_t frames = sink.frame_count();
        manager->DestroyObject();
        EXPECT_EQ(sink.frame_count(), frames) << "nothing runs after DestroyObject";

        if (plugged) {
            // The live cases ran with a paced camera; without a clock the snap below gets its
            // frame at once. In the other branch the unplugged camera is replaced, as there would
            // be nothing to open.
            KZSim_SetFrameClock(0, 0, 0);
        } else {
            plug_clean_camera(0, KZ_MODEL_VOLE_MONO);
        }
        // Taken out of the record so that the new camera is not armed and the plain snap below
        // needs no trigger.
        record.cameraConfig.armTrigger = 0;
        // The result must be 0 again: the same manager object can be reused and the old ID is
        // free. A thread, handle or open device left from the first camera would show up here or
        // in the snap.
        ASSERT_EQ(Create(record), 0) << "the manager takes a camera again";
        EXPECT_EQ(manager->Ctrl_Snap(), KZ_SUCCESS);
        manager.reset();
        EXPECT_EQ(KZUCM_GetCameraHandle(0), nullptr);
    }
}

}  // namespace
