// Tests of the capture interface on the simulated bus: closed blocks, the 16 captures, begin with and without a record, snaps and their faults, copies, profiles and the black reference.
#include "kzcapture.h"

#include "image_test_files.h"
#include "kzcamera.h"
#include "kzhandles.h"
#include "manager_child_process.h"
#include "usblink.h"
#include "usblink_sim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using kztest::in_manager_child;
using kztest::run_current_test_in;
using kztest::ScratchDir;

// Small frames keep every snap and pass quick.
constexpr int kWidth = 32;
// Tests rely on both numbers: they halve evenly to 16 x 12 for a subsample of 2, and a row of 32
// samples fills whole groups of four bytes at 8 and 24 bits per pixel, so the display bitmap's
// rows carry no padding.
constexpr int kHeight = 24;

// The reader's record for a model (no file: its defaults), with a small
// window, deviant-pixel correction off (so that raw frames reach the block
// as the camera rendered them) and the given colour mode.
tagKZUCConfig small_config(KZCameraModel model, int depth, int colorMode) {
    tagKZUCConfig config{};
    // The null path makes the reader report KZ_ERR_FILE while it still fills the record with the
    // model's defaults, so the error is the wanted result here. EXPECT is used because ASSERT
    // cannot stand in a function that returns a value.
    EXPECT_EQ(KZ_ReadConfig(nullptr, &config, model), KZ_ERR_FILE);
    config.cameraConfig.width = kWidth;
    config.cameraConfig.height = kHeight;
    config.cameraConfig.bitDepth = depth;
    config.cameraConfig.subsample = 1;
    config.imagingConfig.dpcEnable = 0;
    // The cast lets tests pass plain numbers, including 0, which KZ_BeginCapture replaces by a
    // mode that suits the detected camera.
    config.runStatus.colorMode = static_cast<KZColorMode>(colorMode);
    return config;
}

// Plugs a camera of the simulator's model at an index that takes any window
// and delivers its frames at once; clean frames on request.
void plug_camera(int index, int model, bool clean = false) {
    tagKZSimCamera camera;
    // A failed ASSERT leaves this helper and not the calling test, which goes on with whatever the
    // bus holds at that index.
    ASSERT_EQ(KZSim_DefaultCamera(model, &camera), 0);
    camera.framePeriodUs = 0;
    camera.checks = KZSIM_CHECKS_PERMISSIVE;
    // The profile test asks for a clean camera, since it expects gains of 0 to bring the whole
    // displayed picture to 0.
    if (!clean) {
        camera.noise = 2;
        camera.hotPixels = 4;
        camera.deadPixels = 4;
    }
    ASSERT_EQ(KZSim_Plug(index, &camera), 0);
}

// Depths other than 8 count as two bytes, so a 32 x 24 frame takes 768 bytes at 8 bits and 1536 at
// 12.
int bytes_per_sample(int depth) { return depth == 8 ? 1 : 2; }

// The frame the camera at index renders as frame `number`, as a snap delivers it.
std::vector<BYTE> rendered(int index, int depth, unsigned number) {
    // The frame is packed without row padding, the same layout samples() produces, so the two can
    // be compared directly.
    std::vector<BYTE> frame(static_cast<std::size_t>(kWidth * kHeight * bytes_per_sample(depth)));
    EXPECT_EQ(KZSim_RenderFrame(index, kWidth, kHeight, depth, 0, number, frame.data()), 0);
    return frame;
}

// The number the camera's next frame will carry.
unsigned next_frame_number(int index) {
    // Read this before the snap in question; afterwards the counter already belongs to the frame
    // after it, and rendered() would give the wrong one.
    tagKZSimDeviceState state{};
    EXPECT_EQ(KZSim_GetDeviceState(index, &state), 0);
    return state.frameCounter;
}

// The image's rows without their padding.
std::vector<BYTE> samples(const tagKZMonoImage& image) {
    std::vector<BYTE> bytes;
    // Width, height and depth come from the image's own record, so a test that altered them must
    // put them back before it calls this.
    const int rowBytes = image.width * bytes_per_sample(image.bitDepth);
    for (int y = 0; y < image.height; ++y) {
        // The pitch may be larger than rowBytes, so rows are found by pitch and copied by
        // rowBytes; the cast makes the product in pointer width.
        const BYTE* row = image.data + static_cast<std::ptrdiff_t>(y) * image.pitch;
        bytes.insert(bytes.end(), row, row + rowBytes);
    }
    return bytes;
}

// Sample by sample, a minus b, with 0 where b is larger.
std::vector<BYTE> subtracted(const std::vector<BYTE>& a, const std::vector<BYTE>& b, int depth) {
    // The result starts as zeros and takes its length from a; b must be at least as long.
    std::vector<BYTE> out(a.size());
    if (depth == 8) {
        // The comparison comes first because a byte would wrap: 10 minus 12 must give 0, not 254.
        for (std::size_t i = 0; i < a.size(); ++i) out[i] = a[i] > b[i] ? static_cast<BYTE>(a[i] - b[i]) : 0;
        return out;
    }
    // Wider samples are pairs of bytes, and the bound i + 1 keeps the second byte of a pair inside
    // the vector.
    for (std::size_t i = 0; i + 1 < a.size(); i += 2) {
        // The low byte comes first: 0x34 followed by 0x02 is 0x234, or 564.
        const int va = a[i] | a[i + 1] << 8;
        const int vb = b[i] | b[i + 1] << 8;
        // Working in int lets the difference go below zero before it is clamped: 564 minus 600 is
        // -36 and becomes 0, while 564 minus 500 stays 64.
        const int v = std::max(va - vb, 0);
        out[i] = static_cast<BYTE>(v & 0xff);
        out[i + 1] = static_cast<BYTE>(v >> 8);
    }
    return out;
}

// The display bitmap's pixel bytes, rows padded to four bytes as the bitmap holds them.
std::vector<BYTE> dib_bytes(const tagKZPackedDIB& dib) {
    // The row length is rounded up to 32 bits: 24 bits times 32 pixels is 768 bits and gives 96
    // bytes, whereas a width of 5 would be 120 bits and give 16 bytes instead of 15.
    const int rowBytes = (dib.bmiHeader.biBitCount * dib.bmiHeader.biWidth + 31) / 32 * 4;
    // A negative height marks a bitmap stored top row first, so -24 still means 24 rows.
    const int rows = dib.bmiHeader.biHeight < 0 ? -dib.bmiHeader.biHeight : dib.bmiHeader.biHeight;
    return std::vector<BYTE>(dib.pixels, dib.pixels + static_cast<std::ptrdiff_t>(rowBytes) * rows);
}

// The copy takes in the whole structure, with pointers as addresses; a change to the pixels behind
// a pointer does not show in it.
std::vector<BYTE> block_bytes(const tagKZCaptureBlock& block) {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&block);
    return std::vector<BYTE>(bytes, bytes + sizeof block);
}

// Fixture that starts a test on a freshly reset bus and keeps two records: the blocks it owns,
// which live as long as the fixture, and those whose capture is still to be ended. A test that
// calls KZ_BeginCapture directly bypasses the second record and must end the capture itself.
class CaptureTest : public testing::Test {
protected:
    // The simulator's state lives outside the fixture, so it is reset before a test as well as
    // after it. The reset bus has a colour camera at index 0 and a monochrome one at index 1, and
    // many tests use these without plugging anything.
    void SetUp() override {
        KZSim_ResetBus();
        KZSim_SetFrameClock(0, 0, 0);
        KZSim_SetFrameClock(1, 0, 0);
    }
    void TearDown() override {
        // KZ_EndCapture is called directly because end() would erase from the set while this loop
        // walks it.
        for (tagKZCaptureBlock* block : m_open) EXPECT_EQ(KZ_EndCapture(block), KZ_SUCCESS);
        m_open.clear();
        // The bus is reset last, so that the captures above are ended while their cameras are
        // still plugged in.
        KZSim_ResetBus();
    }

    // A block the test owns, filled with a pattern as fresh memory would be.
    tagKZCaptureBlock& new_block() {
        // Each block has its own allocation, so references handed out earlier stay valid when the
        // vector grows, as when one test holds seventeen blocks.
        m_blocks.push_back(std::make_unique<tagKZCaptureBlock>());
        // Stale-looking contents make KZ_BeginCapture prove that it sets what later calls depend
        // on; a four-byte camera ID would read 0x5a5a5a5a, far outside 0 to 15.
        std::memset(m_blocks.back().get(), 0x5a, sizeof(tagKZCaptureBlock));
        return *m_blocks.back();
    }
    // Begins a capture that the test expects to succeed; it is ended at the
    // latest in TearDown.
    tagKZCaptureBlock& begin(const tagKZUCConfig* config) {
        tagKZCaptureBlock& block = new_block();
        EXPECT_EQ(KZ_BeginCapture(config, &block), KZ_SUCCESS);
        // The block is recorded even if the begin failed, in which case TearDown reports the
        // failing KZ_EndCapture as well.
        m_open.insert(&block);
        return block;
    }
    KZResult end(tagKZCaptureBlock& block) {
        // Taken off the record first so that TearDown does not end the capture a second time,
        // which would give KZ_ERR_NO_CAMERA_ID. For a block that was never recorded the erase does
        // nothing.
        m_open.erase(&block);
        return KZ_EndCapture(&block);
    }

private:
    std::vector<std::unique_ptr<tagKZCaptureBlock>> m_blocks;
    // Points into m_blocks and owns nothing.
    std::set<tagKZCaptureBlock*> m_open;
};

// ---------------------------------------------------------------------------
// Blocks whose capture is not open.

tagKZU_ImagingProfile g_profile{};

// Brings the calls to one signature, so that a single loop can run them; lambdas without captures
// convert to the plain function pointer.
struct PerCaptureCall {
    const char* name;
    KZResult (*call)(tagKZCaptureBlock* block);
};

// The profile calls get a valid g_profile, so a refusal can come from the block and not from a
// null profile.
const PerCaptureCall kPerCaptureCalls[] = {
    {"KZ_EndCapture", [](tagKZCaptureBlock* b) { return KZ_EndCapture(b); }},
    {"KZ_CaptureDIB", [](tagKZCaptureBlock* b) { return KZ_CaptureDIB(b); }},
    {"KZ_GetImagingProfile", [](tagKZCaptureBlock* b) { return KZ_GetImagingProfile(b, &g_profile); }},
    {"KZ_SetImagingProfile", [](tagKZCaptureBlock* b) { return KZ_SetImagingProfile(b, &g_profile); }},
    {"KZ_CaptureBlackReferenceImage", [](tagKZCaptureBlock* b) { return KZ_CaptureBlackReferenceImage(b); }},
    {"KZ_GetCapturedBlackReferenceImage", [](tagKZCaptureBlock* b) { return KZ_GetCapturedBlackReferenceImage(b); }},
    {"KZ_GetLastCapturedBinImage", [](tagKZCaptureBlock* b) { return KZ_GetLastCapturedBinImage(b); }},
};

// The states in which a block has no open capture. They differ in what the block holds: a pattern
// with a chosen ID, what a failed begin left, or what an ended capture left.
enum class Closed { NeverBegun, BegunWithoutSuccess, Ended };

struct ClosedBlockCase {
    const char* name;
    Closed how;
    int cameraId;  // for NeverBegun
};

// The IDs lie just outside the valid range of 0 to 15, far outside it, and inside it at 0, where
// the number is valid but no capture stands behind it.
const ClosedBlockCase kClosedBlockCases[] = {
    {"ID -1", Closed::NeverBegun, -1},
    {"ID 16", Closed::NeverBegun, 16},
    {"a raw-file ID", Closed::NeverBegun, KZ_BIN_FILE_ID_FIRST},
    {"the lowest int", Closed::NeverBegun, INT_MIN},
    {"the highest int", Closed::NeverBegun, INT_MAX},
    {"ID 0, never begun", Closed::NeverBegun, 0},
    {"begun without success", Closed::BegunWithoutSuccess, 0},
    {"ended", Closed::Ended, 0},
};

// One snapshot of the block is taken per case and the calls run one after another against it, so a
// change made by an earlier call would also show in the later comparisons.
TEST_F(CaptureTest, EveryPerCaptureCallOnABlockThatIsNotOpenGivesNoCameraIdAndTouchesNothing) {
    for (const ClosedBlockCase& c : kClosedBlockCases) {
        SCOPED_TRACE(c.name);
        // An earlier case may have unplugged camera 0, so the bus is rebuilt for each case, and
        // the frame clock is set again after the reset.
        KZSim_ResetBus();
        KZSim_SetFrameClock(0, 0, 0);
        tagKZCaptureBlock& block = new_block();
        switch (c.how) {
        case Closed::NeverBegun:
            // Apart from the ID the block keeps its pattern, so a call that followed one of its
            // pointers would use a meaningless address.
            block.nCameraID = c.cameraId;
            break;
        case Closed::BegunWithoutSuccess:
            // Nothing answers at index 0: the camera does not open.
            ASSERT_EQ(KZSim_Unplug(0), 0);
            ASSERT_EQ(KZ_BeginCapture(nullptr, &block), KZ_FAILURE);
            // The failed begin leaves a valid-looking ID of 0 in the block, so the calls below
            // cannot go by the number alone.
            ASSERT_EQ(block.nCameraID, 0);
            break;
        case Closed::Ended: {
            const tagKZUCConfig config = small_config(KZ_MODEL_VOLE_COLOR, 8, 0);
            // Begun without the fixture's begin(), since the capture is ended right here and must
            // not be ended again in TearDown.
            ASSERT_EQ(KZ_BeginCapture(&config, &block), KZ_SUCCESS);
            ASSERT_EQ(KZ_CaptureDIB(&block), KZ_SUCCESS);
            ASSERT_EQ(KZ_EndCapture(&block), KZ_SUCCESS);
            break;
        }
        }
        const std::vector<BYTE> before = block_bytes(block);
        for (const PerCaptureCall& call : kPerCaptureCalls) {
            SCOPED_TRACE(call.name);
            // Cleared for each call, so that the count below covers just the call on this block
            // and none of the setup.
            KZSim_ClearCallLog();
            EXPECT_EQ(call.call(&block), KZ_ERR_NO_CAMERA_ID);
            EXPECT_EQ(block_bytes(block), before);
            EXPECT_EQ(KZSim_CallCount(), 0) << "the bus was used";
            EXPECT_EQ(call.call(nullptr), KZ_ERR_NO_CAMERA_ID) << "a null block";
        }
    }
}

TEST_F(CaptureTest, BeginWithoutABlockFailsWithoutTouchingTheBus) {
    KZSim_ClearCallLog();
    EXPECT_EQ(KZ_BeginCapture(nullptr, nullptr), KZ_FAILURE);
    EXPECT_EQ(KZSim_CallCount(), 0);
    // The refused begin must not have used up an ID: 0 is still the next one.
    EXPECT_EQ(KZUCM_GetNextAvailableCameraID(), 0);
}

// ---------------------------------------------------------------------------
// Sixteen captures.

TEST_F(CaptureTest, SixteenCapturesTakeEveryCameraIdAndASeventeenthGetsNone) {
    // Plugging replaces the cameras the reset bus already has at 0 and 1, so the one monochrome
    // record suits all sixteen.
    for (int index = 0; index < KZ_CAMERA_ID_COUNT; ++index) plug_camera(index, KZ_MODEL_VOLE_MONO);
    const tagKZUCConfig config = small_config(KZ_MODEL_VOLE_MONO, 8, 0);
    std::vector<tagKZCaptureBlock*> blocks;
    for (int id = 0; id < KZ_CAMERA_ID_COUNT; ++id) {
        blocks.push_back(&begin(&config));
        // IDs are given out lowest first, and the ID is also the bus index of the camera that is
        // opened.
        EXPECT_EQ(blocks.back()->nCameraID, id);
    }
    // -1 stands for no free ID.
    EXPECT_EQ(KZUCM_GetNextAvailableCameraID(), -1);

    tagKZCaptureBlock& seventeenth = new_block();
    KZSim_ClearCallLog();
    EXPECT_EQ(KZ_BeginCapture(&config, &seventeenth), KZ_ERR_NO_CAMERA_ID);
    // Unlike a begin whose camera does not open, which leaves the ID it tried, running out of IDs
    // puts -1 into the block; the snap below is then refused.
    EXPECT_EQ(seventeenth.nCameraID, -1);
    EXPECT_EQ(KZSim_CallCount(), 0) << "the bus was used";
    EXPECT_EQ(KZ_CaptureDIB(&seventeenth), KZ_ERR_NO_CAMERA_ID);

    // Every capture snaps from its own camera, and an ended one frees its ID
    // for the next capture.
    for (tagKZCaptureBlock* block : blocks) EXPECT_EQ(KZ_CaptureDIB(block), KZ_SUCCESS) << block->nCameraID;
    // Ending a capture in the middle tells a reused ID from one that is merely counted on: 5 is
    // now the single free ID, and the next begin must get it.
    EXPECT_EQ(end(*blocks[5]), KZ_SUCCESS);
    tagKZCaptureBlock& again = begin(&config);
    EXPECT_EQ(again.nCameraID, 5);
    EXPECT_EQ(KZ_CaptureDIB(&again), KZ_SUCCESS);
}

// ---------------------------------------------------------------------------
// Beginning a capture.

struct RecordCase {
    const char* name;
    int model;  // the simulated camera at index 0
    // The model the library is expected to recognise; KZ_MODEL_NONE for a serial it does not know.
    KZCameraModel detected;
    int depth;
    int colorMode;  // in the record
    // The mode expected in the stored record, which differs from colorMode when that is 0.
    KZColorMode applied;
};

// A mode of 0 becomes mono for a monochrome camera and colour otherwise, also for an unknown
// model. A mode other than 0 stands even if it goes against the sensor, as in the two "told"
// cases.
const RecordCase kRecordCases[] = {
    {"colour camera, colour mode 0", 8, KZ_MODEL_VOLE_COLOR, 8, 0, KZ_COLOR_MODE_COLOR},
    {"mono camera, colour mode 0", 7, KZ_MODEL_VOLE_MONO, 12, 0, KZ_COLOR_MODE_MONO},
    {"mono camera told colour", 7, KZ_MODEL_VOLE_MONO, 8, 2, KZ_COLOR_MODE_COLOR},
    {"colour camera told mono", 16, KZ_MODEL_TAHR_COLOR, 12, 1, KZ_COLOR_MODE_MONO},
    {"unknown serial, colour mode 0", 0, KZ_MODEL_NONE, 8, 0, KZ_COLOR_MODE_COLOR},
};

TEST_F(CaptureTest, BeginWithARecordTakesItUnchangedButForAColourModeOfZero) {
    for (const RecordCase& c : kRecordCases) {
        SCOPED_TRACE(c.name);
        plug_camera(0, c.model);
        tagKZUCConfig config = small_config(c.detected, c.depth, c.colorMode);
        // This text differs from the "Default" of the reader's own records, so a begin that stored
        // defaults instead of the caller's record would be caught.
        std::strcpy(config.imagingProfiles[0].description, "From the record");
        tagKZUCConfig expected = config;
        expected.runStatus.colorMode = c.applied;

        tagKZCaptureBlock& block = begin(&config);
        EXPECT_EQ(block.nCameraID, 0);
        const CKZXCamera* camera = KZUCM_GetCameraHandle(0);
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->m_Model, c.detected);
        // The records are compared as raw bytes, so a change to a field this test does not name is
        // found too.
        EXPECT_EQ(std::memcmp(&camera->GetConfig(), &expected, sizeof expected), 0) << "the stored record";
        for (const tagKZMonoImage* image : {&block.imgLastBin, &block.imgBlackReference}) {
            EXPECT_EQ(image->width, kWidth);
            EXPECT_EQ(image->height, kHeight);
            EXPECT_EQ(image->bitDepth, c.depth);
            EXPECT_NE(image->data, nullptr);
            // The pitch has just a lower bound, 32 bytes at 8 bits and 64 at 12, because rows may
            // be padded.
            EXPECT_GE(image->pitch, kWidth * bytes_per_sample(c.depth));
        }
        ASSERT_EQ(KZ_CaptureDIB(&block), KZ_SUCCESS);
        // The bitmap follows the applied mode and not the sensor or the sample depth: the 12-bit
        // colour camera told mono gives 8 bits per pixel.
        EXPECT_EQ(block.dib.bmiHeader.biBitCount, c.applied == KZ_COLOR_MODE_MONO ? 8 : 24);
        // Ended inside the loop because the next case plugs another camera at index 0 and expects
        // ID 0 again.
        EXPECT_EQ(end(block), KZ_SUCCESS);
    }
}

// Without a record each camera is programmed from its model's file in the
// "Settings" folder of the directory the library was loaded in, or from the
// model's defaults when there is none.
TEST_F(CaptureTest, BeginWithoutARecordReadsTheDetectedModelsFile) {
    // The body runs in two processes. The parent writes the settings files and runs this same test
    // again in a child placed in that folder; the child skips this branch and makes the checks
    // below.
    if (!in_manager_child()) {
        ScratchDir dir;
        // The canonical path is absolute, so it means the same folder whatever the child's working
        // directory is.
        const std::filesystem::path folder = std::filesystem::canonical(dir.file("."));
        std::filesystem::create_directory(folder / "Settings");
        // The stream is a temporary: it is flushed and closed at the end of the statement, before
        // the child reads the file.
        std::ofstream(folder / "Settings" / "kzvolec.cfg") << "[CAMERA CONFIG]\n"
                                                              "CAMIF FORMAT = 40 30 12 1 0\n"
                                                              "[IMAGING CONFIG]\n"
                                                              "DPC = 0 1 100\n"
                                                              "[RUN STATUS]\n"
                                                              "COLOR MODE = 0\n"
                                                              "[IPS]\n"
                                                              "DESCRIPTION = From the file\n";
        // This file has no [IPS] section, so the profile's description must stay "Default",
        // whereas the colour camera's file sets its own.
        std::ofstream(folder / "Settings" / "kzvolem.cfg") << "[CAMERA CONFIG]\n"
                                                              "CAMIF FORMAT = 24 16 8 1 0\n"
                                                              "[RUN STATUS]\n"
                                                              "COLOR MODE = 0\n";
        EXPECT_TRUE(run_current_test_in(folder.string()));
        return;
    }
    // Index 0 holds the colour camera and 1 the monochrome one; a Kudu
    // colour camera, whose file is missing, goes to index 2.
    plug_camera(2, KZ_MODEL_KUDU_COLOR);
    struct Expected {
        KZCameraModel model;
        int width, height, depth;
        KZColorMode colorMode;
        const char* description;
    };
    // Both files ask for colour mode 0 and so get the mode of their camera. The Kudu camera has no
    // file, and the default mode of 1 is not 0, so it stays mono although the camera is a colour
    // one.
    const Expected kExpected[] = {
        {KZ_MODEL_VOLE_COLOR, 40, 30, 12, KZ_COLOR_MODE_COLOR, "From the file"},
        {KZ_MODEL_VOLE_MONO, 24, 16, 8, KZ_COLOR_MODE_MONO, "Default"},
        // The reader's defaults: the model's window, colour mode 1.
        {KZ_MODEL_KUDU_COLOR, 1024, 768, 8, KZ_COLOR_MODE_MONO, "Default"},
    };
    for (int id = 0; id < 3; ++id) {
        SCOPED_TRACE(id);
        const Expected& e = kExpected[id];
        // The captures stay open until TearDown, so the IDs count up and each begin reaches the
        // camera at the next index.
        tagKZCaptureBlock& block = begin(nullptr);
        ASSERT_EQ(block.nCameraID, id);
        const CKZXCamera* camera = KZUCM_GetCameraHandle(id);
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->m_Model, e.model);
        const tagKZUCConfig& config = camera->GetConfig();
        EXPECT_EQ(config.cameraConfig.width, e.width);
        EXPECT_EQ(config.cameraConfig.height, e.height);
        EXPECT_EQ(config.cameraConfig.bitDepth, e.depth);
        EXPECT_EQ(config.runStatus.colorMode, e.colorMode);
        EXPECT_STREQ(config.imagingProfiles[0].description, e.description);
        EXPECT_EQ(block.imgLastBin.width, e.width);
        EXPECT_EQ(block.imgLastBin.height, e.height);
        EXPECT_EQ(block.imgLastBin.bitDepth, e.depth);
        EXPECT_EQ(KZ_CaptureDIB(&block), KZ_SUCCESS);
    }
}

TEST_F(CaptureTest, EndReleasesTheCameraItsIdAndTheImages) {
    const tagKZUCConfig config = small_config(KZ_MODEL_VOLE_COLOR, 12, 0);
    tagKZCaptureBlock& block = begin(&config);
    ASSERT_EQ(KZ_CaptureDIB(&block), KZ_SUCCESS);
    // ID 1 as the next free one proves that 0 is in use, which gives the same check after the end
    // its meaning.
    ASSERT_EQ(KZUCM_GetNextAvailableCameraID(), 1);

    EXPECT_EQ(end(block), KZ_SUCCESS);
    // Cleared pointers keep a later use of the block from reaching released pixels.
    EXPECT_EQ(block.imgLastBin.data, nullptr);
    EXPECT_EQ(block.imgBlackReference.data, nullptr);
    EXPECT_EQ(KZUCM_GetCameraHandle(0), nullptr);
    EXPECT_EQ(KZUCM_GetNextAvailableCameraID(), 0);
    tagKZSimDeviceState state{};
    ASSERT_EQ(KZSim_GetDeviceState(0, &state), 0);
    EXPECT_EQ(state.open, 0) << "the camera was not closed";

    // The block may begin a new capture.
    EXPECT_EQ(KZ_BeginCapture(&config, &block), KZ_SUCCESS);
    EXPECT_EQ(KZ_CaptureDIB(&block), KZ_SUCCESS);
    // This second capture was begun directly, so the fixture has no record of it and end() simply
    // ends it.
    EXPECT_EQ(end(block), KZ_SUCCESS);
}

// ---------------------------------------------------------------------------
// Snaps.

struct SnapCase {
    const char* name;
    int model;
    int depth;
    int bitCount;
};

// The bits per pixel depend on the camera and not on the depth: 12-bit frames are also shown with
// 8 bits per channel.
const SnapCase kSnapCases[] = {
    {"mono, 8 bits", 7, 8, 8},
    {"mono, 12 bits", 7, 12, 8},
    {"colour, 8 bits", 8, 8, 24},
    {"colour, 12 bits", 8, 12, 24},
};

TEST_F(CaptureTest, CaptureDibCopiesTheDisplayBitmapOfEachSnap) {
    for (const SnapCase& c : kSnapCases) {
        SCOPED_TRACE(c.name);
        plug_camera(0, c.model);
        const tagKZUCConfig config = small_config(static_cast<KZCameraModel>(c.model), c.depth, 0);
        tagKZCaptureBlock& block = begin(&config);
        // Several snaps in a row show that the bitmap and the raw frame are renewed, as the
        // expected frame is rendered from a new number each time.
        for (int frame = 0; frame < 3; ++frame) {
            const unsigned number = next_frame_number(0);
            ASSERT_EQ(KZ_CaptureDIB(&block), KZ_SUCCESS);
            const BITMAPINFOHEADER& header = block.dib.bmiHeader;
            EXPECT_EQ(header.biSize, 40u);
            EXPECT_EQ(header.biWidth, kWidth);
            // The negative height puts the top row first, the order of the raw frame, which allows
            // the byte comparison further down.
            EXPECT_EQ(header.biHeight, -kHeight);
            EXPECT_EQ(header.biBitCount, c.bitCount);
            // ASSERT, because dib_bytes() reads through this pointer without a check of its own.
            ASSERT_NE(block.dib.pixels, nullptr);
            if (c.bitCount == 8) {
                // Samples the grey palette at 0, 51, 102, 153, 204 and 255, where the red value
                // must equal the index.
                for (int i = 0; i < 256; i += 51) EXPECT_EQ(block.dib.bmiColors[i].rgbRed, i);
            }
            ASSERT_EQ(KZ_GetLastCapturedBinImage(&block), KZ_SUCCESS);
            EXPECT_EQ(samples(block.imgLastBin), rendered(0, c.depth, number)) << "frame " << frame;
            // An 8-bit monochrome bitmap shows the raw frame itself.
            if (c.model == 7 && c.depth == 8) {
                EXPECT_EQ(dib_bytes(block.dib), rendered(0, 8, number));
            }
        }
        EXPECT_EQ(end(block), KZ_SUCCESS);
    }
}

// A subsampled window delivers smaller frames than the window; the block's
// images take the frames' size, so the raw frame comes whole.
TEST_F(CaptureTest, ImagesTakeTheSizeOfASubsampledFrame) {
    tagKZUCConfig config = small_config(KZ_MODEL_VOLE_MONO, 12, 0);
    // The window in the record stays 32 x 24; the frames that arrive are 16 x 12.
    config.cameraConfig.subsample = 2;
    tagKZCaptureBlock& block = begin(&config);
    for (const tagKZMonoImage* image : {&block.imgLastBin, &block.imgBlackReference}) {
        EXPECT_EQ(image->width, kWidth / 2);
        EXPECT_EQ(image->height, kHeight / 2);
    }
    const unsigned number = next_frame_number(0);
    ASSERT_EQ(KZ_CaptureDIB(&block), KZ_SUCCESS);
    EXPECT_EQ(block.dib.bmiHeader.biWidth, kWidth / 2);
    EXPECT_EQ(block.dib.bmiHeader.biHeight, -kHeight / 2);
    ASSERT_EQ(KZ_GetLastCapturedBinImage(&block), KZ_SUCCESS);
    // The product is worked out from left to right: 16 times 24 is 384, halved is 192 samples,
    // times two bytes is 384 bytes.
    std::vector<BYTE> frame(static_cast<std::size_t>(kWidth / 2 * kHeight / 2 * 2));
    ASSERT_EQ(KZSim_RenderFrame(0, kWidth / 2, kHeight / 2, 12, 0, number, frame.data()), 0);
    EXPECT_EQ(samples(block.imgLastBin), frame);
    // This copy needs equal sizes on both sides, so its success shows that the reference has the
    // smaller size too.
    EXPECT_EQ(KZ_GetCapturedBlackReferenceImage(&block), KZ_SUCCESS);
}

// A colour mode that builds no display stage leaves the bitmap without
// pixels, which is no success.
TEST_F(CaptureTest, CaptureDibWithoutDisplayPixelsFails) {
    const tagKZUCConfig config = small_config(KZ_MODEL_VOLE_COLOR, 8, 3);
    // The begin accepts this mode; the lack of a display stage first shows in the result of the
    // snap.
    tagKZCaptureBlock& block = begin(&config);
    EXPECT_EQ(KZ_CaptureDIB(&block), KZ_FAILURE);
}

struct FaultCase {
    const char* name;
    int transport;
    KZResult expected;
};

// Time-outs and transfer errors keep a result of their own, while the other transport codes listed
// here come out as KZ_FAILURE.
const FaultCase kFaultCases[] = {
    {"time-out", KZUSB_TIME_OUT, KZ_ERR_TIMEOUT},
    {"transfer error", KZUSB_TRANSFER_ERROR, KZ_ERR_TRANSFER},
    {"failure", KZUSB_FAILURE, KZ_FAILURE},
    {"not supported", KZUSB_NOT_SUPPORTED, KZ_FAILURE},
};

TEST_F(CaptureTest, TransportFaultsDuringASnapArePassedOnAndLeaveTheBlockAsItWas) {
    const tagKZUCConfig config = small_config(KZ_MODEL_VOLE_COLOR, 12, 0);
    tagKZCaptureBlock& block = begin(&config);
    // A good snap first gives the block a real bitmap, so there is something for the failed snaps
    // to leave alone.
    ASSERT_EQ(KZ_CaptureDIB(&block), KZ_SUCCESS);
    for (const FaultCase& c : kFaultCases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, because the good snap that closed the previous one may have
        // changed the block.
        const std::vector<BYTE> before = block_bytes(block);
        // The count of 1 uses the fault up in one snap, so the snap after the failed one must
        // succeed without any reset.
        ASSERT_EQ(KZSim_InjectResult(0, "KZ_SnapBulkImage", c.transport, 1), 0);
        EXPECT_EQ(KZ_CaptureDIB(&block), c.expected);
        EXPECT_EQ(block_bytes(block), before);
        // The next snap is a good one again.
        EXPECT_EQ(KZ_CaptureDIB(&block), KZ_SUCCESS);
    }
}

// ---------------------------------------------------------------------------
// Copies into the block's images.

struct CopyCase {
    const char* name;
    KZResult (*copy)(tagKZCaptureBlock* block);
    // A pointer to member lets one loop work on either image of the block.
    tagKZMonoImage tagKZCaptureBlock::*image;
    int frameDepth;
    // What is changed in the block's record before the copy.
    int depth;
    // Added to the size as allocated, whereas the depth above replaces the old value.
    int widthChange;
    int heightChange;
    KZResult expected;
};

// A wrong depth has its own result, while a wrong size gives KZ_FAILURE. Smaller sizes are refused
// as well as larger ones, so the sizes must be equal.
const CopyCase kCopyCases[] = {
    {"raw frame, 12 bits into 8", KZ_GetLastCapturedBinImage, &tagKZCaptureBlock::imgLastBin, 12, 8, 0, 0,
     KZ_ERR_DEPTH_MISMATCH},
    {"raw frame, 8 bits into 12", KZ_GetLastCapturedBinImage, &tagKZCaptureBlock::imgLastBin, 8, 12, 0, 0,
     KZ_ERR_DEPTH_MISMATCH},
    {"black reference, 12 bits into 8", KZ_GetCapturedBlackReferenceImage, &tagKZCaptureBlock::imgBlackReference, 12, 8,
     0, 0, KZ_ERR_DEPTH_MISMATCH},
    {"black reference, 8 bits into 12", KZ_GetCapturedBlackReferenceImage, &tagKZCaptureBlock::imgBlackReference, 8, 12,
     0, 0, KZ_ERR_DEPTH_MISMATCH},
    // Another size would make the copy run past one of the images.
    {"raw frame, fewer rows", KZ_GetLastCapturedBinImage, &tagKZCaptureBlock::imgLastBin, 8, 8, 0, -1, KZ_FAILURE},
    {"raw frame, more rows", KZ_GetLastCapturedBinImage, &tagKZCaptureBlock::imgLastBin, 12, 12, 0, 1, KZ_FAILURE},
    {"raw frame, narrower", KZ_GetLastCapturedBinImage, &tagKZCaptureBlock::imgLastBin, 12, 12, -1, 0, KZ_FAILURE},
    {"black reference, more rows", KZ_GetCapturedBlackReferenceImage, &tagKZCaptureBlock::imgBlackReference, 8, 8, 0, 1,
     KZ_FAILURE},
    {"black reference, wider", KZ_GetCapturedBlackReferenceImage, &tagKZCaptureBlock::imgBlackReference, 12, 12, 1, 0,
     KZ_FAILURE},
};

TEST_F(CaptureTest, CopiesIntoAnImageOfAnotherDepthOrSizeCopyNothing) {
    for (const CopyCase& c : kCopyCases) {
        SCOPED_TRACE(c.name);
        const tagKZUCConfig config = small_config(KZ_MODEL_VOLE_COLOR, c.frameDepth, 0);
        tagKZCaptureBlock& block = begin(&config);
        ASSERT_EQ(KZ_CaptureDIB(&block), KZ_SUCCESS);
        tagKZMonoImage& image = block.*c.image;
        // Keeps the original record, pixel pointer included; the pixels themselves are not copied.
        const tagKZMonoImage allocated = image;
        // Frame and reference hold other values than this pattern, so a partial copy would stand
        // out; the fill covers the row padding too.
        std::memset(image.data, 0xa5, static_cast<std::size_t>(image.pitch) * image.height);
        const std::vector<BYTE> sentinel = samples(image);

        image.bitDepth = c.depth;
        image.width += c.widthChange;
        // Just the record changes, not the memory: with 25 rows claimed for 24 allocated, a copy
        // that trusted the record would run past the end.
        image.height += c.heightChange;
        EXPECT_EQ(c.copy(&block), c.expected);
        // Restored before samples() runs, so that the whole allocation is compared with its true
        // size and depth.
        image = allocated;
        EXPECT_EQ(samples(image), sentinel) << "the image was written";
        // The same call now succeeds, which ties the refusal to the altered fields and to nothing
        // else in the setup.
        EXPECT_EQ(c.copy(&block), KZ_SUCCESS) << "as allocated";
        EXPECT_EQ(end(block), KZ_SUCCESS);
    }
}

TEST_F(CaptureTest, CopiesNeedPixelsOnBothSides) {
    const tagKZUCConfig config = small_config(KZ_MODEL_VOLE_MONO, 12, 0);
    tagKZCaptureBlock& block = begin(&config);
    // No frame has been snapped yet.
    EXPECT_EQ(KZ_GetLastCapturedBinImage(&block), KZ_FAILURE);
    ASSERT_EQ(KZ_CaptureDIB(&block), KZ_SUCCESS);
    EXPECT_EQ(KZ_GetLastCapturedBinImage(&block), KZ_SUCCESS);

    // Each image loses its pixels in turn, and the copy into the other one must still work. The
    // reference can be copied without any grab before it, unlike the raw frame.
    for (tagKZMonoImage tagKZCaptureBlock::*member :
         {&tagKZCaptureBlock::imgLastBin, &tagKZCaptureBlock::imgBlackReference}) {
        // Kept so that it can be put back after the checks, before TearDown ends the capture.
        unsigned char* const pixels = (block.*member).data;
        (block.*member).data = nullptr;
        EXPECT_EQ(KZ_GetLastCapturedBinImage(&block),
                  member == &tagKZCaptureBlock::imgLastBin ? KZ_FAILURE : KZ_SUCCESS);
        EXPECT_EQ(KZ_GetCapturedBlackReferenceImage(&block),
                  member == &tagKZCaptureBlock::imgBlackReference ? KZ_FAILURE : KZ_SUCCESS);
        (block.*member).data = pixels;
    }
}

// ---------------------------------------------------------------------------
// Imaging profiles.

TEST_F(CaptureTest, ProfileSetIsReadBackAndShowsOnlyInTheNextSnap) {
    plug_camera(0, KZ_MODEL_VOLE_COLOR, true);
    const tagKZUCConfig config = small_config(KZ_MODEL_VOLE_COLOR, 8, 0);
    tagKZCaptureBlock& block = begin(&config);
    ASSERT_EQ(KZ_CaptureDIB(&block), KZ_SUCCESS);
    const std::vector<BYTE> shown = dib_bytes(block.dib);
    // If the first picture were all zeros, the black one at the end would prove nothing.
    ASSERT_NE(std::count(shown.begin(), shown.end(), 0), static_cast<std::ptrdiff_t>(shown.size()))
        << "the scene should not be black";

    tagKZU_ImagingProfile profile{};
    ASSERT_EQ(KZ_GetImagingProfile(&block, &profile), KZ_SUCCESS);
    // The calls work on the first profile of the record, here still as the begin stored it.
    EXPECT_EQ(std::memcmp(&profile, &config.imagingProfiles[0], sizeof profile), 0);
    // White-balance gains of 0, taken as they stand: a black picture.
    std::strcpy(profile.description, "Black");
    profile.whiteBalanceAlgo = KZ_WB_NONE;
    profile.whiteBalanceGains[0] = profile.whiteBalanceGains[1] = profile.whiteBalanceGains[2] = 0.0f;
    KZSim_ClearCallLog();
    ASSERT_EQ(KZ_SetImagingProfile(&block, &profile), KZ_SUCCESS);
    EXPECT_EQ(KZSim_CallCount(), 0) << "nothing is snapped";
    // The pixels are compared and not just the pointer, so a new pass over the last frame would
    // show.
    EXPECT_EQ(dib_bytes(block.dib), shown) << "nothing is run again";

    // Starts zeroed, so that a call which reported success without filling it could not match the
    // "Black" profile.
    tagKZU_ImagingProfile readBack{};
    ASSERT_EQ(KZ_GetImagingProfile(&block, &readBack), KZ_SUCCESS);
    EXPECT_EQ(std::memcmp(&readBack, &profile, sizeof profile), 0);

    ASSERT_EQ(KZ_CaptureDIB(&block), KZ_SUCCESS);
    const std::vector<BYTE> black = dib_bytes(block.dib);
    EXPECT_EQ(std::count(black.begin(), black.end(), 0), static_cast<std::ptrdiff_t>(black.size()));

    // With an open capture a null profile gives KZ_FAILURE; KZ_ERR_NO_CAMERA_ID is the answer when
    // the capture is not open.
    EXPECT_EQ(KZ_GetImagingProfile(&block, nullptr), KZ_FAILURE);
    EXPECT_EQ(KZ_SetImagingProfile(&block, nullptr), KZ_FAILURE);
}

// ---------------------------------------------------------------------------
// The black reference.

class BlackReferenceTest : public CaptureTest, public testing::WithParamInterface<int> {};

// Walks one capture through its states in order: an all-zero reference, a grab and a snap with
// subtraction on, then a grab and a snap with it off. Frames are told apart by number, so the
// number is read before each grab or snap.
TEST_P(BlackReferenceTest, CapturedReferenceIsTheNextFrameAndSubtractionUsesIt) {
    const int depth = GetParam();
    const tagKZUCConfig config = small_config(KZ_MODEL_VOLE_COLOR, depth, 0);
    tagKZCaptureBlock& block = begin(&config);
    const std::vector<BYTE> zero(static_cast<std::size_t>(kWidth * kHeight * bytes_per_sample(depth)), 0);
    ASSERT_EQ(KZ_GetCapturedBlackReferenceImage(&block), KZ_SUCCESS);
    EXPECT_EQ(samples(block.imgBlackReference), zero) << "no reference before the first grab";

    // Switched on: the grab takes the next frame, and later snaps have it
    // subtracted.
    block.bApplyBlackReference = 1;
    const unsigned referenceNumber = next_frame_number(0);
    // The grab uses up a frame of its own, which is why the number is read again before the snap
    // that follows.
    ASSERT_EQ(KZ_CaptureBlackReferenceImage(&block), KZ_SUCCESS);
    ASSERT_EQ(KZ_GetCapturedBlackReferenceImage(&block), KZ_SUCCESS);
    const std::vector<BYTE> reference = rendered(0, depth, referenceNumber);
    EXPECT_EQ(samples(block.imgBlackReference), reference);

    unsigned number = next_frame_number(0);
    ASSERT_EQ(KZ_CaptureDIB(&block), KZ_SUCCESS);
    ASSERT_EQ(KZ_GetLastCapturedBinImage(&block), KZ_SUCCESS);
    // The subtraction shows in the raw frame and not just in the bitmap: a sample of 40 over a
    // reference of 45 is kept as 0.
    EXPECT_EQ(samples(block.imgLastBin), subtracted(rendered(0, depth, number), reference, depth));

    // Switched off: a new reference is taken, and the snaps come as they are.
    block.bApplyBlackReference = 0;
    const unsigned secondNumber = next_frame_number(0);
    ASSERT_EQ(KZ_CaptureBlackReferenceImage(&block), KZ_SUCCESS);
    ASSERT_EQ(KZ_GetCapturedBlackReferenceImage(&block), KZ_SUCCESS);
    // The second reference replaces the first as it was rendered; nothing of the first is
    // subtracted or mixed in.
    EXPECT_EQ(samples(block.imgBlackReference), rendered(0, depth, secondNumber));
    number = next_frame_number(0);
    ASSERT_EQ(KZ_CaptureDIB(&block), KZ_SUCCESS);
    ASSERT_EQ(KZ_GetLastCapturedBinImage(&block), KZ_SUCCESS);
    EXPECT_EQ(samples(block.imgLastBin), rendered(0, depth, number));
}

// The generator names the runs "8Bits" and "12Bits"; such names must be unique and may hold
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Depths, BlackReferenceTest, testing::Values(8, 12),
                         [](const testing::TestParamInfo<int>& depth) { return std::to_string(depth.param) + "Bits"; });

// A grab whose frame does not come keeps the reference as it was.
TEST_F(CaptureTest, AFailedGrabKeepsTheReference) {
    const tagKZUCConfig config = small_config(KZ_MODEL_VOLE_COLOR, 12, 0);
    tagKZCaptureBlock& block = begin(&config);
    block.bApplyBlackReference = 1;
    const unsigned referenceNumber = next_frame_number(0);
    ASSERT_EQ(KZ_CaptureBlackReferenceImage(&block), KZ_SUCCESS);
    ASSERT_EQ(KZSim_InjectResult(0, "KZ_SnapBulkImage", KZUSB_TIME_OUT, 1), 0);
    // The grab reports success even though its frame timed out, so the result does not tell
    // whether a new reference was taken; the comparison below does.
    EXPECT_EQ(KZ_CaptureBlackReferenceImage(&block), KZ_SUCCESS);
    ASSERT_EQ(KZ_GetCapturedBlackReferenceImage(&block), KZ_SUCCESS);
    EXPECT_EQ(samples(block.imgBlackReference), rendered(0, 12, referenceNumber));
}

// ---------------------------------------------------------------------------
// Functions without a capture.

struct DetectCase {
    const char* name;
    int plugModel;  // plugged at index 3 with its family's serial; 0 leaves it empty
    int index;
    int expectedResult;
    // An int rather than the enum, so that the table can also hold kUnchanged.
    int expectedModel;
};

// Put into the variable before the call; it equals no model expected in the table, so finding it
// afterwards means nothing was written.
constexpr int kUnchanged = 99;

const DetectCase kDetectCases[] = {
    {"the default colour camera", 0, 0, KZ_SUCCESS, KZ_MODEL_VOLE_COLOR},
    {"the default monochrome camera", 0, 1, KZ_SUCCESS, KZ_MODEL_VOLE_MONO},
    {"a Tahr colour camera", KZ_MODEL_TAHR_COLOR, 3, KZ_SUCCESS, KZ_MODEL_TAHR_COLOR},
    {"an Ibex monochrome camera", KZ_MODEL_IBEX_MONO, 3, KZ_SUCCESS, KZ_MODEL_IBEX_MONO},
    {"an empty index", 0, 3, KZ_FAILURE, kUnchanged},
    {"index -1", 0, -1, KZ_FAILURE, kUnchanged},
    {"index 16", 0, 16, KZ_FAILURE, kUnchanged},
};

TEST_F(CaptureTest, DetectCameraModelNamesTheModelOrLeavesTheVariable) {
    for (const DetectCase& c : kDetectCases) {
        SCOPED_TRACE(c.name);
        // Needed between cases: without it the Ibex camera would still sit at index 3 when that
        // index is tested as empty.
        KZSim_ResetBus();
        if (c.plugModel != 0) {
            ASSERT_EQ(KZSim_PlugModel(3, c.plugModel), 0);
        }
        KZCameraModel model = static_cast<KZCameraModel>(kUnchanged);
        EXPECT_EQ(KZ_DetectCameraModel(c.index, &model), c.expectedResult);
        EXPECT_EQ(model, c.expectedModel);
    }
    EXPECT_EQ(KZ_DetectCameraModel(0, nullptr), KZ_FAILURE);

    // The camera stays open for the capture that follows.
    KZCameraModel model = KZ_MODEL_NONE;
    ASSERT_EQ(KZ_DetectCameraModel(1, &model), KZ_SUCCESS);
    tagKZSimDeviceState state{};
    ASSERT_EQ(KZSim_GetDeviceState(1, &state), 0);
    // Detection has to open the camera to recognise it and does not close it again.
    EXPECT_EQ(state.open, 1);
}

TEST_F(CaptureTest, ReadConfigPassesTheReadersResultOn) {
    ScratchDir dir;
    const std::string file = dir.file("camera.cfg");
    std::ofstream(file) << "[CAMERA CONFIG]\nEXPOSURE VALUE = 500\n[RUN STATUS]\nCOLOR MODE = 2\n";
    const std::string empty = dir.file("empty.cfg");
    // The braces matter: with parentheses this would declare a stream named empty instead of
    // creating the file. The temporary closes at once and leaves a file of no bytes.
    std::ofstream{empty};
    // The paths point into the two strings above, which must stay alive and unchanged while the
    // table is used.
    struct Case {
        const char* name;
        const char* path;
        KZResult expected;
    } const kCases[] = {
        {"a file", file.c_str(), KZ_SUCCESS},
        {"an empty file", empty.c_str(), KZ_SUCCESS},
        {"a missing file", "no/such/file.cfg", KZ_ERR_FILE},
        {"an empty path", "", KZ_ERR_FILE},
        {"a null path", nullptr, KZ_ERR_FILE},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tagKZUCConfig config{};
        // An empty file is a success that sets nothing, so its record equals that of a missing
        // file although the results differ.
        EXPECT_EQ(KZ_ReadConfig(c.path, &config, KZ_MODEL_LYNX_MONO), c.expected);
        // Complete with the model's defaults in every case.
        EXPECT_EQ(config.cameraConfig.exposureValue, c.path == file.c_str() ? 500 : 2000);
        // The path is compared by address, which singles out the one case that uses this very
        // string; its mode of 2 is colour, and the others keep the default, mono.
        EXPECT_EQ(config.runStatus.colorMode, c.path == file.c_str() ? KZ_COLOR_MODE_COLOR : KZ_COLOR_MODE_MONO);
    }
    // The file is a good one here, so the failure comes from the missing record and is not
    // KZ_ERR_FILE.
    EXPECT_EQ(KZ_ReadConfig(file.c_str(), nullptr, KZ_MODEL_LYNX_MONO), KZ_FAILURE);
}

TEST_F(CaptureTest, LoadingABlackReferenceFromAFileIsNotOffered) {
    const tagKZUCConfig config = small_config(KZ_MODEL_VOLE_COLOR, 8, 0);
    tagKZCaptureBlock& block = begin(&config);
    block.bApplyBlackReference = 1;
    // A real reference is grabbed first, so that the loop can show that the refused calls leave it
    // alone.
    ASSERT_EQ(KZ_CaptureBlackReferenceImage(&block), KZ_SUCCESS);
    ASSERT_EQ(KZ_GetCapturedBlackReferenceImage(&block), KZ_SUCCESS);
    const std::vector<BYTE> reference = samples(block.imgBlackReference);
    // The range of values shows that the refusal does not depend on the argument.
    for (int argument : {0, 1, -1, 1024, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(argument);
        KZSim_ClearCallLog();
        EXPECT_EQ(KZ_LoadBlackReferenceImageFromFile(argument), KZ_NOT_SUPPORTED);
        EXPECT_EQ(KZSim_CallCount(), 0);
        ASSERT_EQ(KZ_GetCapturedBlackReferenceImage(&block), KZ_SUCCESS);
        EXPECT_EQ(samples(block.imgBlackReference), reference);
    }
}

}  // namespace
