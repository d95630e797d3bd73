// Running the colour stages again over the last frame after a change of the colour set-up.
#include "kzpipeline.h"

#include "pipeline_support.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kztest;

namespace {

// Binds a pipeline to a small 8-bit buffer, hands it a uniform frame where a test needs one, and
// judges ippl_run and ippl_rerun by their result codes, the displayed bytes and the notifications
// the sink counts. A test calls bind first, because the fixture initialises the pipeline there and
// not in its constructor. TearDown stops live display before exit, which also covers the test that
// ends while still live.
constexpr int kWidth = 8;
constexpr int kHeight = 4;

class Rerun : public testing::Test {
protected:
    void bind(KZColorMode mode) {
        db.setup(kWidth, kHeight, 8);
        pipeline.init(camera_config(kWidth, kHeight, 8), neutral_profile(), imaging_config(0, 1), run_status(mode),
                      &sink, &db, &profile, nullptr);
    }
    void TearDown() override {
        pipeline.Stop_Live();
        pipeline.exit();
    }
    std::vector<std::uint8_t> shown() const {
        const tagKZImagingPipelineContext* ctx = pipeline.get_ippl_context();
        // Bitmap rows are padded to four bytes: eight pixels of 24 bits give (192 + 31) / 32 * 4 =
        // 24 bytes.
        const std::size_t rowBytes = (ctx->dib.bmiHeader.biBitCount * kWidth + 31) / 32 * 4;
        return std::vector<std::uint8_t>(ctx->dib.pixels, ctx->dib.pixels + rowBytes * kHeight);
    }

    CVFEDualBuffer db;
    PipelineSink sink;
    tagKZU_ImagingProfile profile = neutral_profile();
    CKZImagingPipeline pipeline;
};

TEST_F(Rerun, NothingRunsBeforeTheFirstFrame) {
    bind(KZ_COLOR_MODE_MONO);
    EXPECT_EQ(pipeline.ippl_rerun(), KZ_FAILURE);
    EXPECT_EQ(sink.count(), 0u);
}

// The black reference was subtracted when the frame was fetched; running
// again must not subtract it a second time.
TEST_F(Rerun, ShowsTheFrameAgainWithoutCorrectingItTwice) {
    bind(KZ_COLOR_MODE_MONO);
    Frame reference(kWidth, kHeight, 8);
    reference.fill(10);
    ASSERT_EQ(pipeline.set_black_reference(reference.bytes.data()), KZ_SUCCESS);
    Frame frame(kWidth, kHeight, 8);
    frame.fill(100);
    hand_over(db, frame);
    ASSERT_EQ(pipeline.ippl_run(), KZ_SUCCESS);
    const std::vector<std::uint8_t> first = shown();
    EXPECT_EQ(first, std::vector<std::uint8_t>(first.size(), 90));

    // A second subtraction would turn the 90 into 80, so equality with the first result shows that
    // the correction ran once.
    ASSERT_EQ(pipeline.ippl_rerun(), KZ_SUCCESS);
    EXPECT_EQ(shown(), first);
    EXPECT_EQ(sink.count(), 2u) << "each run notifies";
    EXPECT_EQ(pipeline.m_nState.load(), CKZLiveTask::LIVE_STOPPED);
}

TEST_F(Rerun, AColourChangeShowsInTheRerun) {
    bind(KZ_COLOR_MODE_COLOR);
    Frame frame(kWidth, kHeight, 8);
    frame.fill(60);
    hand_over(db, frame);
    ASSERT_EQ(pipeline.ippl_run(), KZ_SUCCESS);
    // An interior pixel: the demosaic leaves the frame's border alone.
    const std::size_t inside = 2 * (3 * kWidth) + 3 * 3;
    // Row 2, column 3 lies at byte 2 * 24 + 9 = 57; a 24-byte row needs no padding, so 3 * kWidth
    // is the row length.
    EXPECT_EQ(shown()[inside], 60);
    tagKZU_ImagingProfile brighter = neutral_profile();
    brighter.globalGain = 2.0f;
    pipeline.set_imaging_profile(brighter);
    pipeline.op_enable_saturation(1);
    ASSERT_EQ(pipeline.ippl_rerun(), KZ_SUCCESS);
    EXPECT_EQ(shown()[inside], 120);
}

TEST_F(Rerun, IsRefusedDuringLiveDisplay) {
    bind(KZ_COLOR_MODE_MONO);
    Frame frame(kWidth, kHeight, 8);
    frame.fill(1);
    hand_over(db, frame);
    // A frame has been processed by now, so the refusal below comes from the live state and not
    // from a missing frame.
    ASSERT_EQ(pipeline.ippl_run(), KZ_SUCCESS);
    pipeline.Start_Live();
    EXPECT_EQ(pipeline.ippl_rerun(), KZ_FAILURE);
}

}  // namespace
