// Tests of the camera base class: configuration spreading and profile changes.
#include "kzcamera.h"

#include "kzconfigdump.h"
#include "kzlogstream.h"
#include "temp_path.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// A record whose profiles are told apart by their global offset.
tagKZUCConfig make_config(int profiles, int active) {
    tagKZUCConfig config{};
    config.totalImagingProfiles = profiles;
    config.activeImagingProfile = active;
    // Fills the whole array whatever `profiles` says, so a profile wrongly taken from beyond the
    // count still shows by its offset; slot 9 carries 109.
    for (int i = 0; i < 16; ++i) {
        std::snprintf(config.imagingProfiles[i].description, sizeof config.imagingProfiles[i].description, "profile %d",
                      i);
        config.imagingProfiles[i].globalOffset = 100 + i;
    }
    // One telling value for each of the other blocks, so the spreading test sees a block that was
    // missed or mixed up.
    config.cameraConfig.width = 640;
    config.cameraConfig.exposureValue = 77;
    config.imagingConfig.maxDpNum = 1234;
    config.runStatus.verbose = 9;
    return config;
}

// A negative request becomes 0, and one past the end becomes the last profile, so 7 of 3 gives 2.
// A count of 0 or less gives 0, and a count of 40 is taken as the array's 16, so request 20 ends
// at 15.
struct IndexCase {
    int profiles;
    int requested;
    int expected;
} const kIndexCases[] = {
    {3, -3, 0}, {3, 0, 0}, {3, 2, 2}, {3, 3, 2}, {3, 7, 2}, {0, 5, 0}, {0, -1, 0}, {-4, 2, 0}, {40, 20, 15},
};

class SetConfigIndex : public testing::TestWithParam<IndexCase> {};

TEST_P(SetConfigIndex, CorrectsTheActiveIndexAndLoadsThatProfile) {
    const IndexCase c = GetParam();
    CKZXCamera camera;
    camera.SetConfig(make_config(c.profiles, c.requested));
    EXPECT_EQ(camera.GetConfig().activeImagingProfile, c.expected);
    // The live profile has to follow the corrected index, not the requested one: for 3 profiles
    // and request 7 the offset is 102.
    EXPECT_EQ(camera.GetImagingProfile().globalOffset, 100 + c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, SetConfigIndex, testing::ValuesIn(kIndexCases));

// The ID, the model and the snap size are set beforehand and must survive. The configured width of
// 640 does not touch the snap size of 320 x 240.
TEST(CameraBase, SetConfigSpreadsTheBlocksAndKeepsIdentity) {
    CKZXCamera camera;
    camera.m_nCameraID = 4;
    camera.m_Model = KZ_MODEL_KUDU_COLOR;
    camera.m_SnapSize = {320, 240};
    camera.SetConfig(make_config(2, 1));
    EXPECT_EQ(camera.GetCameraConfig().width, 640);
    EXPECT_EQ(camera.GetCameraConfig().exposureValue, 77);
    EXPECT_EQ(camera.GetImagingConfig().maxDpNum, 1234);
    EXPECT_EQ(camera.GetRunStatus().verbose, 9);
    EXPECT_EQ(camera.m_nCameraID, 4);
    EXPECT_EQ(camera.m_Model, KZ_MODEL_KUDU_COLOR);
    EXPECT_EQ(camera.GetSnapSize().cx, 320);
    EXPECT_EQ(camera.GetSnapSize().cy, 240);
}

// Looks at one field in several parts of the object; each must be zero before SetConfig has ever
// run.
TEST(CameraBase, DefaultConstructionLeavesNothingIndeterminate) {
    CKZXCamera camera;
    EXPECT_EQ(camera.m_nCameraID, 0);
    EXPECT_EQ(camera.GetSnapSize().cx, 0);
    EXPECT_EQ(camera.GetConfig().totalImagingProfiles, 0);
    EXPECT_EQ(camera.GetImagingProfile().description[0], '\0');
    EXPECT_EQ(camera.m_rcWindow.right, 0);
}

TEST(CameraBase, SetActiveImagingProfileIgnoresIndicesOutsideTheStoredProfiles) {
    CKZXCamera camera;
    camera.SetConfig(make_config(3, 1));
    // Unlike SetConfig, this call does not move a bad index to the nearest good one but ignores
    // it. Index 3 is inside the array of 16 yet past the 3 stored profiles, and 16 is the first
    // one outside the array.
    for (int index : {-1, 3, 16, 100}) {
        camera.SetActiveImagingProfile(index);
        EXPECT_EQ(camera.GetConfig().activeImagingProfile, 1) << "index " << index;
        EXPECT_EQ(camera.GetImagingProfile().globalOffset, 101) << "index " << index;
    }
    camera.SetActiveImagingProfile(2);
    EXPECT_EQ(camera.GetConfig().activeImagingProfile, 2);
    EXPECT_EQ(camera.GetImagingProfile().globalOffset, 102);
}

// A file that cannot be opened gives an empty text, so the comparison in the test fails with the
// expected text shown.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The camera keeps a live profile beside the stored record. Replacing it must leave the stored
// profiles and the active index alone, so a later SetActiveImagingProfile can still go back to
// them.
TEST(CameraBase, SetImagingProfileReplacesOnlyTheLiveProfileAndLogsIt) {
    CKZXCamera camera;
    camera.m_nCameraID = 7;
    camera.SetConfig(make_config(2, 0));
    const tagKZUCConfig before = camera.GetConfig();

    // Its offset of 109 differs from the active profile's 100, so a call without effect would be
    // seen.
    tagKZU_ImagingProfile profile = make_config(1, 0).imagingProfiles[9];

    const std::string path = kztest::process_temp_path("camera_profile.log");
    ASSERT_EQ(KZU_OpenLogFile(path.c_str()), KZ_SUCCESS);
    camera.SetImagingProfile(profile);
    // Closed before it is read back, so that text still buffered reaches the file.
    KZU_CloseLogFile();

    EXPECT_EQ(std::memcmp(&camera.GetImagingProfile(), &profile, sizeof profile), 0);
    EXPECT_EQ(std::memcmp(&camera.GetConfig(), &before, sizeof before), 0);

    // The expected dump is made by the same printer into a temporary file, so this test fixes the
    // heading and the order but not the layout of the dump.
    std::string expected = "Updating imaging profile (camera ID = 7)\n";
    std::FILE* dump = std::tmpfile();
    ASSERT_NE(dump, nullptr);
    KZU_PrintImagingProfile(profile, dump);
    // A C stream that was written needs a reposition before it is read, and the dump has to be
    // read from its start.
    std::rewind(dump);
    // `ch` is an int so that EOF stays apart from a byte of 0xFF.
    for (int ch; (ch = std::fgetc(dump)) != EOF;) {
        expected += static_cast<char>(ch);
    }
    std::fclose(dump);
    EXPECT_EQ(read_file(path), expected);
}

// The profile made active is number 3, not 0, so a copy that fell back to the first profile would
// differ from its source.
TEST(CameraBase, CopyIsMemberwise) {
    CKZXCamera source;
    source.m_nCameraID = 3;
    source.m_Model = KZ_MODEL_TAHR_MONO;
    source.SetConfig(make_config(4, 3));
    source.m_rcSensor = {1, 2, 3, 4};
    source.m_SnapSize = {11, 12};

    CKZXCamera copy(source);
    EXPECT_EQ(copy.m_nCameraID, 3);
    EXPECT_EQ(copy.m_Model, KZ_MODEL_TAHR_MONO);
    EXPECT_EQ(std::memcmp(&copy.m_Config, &source.m_Config, sizeof source.m_Config), 0);
    EXPECT_EQ(std::memcmp(&copy.m_ImagingProfile, &source.m_ImagingProfile, sizeof source.m_ImagingProfile), 0);
    EXPECT_EQ(copy.m_rcSensor.bottom, 4);
    EXPECT_EQ(copy.m_SnapSize.cy, 12);
}

}  // namespace
