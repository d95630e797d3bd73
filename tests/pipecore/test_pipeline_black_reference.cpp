// The black-reference grab: the next handed-over frame, as delivered, into the reference image.
#include "kzpipeline.h"

#include "pipeline_support.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kztest;

namespace {

// Drives grab_black_reference against a real double buffer and compares the bytes of the reference
// image with the frame handed over. Each test first calls bind, which sizes the buffer and then
// initialises the pipeline on it, with no sink and live display never started. The tests then hand
// over a frame and grab, except where the grab has to time out or is already waiting on a second
// thread.
class BlackReferenceGrab : public testing::Test {
protected:
    void bind(int depth, int descramble) {
        db.setup(kWidth, kHeight, depth);
        db.m_bDescramble12b = descramble;
        pipeline.init(camera_config(kWidth, kHeight, depth), neutral_profile(), imaging_config(),
                      run_status(KZ_COLOR_MODE_MONO), nullptr, &db, &profile, nullptr);
    }
    void TearDown() override { pipeline.exit(); }

    std::vector<std::uint8_t> reference() const {
        const tagKZMonoImage& ref = pipeline.get_ippl_context()->imgBlackReference;
        // Copies whole rows by pitch, so any row padding takes part in the comparisons too.
        return std::vector<std::uint8_t>(ref.data, ref.data + static_cast<std::size_t>(ref.pitch) * ref.height);
    }

    static constexpr int kWidth = 6;
    static constexpr int kHeight = 3;
    CVFEDualBuffer db;
    tagKZU_ImagingProfile profile = neutral_profile();
    CKZImagingPipeline pipeline;
};

TEST_F(BlackReferenceGrab, TakesAStreamedFrameInOrderAndLeavesItFlagged) {
    bind(12, 1);
    Frame plain(kWidth, kHeight, 12), streamed(kWidth, kHeight, 12);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const unsigned sample = 37u * static_cast<unsigned>(y * kWidth + x) + 100u;
            plain.set(x, y, sample);
            // Rotated 12-bit word: the first sample, 100 (0x064), is stored as 0x406, and the
            // largest, 729, still fits 12 bits.
            streamed.set(x, y, (sample >> 4) | ((sample & 0xFu) << 8));
        }
    }
    hand_over(db, streamed);
    ASSERT_EQ(pipeline.grab_black_reference(0), KZ_SUCCESS);
    EXPECT_EQ(reference(), plain.bytes);
    EXPECT_TRUE(db.m_bRefresh.load()) << "the display still gets the frame";
    EXPECT_EQ(pipeline.get_ippl_context()->imgRaw.data, nullptr) << "the raw image is the display's";
}

TEST_F(BlackReferenceGrab, TakesASnappedFrameAsItIs) {
    bind(8, 0);
    Frame frame(kWidth, kHeight, 8);
    frame.fill(0);
    frame.set(2, 1, 200);
    hand_over_pulsed(db, frame);
    // Nobody was waiting when the pulse came, so with a zero timeout the grab must find the frame
    // without it.
    ASSERT_EQ(pipeline.grab_black_reference(0), KZ_SUCCESS);
    EXPECT_EQ(reference(), frame.bytes);
}

TEST_F(BlackReferenceGrab, WithoutAFrameInTimeTheReferenceStays) {
    bind(8, 0);
    const std::vector<std::uint8_t> before = reference();
    EXPECT_EQ(pipeline.grab_black_reference(0), KZ_FAILURE);
    EXPECT_EQ(reference(), before);
}

TEST_F(BlackReferenceGrab, WaitsForTheNextHandOver) {
    bind(8, 0);
    Frame frame(kWidth, kHeight, 8);
    frame.fill(9);
    KZResult result = KZ_FAILURE;
    std::thread grab([&] { result = pipeline.grab_black_reference(kDeadlineMs); });
    // A pulse wakes only threads already waiting, so the hand-over is held back until the grab is
    // in its wait.
    ASSERT_TRUE(KZ_WaitForWaiters(db.m_NewFrameEvent, 1, kDeadlineMs));
    hand_over_pulsed(db, frame);
    // The join must precede the checks, as the other thread writes result.
    grab.join();
    EXPECT_EQ(result, KZ_SUCCESS);
    EXPECT_EQ(reference(), frame.bytes);
}

}  // namespace
