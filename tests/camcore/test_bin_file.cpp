// Tests of the raw-file camera against a real double buffer.
#include "kzbinfile.h"

#include "bin_file_support.h"
#include "kzdualbuffer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using kztest::write_file;

// A frame has 6 x 4 = 24 samples, which makes 48 bytes at two bytes a sample.
constexpr int kWidth = 6;
constexpr int kHeight = 4;

// Two-byte samples numbered from `first`.
std::vector<unsigned char> frame12(int first, int extraBytes = 0) {
    std::vector<unsigned char> bytes;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        // The mask keeps the value within 12 bits, and the low byte goes first: 2000 is 0x07D0 and
        // is stored as D0 07, the order in which `sample` puts it together again.
        const int value = (first + i) & 0x0FFF;
        bytes.push_back(static_cast<unsigned char>(value & 0xFF));
        bytes.push_back(static_cast<unsigned char>(value >> 8));
    }
    // The filler follows the frame, so a reader that runs on past 48 bytes would pick up 0xEE.
    // With the default of 0 the size stays as it is.
    bytes.resize(bytes.size() + extraBytes, 0xEE);
    return bytes;
}

tagKZUCConfig config12() {
    tagKZUCConfig config{};
    config.cameraConfig.width = kWidth;
    config.cameraConfig.height = kHeight;
    config.cameraConfig.bitDepth = 12;
    return config;
}

// `buffer` is declared before `camera`, so it is destroyed after the camera that keeps a pointer
// to it.
class BinFileTest : public testing::Test {
protected:
    void SetUp() override {
        // Has to come before Init, which points the camera's image at the memory of buffer 0.
        buffer.setup(kWidth, kHeight, 12);
        ASSERT_GT(buffer.m_nFrameBytes, 0);
        ASSERT_EQ(camera.Create(1024), KZ_SUCCESS);
        ASSERT_EQ(camera.Init(config12(), &buffer), KZ_SUCCESS);
    }

    // What the pipeline's fetch does to the flag and index.
    void fetch() {
        // Flips between the two buffers: a load leaves the index at 1, and the fetch turns it to
        // 0.
        buffer.m_nIndex ^= 1;
        buffer.m_bRefresh = false;
    }

    // Looks at buffer 0 whatever the index says, because that is the one Load fills.
    int sample(int i) const {
        const unsigned char* p = buffer.m_pBuffer[0] + 2 * i;
        return p[0] | (p[1] << 8);
    }

    CVFEDualBuffer buffer;
    CBinFile camera;
};

TEST(BinFile, ConstructionAndCreate) {
    CBinFile camera;
    EXPECT_EQ(camera.m_nCameraID, -1);
    EXPECT_EQ(camera.m_pDualBuffer, nullptr);
    EXPECT_TRUE(camera.m_strPath.IsEmpty());
    EXPECT_EQ(camera.Create(1030), KZ_SUCCESS);
    EXPECT_EQ(camera.m_nCameraID, 1030);
}

// Without a double buffer there is nowhere to read to, yet the path is remembered. Reload
// therefore fails for want of the buffer, not of a path.
TEST(BinFile, LoadBeforeInitFailsWithoutTouchingAnything) {
    CBinFile camera;
    const std::string path = write_file("binfile_noinit.bin", frame12(0));
    EXPECT_EQ(camera.Load(path.c_str()), KZ_FAILURE);
    EXPECT_EQ(camera.Reload(), KZ_FAILURE);
    EXPECT_EQ(camera.m_strPath, path.c_str());
}

// The image has no memory of its own: its data pointer is that of buffer 0, so loading into the
// image fills the double buffer.
TEST_F(BinFileTest, InitTakesSizeFromTheCameraConfiguration) {
    EXPECT_EQ(camera.GetSnapSize().cx, kWidth);
    EXPECT_EQ(camera.GetSnapSize().cy, kHeight);
    EXPECT_EQ(camera.GetImageSize(), CSize(kWidth, kHeight));
    EXPECT_EQ(camera.m_Image.data, buffer.m_pBuffer[0]);
    EXPECT_EQ(camera.GetCameraConfig().bitDepth, 12);
}

TEST_F(BinFileTest, LoadFillsBufferZeroAndFlagsIt) {
    const std::string path = write_file("binfile_exact.bin", frame12(100));
    EXPECT_EQ(camera.Load(path.c_str()), KZ_SUCCESS);
    // The rows lie without padding, 12 bytes each, so `sample` can count straight through the
    // frame.
    EXPECT_EQ(camera.m_Image.pitch, 2 * kWidth);
    EXPECT_TRUE(buffer.m_bRefresh);
    EXPECT_EQ(buffer.m_nIndex, 1);
    for (int i = 0; i < kWidth * kHeight; ++i) {
        ASSERT_EQ(sample(i), 100 + i) << "sample " << i;
    }
}

// The file has 48 + 33 = 81 bytes. The last sample must be 5 + 23 = 28 and not the filler.
TEST_F(BinFileTest, LongerFileReadsOnlyTheFrame) {
    const std::string path = write_file("binfile_long.bin", frame12(5, 33));
    EXPECT_EQ(camera.Load(path.c_str()), KZ_SUCCESS);
    EXPECT_EQ(sample(kWidth * kHeight - 1), 5 + kWidth * kHeight - 1);
}

TEST_F(BinFileTest, ShortFileFailsButStillFlagsAndRemembers) {
    std::vector<unsigned char> bytes = frame12(0);
    // One byte short, 47 instead of 48, is enough for the error. The flag is raised all the same,
    // so a set flag alone does not prove that a whole frame was read.
    bytes.pop_back();
    const std::string path = write_file("binfile_short.bin", bytes);
    EXPECT_EQ(camera.Load(path.c_str()), KZ_ERR_FILE_TOO_SHORT);
    EXPECT_TRUE(buffer.m_bRefresh);
    EXPECT_EQ(buffer.m_nIndex, 1);
    EXPECT_EQ(camera.m_strPath, path.c_str());
}

TEST_F(BinFileTest, ReloadReadsAgainOnlyAfterAFetch) {
    const std::string path = write_file("binfile_reload.bin", frame12(1));
    ASSERT_EQ(camera.Load(path.c_str()), KZ_SUCCESS);

    // The file changes while the first frame is still flagged. Reload then reports success without
    // reading, and sample 0 stays 1 until the fetch clears the flag.
    write_file("binfile_reload.bin", frame12(2000));
    EXPECT_EQ(camera.Reload(), KZ_SUCCESS);
    EXPECT_EQ(sample(0), 1) << "reloaded while the frame was still unfetched";

    fetch();
    EXPECT_EQ(camera.Reload(), KZ_SUCCESS);
    EXPECT_EQ(sample(0), 2000);
    EXPECT_TRUE(buffer.m_bRefresh);
    EXPECT_EQ(buffer.m_nIndex, 1);
}

TEST_F(BinFileTest, ReloadPassesAFailedLoadOn) {
    const std::string path = write_file("binfile_gone.bin", frame12(1));
    ASSERT_EQ(camera.Load(path.c_str()), KZ_SUCCESS);
    // Without the fetch Reload would skip the file and return success, and the missing file would
    // go unnoticed.
    fetch();
    std::remove(path.c_str());
    EXPECT_EQ(camera.Reload(), KZ_ERR_FILE);
    EXPECT_TRUE(buffer.m_bRefresh);
}

// Set up with no size, the double buffer has no room for the 6 x 4 frame the configuration asks
// for. Load must refuse before writing and, unlike with a short file, must leave the flag down.
TEST(BinFile, RefusedDoubleBufferIsNeverWritten) {
    CVFEDualBuffer buffer;
    buffer.setup(0, 0, 12);
    CBinFile camera;
    camera.Init(config12(), &buffer);
    const std::string path = write_file("binfile_refused.bin", frame12(0));
    EXPECT_EQ(camera.Load(path.c_str()), KZ_FAILURE);
    EXPECT_FALSE(buffer.m_bRefresh);
}

}  // namespace
