// End-to-end tests of the raw-file manager: a raw frame file replayed
// through the double buffer and the pipeline, with a startup configuration
// from a "Settings" folder made for each test.
#include "kzmanager.h"

#include "kzbinfile.h"
#include "kzhandles.h"

#include "manager_support.h"
#include "recording_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using kztest::child_file;
using kztest::ManagerUiAnswers;
using kztest::ran_in_child_with_startup;
using kztest::RecordingSink;

// Frame size shared by frame8(), shows() and most opens here: 8 x 6 gives 48 samples, one byte
// each at 8 bits. Bitmap rows are padded to four bytes, so a width that is a multiple of 4 lets
// shows() index the display pixels as y * kWidth + x; a width of 7, say, would need another row
// step.
constexpr int kWidth = 8;
constexpr int kHeight = 6;

// Monochrome, no deviant-pixel correction (so the display shows the file's
// samples as they are), two imaging profiles.
constexpr const char* kMonoStartup =
    "[IMAGING CONFIG]\n"
    "DPC = 0 1 50000\n"
    "[RUN STATUS]\n"
    "COLOR MODE = 1\n"
    "[IPS]\n"
    "DESCRIPTION = First\n"
    "BAYER PHASE = 0\n"
    "[IPS]\n"
    "DESCRIPTION = Second\n"
    "SATURATION FACTOR = 0.5\n";

// The same in colour.
constexpr const char* kColourStartup =
    "[IMAGING CONFIG]\n"
    "DPC = 0 1 50000\n"
    "[RUN STATUS]\n"
    "COLOR MODE = 2\n"
    "[IPS]\n"
    "DESCRIPTION = Neutral\n";

// Sample i is seed + 3 * i cut to eight bits, so frames built from the seeds used here differ at
// each position and a comparison tells which of them was replayed. frame8(10) runs from 10, 13, 16
// up to 151 at i = 47.
std::vector<std::uint8_t> frame8(int seed) {
    std::vector<std::uint8_t> samples(kWidth * kHeight);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The sum is computed in std::size_t and the cast keeps its low eight bits. With seed 200,
        // sample 18 is 254 and sample 19 is 257, stored as 1.
        samples[i] = static_cast<std::uint8_t>(seed + 3 * i);
    }
    return samples;
}

// Hands out a reference into the pipeline, not a copy, so a caller that keeps it sees later
// changes without asking again. The pointers are followed unchecked: the manager must have a
// pipeline.
const tagKZImagingPipelineContext& context_of(CORVObjectManager& manager) {
    return *manager.get_ippl()->get_ippl_context();
}

std::size_t frames_ready(const RecordingSink& sink) {
    // One local copy of the codes gives begin() and end() of the same container. The cast turns
    // std::count's signed result into the unsigned type that the tests compare with 0u, 1u and so
    // on.
    const std::vector<int> codes = sink.codes();
    return static_cast<std::size_t>(std::count(codes.begin(), codes.end(), KZ_NOTIFY_FRAME_READY));
}

// The display bitmap's rows against an 8-bit frame, rows top first.
testing::AssertionResult shows(CORVObjectManager& manager, const std::vector<std::uint8_t>& samples) {
    const tagKZPackedDIB& dib = context_of(manager).dib;
    // Turns a missing bitmap into a readable failure instead of a read through a null pointer.
    if (dib.pixels == nullptr) {
        return testing::AssertionFailure() << "no display pixels";
    }
    // Memory row 0 is compared with the first row of the file, so a bottom-up bitmap would fail.
    // Pixel (3, 2) is index 2 * 8 + 3 = 19 on both sides. The bitmap's own size is not looked at
    // here; the caller must expect a kWidth x kHeight frame with one byte per pixel.
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Widened to int so that a failure message prints numbers rather than characters.
            const int shown = dib.pixels[y * kWidth + x];
            const int expected = samples[y * kWidth + x];
            if (shown != expected) {
                return testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") shows " << shown << ", expected " << expected;
            }
        }
    }
    return testing::AssertionSuccess();
}

// The sink, the answers and the startup configuration, all in place before
// a manager is constructed (it copies the startup configuration).
struct ReplaySetup {
    // As members of a base class, the sink and the answers are destroyed after the manager that
    // Replay declares, so a manager reporting during its destruction still finds them.
    RecordingSink sink;
    ManagerUiAnswers ui;
    // The initialiser does the loading: base members are set up before the members of a derived
    // struct, so the load has run when Replay's manager is constructed. The result is kept for a
    // test to assert on.
    bool startupLoaded = CORVObjectManager::LoadStartupConfig();
};

// A manager replaying `samples` from raw.bin.
struct Replay : ReplaySetup {
    // The body runs after path and manager are initialised, so the raw file is written just before
    // it is opened. The samples go to disk and are not kept, which lets a temporary such as the
    // default argument be passed.
    explicit Replay(const std::vector<std::uint8_t>& samples = frame8(10)) {
        kztest::write_raw_frame8(path, samples);
        opened = manager.OpenBinFile(path.c_str(), kWidth, kHeight, 8, KZ_COLOR_SPACE_DEFAULT);
    }

    std::string path = child_file("raw.bin");
    CORVBinFileManager manager{&sink};
    // Overwritten by the constructor with the result of the open. It is stored because a fatal
    // gtest assertion cannot be used in a constructor; a test asserts on it before using the
    // manager.
    KZResult opened = KZ_FAILURE;
};

// Tells a buffered frame from a fresh read by changing the file under the manager. It is opened
// with seed 10 and overwritten with seed 100 before the first snap, which still shows 10; the
// second snap shows 100, and after another overwrite the third shows 200.
TEST(BinFileManager, ReplaysTheLoadedFrameFirstAndReadsTheFileAgainForEveryLaterSnap) {
    // A true result ends the test here, so the body runs where the helper returned false. The call
    // comes first because the startup configuration is reached through static members of
    // CORVObjectManager: it belongs to the process, not to one manager, and nothing may touch it
    // before the test's own file is in place.
    if (ran_in_child_with_startup(kMonoStartup)) {
        return;
    }
    const std::vector<std::uint8_t> loaded = frame8(10);
    Replay r(loaded);
    ASSERT_TRUE(r.startupLoaded);
    ASSERT_EQ(r.opened, KZ_SUCCESS);
    EXPECT_EQ(r.manager.Info_ColorMode(), KZ_COLOR_MODE_MONO);
    EXPECT_EQ(context_of(r.manager).runStatus.colorMode, KZ_COLOR_MODE_MONO);
    EXPECT_EQ(frames_ready(r.sink), 0u) << "opening runs nothing";

    const std::vector<std::uint8_t> second = frame8(100);
    // Rewritten between the open and the first snap on purpose: with the file unchanged, a snap
    // that read it again would look the same as one showing the loaded frame.
    kztest::write_raw_frame8(r.path, second);
    ASSERT_EQ(r.manager.Ctrl_Snap(), KZ_SUCCESS);
    EXPECT_EQ(frames_ready(r.sink), 1u);
    EXPECT_TRUE(shows(r.manager, loaded)) << "the first snap shows the frame the open loaded";
    const auto notifies = r.sink.notifies();
    ASSERT_FALSE(notifies.empty());
    // Compared by address: the notification must carry the pipeline's own context object, not an
    // equal copy.
    EXPECT_EQ(notifies.back().value, &context_of(r.manager)) << "frame-ready carries the context";

    ASSERT_EQ(r.manager.Ctrl_Snap(), KZ_SUCCESS);
    EXPECT_TRUE(shows(r.manager, second)) << "a later snap reads the file again";
    const std::vector<std::uint8_t> third = frame8(200);
    kztest::write_raw_frame8(r.path, third);
    ASSERT_EQ(r.manager.Ctrl_Snap(), KZ_SUCCESS);
    EXPECT_TRUE(shows(r.manager, third));
    EXPECT_EQ(frames_ready(r.sink), 3u);
    EXPECT_TRUE(r.ui.error_boxes().empty());
    EXPECT_EQ(r.manager.Info_Status(), CORVObjectManager::STATUS_IDLE);
}

TEST(BinFileManager, ConfiguresTheRawFileCameraFromTheStartupFileAndTheFormat) {
    if (ran_in_child_with_startup(kMonoStartup)) {
        return;
    }
    Replay r;
    ASSERT_EQ(r.opened, KZ_SUCCESS);
    const tagKZUCConfig& config = r.manager.GetConfig();
    // An address comparison: the manager returns its camera's record itself, so a change made to
    // the camera's configuration is visible through the manager without copying.
    EXPECT_EQ(&config, &r.manager.GetXCamera()->GetConfig());
    // Width, height and depth can come from the arguments of OpenBinFile alone, since the startup
    // text has no entry for them. The two profiles come from its two [IPS] sections, the first of
    // which is active.
    EXPECT_EQ(config.cameraConfig.width, kWidth);
    EXPECT_EQ(config.cameraConfig.height, kHeight);
    EXPECT_EQ(config.cameraConfig.bitDepth, 8);
    EXPECT_EQ(config.totalImagingProfiles, 2);
    EXPECT_STREQ(r.manager.GetIPS().description, "First");
    EXPECT_EQ(config.imagingConfig.dpcEnable, 0);
}

TEST(BinFileManager, RegistersUnderTheLowestFreeRawFileIdUntilDestroyed) {
    if (ran_in_child_with_startup(kMonoStartup)) {
        return;
    }
    const std::string path = child_file("raw.bin");
    kztest::write_raw_frame8(path, frame8(1));
    CKZXCamera* second = nullptr;
    {
        CORVBinFileManager first(nullptr);
        CORVBinFileManager other(nullptr);
        ASSERT_EQ(first.OpenBinFile(path.c_str(), kWidth, kHeight, 8, KZ_COLOR_SPACE_DEFAULT), KZ_SUCCESS);
        ASSERT_EQ(other.OpenBinFile(path.c_str(), kWidth, kHeight, 8, KZ_COLOR_SPACE_DEFAULT), KZ_SUCCESS);
        // Raw files are numbered from 1024, apart from the cameras. The first open takes 1024 and
        // the second, finding it taken, 1025, while the next camera ID stays 0.
        EXPECT_EQ(first.GetXCamera()->m_nCameraID, 1024);
        EXPECT_EQ(other.GetXCamera()->m_nCameraID, 1025);
        EXPECT_EQ(KZUCM_GetCameraHandle(1024), first.GetXCamera());
        EXPECT_EQ(KZUCM_GetCameraHandle(1025), other.GetXCamera());
        EXPECT_EQ(KZUCM_GetNextAvailableCameraID(), 0) << "raw files take no camera ID";

        // A second open gives up the first ID: the manager keeps one.
        ASSERT_EQ(other.OpenBinFile(path.c_str(), kWidth, kHeight, 8, KZ_COLOR_SPACE_DEFAULT), KZ_SUCCESS);
        // The old ID must be released before a new one is looked for. With 1024 held by the first
        // manager, releasing 1025 makes it the lowest free ID again; searching first would have
        // given 1026.
        EXPECT_EQ(other.GetXCamera()->m_nCameraID, 1025);
        EXPECT_EQ(KZUCM_GetCameraHandle(1026), nullptr);

        first.DestroyObject();
        EXPECT_EQ(first.GetXCamera(), nullptr);
        EXPECT_EQ(KZUCM_GetCameraHandle(1024), nullptr);
        EXPECT_EQ(first.Ctrl_Snap(), KZ_ERR_NO_CAMERA) << "nothing left to replay";
        // A second DestroyObject must be harmless and leave the other manager's entry under 1025
        // alone, which the check below confirms.
        first.DestroyObject();
        second = other.GetXCamera();
        EXPECT_EQ(KZUCM_GetCameraHandle(1025), second);
    }
    // DestroyObject was not called on this manager, so leaving the block tests the destructor's
    // own release of the ID.
    EXPECT_EQ(KZUCM_GetCameraHandle(1025), nullptr) << "the destructor unregisters too";
}

TEST(BinFileManager, AFileThatCannotBeLoadedShowsItsPathAndKeepsItsIdUntilDestroyed) {
    if (ran_in_child_with_startup(kMonoStartup)) {
        return;
    }
    RecordingSink sink;
    ManagerUiAnswers ui;
    CORVBinFileManager manager(&sink);
    const std::string missing = child_file("missing.bin");
    EXPECT_EQ(manager.OpenBinFile(missing.c_str(), kWidth, kHeight, 8, KZ_COLOR_SPACE_DEFAULT), KZ_FAILURE);
    auto boxes = ui.error_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Cannot load input file " + missing);
    EXPECT_EQ(boxes[0].caption, "Error");
    // The ID is taken although the load failed, so a registered handle does not prove that a frame
    // is available.
    EXPECT_EQ(KZUCM_GetCameraHandle(1024), manager.GetXCamera());

    // Nothing is replayed: snaps fail and refresh nothing.
    EXPECT_EQ(manager.Ctrl_Snap(), KZ_ERR_NO_CAMERA);
    // On a manager with a loaded file these two changes would refresh the display, and the save
    // would open a dialog once a frame is shown. Here the frame count stays 0 and no dialog
    // appears.
    manager.Op_ChangeColorMode(KZ_COLOR_MODE_COLOR);
    manager.Ips_Change_WB(KZ_WB_GREY_WORLD);
    manager.File_Save_Bmp();
    EXPECT_EQ(frames_ready(sink), 0u);
    EXPECT_TRUE(ui.dialogs().empty());

    // A file too short for the format fails the same way.
    const std::string shortFile = child_file("short.bin");
    // 8 * 6 - 1 = 47 bytes, one less than the format needs: the nearest size that must still be
    // refused.
    kztest::write_raw_frame8(shortFile, std::vector<std::uint8_t>(kWidth * kHeight - 1, 7));
    EXPECT_EQ(manager.OpenBinFile(shortFile.c_str(), kWidth, kHeight, 8, KZ_COLOR_SPACE_DEFAULT), KZ_FAILURE);
    boxes = ui.error_boxes();
    // The recorded boxes add up over the test, so the second failure is entry 1 and the first is
    // still entry 0.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "Cannot load input file " + shortFile);
    EXPECT_EQ(KZUCM_GetCameraHandle(1024), manager.GetXCamera()) << "still one ID";
    EXPECT_EQ(KZUCM_GetCameraHandle(1025), nullptr);

    manager.DestroyObject();
    EXPECT_EQ(KZUCM_GetCameraHandle(1024), nullptr);
}

TEST(BinFileManager, AFormatTheDoubleBufferCannotHoldFailsTheLoad) {
    if (ran_in_child_with_startup(kMonoStartup)) {
        return;
    }
    ManagerUiAnswers ui;
    CORVBinFileManager manager(nullptr);
    const std::string path = child_file("raw.bin");
    kztest::write_raw_frame8(path, frame8(1));
    // The file exists, so the format is what is being tested. Width 0 describes an empty frame;
    // 8000 x 8000 samples of two bytes each would take 128,000,000 bytes. Both failures name the
    // file in a box, which gives the count of 2 below.
    EXPECT_EQ(manager.OpenBinFile(path.c_str(), 0, kHeight, 8, KZ_COLOR_SPACE_DEFAULT), KZ_FAILURE);
    EXPECT_EQ(manager.OpenBinFile(path.c_str(), 8000, 8000, 16, KZ_COLOR_SPACE_DEFAULT), KZ_FAILURE);
    EXPECT_EQ(ui.error_boxes().size(), 2u);
    EXPECT_EQ(manager.OpenBinFile(nullptr, kWidth, kHeight, 8, KZ_COLOR_SPACE_DEFAULT), KZ_FAILURE);
    EXPECT_EQ(ui.error_boxes().size(), 2u) << "no path is no file to name";
    EXPECT_EQ(manager.Ctrl_Snap(), KZ_ERR_NO_CAMERA);
}

TEST(BinFileManager, ColourModeChangesRebindThePipelineAndSnap) {
    if (ran_in_child_with_startup(kMonoStartup)) {
        return;
    }
    Replay r;
    ASSERT_EQ(r.opened, KZ_SUCCESS);
    ASSERT_EQ(r.manager.Ctrl_Snap(), KZ_SUCCESS);
    ASSERT_EQ(frames_ready(r.sink), 1u);

    // The startup text sets mode 1, monochrome, so this asks for the mode already in force.
    r.manager.Op_ChangeColorMode(KZ_COLOR_MODE_MONO);
    EXPECT_EQ(frames_ready(r.sink), 1u) << "the current mode changes nothing, not even a snap";

    r.manager.Op_ChangeColorMode(KZ_COLOR_MODE_COLOR);
    EXPECT_EQ(r.manager.Info_ColorMode(), KZ_COLOR_MODE_COLOR);
    // The change is written to the startup configuration too, which the static getter shows. It
    // therefore reaches beyond this manager, to whatever reads that configuration later in the
    // same process.
    EXPECT_EQ(CORVObjectManager::GetStartupConfig().runStatus.colorMode, KZ_COLOR_MODE_COLOR);
    EXPECT_EQ(context_of(r.manager).runStatus.colorMode, KZ_COLOR_MODE_COLOR);
    EXPECT_EQ(frames_ready(r.sink), 2u) << "the change snaps";
    EXPECT_EQ(context_of(r.manager).dib.bmiHeader.biBitCount, 24);
    EXPECT_NE(context_of(r.manager).dib.pixels, nullptr);

    // Any other value is reported as given and processed in monochrome.
    r.manager.Op_ChangeColorMode(static_cast<KZColorMode>(3));
    // The places that hold the mode differ here by design: the manager reports the 3 it was given,
    // while the startup configuration and the pipeline hold monochrome. The change still snaps,
    // which brings the frame count to 3 with an 8-bit bitmap.
    EXPECT_EQ(r.manager.Info_ColorMode(), 3);
    EXPECT_EQ(CORVObjectManager::GetStartupConfig().runStatus.colorMode, KZ_COLOR_MODE_MONO);
    EXPECT_EQ(context_of(r.manager).runStatus.colorMode, KZ_COLOR_MODE_MONO);
    EXPECT_EQ(context_of(r.manager).dib.bmiHeader.biBitCount, 8);
    EXPECT_EQ(frames_ready(r.sink), 3u);
}

// The pipeline takes its colour mode from the startup configuration the
// manager copied when it was constructed; Info_ColorMode from the file read
// when the raw file is opened.
TEST(BinFileManager, PipelineColourModeComesFromTheStartupConfigurationAtConstruction) {
    if (ran_in_child_with_startup(kMonoStartup)) {
        return;
    }
    RecordingSink sink;
    ASSERT_TRUE(CORVObjectManager::LoadStartupConfig());
    CORVBinFileManager manager(&sink);
    // Makes the two sources differ: the manager has already copied mode 1, and the file now says
    // 2. The temporary stream is destroyed at the end of the statement, which flushes and closes
    // the file before OpenBinFile reads it.
    std::ofstream(kztest::manager_child_folder() + "/Settings/startup.cfg", std::ios::trunc) << kColourStartup;
    const std::string path = child_file("raw.bin");
    kztest::write_raw_frame8(path, frame8(5));
    ASSERT_EQ(manager.OpenBinFile(path.c_str(), kWidth, kHeight, 8, KZ_COLOR_SPACE_DEFAULT), KZ_SUCCESS);
    EXPECT_EQ(manager.Info_ColorMode(), KZ_COLOR_MODE_COLOR);
    EXPECT_EQ(context_of(manager).runStatus.colorMode, KZ_COLOR_MODE_MONO);
    ASSERT_EQ(manager.Ctrl_Snap(), KZ_SUCCESS);
    // The samples appear unchanged because the pipeline still runs in monochrome, although the
    // manager reports colour.
    EXPECT_TRUE(shows(manager, frame8(5)));
}

TEST(BinFileManager, WithoutALoadedStartupConfigurationThePipelineRunsNoStage) {
    if (ran_in_child_with_startup(kMonoStartup)) {
        return;
    }
    RecordingSink sink;
    CORVBinFileManager manager(&sink);
    const std::string path = child_file("raw.bin");
    kztest::write_raw_frame8(path, frame8(5));
    ASSERT_EQ(manager.OpenBinFile(path.c_str(), kWidth, kHeight, 8, KZ_COLOR_SPACE_DEFAULT), KZ_SUCCESS);
    // LoadStartupConfig was not called, so the copy made at construction holds mode 0, although a
    // valid startup file lies on disk.
    EXPECT_EQ(context_of(manager).runStatus.colorMode, 0);
    // Success with no notification: a caller cannot take the snap's result as proof that a frame
    // was shown.
    EXPECT_EQ(manager.Ctrl_Snap(), KZ_SUCCESS);
    EXPECT_EQ(frames_ready(sink), 0u);
}

TEST(BinFileManager, ProfileChangesReachTheRawFileCameraAndThePipelineAndRefresh) {
    if (ran_in_child_with_startup(kMonoStartup)) {
        return;
    }
    Replay r;
    ASSERT_EQ(r.opened, KZ_SUCCESS);
    ASSERT_EQ(r.manager.Ctrl_Snap(), KZ_SUCCESS);
    // The running count starts at 1, from the snap above. Each change expected to refresh is
    // checked against ++frames, the last against the plain value, so the test ends at 1 + 4 = 5
    // frames.
    std::size_t frames = frames_ready(r.sink);
    // Held as a reference, so one name shows the pipeline's current profile after each change.
    // This relies on the context staying the same object throughout.
    const tagKZU_ImagingProfile& inPipeline = context_of(r.manager).imagingProfile;

    r.manager.Ips_Change_Bayer(KZ_BAYER_PHASE_3, KZ_BAYER_REPLICATION);
    EXPECT_EQ(r.manager.GetIPS().bayerPhase, KZ_BAYER_PHASE_3);
    EXPECT_EQ(r.manager.GetIPS().bayerInterpAlgo, KZ_BAYER_REPLICATION);
    EXPECT_EQ(inPipeline.bayerPhase, KZ_BAYER_PHASE_3);
    EXPECT_EQ(inPipeline.bayerInterpAlgo, KZ_BAYER_REPLICATION);
    EXPECT_EQ(frames_ready(r.sink), ++frames);

    r.manager.Ips_Change_WB(KZ_WB_MID_RANGE);
    EXPECT_EQ(r.manager.GetIPS().whiteBalanceAlgo, KZ_WB_MID_RANGE);
    EXPECT_EQ(inPipeline.whiteBalanceAlgo, KZ_WB_MID_RANGE);
    EXPECT_EQ(r.manager.GetIPS().bayerPhase, KZ_BAYER_PHASE_3) << "keeps the earlier change";
    EXPECT_EQ(frames_ready(r.sink), ++frames);

    // Starts from a copy of the active profile, so the members not touched here go back as they
    // were. Ips_Change_Color replaces the profile as a whole.
    tagKZU_ImagingProfile given = r.manager.GetIPS();
    std::strcpy(given.description, "Given");
    given.globalOffset = 9;
    r.manager.Ips_Change_Color(given);
    EXPECT_STREQ(r.manager.GetIPS().description, "Given");
    EXPECT_STREQ(inPipeline.description, "Given");
    EXPECT_EQ(inPipeline.globalOffset, 9);
    EXPECT_EQ(frames_ready(r.sink), ++frames);

    // Index 1 is the second [IPS] section of the startup text. Activating it replaces the edited
    // profile, so the description \"Given\" is gone from both the camera and the pipeline.
    r.manager.Ips_Activate_Imaging_Profile(1);
    EXPECT_STREQ(r.manager.GetIPS().description, "Second");
    EXPECT_STREQ(inPipeline.description, "Second");
    EXPECT_EQ(r.manager.GetConfig().activeImagingProfile, 1);
    EXPECT_EQ(frames_ready(r.sink), ++frames);

    r.manager.Ips_Change_SatFactor(1.75f);
    EXPECT_FLOAT_EQ(r.manager.GetIPS().saturationFactor, 1.75f);
    EXPECT_FLOAT_EQ(inPipeline.saturationFactor, 1.75f);
    EXPECT_EQ(frames_ready(r.sink), frames) << "the factor shows at the next snap";
}

TEST(BinFileManager, AFormatChangeOnlyNotifies) {
    if (ran_in_child_with_startup(kMonoStartup)) {
        return;
    }
    Replay r;
    ASSERT_EQ(r.opened, KZ_SUCCESS);
    r.manager.Cam_Change_Format({16, 16, 12, 1, 0, 0, 0, KZ_COLOR_SPACE_DEFAULT});
    const auto notifies = r.sink.notifies();
    // One notification in all, so no frame-ready came with it. The 16 x 16, 12-bit format is not
    // taken over: the configuration keeps 8 x 6 at 8 bits, which matches the file.
    ASSERT_EQ(notifies.size(), 1u);
    EXPECT_EQ(notifies[0].code, KZ_NOTIFY_FORMAT_CHANGED);
    EXPECT_EQ(notifies[0].param, 0);
    EXPECT_EQ(notifies[0].value, nullptr);
    EXPECT_EQ(r.manager.GetConfig().cameraConfig.width, kWidth);
    EXPECT_EQ(r.manager.GetConfig().cameraConfig.bitDepth, 8);
}

TEST(BinFileManager, SavesTheDisplayedFrameThroughTheSaveDialog) {
    if (ran_in_child_with_startup(kMonoStartup)) {
        return;
    }
    const std::vector<std::uint8_t> samples = frame8(40);
    Replay r(samples);
    ASSERT_EQ(r.opened, KZ_SUCCESS);
    r.manager.File_Save_Bmp();
    EXPECT_TRUE(r.ui.dialogs().empty()) << "no frame is displayed yet";

    ASSERT_EQ(r.manager.Ctrl_Snap(), KZ_SUCCESS);
    const std::string bmp = child_file("saved.bmp");
    // The answer has to be set before the save, which asks the dialog while it runs.
    r.ui.choose_in_dialog(bmp);
    r.manager.File_Save_Bmp();
    const auto dialogs = r.ui.dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_FALSE(dialogs[0].open);
    EXPECT_TRUE(dialogs[0].hasDefaultExt);
    EXPECT_EQ(dialogs[0].defaultExt, "bmp");
    EXPECT_FALSE(dialogs[0].hasFileName);
    EXPECT_EQ(dialogs[0].flags, static_cast<DWORD>(OFN_OVERWRITEPROMPT));
    EXPECT_EQ(dialogs[0].filter, "Bmp Files (*.bmp)|*.bmp|All files (*.*)|*.*||");

    // 8-bit top-down bitmap: file header, information header, palette, rows.
    const std::vector<std::uint8_t> file = kztest::read_whole_file(bmp);
    // File header, information header and 256 palette entries of four bytes make 1078 bytes. With
    // 48 samples the file must be 1126 bytes long, with no padding since rows of 8 bytes are
    // already aligned.
    constexpr std::size_t kPixelsAt = 14 + 40 + 256 * 4;
    ASSERT_EQ(file.size(), kPixelsAt + samples.size());
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), file.begin() + kPixelsAt));
    EXPECT_TRUE(r.ui.error_boxes().empty());

    // Cancelled: nothing is written and nothing shown.
    std::filesystem::remove(bmp);
    // The first bitmap was removed just before, so finding the file afterwards would mean that the
    // cancelled save wrote it.
    r.ui.cancel_dialog();
    r.manager.File_Save_Bmp();
    EXPECT_EQ(r.ui.dialogs().size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(bmp));
    EXPECT_TRUE(r.ui.error_boxes().empty());

    // A path that cannot be written.
    r.ui.choose_in_dialog(child_file("no-such-folder/saved.bmp"));
    r.manager.File_Save_Bmp();
    const auto boxes = r.ui.error_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "File write error.");
    EXPECT_EQ(boxes[0].caption, "Error");
}

// Every operation the raw-file manager does not offer leaves the manager,
// its pipeline and the sink as they were.
TEST(BinFileManager, OperationsItDoesNotOfferChangeNothing) {
    if (ran_in_child_with_startup(kMonoStartup)) {
        return;
    }
    Replay r;
    ASSERT_EQ(r.opened, KZ_SUCCESS);
    ASSERT_EQ(r.manager.Ctrl_Snap(), KZ_SUCCESS);
    r.sink.clear();
    // Copies taken once, before the first operation. All later comparisons go back to them, so an
    // effect that builds up over several operations is caught as well.
    tagKZIpplConfig before{};
    r.manager.get_ippl()->get_ippl_config(before);
    const tagKZU_ImagingProfile profileBefore = r.manager.GetIPS();
    const std::string binPath = child_file("saved.bin");

    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; the path reaches
        // them as an argument.
        void (*run)(CORVBinFileManager&, const std::string&);
    } const kCases[] = {
        {"Ctrl_StartLive", [](CORVBinFileManager& m, const std::string&) { m.Ctrl_StartLive(); }},
        {"Ctrl_StopLive", [](CORVBinFileManager& m, const std::string&) { m.Ctrl_StopLive(); }},
        {"Ctrl_Record", [](CORVBinFileManager& m, const std::string& p) { m.Ctrl_Record(true, p.c_str(), true); }},
        {"Op_ChangeSnapMode",
         [](CORVBinFileManager& m, const std::string&) { m.Op_ChangeSnapMode(KZ_SNAP_MODE_STREAM); }},
        {"Op_Enable_Display", [](CORVBinFileManager& m, const std::string&) { m.Op_Enable_Display(false); }},
        {"Op_Grab_BlackReference", [](CORVBinFileManager& m, const std::string&) { m.Op_Grab_BlackReference(); }},
        {"Op_Enable_BlackReference",
         [](CORVBinFileManager& m, const std::string&) { m.Op_Enable_BlackReference(true); }},
        {"Ips_Detect_DeviantPixel", [](CORVBinFileManager& m, const std::string&) { m.Ips_Detect_DeviantPixel(); }},
        {"Ips_Enable_DP_Correction",
         [](CORVBinFileManager& m, const std::string&) { m.Ips_Enable_DP_Correction(true); }},
        {"Ippl_Hold_WBGain", [](CORVBinFileManager& m, const std::string&) { m.Ippl_Hold_WBGain(1); }},
        {"Ippl_Enable_Saturation", [](CORVBinFileManager& m, const std::string&) { m.Ippl_Enable_Saturation(0); }},
        {"File_Save_Bin", [](CORVBinFileManager& m, const std::string& p) { m.File_Save_Bin(p.c_str()); }},
        {"Cam_Change_ArmTrigger", [](CORVBinFileManager& m, const std::string&) { m.Cam_Change_ArmTrigger(1); }},
    };
    // The operations run one after another on the same manager, and the trace names the one after
    // which a difference first appears. The path check matters for Ctrl_Record and File_Save_Bin,
    // which are given a file to write.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        c.run(r.manager, binPath);
        tagKZIpplConfig after{};
        r.manager.get_ippl()->get_ippl_config(after);
        EXPECT_EQ(std::memcmp(&after.imagingConfig, &before.imagingConfig, sizeof after.imagingConfig), 0);
        EXPECT_EQ(after.bDetectDeviantPixels, before.bDetectDeviantPixels);
        EXPECT_EQ(after.bHoldWBGain, before.bHoldWBGain);
        EXPECT_EQ(after.bEnableSaturation, before.bEnableSaturation);
        EXPECT_EQ(std::memcmp(&r.manager.GetIPS(), &profileBefore, sizeof profileBefore), 0);
        EXPECT_EQ(r.manager.Info_Status(), CORVObjectManager::STATUS_IDLE);
        EXPECT_TRUE(r.manager.Info_Enable_Display());
        EXPECT_EQ(r.manager.get_ippl()->m_nState, CKZLiveTask::LIVE_STOPPED);
        EXPECT_TRUE(r.sink.codes().empty());
        EXPECT_FALSE(std::filesystem::exists(binPath));
    }
    EXPECT_FALSE(r.manager.Info_Enable_Record());
    // Answers true for an empty name and for a file that was not created, without an error box, so
    // the result says nothing about the file.
    EXPECT_TRUE(r.manager.Ips_Change_Config_File(""));
    EXPECT_TRUE(r.manager.Ips_Change_Config_File(child_file("any.cfg").c_str()));
    EXPECT_TRUE(r.ui.error_boxes().empty());
}

TEST(BinFileManager, BeforeAFileIsOpenedNothingRuns) {
    RecordingSink sink;
    ManagerUiAnswers ui;
    CORVBinFileManager manager(&sink);
    EXPECT_EQ(manager.Ctrl_Snap(), KZ_ERR_NO_CAMERA);
    manager.Op_ChangeColorMode(KZ_COLOR_MODE_COLOR);
    EXPECT_EQ(manager.Info_ColorMode(), KZ_COLOR_MODE_MONO);
    manager.Ips_Change_Bayer(KZ_BAYER_PHASE_1, KZ_BAYER_BILINEAR);
    manager.Ips_Change_Color(tagKZU_ImagingProfile{});
    manager.Ips_Activate_Imaging_Profile(0);
    manager.Ips_Change_WB(KZ_WB_GREY_WORLD);
    manager.Ips_Change_SatFactor(2.0f);
    manager.File_Save_Bmp();
    EXPECT_TRUE(sink.codes().empty());
    EXPECT_TRUE(ui.dialogs().empty());
    EXPECT_TRUE(ui.error_boxes().empty());
    // A constructed manager already has a camera object, with ID -1, and its configuration reads
    // as zeros. After DestroyObject the pointer is null instead, the state tested next.
    ASSERT_NE(manager.GetXCamera(), nullptr);
    EXPECT_EQ(manager.GetXCamera()->m_nCameraID, -1) << "no ID is taken before a file is opened";
    EXPECT_EQ(manager.GetConfig().cameraConfig.width, 0);
    EXPECT_FLOAT_EQ(manager.GetIPS().saturationFactor, 0.0f);
}

// After DestroyObject the manager holds no raw-file camera, the state a
// failed allocation in the constructor leaves too: opening fails without a
// message or an ID, and nothing reaches a camera, a buffer or the dialog.
TEST(BinFileManager, WithoutARawFileCameraNothingIsOpenedOrRun) {
    if (ran_in_child_with_startup(kMonoStartup)) {
        return;
    }
    Replay r;
    ASSERT_EQ(r.opened, KZ_SUCCESS);
    ASSERT_EQ(r.manager.Ctrl_Snap(), KZ_SUCCESS);
    r.manager.DestroyObject();
    ASSERT_EQ(r.manager.GetXCamera(), nullptr);
    r.sink.clear();
    // Prepared so that a save that wrongly got as far as the dialog would show up in dialogs()
    // below.
    r.ui.choose_in_dialog(child_file("saved.bmp"));

    EXPECT_EQ(r.manager.OpenBinFile(r.path.c_str(), kWidth, kHeight, 8, KZ_COLOR_SPACE_DEFAULT), KZ_FAILURE);
    EXPECT_EQ(KZUCM_GetCameraHandle(KZ_BIN_FILE_ID_FIRST), nullptr) << "no ID is taken";
    EXPECT_EQ(r.manager.Ctrl_Snap(), KZ_ERR_NO_CAMERA);
    r.manager.Op_ChangeColorMode(KZ_COLOR_MODE_COLOR);
    EXPECT_EQ(r.manager.Info_ColorMode(), KZ_COLOR_MODE_MONO);
    EXPECT_EQ(CORVObjectManager::GetStartupConfig().runStatus.colorMode, KZ_COLOR_MODE_MONO);
    r.manager.Ips_Change_Bayer(KZ_BAYER_PHASE_1, KZ_BAYER_BILINEAR);
    r.manager.Ips_Change_Color(tagKZU_ImagingProfile{});
    r.manager.Ips_Activate_Imaging_Profile(1);
    r.manager.Ips_Change_WB(KZ_WB_GREY_WORLD);
    r.manager.Ips_Change_SatFactor(2.0f);
    r.manager.File_Save_Bmp();
    EXPECT_TRUE(r.sink.codes().empty());
    EXPECT_TRUE(r.ui.dialogs().empty());
    EXPECT_TRUE(r.ui.error_boxes().empty());

    // With no camera to ask, both getters must still return something that can be read: records
    // equal to value-initialised ones.
    const tagKZUCConfig noConfig{};
    const tagKZU_ImagingProfile noProfile{};
    EXPECT_EQ(std::memcmp(&r.manager.GetConfig(), &noConfig, sizeof noConfig), 0);
    EXPECT_EQ(std::memcmp(&r.manager.GetIPS(), &noProfile, sizeof noProfile), 0);

    r.manager.Cam_Change_Format({});
    EXPECT_EQ(r.sink.codes(), std::vector<int>{KZ_NOTIFY_FORMAT_CHANGED}) << "the format change still notifies";
}

// A uniform 12-bit colour frame through the colour chain with a neutral
// profile comes out as uniform mid-grey: 2048 >> 4 in every channel.
TEST(BinFileManager, ReplaysATwelveBitColourFrame) {
    if (ran_in_child_with_startup(kColourStartup)) {
        return;
    }
    // Built by hand because Replay is fixed to 8 x 6 frames of 8 bits and this needs 16 x 12
    // samples of 16 bits.
    RecordingSink sink;
    ASSERT_TRUE(CORVObjectManager::LoadStartupConfig());
    CORVBinFileManager manager(&sink);
    const std::string path = child_file("colour.bin");
    constexpr int kW = 16;
    constexpr int kH = 12;
    kztest::write_raw_frame16(path, std::vector<std::uint16_t>(kW * kH, 2048));
    ASSERT_EQ(manager.OpenBinFile(path.c_str(), kW, kH, 12, KZ_COLOR_SPACE_DEFAULT), KZ_SUCCESS);
    EXPECT_EQ(manager.Info_ColorMode(), KZ_COLOR_MODE_COLOR);
    ASSERT_EQ(manager.Ctrl_Snap(), KZ_SUCCESS);
    EXPECT_EQ(frames_ready(sink), 1u);
    const tagKZPackedDIB& dib = context_of(manager).dib;
    ASSERT_NE(dib.pixels, nullptr);
    EXPECT_EQ(dib.bmiHeader.biBitCount, 24);
    EXPECT_EQ(dib.bmiHeader.biWidth, kW);
    for (int y = 0; y < kH; ++y) {
        // A colour row is 16 * 3 = 48 bytes, already a multiple of four, so rows follow each other
        // without padding. The fatal assertion stops at the first wrong byte instead of reporting
        // up to 576 of them.
        for (int x = 0; x < kW * 3; ++x) {
            ASSERT_EQ(dib.pixels[y * kW * 3 + x], 128) << "byte " << x << " of row " << y;
        }
    }
}

}  // namespace
