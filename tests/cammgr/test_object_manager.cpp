// Tests of the manager base class: the order of its virtual operations, its
// construction and the startup configuration.
#include "kzmanager.h"

#include "kzhandles.h"
#include "kzsinks.h"

#include "manager_support.h"
#include "recording_sink.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using kztest::ManagerUiAnswers;
using kztest::ran_in_child_with_startup;

// The virtual-table slot of a virtual member function: under the Itanium
// C++ ABI its member pointer holds 1 + the slot's byte offset.
template <typename F>
std::ptrdiff_t slot_of(F function) {
    static_assert(sizeof function == 2 * sizeof(std::ptrdiff_t));
    std::ptrdiff_t words[2];
    std::memcpy(words, &function, sizeof words);
    return (words[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

// Applications and the capture interface call the managers through these
// slots, so they must never move. CObject's come first: GetRuntimeClass,
// the two destructor entries, Serialize, AssertValid, Dump.
TEST(ObjectManager, VirtualOperationsKeepTheirSlots) {
    using B = CORVObjectManager;
    using R = CORVBinFileManager;
    struct Slot {
        const char* name;
        std::ptrdiff_t base;
        std::ptrdiff_t rawFile;
        std::ptrdiff_t expected;
    } const kSlots[] = {
        {"GetRuntimeClass", slot_of(&B::GetRuntimeClass), slot_of(&R::GetRuntimeClass), 0},
        {"Serialize", slot_of(&B::Serialize), slot_of(&R::Serialize), 3},
        {"AssertValid", slot_of(&B::AssertValid), slot_of(&R::AssertValid), 4},
        {"Dump", slot_of(&B::Dump), slot_of(&R::Dump), 5},
        {"DestroyObject", slot_of(&B::DestroyObject), slot_of(&R::DestroyObject), 6},
        {"GetConfig", slot_of(&B::GetConfig), slot_of(&R::GetConfig), 7},
        {"Ctrl_Snap", slot_of(&B::Ctrl_Snap), slot_of(&R::Ctrl_Snap), 8},
        {"Ctrl_StartLive", slot_of(&B::Ctrl_StartLive), slot_of(&R::Ctrl_StartLive), 9},
        {"Ctrl_StopLive", slot_of(&B::Ctrl_StopLive), slot_of(&R::Ctrl_StopLive), 10},
        {"Ctrl_Record", slot_of(&B::Ctrl_Record), slot_of(&R::Ctrl_Record), 11},
        {"Op_ChangeColorMode", slot_of(&B::Op_ChangeColorMode), slot_of(&R::Op_ChangeColorMode), 12},
        {"Op_ChangeSnapMode", slot_of(&B::Op_ChangeSnapMode), slot_of(&R::Op_ChangeSnapMode), 13},
        {"Op_Enable_Display", slot_of(&B::Op_Enable_Display), slot_of(&R::Op_Enable_Display), 14},
        {"Op_Grab_BlackReference", slot_of(&B::Op_Grab_BlackReference), slot_of(&R::Op_Grab_BlackReference), 15},
        {"Op_Enable_BlackReference", slot_of(&B::Op_Enable_BlackReference), slot_of(&R::Op_Enable_BlackReference), 16},
        {"Ips_Change_Bayer", slot_of(&B::Ips_Change_Bayer), slot_of(&R::Ips_Change_Bayer), 17},
        {"Ips_Change_Color", slot_of(&B::Ips_Change_Color), slot_of(&R::Ips_Change_Color), 18},
        {"Ips_Activate_Imaging_Profile", slot_of(&B::Ips_Activate_Imaging_Profile),
         slot_of(&R::Ips_Activate_Imaging_Profile), 19},
        {"Ips_Detect_DeviantPixel", slot_of(&B::Ips_Detect_DeviantPixel), slot_of(&R::Ips_Detect_DeviantPixel), 20},
        {"Ips_Change_Config_File", slot_of(&B::Ips_Change_Config_File), slot_of(&R::Ips_Change_Config_File), 21},
        {"Ips_Change_WB", slot_of(&B::Ips_Change_WB), slot_of(&R::Ips_Change_WB), 22},
        {"Ips_Change_SatFactor", slot_of(&B::Ips_Change_SatFactor), slot_of(&R::Ips_Change_SatFactor), 23},
        {"Ips_Enable_DP_Correction", slot_of(&B::Ips_Enable_DP_Correction), slot_of(&R::Ips_Enable_DP_Correction), 24},
        {"Ippl_Hold_WBGain", slot_of(&B::Ippl_Hold_WBGain), slot_of(&R::Ippl_Hold_WBGain), 25},
        {"Ippl_Enable_Saturation", slot_of(&B::Ippl_Enable_Saturation), slot_of(&R::Ippl_Enable_Saturation), 26},
        {"File_Save_Bin", slot_of(&B::File_Save_Bin), slot_of(&R::File_Save_Bin), 27},
        {"File_Save_Bmp", slot_of(&B::File_Save_Bmp), slot_of(&R::File_Save_Bmp), 28},
        {"Cam_Change_Format", slot_of(&B::Cam_Change_Format), slot_of(&R::Cam_Change_Format), 29},
        {"Cam_Change_ArmTrigger", slot_of(&B::Cam_Change_ArmTrigger), slot_of(&R::Cam_Change_ArmTrigger), 30},
        {"Info_ColorMode", slot_of(&B::Info_ColorMode), slot_of(&R::Info_ColorMode), 31},
        {"Info_Enable_Record", slot_of(&B::Info_Enable_Record), slot_of(&R::Info_Enable_Record), 32},
        {"GetXCamera", slot_of(&B::GetXCamera), slot_of(&R::GetXCamera), 33},
    };
    for (const Slot& s : kSlots) {
        EXPECT_EQ(s.base, s.expected) << s.name;
        EXPECT_EQ(s.rawFile, s.expected) << s.name << " in the raw-file manager";
    }
}

// Shows the protected members that construction sets.
class Probe final : public CORVBinFileManager {
public:
    using CORVBinFileManager::CORVBinFileManager;
    CKZEvent* sink() const { return m_pEvent; }
    int manager_type() const { return m_nManagerType; }
};

TEST(ObjectManager, ConstructsIdleWithTheSinkOrTheDefaultSink) {
    kztest::RecordingSink sink;
    Probe withSink(&sink);
    Probe withoutSink(nullptr);
    EXPECT_EQ(withSink.sink(), &sink);
    EXPECT_EQ(withoutSink.sink(), DefaultEventSink::Instance());
    for (Probe* m : {&withSink, &withoutSink}) {
        EXPECT_EQ(m->Info_Status(), CORVObjectManager::STATUS_IDLE);
        EXPECT_TRUE(m->Info_Enable_Display());
        EXPECT_TRUE(m->Info_Config_File().IsEmpty());
        EXPECT_EQ(m->Info_ColorMode(), KZ_COLOR_MODE_MONO);
        EXPECT_EQ(m->manager_type(), 0);
        EXPECT_EQ(m->get_ippl()->m_nState, CKZLiveTask::LIVE_STOPPED);
    }
    withoutSink.Cam_Change_Format({});
    withSink.Cam_Change_Format({});
    EXPECT_EQ(sink.codes(), std::vector<int>{KZ_NOTIFY_FORMAT_CHANGED}) << "only the manager given the sink";
}

TEST(ObjectManager, StartupConfigurationIsAllZeroBeforeItIsLoaded) {
    const tagKZUCConfig& startup = CORVObjectManager::GetStartupConfig();
    EXPECT_EQ(&startup, &CORVObjectManager::m_StartupConfig);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&startup);
    for (std::size_t i = 0; i < sizeof startup; ++i) {
        ASSERT_EQ(bytes[i], 0) << "byte " << i;
    }
    EXPECT_TRUE(CORVObjectManager::m_strStartupConfigFile.IsEmpty());
}

constexpr const char* kStartup =
    "[CAMERA CONFIG]\n"
    "EXPOSURE VALUE = 777\n"
    "[RUN STATUS]\n"
    "COLOR MODE = 2\n"
    "VERBOSE = 1\n";

TEST(ObjectManager, LoadsTheStartupFileEveryTimeAndKeepsItsPathAfterAFailure) {
    if (ran_in_child_with_startup(kStartup)) {
        return;
    }
    ManagerUiAnswers ui;
    const std::string path = kztest::manager_child_folder() + "/Settings/startup.cfg";
    ASSERT_EQ(path, KZUCM_GetConfigFile(KZ_MODEL_NONE));

    ASSERT_TRUE(CORVObjectManager::LoadStartupConfig());
    EXPECT_EQ(std::string(CORVObjectManager::m_strStartupConfigFile), path);
    EXPECT_EQ(CORVObjectManager::GetStartupConfig().cameraConfig.exposureValue, 777);
    EXPECT_EQ(CORVObjectManager::GetStartupConfig().runStatus.colorMode, KZ_COLOR_MODE_COLOR);
    EXPECT_EQ(CORVObjectManager::GetStartupConfig().runStatus.verbose, 1);

    std::ofstream(path, std::ios::trunc) << "[RUN STATUS]\nCOLOR MODE = 1\n";
    ASSERT_TRUE(CORVObjectManager::LoadStartupConfig());
    EXPECT_EQ(CORVObjectManager::GetStartupConfig().runStatus.colorMode, KZ_COLOR_MODE_MONO) << "read again";
    EXPECT_TRUE(ui.error_boxes().empty());

    std::filesystem::remove(path);
    EXPECT_FALSE(CORVObjectManager::LoadStartupConfig());
    const auto boxes = ui.error_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Can't load startup config file: " + path);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(std::string(CORVObjectManager::m_strStartupConfigFile), path) << "the last path read stays";
    // The reader's defaults for model 0.
    const tagKZU_RunStatus& status = CORVObjectManager::GetStartupConfig().runStatus;
    EXPECT_EQ(status.colorMode, KZ_COLOR_MODE_MONO);
    EXPECT_EQ(status.verbose, 4);
    EXPECT_EQ(CORVObjectManager::GetStartupConfig().imagingConfig.maxDpNum, 50000);
}

TEST(ObjectManager, WithoutAStartupFileTheLoadFailsAndNoPathIsKept) {
    if (ran_in_child_with_startup(nullptr)) {
        return;
    }
    ManagerUiAnswers ui;
    EXPECT_FALSE(CORVObjectManager::LoadStartupConfig());
    const auto boxes = ui.error_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "Can't load startup config file: " + kztest::manager_child_folder() + "/Settings/startup.cfg");
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_TRUE(CORVObjectManager::m_strStartupConfigFile.IsEmpty());
}

}  // namespace
