// A raw file replayed through the raw-file camera, a real double buffer and
// a real pipeline gives the display bitmap of the file's frame.
#include "kzbinfile.h"

#include "bin_file_support.h"
#include "kzdualbuffer.h"
#include "kzpipeline.h"
#include "pipeline_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kztest::write_file;

// Not a multiple of 4, so the bitmap's rows are padded and the frame's not.
constexpr int kWidth = 10;
// Six rows of 10 pixels make a frame of 60 bytes, while the bitmap takes 12 bytes a row.
constexpr int kHeight = 6;

std::vector<unsigned char> mono_frame(unsigned char first) {
    std::vector<unsigned char> bytes(kWidth * kHeight);
    for (int i = 0; i < kWidth * kHeight; ++i) {
        // Steps of 3, wrapped at 256, give 60 different bytes, so a swapped row or column shows.
        // From 100 the last value is 100 + 177 = 277, stored as 21.
        bytes[i] = static_cast<unsigned char>(first + 3 * i);
    }
    return bytes;
}

// Chosen so that the pixels come through unchanged, since the bitmap is compared with the file
// byte for byte. The one profile sits at index 0, which the zeroed record already names as active.
tagKZUCConfig mono_config() {
    tagKZUCConfig config{};
    config.cameraConfig.width = kWidth;
    config.cameraConfig.height = kHeight;
    config.cameraConfig.bitDepth = 8;
    config.totalImagingProfiles = 1;
    config.imagingProfiles[0] = kztest::neutral_profile();
    config.imagingConfig.maxDpNum = 100;
    config.imagingConfig.dpcAlgo = KZ_DPC_ALGO_1;
    config.runStatus.colorMode = KZ_COLOR_MODE_MONO;
    return config;
}

// The pipeline is given addresses of the buffer and of the camera's own blocks, so it is declared
// last and destroyed first.
class BinFileReplay : public testing::Test {
protected:
    void SetUp() override {
        buffer.setup(kWidth, kHeight, 8);
        ASSERT_GT(buffer.m_nFrameBytes, 0);
        camera.Create(1024);
        camera.Init(mono_config(), &buffer);
        // Must follow the camera's Init: the blocks passed here are the ones Init filled from the
        // configuration.
        ASSERT_EQ(pipeline.init(camera.GetCameraConfig(), camera.GetImagingProfile(), camera.GetImagingConfig(),
                                camera.GetRunStatus(), nullptr, &buffer, &camera.GetImagingProfile(),
                                &camera.GetImagingConfig()),
                  KZ_SUCCESS);
        ASSERT_EQ(pipeline.setup_ippl(KZ_COLOR_MODE_MONO, 1), KZ_SUCCESS);
    }
    // GoogleTest also calls this after an ASSERT has ended SetUp, so `exit` can meet a pipeline
    // whose `init` failed or never ran.
    void TearDown() override { pipeline.exit(); }

    // The bitmap's rows are bottom-up or top-down as its height says.
    void expect_bitmap_shows(const std::vector<unsigned char>& frame) {
        const tagKZPackedDIB& dib = pipeline.get_ippl_context()->dib;
        ASSERT_NE(dib.pixels, nullptr);
        ASSERT_EQ(dib.bmiHeader.biWidth, kWidth);
        ASSERT_EQ(dib.bmiHeader.biBitCount, 8);
        // Rounds a row up to the next multiple of 4: (10 + 3) & ~3 = 12.
        const int rowBytes = (kWidth + 3) & ~3;
        const bool bottomUp = dib.bmiHeader.biHeight > 0;
        for (int y = 0; y < kHeight; ++y) {
            // In a bottom-up bitmap the frame's row 0 is the last one stored, at offset 12 * 5 =
            // 60; in a top-down one it is at 0.
            const unsigned char* row = dib.pixels + rowBytes * (bottomUp ? kHeight - 1 - y : y);
            // Stops at the picture's width, so the two padding bytes of each row may hold
            // anything.
            for (int x = 0; x < kWidth; ++x) {
                ASSERT_EQ(row[x], frame[y * kWidth + x]) << "at (" << x << ", " << y << ")";
            }
        }
    }

    CVFEDualBuffer buffer;
    CBinFile camera;
    CKZImagingPipeline pipeline;
};

TEST_F(BinFileReplay, LoadedFrameReachesTheDisplayBitmap) {
    const std::vector<unsigned char> frame = mono_frame(7);
    ASSERT_EQ(camera.Load(write_file("replay_mono.bin", frame).c_str()), KZ_SUCCESS);

    // The run is a real fetch: it turns the index from the 1 that Load left to 0 and clears the
    // flag.
    EXPECT_EQ(pipeline.ippl_run(), KZ_SUCCESS);
    EXPECT_EQ(buffer.m_nIndex, 0);
    EXPECT_FALSE(buffer.m_bRefresh);
    expect_bitmap_shows(frame);
}

TEST_F(BinFileReplay, ReloadAfterAFetchShowsTheFileAgain) {
    const std::string path = write_file("replay_reload.bin", mono_frame(1));
    ASSERT_EQ(camera.Load(path.c_str()), KZ_SUCCESS);
    // Besides showing the first frame, this run takes it out of the buffer. Without it Reload
    // would find the flag still set and keep the old frame.
    ASSERT_EQ(pipeline.ippl_run(), KZ_SUCCESS);

    // Every byte differs from the first frame's by 99 modulo 256, so a single stale pixel would
    // show.
    const std::vector<unsigned char> changed = mono_frame(100);
    write_file("replay_reload.bin", changed);
    ASSERT_EQ(camera.Reload(), KZ_SUCCESS);
    ASSERT_EQ(pipeline.ippl_run(), KZ_SUCCESS);
    expect_bitmap_shows(changed);
}

// With 59 of 60 bytes the error comes back, yet the buffer is offered to the pipeline as after a
// full load.
TEST_F(BinFileReplay, ShortFileStillFlagsTheBuffer) {
    std::vector<unsigned char> frame = mono_frame(0);
    frame.pop_back();
    EXPECT_EQ(camera.Load(write_file("replay_short.bin", frame).c_str()), KZ_ERR_FILE_TOO_SHORT);
    EXPECT_TRUE(buffer.m_bRefresh);
    EXPECT_EQ(buffer.m_nIndex, 1);
}

}  // namespace
