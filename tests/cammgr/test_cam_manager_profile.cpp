// Tests of the camera manager's profile and pipeline operations and its file saves, on an idle manager before
// and after its first frame and during live display, against the simulated bus.
#include "kzmanager.h"

#include "cam_manager_support.h"
#include "image_test_files.h"
#include "manager_support.h"
#include "temp_path.h"
#include "usb_model_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using kztest::context_of;
using kztest::kLivePeriodUs;
using kztest::kSmallHeight;
using kztest::kSmallWidth;
using kztest::ManagerSink;
using kztest::ManagerUiAnswers;
using kztest::raw_frame_of;
using kztest::rendered_frame;
using kztest::returns_in_time;
using kztest::small_record;

using Event = ManagerSink::Event;

constexpr int kIndex = 0;

// The live bus and manager, with a camera made by the test.
class CamManagerProfileTest : public kztest::LiveCameraManagerTest {
protected:
    void Create(int mode, int depth = 8) {
        const tagKZUCConfig record = small_record(KZ_MODEL_VOLE_COLOR, mode, depth);
        ASSERT_EQ(manager->CreateCamera(false, &sink, &record), 0);
        sink.clear();
    }

    // The camera's active profile, read under the lock the colour stage
    // writes it under.
    tagKZU_ImagingProfile camera_profile() {
        CKZImagingPipeline::lock_camera_profile();
        const tagKZU_ImagingProfile profile = manager->GetXCamera()->GetImagingProfile();
        CKZImagingPipeline::unlock_camera_profile();
        return profile;
    }
    // The profile the pipeline works with; the caller's own writes are the
    // only ones to it, so it is read as it stands.
    const tagKZU_ImagingProfile& pipeline_profile() { return context_of(*manager).imagingProfile; }
    tagKZIpplConfig pipeline_switches() {
        tagKZIpplConfig config{};
        manager->get_ippl()->get_ippl_config(config);
        return config;
    }
};

// ---------------------------------------------------------------------------
// Profile and pipeline operations

enum class State { BeforeAnyFrame, AfterASnap, Live };

struct OpCase {
    const char* name;
    std::function<void(CORVCamManager&)> run;
    // Whether the camera's profile, the pipeline's profile and its switches
    // show the change.
    std::function<bool(const tagKZU_ImagingProfile& camera, const tagKZU_ImagingProfile& pipeline,
                       const tagKZIpplConfig& switches, const tagKZUCConfig& config)>
        changed;
    // On an idle manager that holds a frame, the chain runs once over it.
    bool refreshes;
};

tagKZU_ImagingProfile given_profile() {
    tagKZU_ImagingProfile profile = kztest::default_profile();
    std::strcpy(profile.description, "Given");
    profile.globalOffset = 9;
    profile.saturationFactor = 1.25f;
    return profile;
}

const OpCase kOpCases[] = {
    {"Ips_Change_Bayer", [](CORVCamManager& m) { m.Ips_Change_Bayer(KZ_BAYER_PHASE_3, KZ_BAYER_REPLICATION); },
     [](const auto& camera, const auto& pipeline, const auto&, const auto&) {
         return camera.bayerPhase == KZ_BAYER_PHASE_3 && camera.bayerInterpAlgo == KZ_BAYER_REPLICATION &&
                pipeline.bayerPhase == KZ_BAYER_PHASE_3 && pipeline.bayerInterpAlgo == KZ_BAYER_REPLICATION;
     },
     true},
    {"Ips_Change_Color", [](CORVCamManager& m) { m.Ips_Change_Color(given_profile()); },
     [](const auto& camera, const auto& pipeline, const auto&, const auto&) {
         return std::strcmp(camera.description, "Given") == 0 && camera.globalOffset == 9 &&
                std::strcmp(pipeline.description, "Given") == 0 && pipeline.globalOffset == 9 &&
                pipeline.saturationFactor == 1.25f;
     },
     true},
    {"Ips_Change_WB", [](CORVCamManager& m) { m.Ips_Change_WB(KZ_WB_MID_RANGE); },
     [](const auto& camera, const auto& pipeline, const auto&, const auto&) {
         return camera.whiteBalanceAlgo == KZ_WB_MID_RANGE && pipeline.whiteBalanceAlgo == KZ_WB_MID_RANGE;
     },
     true},
    {"Ips_Activate_Imaging_Profile", [](CORVCamManager& m) { m.Ips_Activate_Imaging_Profile(1); },
     [](const auto& camera, const auto& pipeline, const auto&, const auto& config) {
         return std::strcmp(camera.description, "Second") == 0 && std::strcmp(pipeline.description, "Second") == 0 &&
                pipeline.saturationFactor == 0.5f && config.activeImagingProfile == 1;
     },
     false},
    {"Ips_Change_SatFactor", [](CORVCamManager& m) { m.Ips_Change_SatFactor(1.75f); },
     [](const auto& camera, const auto& pipeline, const auto&, const auto&) {
         return camera.saturationFactor == 1.75f && pipeline.saturationFactor == 1.75f;
     },
     false},
    {"Ips_Enable_DP_Correction", [](CORVCamManager& m) { m.Ips_Enable_DP_Correction(true); },
     [](const auto&, const auto&, const auto& switches, const auto& config) {
         return switches.imagingConfig.dpcEnable == 1 && config.imagingConfig.dpcEnable == 0;
     },
     false},
    {"Op_Enable_BlackReference", [](CORVCamManager& m) { m.Op_Enable_BlackReference(true); },
     [](const auto&, const auto&, const auto& switches, const auto& config) {
         return switches.imagingConfig.blackCorrection == 1 && config.imagingConfig.blackCorrection == 0;
     },
     false},
    {"Ippl_Hold_WBGain", [](CORVCamManager& m) { m.Ippl_Hold_WBGain(1); },
     [](const auto&, const auto&, const auto& switches, const auto&) { return switches.bHoldWBGain; }, false},
    {"Ippl_Enable_Saturation", [](CORVCamManager& m) { m.Ippl_Enable_Saturation(0); },
     [](const auto&, const auto&, const auto& switches, const auto&) { return !switches.bEnableSaturation; }, false},
    // Detection runs on the next pass, which live display may have run by now.
    {"Ips_Detect_DeviantPixel", [](CORVCamManager& m) { m.Ips_Detect_DeviantPixel(); }, nullptr, false},
};

struct StateCase {
    const char* name;
    State state;
};

const StateCase kStateCases[] = {
    {"before any frame", State::BeforeAnyFrame},
    {"after a snap", State::AfterASnap},
    {"live", State::Live},
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class Operations : public CamManagerProfileTest, public testing::WithParamInterface<StateCase> {};

// Every operation changes the camera's profile and the pipeline's context (or
// the context alone where the camera keeps its configuration). On an idle
// manager the profile changes that refresh run the chain once, over the frame
// fetched last and without fetching one, in the caller's thread; before the
// first frame they run nothing. During live display nothing but the display
// thread runs the chain, and it goes on.
TEST_P(Operations, ChangeTheCameraAndThePipelineAndRefreshOnlyWhatWasShown) {
    const State state = GetParam().state;
    Create(KZ_COLOR_MODE_COLOR);
    unsigned shownFrame = 0;
    if (state == State::AfterASnap) {
        ASSERT_EQ(manager->Ctrl_Snap(), KZ_SUCCESS);
        shownFrame = sink.frames().back().frame;
    } else if (state == State::Live) {
        manager->Ctrl_StartLive();
        ASSERT_TRUE(sink.wait_for_more_frames(2));
    }
    for (const OpCase& c : kOpCases) {
        SCOPED_TRACE(c.name);
        sink.clear();
        const int snaps = KZSim_CountCalls("KZ_SnapBulkImage", kIndex);
        std::thread::id caller;
        ASSERT_TRUE(returns_in_time(
            [&] {
                caller = std::this_thread::get_id();
                c.run(*manager);
            },
            c.name));
        if (c.changed) {
            EXPECT_TRUE(c.changed(camera_profile(), pipeline_profile(), pipeline_switches(), manager->GetConfig()));
        }
        const std::vector<Event> events = sink.events();
        switch (state) {
        case State::BeforeAnyFrame:
            EXPECT_TRUE(events.empty()) << "no frame to run over";
            EXPECT_EQ(KZSim_CountCalls("KZ_SnapBulkImage", kIndex), snaps);
            break;
        case State::AfterASnap:
            ASSERT_EQ(events.size(), c.refreshes ? 1u : 0u);
            if (c.refreshes) {
                EXPECT_EQ(events[0].code, KZ_NOTIFY_FRAME_READY);
                EXPECT_EQ(events[0].thread, caller);
                EXPECT_EQ(events[0].frame, shownFrame) << "the frame shown before";
            }
            EXPECT_EQ(KZSim_CountCalls("KZ_SnapBulkImage", kIndex), snaps) << "no frame is taken for a refresh";
            break;
        case State::Live:
            ASSERT_TRUE(sink.wait_for_more_frames(2)) << "the display goes on";
            for (const Event& e : sink.events()) {
                EXPECT_EQ(e.code, KZ_NOTIFY_FRAME_READY);
                EXPECT_NE(e.thread, caller);
            }
            EXPECT_EQ(manager->Info_Status(), CORVObjectManager::STATUS_LIVE);
            break;
        }
    }
    if (state == State::Live) manager->Ctrl_StopLive();
}

INSTANTIATE_TEST_SUITE_P(States, Operations, testing::ValuesIn(kStateCases), kztest::case_name<StateCase>);

// With the display thread paused by its owner, a white-balance change does
// not run the chain in the caller's thread, where the fetch stage would wait
// for a frame the paused thread owns.
TEST_F(CamManagerProfileTest, AWhiteBalanceChangeWhileTheDisplayIsPausedRunsNothing) {
    Create(KZ_COLOR_MODE_COLOR);
    manager->Ctrl_StartLive();
    ASSERT_TRUE(sink.wait_for_more_frames(2));
    manager->get_ippl()->Pause_Live();
    sink.clear();
    ASSERT_TRUE(returns_in_time([&] { manager->Ips_Change_WB(KZ_WB_GREY_WORLD); }, "Ips_Change_WB"));
    // A notification the display thread was inside when it paused may still
    // finish; nothing runs in the caller's thread.
    for (const Event& e : sink.events()) EXPECT_FALSE(e.onCallerThread) << "code " << e.code;
    EXPECT_EQ(camera_profile().whiteBalanceAlgo, KZ_WB_GREY_WORLD);
    EXPECT_EQ(pipeline_profile().whiteBalanceAlgo, KZ_WB_GREY_WORLD);
    manager->get_ippl()->Resume_Live();
    ASSERT_TRUE(sink.wait_for_more_frames(2));
    manager->Ctrl_StopLive();
}

// ---------------------------------------------------------------------------
// Saving

constexpr std::size_t kBmpHeaderBytes = 14 + 40;
constexpr std::size_t kPaletteBytes = 256 * 4;

// The pixel rows of a BMP file: bottom row first when its height is
// positive; returned top row first.
std::vector<BYTE> bmp_rows(const std::vector<std::uint8_t>& file, int bytesPerRow, int rows, std::size_t at) {
    std::vector<BYTE> pixels;
    if (file.size() < at + static_cast<std::size_t>(bytesPerRow) * rows) return pixels;
    std::int32_t height = 0;
    std::memcpy(&height, &file[22], sizeof height);
    for (int r = 0; r < rows; ++r) {
        const int stored = height > 0 ? rows - 1 - r : r;
        const std::size_t start = at + static_cast<std::size_t>(stored) * bytesPerRow;
        const auto row = file.begin() + static_cast<std::ptrdiff_t>(start);
        pixels.insert(pixels.end(), row, row + bytesPerRow);
    }
    return pixels;
}

TEST_F(CamManagerProfileTest, SavesTheRawFrameAsABinFile) {
    struct Case {
        const char* name;
        int depth;
    };
    for (const Case& c : {Case{"8 bits", 8}, Case{"12 bits", 12}}) {
        SCOPED_TRACE(c.name);
        manager = std::make_unique<CORVCamManager>(&sink);
        Create(KZ_COLOR_MODE_MONO, c.depth);
        const std::string path = kztest::process_temp_path("frame.bin");
        manager->File_Save_Bin(path.c_str());
        EXPECT_FALSE(std::filesystem::exists(path)) << "no frame yet";

        ASSERT_EQ(manager->Ctrl_Snap(), KZ_SUCCESS);
        manager->File_Save_Bin(path.c_str());
        EXPECT_EQ(kztest::read_whole_file(path), rendered_frame(kIndex, kSmallWidth, kSmallHeight, c.depth, 0));
        std::filesystem::remove(path);
        EXPECT_TRUE(sink.state_codes().empty());
        manager.reset();
    }
}

TEST_F(CamManagerProfileTest, SavesTheShownFrameAsABmpFileThroughTheSaveDialog) {
    ManagerUiAnswers ui;
    Create(KZ_COLOR_MODE_MONO);
    ASSERT_EQ(manager->Ctrl_Snap(), KZ_SUCCESS);
    const std::string path = kztest::process_temp_path("shown.bmp");
    ui.choose_in_dialog(path);
    manager->File_Save_Bmp();
    const auto dialogs = ui.dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_FALSE(dialogs[0].open);
    EXPECT_EQ(dialogs[0].defaultExt, "bmp");
    EXPECT_FALSE(dialogs[0].hasFileName);
    EXPECT_EQ(dialogs[0].flags, static_cast<DWORD>(OFN_OVERWRITEPROMPT));
    EXPECT_EQ(dialogs[0].filter, "Bmp Files (*.bmp)|*.bmp|All files (*.*)|*.*||");
    const std::vector<std::uint8_t> file = kztest::read_whole_file(path);
    ASSERT_EQ(file.size(), kBmpHeaderBytes + kPaletteBytes + kSmallWidth * kSmallHeight);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(bmp_rows(file, kSmallWidth, kSmallHeight, kBmpHeaderBytes + kPaletteBytes), raw_frame_of(*manager));
    EXPECT_TRUE(ui.error_boxes().empty());

    // Cancelled: nothing is written or shown.
    std::filesystem::remove(path);
    ui.cancel_dialog();
    manager->File_Save_Bmp();
    EXPECT_EQ(ui.dialogs().size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(ui.error_boxes().empty());

    // A path that cannot be written.
    ui.choose_in_dialog(kztest::process_temp_path("no-such-folder/shown.bmp"));
    manager->File_Save_Bmp();
    const auto boxes = ui.error_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "File write error.");
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_TRUE(sink.state_codes().empty());
}

// In colour the 8-bit colour image is saved; in monochrome above 8 bits the
// raw frame cannot be, and the failure is shown.
TEST_F(CamManagerProfileTest, SavesColourAndRefusesDeepMonochromeBmps) {
    ManagerUiAnswers ui;
    const std::string path = kztest::process_temp_path("colour.bmp");
    ui.choose_in_dialog(path);
    Create(KZ_COLOR_MODE_COLOR, 12);
    ASSERT_EQ(manager->Ctrl_Snap(), KZ_SUCCESS);
    manager->File_Save_Bmp();
    const std::vector<std::uint8_t> file = kztest::read_whole_file(path);
    ASSERT_EQ(file.size(), kBmpHeaderBytes + 3 * kSmallWidth * kSmallHeight);
    const tagKZColorImage& colour = context_of(*manager).imgColor8;
    std::vector<BYTE> pixels;
    for (int y = 0; y < kSmallHeight; ++y) {
        const BYTE* row = colour.planes[0] + static_cast<std::ptrdiff_t>(y) * colour.pitch;
        pixels.insert(pixels.end(), row, row + 3 * kSmallWidth);
    }
    EXPECT_EQ(bmp_rows(file, 3 * kSmallWidth, kSmallHeight, kBmpHeaderBytes), pixels);
    EXPECT_TRUE(ui.error_boxes().empty());

    manager->Op_ChangeColorMode(KZ_COLOR_MODE_MONO);
    ASSERT_EQ(manager->Ctrl_Snap(), KZ_SUCCESS);
    manager->File_Save_Bmp();
    const auto boxes = ui.error_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "File write error.");
}

// During live display the saves park the display thread around the write: the
// file holds one whole frame, and the display goes on.
TEST_F(CamManagerProfileTest, SavesAWholeFrameDuringLiveDisplay) {
    ManagerUiAnswers ui;
    const std::string bmp = kztest::process_temp_path("live.bmp");
    const std::string bin = kztest::process_temp_path("live.bin");
    ui.choose_in_dialog(bmp);
    Create(KZ_COLOR_MODE_MONO);
    manager->Ctrl_StartLive();
    ASSERT_TRUE(sink.wait_for_more_frames(2));
    manager->File_Save_Bmp();
    manager->File_Save_Bin(bin.c_str());
    ASSERT_TRUE(sink.wait_for_more_frames(2));
    manager->Ctrl_StopLive();

    const std::vector<std::uint8_t> raw = kztest::read_whole_file(bin);
    ASSERT_EQ(raw.size(), static_cast<std::size_t>(kSmallWidth * kSmallHeight));
    EXPECT_EQ(raw, rendered_frame(kIndex, kSmallWidth, kSmallHeight, 8, KZSim_ReadFrameCounter(raw.data(), 8, 0)));
    const std::vector<BYTE> shown =
        bmp_rows(kztest::read_whole_file(bmp), kSmallWidth, kSmallHeight, kBmpHeaderBytes + kPaletteBytes);
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(kSmallWidth * kSmallHeight));
    EXPECT_EQ(shown, rendered_frame(kIndex, kSmallWidth, kSmallHeight, 8, KZSim_ReadFrameCounter(shown.data(), 8, 0)));
    EXPECT_TRUE(ui.error_boxes().empty());
    EXPECT_EQ(sink.state_codes(), (std::vector<int>{KZ_NOTIFY_LIVE_ON, KZ_NOTIFY_LIVE_OFF}));
}

}  // namespace
