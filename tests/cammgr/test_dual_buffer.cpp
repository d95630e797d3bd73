// The double buffer's construction, sizing and refusal of formats it cannot hold.
#include "kzdualbuffer.h"

#include "kzlogstream.h"

#include "image_test_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(DualBuffer, ConstructsWithABlockAndNoFrames) {
    CVFEDualBuffer db;
    ASSERT_NE(db.m_pBlock, nullptr);
    EXPECT_EQ(db.m_nFrameBytes, 0);
    EXPECT_EQ(db.m_bDescramble12b, 0);
    EXPECT_EQ(db.m_NewFrameEvent.Wait(0), WAIT_TIMEOUT) << "not signalled at construction";
    EXPECT_EQ(db.m_pBlock[0], 0);
    EXPECT_EQ(db.m_pBlock[CVFEDualBuffer::kBlockBytes - 1], 0) << "the whole block is ours";
}

struct SetupCase {
    const char* name;
    int width, height, bitDepth;
    int frameBytes;  // 0: refused
};

constexpr int kLargest = 15728128;  // frame + 512 + frame rounded up to 512 == block

const SetupCase kSetupCases[] = {
    {"depth 8, one byte per sample", 4, 4, 8, 16},
    {"depth 12, two bytes", 4, 4, 12, 32},
    {"depth 16, two bytes", 4, 4, 16, 32},
    {"depth 0, two bytes", 4, 4, 0, 32},
    {"1280 x 1024 at 12", 1280, 1024, 12, 2621440},
    {"largest at depth 8", kLargest, 1, 8, kLargest},
    {"largest at depth 16", kLargest / 2, 1, 16, kLargest},
    {"one byte more", kLargest + 1, 1, 8, 0},
    {"two frames fit but not the streamed copy", 15728384, 1, 8, 0},
    {"zero width", 0, 16, 8, 0},
    {"zero height", 16, 0, 8, 0},
    {"negative width", -4, 4, 8, 0},
    {"negative both (positive product)", -4, -4, 8, 0},
    {"overflowing product", 65536, 65536, 16, 0},
};

class DualBufferSetup : public testing::TestWithParam<SetupCase> {};

TEST_P(DualBufferSetup, SizesOrRefuses) {
    const SetupCase& c = GetParam();
    CVFEDualBuffer db;
    db.m_nIndex = 1;
    db.m_bRefresh = true;
    db.m_bDescramble12b = 1;
    db.setup(c.width, c.height, c.bitDepth);

    EXPECT_EQ(db.m_nFrameBytes, c.frameBytes);
    EXPECT_EQ(db.m_nIndex, 0);
    EXPECT_FALSE(db.m_bRefresh) << "a frame handed over before setup is dropped";
    EXPECT_EQ(db.m_bDescramble12b, 1) << "left alone";
    if (c.frameBytes > 0) {
        EXPECT_EQ(db.m_nWidth, c.width);
        EXPECT_EQ(db.m_nHeight, c.height);
        EXPECT_EQ(db.m_pBuffer[0], db.m_pBlock);
        EXPECT_EQ(db.m_pBuffer[1], db.m_pBlock + c.frameBytes + 512);
        const long streamed = (c.frameBytes + 511L) / 512 * 512;
        EXPECT_LE(c.frameBytes + 512L + streamed, long{CVFEDualBuffer::kBlockBytes});
    } else {
        EXPECT_EQ(db.m_nWidth, 0);
        EXPECT_EQ(db.m_nHeight, 0);
        EXPECT_EQ(db.m_pBuffer[0], nullptr);
        EXPECT_EQ(db.m_pBuffer[1], nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, DualBufferSetup, testing::ValuesIn(kSetupCases),
                         [](const testing::TestParamInfo<SetupCase>& row) {
                             std::string name = row.param.name;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) {
                                     ch = '_';
                                 }
                             }
                             return name;
                         });

TEST(DualBuffer, AcceptedSetupAfterARefusalRestoresTheBuffers) {
    CVFEDualBuffer db;
    db.setup(0, 0, 8);
    ASSERT_EQ(db.m_nFrameBytes, 0);
    db.setup(8, 8, 12);
    EXPECT_EQ(db.m_nFrameBytes, 128);
    EXPECT_EQ(db.m_pBuffer[0], db.m_pBlock);
    EXPECT_EQ(db.m_pBuffer[1], db.m_pBlock + 128 + 512);
}

TEST(DualBuffer, RefusalIsReportedOnTheLogStream) {
    kztest::ScratchDir dir;
    const std::string path = dir.file("log.txt");
    ASSERT_EQ(KZU_OpenLogFile(path.c_str()), 0);
    {
        CVFEDualBuffer db;
        db.setup(16, 16, 8);
        db.setup(20000, 20000, 16);
    }
    KZU_CloseLogFile();
    const std::vector<std::uint8_t> text = kztest::read_whole_file(path);
    EXPECT_EQ(std::string(text.begin(), text.end()),
              "CVFEDualBuffer::setup: 20000 x 20000 at 16 bits does not fit the frame block; no frame buffers\n")
        << "one line for the refused format, none for the accepted one";
}

}  // namespace
