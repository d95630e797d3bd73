// Tests of the configuration-file table: the paths it holds for the current
// directory the library was loaded in.
#include "kzhandles.h"

#include "image_test_files.h"
#include "manager_child_process.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using kztest::in_manager_child;
using kztest::manager_child_folder;
using kztest::run_current_test_in;

// Model numbers run from 0 to 16 without a gap, which is why the unknown-model test below starts
// at 17. A new model needs a row here and a new first unknown number there.
struct Entry {
    int model;
    const char* file;
} const kEntries[] = {
    {0, "startup.cfg"},  {1, "kzlynxm.cfg"},  {2, "kzlynxc.cfg"},  {3, "kzkudum.cfg"},  {4, "kzkuduc.cfg"},
    {5, "kzibexm.cfg"},  {6, "kzibexc.cfg"},  {7, "kzvolem.cfg"},  {8, "kzvolec.cfg"},  {9, "kzminkm.cfg"},
    {10, "kzminkc.cfg"}, {11, "kzoryxm.cfg"}, {12, "kzoryxc.cfg"}, {13, "kzzebum.cfg"}, {14, "kzzebuc.cfg"},
    {15, "kztahrm.cfg"}, {16, "kztahrc.cfg"},
};

// In the child: every model's path is `folder` + "/Settings/" + its file.
void expect_table_under(const std::string& folder) {
    for (const Entry& e : kEntries) {
        EXPECT_EQ(std::string(KZUCM_GetConfigFile(static_cast<KZCameraModel>(e.model))), folder + "/Settings/" + e.file)
            << "model " << e.model;
    }
}

// fs::canonical resolves symbolic links and drops the trailing ".", which gives the spelling
// getcwd reports, so the paths can be compared as plain text. The folder has to exist already.
std::string canonical_folder(const kztest::ScratchDir& dir) { return fs::canonical(dir.file(".")).string(); }

// In the parent: runs the current test in a child started in a new empty
// folder and returns true; the test then ends. In the child: false.
bool ran_in_child_in_fresh_folder() {
    // The child runs the same test body, so without this early return it would start a further
    // child instead of checking anything.
    if (in_manager_child()) {
        return false;
    }
    kztest::ScratchDir dir;
    // EXPECT and not ASSERT, because a failing ASSERT returns without a value, which a function
    // returning bool cannot do.
    EXPECT_TRUE(run_current_test_in(canonical_folder(dir)));
    return true;
}

TEST(ConfigFileTable, HoldsEachModelsFileUnderTheLoadFolder) {
    if (ran_in_child_in_fresh_folder()) {
        return;
    }
    expect_table_under(manager_child_folder());
}

TEST(ConfigFileTable, UnknownModelsGiveAnEmptyPathAndChangeNothing) {
    if (ran_in_child_in_fresh_folder()) {
        return;
    }
    const char* before = KZUCM_GetConfigFile(KZ_MODEL_VOLE_MONO);
    const std::string beforeText = before;
    for (int model : {17, -1, 1000}) {
        const char* path = KZUCM_GetConfigFile(static_cast<KZCameraModel>(model));
        ASSERT_NE(path, nullptr) << "model " << model;
        EXPECT_STREQ(path, "") << "model " << model;
    }
    // On two char pointers EXPECT_EQ compares addresses, not characters.
    EXPECT_EQ(KZUCM_GetConfigFile(KZ_MODEL_VOLE_MONO), before) << "the same text, where it was";
    EXPECT_EQ(beforeText, manager_child_folder() + "/Settings/kzvolem.cfg");
}

TEST(ConfigFileTable, KeepsItsPathsWhenTheCurrentDirectoryChanges) {
    if (ran_in_child_in_fresh_folder()) {
        return;
    }
    // The change comes before this test's first lookup, so a table built from the directory at
    // lookup time would show paths under "/".
    ASSERT_EQ(::chdir("/"), 0);
    expect_table_under(manager_child_folder());
}

// Well past the 260 characters a fixed buffer would hold.
TEST(ConfigFileTable, ReadsALongCurrentDirectoryWhole) {
    if (!in_manager_child()) {
        kztest::ScratchDir dir;
        fs::path deep = canonical_folder(dir);
        // Eight levels of a separator and 40 letters add 328 characters to the scratch folder's
        // path; one name that long would exceed the usual 255-byte limit of a file name.
        for (int i = 0; i < 8; ++i) {
            deep /= std::string(40, static_cast<char>('a' + i));
        }
        fs::create_directories(deep);
        ASSERT_GT(deep.string().size(), 330u);
        EXPECT_TRUE(run_current_test_in(deep.string()));
        return;
    }
    expect_table_under(manager_child_folder());
}

TEST(ConfigFileTable, FallsBackToTheRelativeFolderWithoutACurrentDirectory) {
    if (!in_manager_child()) {
        kztest::ScratchDir dir;
        const fs::path gone = fs::path(canonical_folder(dir)) / "removed";
        fs::create_directory(gone);
        EXPECT_TRUE(run_current_test_in(gone.string(), kztest::ChildFolder::RemoveAfterEntering));
        return;
    }
    // expect_table_under does not fit here: it joins with "/Settings/", so even an empty folder
    // would give an absolute path and not "Settings/startup.cfg".
    for (const Entry& e : kEntries) {
        EXPECT_EQ(std::string(KZUCM_GetConfigFile(static_cast<KZCameraModel>(e.model))),
                  std::string("Settings/") + e.file)
            << "model " << e.model;
    }
}

}  // namespace
