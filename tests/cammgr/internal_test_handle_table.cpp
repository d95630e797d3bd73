// Tests of the camera handle table: allocation, registration and lookups,
// on tables of their own and on the library's table behind the exported lookups.
#include "cammgr/handle_table_internal.h"

#include "kzcamera.h"
#include "kzmanager.h"

#include "manager_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kz::cammgr::g_HandleTable;

namespace {

constexpr int kCamera = CORVHandleTable::KIND_CAMERA;
constexpr int kBinFile = CORVHandleTable::KIND_BIN_FILE;

// One distinct object per entry, so a lookup shows which registration it found.
CKZXCamera g_objects[CORVHandleTable::kEntries];

CKZXCamera* object_for(int id) {
    const int entry = CORVHandleTable::EntryOf(id);
    return entry >= 0 ? &g_objects[entry] : &g_objects[0];
}

// Registers every ID of one kind in allocation order, the way the managers
// take them.
void fill(CORVHandleTable& table, int kind, int count) {
    for (int i = 0; i < count; ++i) {
        const int id = table.AllocateID(kind);
        ASSERT_GE(id, 0) << "allocation " << i;
        ASSERT_TRUE(table.RegisterHandle(id, object_for(id)));
    }
}

// A scenario is a list of steps on a fresh table, each with its expected outcome.
enum class Op { Allocate, Register, Unregister, Lookup, Counts, FillCameras, FillBinFiles };

struct Step {
    Op op;
    int arg;         // kind, ID, or camera count for Counts
    int expect = 0;  // ID, bool, object ID (-1 for none), or raw-file count
};

struct Scenario {
    const char* name;
    std::vector<Step> steps;
};

const Scenario kScenarios[] = {
    {"CameraIdsAreTakenLowestFirst",
     {{Op::Allocate, kCamera, 0},
      {Op::Register, 0, 1},
      {Op::Allocate, kCamera, 1},
      {Op::Register, 1, 1},
      {Op::Allocate, kCamera, 2},
      {Op::Register, 2, 1},
      {Op::Unregister, 1},
      {Op::Allocate, kCamera, 1},
      {Op::Counts, 2, 0}}},
    {"AllocationReservesNothing",
     {{Op::Allocate, kCamera, 0},
      {Op::Allocate, kCamera, 0},
      {Op::Allocate, kBinFile, 1024},
      {Op::Allocate, kBinFile, 1024},
      {Op::Counts, 0, 0}}},
    {"SixteenCamerasLeaveNoCameraId",
     {{Op::FillCameras, 16},
      {Op::Allocate, kCamera, -1},
      {Op::Counts, 16, 0},
      {Op::Allocate, kBinFile, 1024},
      {Op::Unregister, 9},
      {Op::Allocate, kCamera, 9}}},
    {"RawFileIdsReuseTheLowestFreedEntry",
     {{Op::Allocate, kBinFile, 1024},
      {Op::Register, 1024, 1},
      {Op::Allocate, kBinFile, 1025},
      {Op::Register, 1025, 1},
      {Op::Allocate, kBinFile, 1026},
      {Op::Register, 1026, 1},
      {Op::Unregister, 1024},
      {Op::Allocate, kBinFile, 1024},
      {Op::Register, 1024, 1},
      {Op::Allocate, kBinFile, 1027},
      {Op::Counts, 0, 3}}},
    {"TwoHundredFiftySixRawFilesLeaveNoRawFileId",
     {{Op::FillBinFiles, 256},
      {Op::Allocate, kBinFile, -1},
      {Op::Counts, 0, 256},
      {Op::Allocate, kCamera, 0},
      {Op::Register, 1279, 0},
      {Op::Unregister, 1279},
      {Op::Allocate, kBinFile, 1279}}},
    {"UnknownKindsGetNoId", {{Op::Allocate, 0, -1}, {Op::Allocate, 3, -1}, {Op::Allocate, -1, -1}}},
    {"IdsOutsideBothRangesAreRefused",
     {{Op::Register, 16, 0},
      {Op::Register, 1023, 0},
      {Op::Register, 1280, 0},
      {Op::Register, -1, 0},
      {Op::Counts, 0, 0},
      {Op::Lookup, 16, -1},
      {Op::Lookup, 1023, -1},
      {Op::Lookup, 1280, -1},
      {Op::Lookup, -1, -1}}},
    {"ASecondRegistrationKeepsTheFirstObject",
     {{Op::Register, 3, 1},
      {Op::Register, 3, 0},
      {Op::Lookup, 3, 3},
      {Op::Register, 1100, 1},
      {Op::Register, 1100, 0},
      {Op::Lookup, 1100, 1100},
      {Op::Counts, 1, 1}}},
    {"UnregisteringAFreeIdChangesNoCount",
     {{Op::Register, 0, 1},
      {Op::Register, 1024, 1},
      {Op::Unregister, 5},
      {Op::Unregister, 1030},
      {Op::Unregister, 16},
      {Op::Unregister, -1},
      {Op::Counts, 1, 1},
      {Op::Unregister, 0},
      {Op::Unregister, 0},
      {Op::Counts, 0, 1}}},
    {"LookupsFindOnlyRegisteredIds",
     {{Op::Lookup, 0, -1},
      {Op::Lookup, 1024, -1},
      {Op::Register, 15, 1},
      {Op::Register, 1279, 1},
      {Op::Lookup, 15, 15},
      {Op::Lookup, 1279, 1279},
      {Op::Unregister, 15},
      {Op::Lookup, 15, -1}}},
};

class HandleTableScenario : public testing::TestWithParam<Scenario> {};

TEST_P(HandleTableScenario, StepsGiveTheirOutcomes) {
    CORVHandleTable table{};
    const std::vector<Step>& steps = GetParam().steps;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE("step " + std::to_string(i) + ", argument " + std::to_string(s.arg));
        switch (s.op) {
        case Op::Allocate:
            EXPECT_EQ(table.AllocateID(s.arg), s.expect);
            break;
        case Op::Register:
            EXPECT_EQ(table.RegisterHandle(s.arg, object_for(s.arg)), s.expect != 0);
            break;
        case Op::Unregister:
            table.UnregisterHandle(s.arg);
            break;
        case Op::Lookup:
            EXPECT_EQ(table.GetHandle(s.arg), s.expect < 0 ? nullptr : object_for(s.expect));
            break;
        case Op::Counts:
            EXPECT_EQ(table.m_nCameraCount, s.arg);
            EXPECT_EQ(table.m_nBinFileCount, s.expect);
            break;
        case Op::FillCameras:
            fill(table, kCamera, s.arg);
            break;
        case Op::FillBinFiles:
            fill(table, kBinFile, s.arg);
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, HandleTableScenario, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& param) { return param.param.name; });

TEST(HandleTable, EntriesFollowTheIdRanges) {
    struct Case {
        int id;
        int entry;
    } const kCases[] = {{0, 0}, {15, 15}, {16, -1}, {1023, -1}, {1024, 16}, {1279, 271}, {1280, -1}, {-1, -1}};
    for (const Case& c : kCases) {
        EXPECT_EQ(CORVHandleTable::EntryOf(c.id), c.entry) << "ID " << c.id;
    }
}

TEST(HandleTable, UnregisterClearsTheEntry) {
    CORVHandleTable table{};
    ASSERT_TRUE(table.RegisterHandle(1030, object_for(1030)));
    table.UnregisterHandle(1030);
    const int entry = CORVHandleTable::EntryOf(1030);
    EXPECT_EQ(table.m_Handle[entry], nullptr);
    EXPECT_EQ(table.m_Used[entry], 0);
}

// The exported lookups work on the library's own table, which starts empty.
TEST(LibraryHandleTable, ExportedLookupsFollowRegistrations) {
    EXPECT_EQ(KZUCM_GetNextAvailableCameraID(), 0);
    for (int id : {-1, 0, 15, 16, 1023, 1024, 1279, 1280}) {
        EXPECT_EQ(KZUCM_GetCameraHandle(id), nullptr) << "ID " << id;
    }
    for (int id : {0, 1, 2}) {
        ASSERT_TRUE(g_HandleTable.RegisterHandle(id, object_for(id)));
    }
    ASSERT_TRUE(g_HandleTable.RegisterHandle(1024, object_for(1024)));
    g_HandleTable.UnregisterHandle(1);
    EXPECT_EQ(KZUCM_GetNextAvailableCameraID(), 1);
    EXPECT_EQ(KZUCM_GetCameraHandle(2), object_for(2));
    EXPECT_EQ(KZUCM_GetCameraHandle(1024), object_for(1024));
    EXPECT_EQ(KZUCM_GetCameraHandle(1), nullptr);

    for (int id = 0; id < KZ_CAMERA_ID_COUNT; ++id) {
        g_HandleTable.RegisterHandle(id, object_for(id));
    }
    EXPECT_EQ(KZUCM_GetNextAvailableCameraID(), -1);

    for (int id = 0; id < KZ_CAMERA_ID_COUNT; ++id) {
        g_HandleTable.UnregisterHandle(id);
    }
    g_HandleTable.UnregisterHandle(1024);
    EXPECT_EQ(g_HandleTable.m_nCameraCount, 0);
    EXPECT_EQ(g_HandleTable.m_nBinFileCount, 0);
}

// With every raw-file ID registered, opening a raw file fails without a
// message and takes nothing; a freed ID is taken by the next open.
TEST(LibraryHandleTable, AllRawFileIdsInUseLeaveNoneForOpenBinFile) {
    kztest::ManagerUiAnswers ui;
    for (int k = 0; k < KZ_BIN_FILE_ID_COUNT; ++k) {
        ASSERT_TRUE(g_HandleTable.RegisterHandle(KZ_BIN_FILE_ID_FIRST + k, object_for(KZ_BIN_FILE_ID_FIRST + k)));
    }
    CORVBinFileManager manager(nullptr);
    EXPECT_EQ(manager.OpenBinFile("missing.bin", 8, 6, 8, KZ_COLOR_SPACE_DEFAULT), KZ_FAILURE);
    EXPECT_TRUE(ui.error_boxes().empty());
    EXPECT_EQ(manager.GetXCamera()->m_nCameraID, -1);
    EXPECT_EQ(g_HandleTable.m_nBinFileCount, KZ_BIN_FILE_ID_COUNT);

    g_HandleTable.UnregisterHandle(1100);
    EXPECT_EQ(manager.OpenBinFile("missing.bin", 8, 6, 8, KZ_COLOR_SPACE_DEFAULT), KZ_FAILURE);
    EXPECT_EQ(ui.error_boxes().size(), 1u) << "this time the load failed";
    EXPECT_EQ(KZUCM_GetCameraHandle(1100), manager.GetXCamera());

    manager.DestroyObject();
    EXPECT_EQ(KZUCM_GetCameraHandle(1100), nullptr);
    for (int k = 0; k < KZ_BIN_FILE_ID_COUNT; ++k) {
        g_HandleTable.UnregisterHandle(KZ_BIN_FILE_ID_FIRST + k);
    }
    EXPECT_EQ(g_HandleTable.m_nBinFileCount, 0);
}

}  // namespace
