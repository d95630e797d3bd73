// Tests of the imaging pipeline run in the caller's thread: context, chain,
// settings, stages, fetch stages and saves.
#include "kzpipeline.h"

#include "kzbayer.h"
#include "kzbitreduction.h"
#include "kzblackreference.h"
#include "kzcolor.h"
#include "kzdeviant.h"
#include "kzimageops.h"
#include "pipeline_support.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace kztest;

namespace {

using Probe = PipelineProbe;

// Drives the imaging pipeline one pass at a time in the calling thread and compares the outcome
// with values worked out by hand or through the library's own functions. The fixture binds a
// double buffer, a profile and a configuration to the pipeline, hands over a frame and runs the
// chain. Results are then read from the pipeline's context, from the notices the sink collected
// and from the text printed on standard output, which is part of the expected behaviour. A chain
// is built by init or setup_ippl, so a changed descramble flag needs a new setup_ippl before the
// next pass.
std::string read_file(const std::string& path) {
    // A file that cannot be opened gives an empty string, so the comparisons in the save tests
    // fail on it.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PipelineTest : public testing::Test {
protected:
    // Sizes the double buffer and binds the pipeline to it, as a camera
    // manager does; the chain then begins with the fetch stage.
    void bind(int width, int height, int depth, KZColorMode mode, const tagKZU_ImagingProfile& profile,
              const tagKZU_ImagingConfig& config = imaging_config()) {
        // The buffer is set up before init because the images take their size from it;
        // FailedAllocationMakesEveryPassDoNothing relies on this by changing its width and height
        // between the two calls.
        db.setup(width, height, depth);
        // The camera's copy is separate from the profile passed to init. The pipeline keeps its
        // address and writes derived white balance gains to it, so tests can tell the two apart.
        cameraProfile = profile;
        testing::internal::CaptureStdout();
        pipeline->init(camera_config(width, height, depth), profile, config, run_status(mode), &sink, &db,
                       &cameraProfile, &cameraImagingConfig);
        // Text still waiting in stdio's buffer has to reach the captured stream before the capture
        // ends.
        std::fflush(stdout);
        initOutput = testing::internal::GetCapturedStdout();
    }

    // Hands a frame over and runs one pass, returning what the pass printed.
    std::string run_frame(const Frame& frame, KZResult expected = KZ_SUCCESS) {
        hand_over(db, frame);
        return run_pass(expected);
    }
    // Runs a pass without handing a frame over, for chains without a fetch stage and for passes
    // that should find nothing.
    std::string run_pass(KZResult expected = KZ_SUCCESS) {
        testing::internal::CaptureStdout();
        const KZResult result = pipeline->ippl_run();
        std::fflush(stdout);
        std::string out = testing::internal::GetCapturedStdout();
        // An ASSERT cannot be used in a function that returns a value, so a wrong result is
        // recorded and the test goes on with the printed text.
        EXPECT_EQ(result, expected);
        return out;
    }

    // Runs before the members are destroyed, so the buffer, sink and profile whose addresses the
    // pipeline was given still exist during exit.
    void TearDown() override { pipeline->exit(); }

    // This is the live context, not a copy: later passes change what it shows, so a test that
    // compares before and after has to copy the part it needs.
    const tagKZImagingPipelineContext& ctx() const { return *pipeline->get_ippl_context(); }

    CVFEDualBuffer db;
    PipelineSink sink;
    std::unique_ptr<Probe> pipeline = std::make_unique<Probe>();
    tagKZU_ImagingProfile cameraProfile{};
    tagKZU_ImagingConfig cameraImagingConfig{};
    std::string initOutput;
};

// ---------------------------------------------------------------------------
// Records and construction

TEST(PipelineRecords, ContextMembersInDeclaredOrder) {
    using C = tagKZImagingPipelineContext;
    // Listed in the expected order, and each offset must be larger than the one before. A member
    // added to the context has to be added here too, or its place goes unchecked.
    const std::size_t offsets[] = {
        offsetof(C, nDeviantPixels),
        offsetof(C, deviantPixels),
        offsetof(C, cameraConfig),
        offsetof(C, imagingProfile),
        offsetof(C, imagingConfig),
        offsetof(C, bDetectDeviantPixels),
        offsetof(C, bHoldWBGain),
        offsetof(C, bEnableSaturation),
        offsetof(C, wbGains),
        offsetof(C, runStatus),
        offsetof(C, imgRaw),
        offsetof(C, imgBlackReference),
        offsetof(C, imgPlanar),
        offsetof(C, imgColor),
        offsetof(C, imgMono8),
        offsetof(C, imgColor8),
        offsetof(C, dib),
        offsetof(C, pEvent),
        offsetof(C, bBuffersReady),
        offsetof(C, bColor8Allocated),
        offsetof(C, pDualBuffer),
        offsetof(C, colorMatrix),
        offsetof(C, pCameraProfile),
        offsetof(C, pCameraImagingConfig),
    };
    for (std::size_t i = 1; i < std::size(offsets); ++i) EXPECT_LT(offsets[i - 1], offsets[i]) << "member " << i;
    EXPECT_EQ(sizeof(C::deviantPixels) / sizeof(tagKZPoint), 50000u);
    // Neighbouring offsets that differ by 1 show that each flag takes a single byte. That is why
    // only the low byte of an argument such as 256 can count in the settings tests.
    EXPECT_EQ(offsetof(C, bDetectDeviantPixels) + 1, offsetof(C, bHoldWBGain));
    EXPECT_EQ(offsetof(C, bHoldWBGain) + 1, offsetof(C, bEnableSaturation));

    using S = tagKZIpplConfig;
    EXPECT_EQ(offsetof(S, imagingConfig), 0u);
    EXPECT_EQ(offsetof(S, bDetectDeviantPixels), sizeof(tagKZU_ImagingConfig));
    EXPECT_EQ(offsetof(S, bHoldWBGain), offsetof(S, bDetectDeviantPixels) + 1);
    EXPECT_EQ(offsetof(S, bEnableSaturation), offsetof(S, bHoldWBGain) + 1);
    // Only the order is required here, since the gains after three one-byte flags may need
    // alignment padding.
    EXPECT_LT(offsetof(S, bEnableSaturation), offsetof(S, wbGains));
}

TEST_F(PipelineTest, ConstructedStoppedWithEmptyChainAndSaturationOn) {
    EXPECT_EQ(pipeline->m_nState.load(), CKZLiveTask::LIVE_STOPPED);
    EXPECT_EQ(pipeline->m_pEvent, nullptr);
    EXPECT_EQ(pipeline->m_nStages, 0);
    EXPECT_EQ(pipeline->m_hDisplayThread, nullptr);
    EXPECT_TRUE(ctx().bEnableSaturation);
    EXPECT_FALSE(ctx().bBuffersReady);
    EXPECT_FALSE(ctx().bHoldWBGain);
    EXPECT_EQ(ctx().pDualBuffer, nullptr);
    EXPECT_EQ(ctx().imgRaw.data, nullptr);
    // With no stages there is nothing to fail, so a pass succeeds even before init has bound a
    // double buffer.
    EXPECT_EQ(pipeline->ippl_run(), KZ_SUCCESS);
}

// ---------------------------------------------------------------------------
// The chain per colour mode

struct ChainCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // and underscores only.
    const char* name;
    KZColorMode mode;
    int depth;
    // Passed to setup_ippl; 0 leaves the chain without a fetch stage, so that it works on the raw
    // image already in the context.
    int withFetch;
    // Copied to the double buffer's flag, which selects the fetch stage. It has no effect when
    // withFetch is 0, as mono12_no_fetch shows.
    int descramble;
    std::vector<KZIpplStageFunc> stages;  // without the fetch stage
    // The whole expected output of setup_ippl. The monochrome chains name their fetch stage, while
    // the colour chains add one silently.
    const char* printed;
};

using P = CKZImagingPipeline;
// Bit reduction appears only at 12 bits, just before the display stage, because the bitmap takes
// 8-bit samples. Modes other than mono and colour give an empty chain, without even a fetch stage
// when one is requested.
const ChainCase kChainCases[] = {
    {"mono8",
     KZ_COLOR_MODE_MONO,
     8,
     1,
     0,
     {P::ippl_func_black_reference_correction, P::ippl_func_bayer_dpc, P::ippl_func_mono_display},
     "Adding regular bayer fetch\n"},
    {"mono12",
     KZ_COLOR_MODE_MONO,
     12,
     1,
     0,
     {P::ippl_func_black_reference_correction, P::ippl_func_bayer_dpc, P::ippl_func_bit_reduction_mono,
      P::ippl_func_mono_display},
     "Adding regular bayer fetch\n"},
    {"mono12_descramble",
     KZ_COLOR_MODE_MONO,
     12,
     1,
     1,
     {P::ippl_func_black_reference_correction, P::ippl_func_bayer_dpc, P::ippl_func_bit_reduction_mono,
      P::ippl_func_mono_display},
     "Adding descramble\n"},
    {"mono12_no_fetch",
     KZ_COLOR_MODE_MONO,
     12,
     0,
     1,
     {P::ippl_func_black_reference_correction, P::ippl_func_bayer_dpc, P::ippl_func_bit_reduction_mono,
      P::ippl_func_mono_display},
     ""},
    {"colour8",
     KZ_COLOR_MODE_COLOR,
     8,
     1,
     0,
     {P::ippl_func_black_reference_correction, P::ippl_func_bayer_dpc, P::ippl_func_bayer_interp,
      P::ippl_func_color_correction, P::ippl_func_color_display},
     ""},
    {"colour12_descramble",
     KZ_COLOR_MODE_COLOR,
     12,
     1,
     1,
     {P::ippl_func_black_reference_correction, P::ippl_func_bayer_dpc, P::ippl_func_bayer_interp,
      P::ippl_func_color_correction, P::ippl_func_bit_reduction_color, P::ippl_func_color_display},
     ""},
    {"colour12_no_fetch",
     KZ_COLOR_MODE_COLOR,
     12,
     0,
     0,
     {P::ippl_func_black_reference_correction, P::ippl_func_bayer_dpc, P::ippl_func_bayer_interp,
      P::ippl_func_color_correction, P::ippl_func_bit_reduction_color, P::ippl_func_color_display},
     ""},
    {"mode0", static_cast<KZColorMode>(0), 12, 1, 0, {}, ""},
    {"mode3", static_cast<KZColorMode>(3), 8, 1, 1, {}, ""},
};

class ChainTest : public PipelineTest, public testing::WithParamInterface<ChainCase> {};

TEST_P(ChainTest, BuildsTheStagesOfTheColourMode) {
    const ChainCase& c = GetParam();
    // The init inside bind has already built a chain. The setup_ippl call below must replace it;
    // if it appended, the comparison with the expected stages would fail.
    bind(16, 8, c.depth, c.mode, neutral_profile());
    db.m_bDescramble12b = c.descramble;

    testing::internal::CaptureStdout();
    EXPECT_EQ(pipeline->setup_ippl(c.mode, c.withFetch), KZ_SUCCESS);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);

    std::vector<KZIpplStageFunc> expected = c.stages;
    // The table leaves the fetch stage out, so it is put in front here, except for the unknown
    // modes, whose chain stays empty.
    if (c.withFetch && !expected.empty()) {
        expected.insert(expected.begin(), c.descramble ? Probe::kDescrambleFetch : Probe::kRegularFetch);
    }
    EXPECT_EQ(pipeline->chain(), expected);
    // The longest chain is 12-bit colour with a fetch stage: 1 + 6 = 7 entries.
    EXPECT_LE(pipeline->m_nStages, 7);
}

INSTANTIATE_TEST_SUITE_P(Modes, ChainTest, testing::ValuesIn(kChainCases),
                         [](const testing::TestParamInfo<ChainCase>& param) { return std::string(param.param.name); });

TEST_F(PipelineTest, InitBuildsTheChainWithTheFetchStage) {
    bind(16, 8, 8, KZ_COLOR_MODE_MONO, neutral_profile());
    EXPECT_EQ(initOutput, "Adding regular bayer fetch\n");
    // One fetch stage and the three stages of 8-bit mono.
    ASSERT_EQ(pipeline->m_nStages, 4);
    EXPECT_EQ(pipeline->m_Stages[0], Probe::kRegularFetch);
}

TEST_F(PipelineTest, EmptyChainRunsAtOnce) {
    bind(16, 8, 8, static_cast<KZColorMode>(0), neutral_profile());
    EXPECT_EQ(pipeline->m_nStages, 0);
    EXPECT_EQ(pipeline->ippl_run(), KZ_SUCCESS);
    // An empty chain has no display stage, so the sink hears nothing although the pass succeeds.
    EXPECT_EQ(sink.count(), 0u);
}

// ---------------------------------------------------------------------------
// Settings

TEST_F(PipelineTest, ProfileGivesSaturationTimesColourMatrix) {
    // No bind here: the profile setter computes the matrix without init or any images.
    tagKZU_ImagingProfile profile = neutral_profile();
    const float s[3][3] = {{1.2f, -0.1f, -0.1f}, {-0.2f, 1.3f, -0.1f}, {0.0f, -0.3f, 1.3f}};
    std::memcpy(profile.saturationMatrix, s, sizeof s);
    profile.saturationFactor = 1.5f;
    pipeline->set_imaging_profile(profile);

    float v[9];
    // The nine values are in row order, so v[3 * k + c] is row k, column c. The profile's matrix
    // stands on the left of the product; swapping the factors would give other elements.
    KZ_BuildColorMatrix(1.5f, v);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const float expected = s[r][0] * v[c] + s[r][1] * v[3 + c] + s[r][2] * v[6 + c];
            EXPECT_FLOAT_EQ(ctx().colorMatrix[r][c], expected) << "element (" << r << ", " << c << ")";
        }
    }
    // The profile itself must be kept as given; only the separate colorMatrix holds the product.
    EXPECT_EQ(std::memcmp(&ctx().imagingProfile, &profile, sizeof profile), 0);
}

TEST_F(PipelineTest, WhiteBalanceGainsFollowTheAlgorithmUnlessHeld) {
    // With KZ_WB_NONE the profile's own gains are taken over. With grey world they start again at
    // 1, to be derived from a frame.
    tagKZU_ImagingProfile fixed = neutral_profile(KZ_WB_NONE);
    fixed.whiteBalanceGains[0] = 1.5f;
    fixed.whiteBalanceGains[1] = 1.0f;
    fixed.whiteBalanceGains[2] = 2.5f;
    pipeline->set_imaging_profile(fixed);
    tagKZIpplConfig snapshot{};
    pipeline->get_ippl_config(snapshot);
    EXPECT_FLOAT_EQ(snapshot.wbGains[0], 1.5f);
    EXPECT_FLOAT_EQ(snapshot.wbGains[2], 2.5f);

    // Held gains survive a profile that would reset them...
    pipeline->op_hold_wb_gain(1);
    pipeline->set_imaging_profile(neutral_profile(KZ_WB_GREY_WORLD));
    pipeline->get_ippl_config(snapshot);
    EXPECT_TRUE(snapshot.bHoldWBGain);
    EXPECT_FLOAT_EQ(snapshot.wbGains[0], 1.5f);

    // ...but only the low byte of the argument counts.
    pipeline->op_hold_wb_gain(256);
    // 256 is 0x100, whose low byte is 0, so the hold is off and this profile resets the gains from
    // 1.5 and 2.5 to 1.
    pipeline->set_imaging_profile(neutral_profile(KZ_WB_GREY_WORLD));
    pipeline->get_ippl_config(snapshot);
    EXPECT_FALSE(snapshot.bHoldWBGain);
    for (float g : snapshot.wbGains) EXPECT_FLOAT_EQ(g, 1.0f);

    // The low byte is 0 again, which switches saturation off; it is on after construction, so the
    // change must come from this call.
    pipeline->op_enable_saturation(0x100);
    pipeline->get_ippl_config(snapshot);
    EXPECT_FALSE(snapshot.bEnableSaturation);
}

TEST_F(PipelineTest, ImagingConfigRequestsDetectionAndReleasesHeldGains) {
    // Starts with detection not requested, so that the flag seen set below can only come from
    // set_imaging_config.
    bind(16, 8, 12, KZ_COLOR_MODE_COLOR, neutral_profile(), imaging_config(0));
    EXPECT_FALSE(ctx().bDetectDeviantPixels);
    // The hold is set first to show that a new imaging configuration releases it.
    pipeline->op_hold_wb_gain(1);
    EXPECT_EQ(pipeline->set_imaging_config(imaging_config(1, 1, 77)), KZ_SUCCESS);
    tagKZIpplConfig snapshot{};
    pipeline->get_ippl_config(snapshot);
    EXPECT_TRUE(snapshot.bDetectDeviantPixels);
    EXPECT_FALSE(snapshot.bHoldWBGain);
    EXPECT_EQ(snapshot.imagingConfig.maxDpNum, 77);
    EXPECT_EQ(pipeline->get_imaging_config().blackCorrection, 1);
}

// ---------------------------------------------------------------------------
// Images

TEST_F(PipelineTest, InitAllocatesForTheDepthAndReinitFollowsTheNewMode) {
    bind(10, 6, 8, KZ_COLOR_MODE_COLOR, neutral_profile());
    ASSERT_TRUE(ctx().bBuffersReady);
    // At 8 bits the colour image can be shown as it is, so imgColor8 shares its planes and the
    // flag says that it has no memory of its own.
    EXPECT_FALSE(ctx().bColor8Allocated);
    EXPECT_EQ(ctx().imgColor8.planes[0], ctx().imgColor.planes[0]);
    EXPECT_EQ(ctx().dib.bmiHeader.biBitCount, 24);
    EXPECT_EQ(ctx().imgRaw.pitch, 10);
    // The raw image has a pitch but no pixels until a fetch points it at one of the double
    // buffer's frames.
    EXPECT_EQ(ctx().imgRaw.data, nullptr);
    EXPECT_EQ(ctx().pCameraProfile, &cameraProfile);
    EXPECT_EQ(ctx().pCameraImagingConfig, &cameraImagingConfig);

    // A second init on the same pipeline, with another depth and mode: the 8-bit colour image now
    // needs its own memory, and the raw pitch doubles from 10 to 20 bytes.
    bind(10, 6, 12, KZ_COLOR_MODE_MONO, neutral_profile());
    ASSERT_TRUE(ctx().bBuffersReady);
    EXPECT_TRUE(ctx().bColor8Allocated);
    EXPECT_NE(ctx().imgColor8.planes[0], ctx().imgColor.planes[0]);
    EXPECT_EQ(ctx().imgColor8.bitDepth, 8);
    EXPECT_EQ(ctx().imgColor.bitDepth, 12);
    EXPECT_EQ(ctx().imgPlanar.planar, 1);
    EXPECT_EQ(ctx().imgRaw.pitch, 20);

    const BITMAPINFOHEADER& h = ctx().dib.bmiHeader;
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 10);
    // A negative height marks a bitmap whose rows run from top to bottom, the order in which the
    // frame is stored.
    EXPECT_EQ(h.biHeight, -6);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 8);
    EXPECT_EQ(h.biCompression, 0u);
    // Zero is allowed for uncompressed bitmaps, whose size follows from width, height and depth.
    EXPECT_EQ(h.biSizeImage, 0u);
    // The palette maps every 8-bit value to the same grey, so mono samples serve directly as
    // palette indices.
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD& q = ctx().dib.bmiColors[i];
        ASSERT_TRUE(q.rgbBlue == i && q.rgbGreen == i && q.rgbRed == i && q.rgbReserved == 0) << "entry " << i;
    }
}

TEST_F(PipelineTest, BlackReferenceStartsZeroAndKeepsTheRawLayout) {
    bind(7, 5, 12, KZ_COLOR_MODE_MONO, neutral_profile(), imaging_config(0, 1));
    const tagKZMonoImage& ref = ctx().imgBlackReference;
    EXPECT_EQ(ref.pitch, ctx().imgRaw.pitch);
    for (int i = 0; i < ref.pitch * ref.height; ++i) ASSERT_EQ(ref.data[i], 0) << "byte " << i;

    // Subtraction switched on before any reference exists changes nothing.
    Frame frame(7, 5, 12);
    // Every pixel gets its own value, from 1000 to 1000 + 16 * 46 = 1736, so a shifted row or
    // column would show.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) frame.set(x, y, 1000 + 16 * (10 * y + x));
    run_frame(frame);
    const auto* raw = reinterpret_cast<const std::uint16_t*>(ctx().imgRaw.data);
    // The raw rows follow each other without padding, so sample i lies at column i % 7 of row i /
    // 7.
    for (int i = 0; i < 35; ++i) ASSERT_EQ(raw[i], 1000 + 16 * (10 * (i / 7) + i % 7)) << "sample " << i;
}

TEST_F(PipelineTest, BlackReferenceIsSubtractedPixelByPixel) {
    // An odd width, whose allocated rows would be padded.
    bind(7, 5, 12, KZ_COLOR_MODE_MONO, neutral_profile(), imaging_config(0, 1));
    Frame reference(7, 5, 12);
    Frame frame(7, 5, 12);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            reference.set(x, y, 10 * x + y);
            frame.set(x, y, 2000 + x);
        }
    }
    reference.set(3, 3, 2500);  // above the sample: floored at 0
    // The bytes are taken in the raw layout, 14 per row. Reading or storing them with a padded
    // pitch would shift every row after the first.
    EXPECT_EQ(pipeline->set_black_reference(reference.bytes.data()), KZ_SUCCESS);
    run_frame(frame);
    const auto* raw = reinterpret_cast<const std::uint16_t*>(ctx().imgRaw.data);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            // At (2, 1), for example, the sample 2002 loses 21 and becomes 1981. At (3, 3) the
            // reference 2500 exceeds 2003, and the result is 0 instead of a wrapped value.
            const int expected = (x == 3 && y == 3) ? 0 : 2000 + x - (10 * x + y);
            ASSERT_EQ(raw[y * 7 + x], expected) << "at (" << x << ", " << y << ")";
        }
    }
    EXPECT_EQ(pipeline->set_black_reference(nullptr), KZ_FAILURE);
}

TEST_F(PipelineTest, RefusedDoubleBufferLeavesEveryPassEmpty) {
    // A double buffer that refused its format has no frame buffers and size 0:
    // the images cannot be allocated and the fetch finds nothing to take.
    bind(0, 0, 12, KZ_COLOR_MODE_COLOR, neutral_profile());
    EXPECT_EQ(db.m_nFrameBytes, 0);
    EXPECT_FALSE(ctx().bBuffersReady);
    EXPECT_EQ(ctx().imgBlackReference.data, nullptr);
    // The fetch stage returns this code when it has no frame to pass on, and the stages after it
    // do not run.
    run_pass(static_cast<KZResult>(KZ_IPPL_PASS_ENDED));

    // Even a frame flagged by mistake is not dereferenced.
    db.m_bRefresh = true;
    run_pass(static_cast<KZResult>(KZ_IPPL_PASS_ENDED));
    EXPECT_EQ(ctx().imgRaw.data, nullptr);
    EXPECT_EQ(sink.count(), 0u);
    EXPECT_EQ(pipeline->save_bmp_file(TempFile("refused.bmp").c_str()), KZ_FAILURE);
}

TEST_F(PipelineTest, FailedAllocationMakesEveryPassDoNothing) {
    // Real frame buffers are made at 64 x 64 first. Only then are the dimensions raised, so that
    // the image allocation fails while the double buffer itself stays usable.
    db.setup(64, 64, 12);
    // A frame size too large for the allocator, as the images would see it.
    db.m_nWidth = 1 << 20;
    db.m_nHeight = 1 << 20;
    // Calls init directly because bind would set the buffer up again from its own arguments. 2^20
    // by 2^20 samples of two bytes would need 2^41 bytes for one mono image alone.
    pipeline->init(camera_config(64, 64, 12), neutral_profile(), imaging_config(1, 1), run_status(KZ_COLOR_MODE_COLOR),
                   &sink, &db, &cameraProfile, nullptr);
    EXPECT_FALSE(ctx().bBuffersReady);
    EXPECT_EQ(ctx().imgPlanar.planes[0], nullptr);
    // The chain is built in full, a fetch stage and six colour stages, even though the images are
    // missing.
    EXPECT_EQ(pipeline->m_nStages, 7);

    // The true size is put back and a frame flagged, so what ends the pass is the missing images
    // and not an empty double buffer.
    db.m_nWidth = db.m_nHeight = 64;
    db.m_bRefresh = true;
    const std::string printed = run_pass(static_cast<KZResult>(KZ_IPPL_PASS_ENDED));
    EXPECT_EQ(printed, "");
    EXPECT_EQ(sink.count(), 0u);
    // Without the fetch stage the stages themselves skip the missing images.
    pipeline->setup_ippl(KZ_COLOR_MODE_COLOR, 0);
    // Each stage reports success when its images are missing, so this pass runs to its end, unlike
    // the one stopped by the fetch stage.
    EXPECT_EQ(run_pass(), "");
    EXPECT_EQ(sink.count(), 0u);
}

// ---------------------------------------------------------------------------
// Monochrome display

TEST_F(PipelineTest, Mono8BitmapShowsTheDoubleBufferItself) {
    // Bitmap rows must be a multiple of 4 bytes long. Rows of 8 already are, so the display stage
    // can point at the double buffer without a copy.
    bind(8, 4, 8, KZ_COLOR_MODE_MONO, neutral_profile());
    Frame frame(8, 4, 8);
    for (int i = 0; i < 32; ++i) frame.bytes[i] = static_cast<std::uint8_t>(7 * i);
    run_frame(frame);

    EXPECT_EQ(ctx().dib.pixels, db.m_pBuffer[db.m_nIndex]);
    EXPECT_EQ(ctx().imgRaw.data, db.m_pBuffer[db.m_nIndex]);
    ASSERT_EQ(sink.count(), 1u);
    const auto notice = sink.notices()[0];
    EXPECT_EQ(notice.code, KZ_NOTIFY_FRAME_READY);
    EXPECT_EQ(notice.param, 0);
    // The notice carries the address of the context, through which a receiver finds the bitmap.
    EXPECT_EQ(notice.value, pipeline->get_ippl_context());
    EXPECT_EQ(notice.shown, frame.bytes);
}

TEST_F(PipelineTest, Mono8BitmapOfAnUnalignedWidthGetsPaddedRows) {
    bind(6, 3, 8, KZ_COLOR_MODE_MONO, neutral_profile());
    Frame frame(6, 3, 8);
    for (int i = 0; i < 18; ++i) frame.bytes[i] = static_cast<std::uint8_t>(i + 1);
    run_frame(frame);

    EXPECT_EQ(ctx().dib.pixels, ctx().imgMono8.data);
    // Rows of 6 samples are padded to the next multiple of 4, so the frame has to be copied from a
    // pitch of 6 to one of 8.
    ASSERT_EQ(ctx().imgMono8.pitch, 8);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(ctx().dib.pixels[y * 8 + x], frame.bytes[y * 6 + x]) << "at (" << x << ", " << y << ")";
}

TEST_F(PipelineTest, Mono12BitmapShowsTheReducedFrame) {
    bind(8, 2, 12, KZ_COLOR_MODE_MONO, neutral_profile());
    Frame frame(8, 2, 12);
    // The low four bits are set to show that reduction drops them without rounding: for i = 1 the
    // sample is 271, and 271 / 16 gives 16.
    for (int i = 0; i < 16; ++i) frame.words()[i] = static_cast<std::uint16_t>(i * 256 + 15);
    run_frame(frame);
    EXPECT_EQ(ctx().dib.pixels, ctx().imgMono8.data);
    for (int i = 0; i < 16; ++i) ASSERT_EQ(ctx().dib.pixels[(i / 8) * ctx().imgMono8.pitch + i % 8], i * 16) << i;
    // A mono save writes the raw frame, which the BMP writer refuses above 8 bits.
    EXPECT_EQ(pipeline->save_bmp_file(TempFile("mono12.bmp").c_str()), KZ_ERR_BIT_DEPTH);
}

TEST_F(PipelineTest, RunWithoutFetchProcessesTheLastFrameAgain) {
    // Black correction is on from the start, but the reference is still zero, so the first pass
    // leaves the samples at 100.
    bind(8, 4, 8, KZ_COLOR_MODE_MONO, neutral_profile(), imaging_config(0, 1));
    Frame frame(8, 4, 8);
    frame.fill(100);
    run_frame(frame);
    Frame reference(8, 4, 8);
    reference.fill(30);
    pipeline->set_black_reference(reference.bytes.data());
    pipeline->setup_ippl(KZ_COLOR_MODE_MONO, 0);
    run_pass();
    // Without a fetch the raw image keeps the previous result: 100 - 30 = 70 after the first of
    // these passes, 70 - 30 = 40 after the second.
    run_pass();
    EXPECT_EQ(sink.count(), 3u);
    EXPECT_EQ(ctx().imgRaw.data[0], 40);  // subtracted twice, in place
}

// ---------------------------------------------------------------------------
// Fetch stages

TEST_F(PipelineTest, RegularFetchOutsideLiveDisplayEndsThePassWithoutAFrame) {
    bind(8, 4, 8, KZ_COLOR_MODE_MONO, neutral_profile());
    run_pass(static_cast<KZResult>(KZ_IPPL_PASS_ENDED));
    db.m_NewFrameEvent.SetEvent();  // a stray wake-up brings no frame either
    run_pass(static_cast<KZResult>(KZ_IPPL_PASS_ENDED));
    // The index stays where it was, so a wake-up without a flagged frame does not switch buffers.
    EXPECT_EQ(db.m_nIndex, 0);
    EXPECT_EQ(sink.count(), 0u);
}

TEST_F(PipelineTest, TwoHandOversBeforeAFetchGiveTheNewerFrame) {
    bind(8, 4, 8, KZ_COLOR_MODE_MONO, neutral_profile());
    Frame older(8, 4, 8), newer(8, 4, 8);
    older.fill(1);
    newer.fill(2);
    hand_over(db, older);
    hand_over(db, newer);
    run_pass();
    // The older frame was replaced and not queued, so the second pass has nothing left to fetch.
    run_pass(static_cast<KZResult>(KZ_IPPL_PASS_ENDED));
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.notices()[0].shown, newer.bytes);
}

TEST_F(PipelineTest, DescrambleFetchRestoresTwelveBitSamples) {
    bind(4, 2, 12, KZ_COLOR_MODE_MONO, neutral_profile());
    // bind has already chosen the regular fetch, so the chain must be built again for the flag to
    // take effect.
    db.m_bDescramble12b = 1;
    testing::internal::CaptureStdout();
    pipeline->setup_ippl(KZ_COLOR_MODE_MONO, 1);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Adding descramble\n");

    Frame frame(4, 2, 12);
    // Words above 0x0FFF are first limited to 0x0FFF. Then the low byte moves up four bits and the
    // top nibble goes to the bottom: 0x0AB5 becomes 0x0B50 + 0x000A = 0x0B5A.
    const std::uint16_t delivered[8] = {0x0AB5, 0x1000, 0xFFFF, 0x0FFF, 0x0000, 0x00FF, 0x0F00, 0x0123};
    const std::uint16_t restored[8] = {0x0B5A, 0x0FFF, 0x0FFF, 0x0FFF, 0x0000, 0x0FF0, 0x000F, 0x0231};
    std::memcpy(frame.words(), delivered, sizeof delivered);
    hand_over(db, frame);
    run_pass();
    const auto* raw = reinterpret_cast<const std::uint16_t*>(ctx().imgRaw.data);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(raw[i], restored[i]) << "word " << i;
    ASSERT_EQ(sink.count(), 1u);

    // Without a new frame the pass ends before any other stage.
    db.m_NewFrameEvent.SetEvent();
    run_pass(static_cast<KZResult>(KZ_IPPL_PASS_ENDED));
    EXPECT_EQ(sink.count(), 1u);
}

// ---------------------------------------------------------------------------
// Deviant pixels

// Hot pixels on a grid four apart in a flat frame: every one sees a flat ring.
Frame hot_grid(int width, int height) {
    Frame frame(width, height, 12);
    frame.fill(100);
    // A margin of two pixels stays flat. A 16 x 16 frame gets hot pixels at 2, 6 and 10 in each
    // direction, 9 in all; a 1024 x 1024 frame gets 255 * 255 = 65025.
    for (int y = 2; y < height - 2; y += 4)
        for (int x = 2; x < width - 2; x += 4) frame.set(x, y, 4000);
    return frame;
}

TEST_F(PipelineTest, DetectionKeepsAtMostTheListsRoom) {
    const int w = 1024, h = 1024;
    // The configuration allows 100000 points and the frame offers 65025, both above the list's
    // 50000 entries, so the room in the list has to be the limit.
    bind(w, h, 12, KZ_COLOR_MODE_MONO, neutral_profile(), imaging_config(1, 0, 100000));
    // The camera configuration comes right after the list in the context, so writing past the last
    // entry would change it.
    const tagKZU_CameraConfig before = ctx().cameraConfig;
    run_frame(hot_grid(w, h));
    EXPECT_EQ(ctx().nDeviantPixels, 50000);
    EXPECT_EQ(std::memcmp(&ctx().cameraConfig, &before, sizeof before), 0);
    EXPECT_FALSE(ctx().bDetectDeviantPixels);
}

TEST_F(PipelineTest, DetectionRunsOncePerRequestAndCorrectionEveryPass) {
    // Correction is off and no detection is requested, so the first pass leaves the hot pixels
    // alone and the list empty.
    bind(16, 16, 12, KZ_COLOR_MODE_MONO, neutral_profile(), imaging_config(0));
    Frame frame = hot_grid(16, 16);
    run_frame(frame);
    EXPECT_EQ(ctx().nDeviantPixels, 0);

    // Detection on request while correction is off: that frame only.
    pipeline->op_detect_dpc();
    run_frame(frame);
    EXPECT_EQ(ctx().nDeviantPixels, 9);
    const auto* raw = reinterpret_cast<const std::uint16_t*>(ctx().imgRaw.data);
    EXPECT_EQ(raw[2 * 16 + 2], 100);
    // The request was used up by the previous pass, so the same hot pixel now stays at 4000.
    run_frame(frame);
    // The pointer is read again after each pass because the raw image may now lie in the other
    // frame buffer.
    raw = reinterpret_cast<const std::uint16_t*>(ctx().imgRaw.data);
    EXPECT_EQ(raw[2 * 16 + 2], 4000);

    // Correction on: the list of the last detection repairs every frame.
    tagKZU_ImagingConfig config = ctx().imagingConfig;
    config.dpcEnable = 1;
    // Switching correction on also requests one detection. The first pass below renews the list,
    // and the second only applies it.
    pipeline->set_imaging_config(config);
    run_frame(frame);
    run_frame(frame);
    raw = reinterpret_cast<const std::uint16_t*>(ctx().imgRaw.data);
    EXPECT_EQ(raw[6 * 16 + 10], 100);
    // The new detection replaces the old list; adding to it would give 18.
    EXPECT_EQ(ctx().nDeviantPixels, 9);
}

// ---------------------------------------------------------------------------
// Colour

// A 12-bit RGGB chart: four coloured quadrants with a gradient, a hot pixel.
Frame colour_chart(int width, int height) {
    const unsigned patch[4][3] = {{2400, 1800, 900}, {600, 2200, 1300}, {1500, 1500, 3000}, {3200, 800, 400}};
    Frame frame(width, height, 12);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int quadrant = (y >= height / 2) * 2 + (x >= width / 2);
            // Red lies on even rows and columns, blue on odd rows and columns, and green on the
            // rest.
            const int channel = (y % 2 == 0 && x % 2 == 0) ? 0 : (y % 2 == 1 && x % 2 == 1) ? 2 : 1;
            frame.set(x, y, patch[quadrant][channel] + 8 * x + 4 * y);
        }
    }
    // For both chart sizes used, 32 x 24 and 16 x 8, this lands on a green site of the last
    // quadrant, far above its surroundings, so detection has something to find.
    frame.set(width - 6, height - 3, 4095);
    return frame;
}

tagKZU_ImagingProfile chart_profile() {
    // Nearly every factor differs from its neutral value, so a step that is left out or done in
    // another order changes the picture.
    tagKZU_ImagingProfile profile = neutral_profile(KZ_WB_GREY_WORLD);
    const float s[3][3] = {{1.1f, -0.05f, -0.05f}, {-0.1f, 1.2f, -0.1f}, {0.0f, -0.1f, 1.1f}};
    std::memcpy(profile.saturationMatrix, s, sizeof s);
    profile.saturationFactor = 1.3f;
    profile.rgbGains[0] = 1.1f;
    profile.rgbGains[2] = 1.4f;
    profile.globalGain = 1.05f;
    profile.globalOffset = 2;
    return profile;
}

TEST_F(PipelineTest, ColourPassMatchesTheLibraryChainRunByHand) {
    const int w = 32, h = 24;
    const tagKZU_ImagingProfile profile = chart_profile();
    bind(w, h, 12, KZ_COLOR_MODE_COLOR, profile, imaging_config(1, 1));
    Frame black(w, h, 12);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) black.set(x, y, 32 + (x + y) % 8);
    pipeline->set_black_reference(black.bytes.data());
    const Frame chart = colour_chart(w, h);
    // The order of the lines shows that the gains are derived before the colour processing that
    // uses them.
    EXPECT_EQ(run_frame(chart), "deriving wb parameters............\ndoing saturation............\n");

    // The same frame through the library, one call per step.
    Frame raw = chart;
    tagKZMonoImage rawImg = {w, h, 2 * w, 12, raw.bytes.data()};
    tagKZMonoImage blackImg = {w, h, 2 * w, 12, black.bytes.data()};
    ASSERT_EQ(KZ_SubtractBlackReference(&rawImg, &blackImg), KZ_SUCCESS);
    std::vector<tagKZPoint> points(50000);
    int count = 0;
    KZ_DeviantPixelDetection(&rawImg, KZ_DPC_ALGO_1, &count, points.data(), 50000);
    KZ_DeviantPixelCorrection(&rawImg, count, points.data());
    // The chart's hot pixel must be found, or the comparison would not exercise the correction.
    EXPECT_GE(count, 1);
    tagKZColorImage planar = {w, h, 0, 12, {}, 1};
    tagKZColorImage colour = {w, h, 0, 12, {}, 0};
    tagKZColorImage colour8 = {w, h, 0, 8, {}, 0};
    ASSERT_EQ(KZ_AllocColorImage(&planar), KZ_SUCCESS);
    ASSERT_EQ(KZ_AllocColorImage(&colour), KZ_SUCCESS);
    ASSERT_EQ(KZ_AllocColorImage(&colour8), KZ_SUCCESS);
    KZ_BayerToRGBP3(&rawImg, &planar, KZ_BAYER_PHASE_2, KZ_BAYER_BILINEAR);
    KZ_ConvertRGBP3ToC3(&planar, &colour);
    float gains[3] = {1, 1, 1};
    // The gains are derived from the interpolated image here and handed to KZ_ColorProcessing
    // below with KZ_WB_NONE, so that it applies them without deriving its own.
    KZ_CalculateAutoWhiteBalance(&colour, gains, KZ_WB_GREY_WORLD);
    float v[9], m[9];
    KZ_BuildColorMatrix(profile.saturationFactor, v);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[3 * r + c] = profile.saturationMatrix[r][0] * v[c] + profile.saturationMatrix[r][1] * v[3 + c] +
                           profile.saturationMatrix[r][2] * v[6 + c];
    KZ_ColorProcessing(&colour, nullptr, m, profile.rgbGains, profile.globalGain, profile.globalOffset, gains,
                       KZ_WB_NONE);
    // Reduction comes first because the bitmap takes 8-bit samples; the swap then works in place
    // and gives the blue, green, red order of a bitmap.
    KZ_BitReduction_Color(&colour, &colour8, 0);
    KZ_SwapBR(&colour8, nullptr);

    ASSERT_EQ(sink.count(), 1u);
    const std::vector<std::uint8_t> shown = sink.notices()[0].shown;
    // Bitmap rows are rounded up to whole 32-bit words: 24 * 32 = 768 bits, and 799 / 32 * 4 = 96
    // bytes.
    const int row = (24 * w + 31) / 32 * 4;
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(row * h));
    ASSERT_EQ(colour8.pitch, row);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 3 * w; ++x)
            ASSERT_EQ(shown[y * row + x], colour8.planes[0][y * row + x])
                << "pixel (" << x / 3 << ", " << y << ") channel " << x % 3;

    // The derived gains are the pipeline's and the camera profile's.
    tagKZIpplConfig snapshot{};
    pipeline->get_ippl_config(snapshot);
    // The pipeline writes derived gains to the camera profile, so reading it takes this lock. The
    // checks inside are EXPECTs because an ASSERT would leave the test with the lock still held.
    CKZImagingPipeline::lock_camera_profile();
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(snapshot.wbGains[k], gains[k]) << "channel " << k;
        EXPECT_FLOAT_EQ(cameraProfile.whiteBalanceGains[k], gains[k]) << "channel " << k;
    }
    CKZImagingPipeline::unlock_camera_profile();
    EXPECT_EQ(ctx().dib.pixels, ctx().imgColor8.planes[0]);

    KZ_FreeColorImage(&planar);
    KZ_FreeColorImage(&colour);
    KZ_FreeColorImage(&colour8);
}

TEST_F(PipelineTest, HeldGainsStayAndSkipTheDerivation) {
    bind(16, 8, 12, KZ_COLOR_MODE_COLOR, neutral_profile(KZ_WB_GREY_WORLD));
    Frame chart = colour_chart(16, 8);
    run_frame(chart);
    tagKZIpplConfig first{};
    pipeline->get_ippl_config(first);

    pipeline->op_hold_wb_gain(1);
    // A value that no derivation would give, so any write to the camera profile during the held
    // pass shows.
    cameraProfile.whiteBalanceGains[0] = 9.0f;
    // Even rows and columns are the red sites, so deriving again would raise the red gain clearly.
    for (int y = 0; y < 8; y += 2)
        for (int x = 0; x < 16; x += 2) chart.set(x, y, 100);  // a much less red frame
    EXPECT_EQ(run_frame(chart), "doing saturation............\n");
    tagKZIpplConfig held{};
    pipeline->get_ippl_config(held);
    EXPECT_EQ(std::memcmp(held.wbGains, first.wbGains, sizeof held.wbGains), 0);
    EXPECT_FLOAT_EQ(cameraProfile.whiteBalanceGains[0], 9.0f);
}

TEST_F(PipelineTest, WithoutSaturationOnlyTheWhiteBalanceGainsApply) {
    tagKZU_ImagingProfile profile = neutral_profile(KZ_WB_NONE);
    profile.whiteBalanceGains[0] = 2.0f;
    profile.globalOffset = 50;  // would show if the full processing ran
    bind(8, 8, 8, KZ_COLOR_MODE_COLOR, profile);
    pipeline->op_enable_saturation(0);
    // A flat frame stays at 60 through the interpolation, so only the gains can change it: 60 * 2
    // = 120 for red. The full processing would also have added the offset of 50.
    Frame frame(8, 8, 8);
    frame.fill(60);
    EXPECT_EQ(run_frame(frame), "");
    // Blue, green, red after the swap; red doubled.
    const std::uint8_t* p = ctx().dib.pixels + 3 * ctx().imgColor.pitch + 3 * 3;
    EXPECT_EQ(p[0], 60);
    EXPECT_EQ(p[1], 60);
    EXPECT_EQ(p[2], 120);
    EXPECT_EQ(ctx().dib.pixels, ctx().imgColor.planes[0]);
}

TEST_F(PipelineTest, WhiteBalanceStageDerivesWithoutTouchingTheCameraProfile) {
    bind(16, 8, 12, KZ_COLOR_MODE_COLOR, neutral_profile(KZ_WB_GREY_WORLD));
    run_frame(colour_chart(16, 8));
    tagKZIpplConfig derived{};
    pipeline->get_ippl_config(derived);
    EXPECT_GT(derived.wbGains[2], 1.0f);

    // The two planted values differ, so the checks tell apart what the stage writes to the context
    // and what it leaves in the camera profile.
    pipeline->m_Context.wbGains[2] = 7.0f;
    cameraProfile.whiteBalanceGains[2] = 5.0f;
    testing::internal::CaptureStdout();
    // The stage is called by itself on the images left by the last pass. It replaces the gain of 7
    // instead of multiplying it, and prints nothing, unlike the derivation within a pass.
    EXPECT_EQ(CKZImagingPipeline::ippl_func_white_balance(&pipeline->m_Context), KZ_SUCCESS);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Derived anew from the colour image (already balanced by the pass).
    EXPECT_NEAR(ctx().wbGains[2], 1.0f, 0.1f);
    EXPECT_FLOAT_EQ(cameraProfile.whiteBalanceGains[2], 5.0f);
}

// ---------------------------------------------------------------------------
// Saves

TEST_F(PipelineTest, SavesBeforeTheFirstFrameFail) {
    // The BMP writer judges a mono raw frame's depth before its pixels, so a
    // 12-bit one is refused as at any other time.
    const struct Case {
        KZColorMode mode;
        int depth;
        KZResult bmp;
    } kCases[] = {
        {KZ_COLOR_MODE_COLOR, 8, KZ_FAILURE},
        {KZ_COLOR_MODE_COLOR, 12, KZ_FAILURE},
        {KZ_COLOR_MODE_MONO, 8, KZ_FAILURE},
        {KZ_COLOR_MODE_MONO, 12, KZ_ERR_BIT_DEPTH},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", depth " << c.depth);
        // Each case starts the same pipeline anew, which leaves the raw image without pixels until
        // a fetch.
        bind(8, 4, c.depth, c.mode, neutral_profile());
        EXPECT_EQ(pipeline->save_bin_file(TempFile("none.bin").c_str()), KZ_FAILURE);
        EXPECT_EQ(pipeline->save_bmp_file(TempFile("none.bmp").c_str()), c.bmp);
        // A null path is refused before the depth is looked at, so 12-bit mono gives KZ_FAILURE
        // here too.
        EXPECT_EQ(pipeline->save_bmp_file(nullptr), KZ_FAILURE);
    }
}

TEST_F(PipelineTest, SavesWriteTheRawFrameAndTheColourImage) {
    bind(8, 4, 12, KZ_COLOR_MODE_COLOR, neutral_profile());
    Frame frame(8, 4, 12);
    frame.fill(1234);
    run_frame(frame);

    const TempFile bin("frame.bin");
    EXPECT_EQ(pipeline->save_bin_file(bin.c_str()), KZ_SUCCESS);
    // The file holds the raw samples alone, without a header; the flat frame passes through the
    // chain unchanged.
    EXPECT_EQ(read_file(bin.path), std::string(frame.bytes.begin(), frame.bytes.end()));
    EXPECT_EQ(pipeline->save_bin_file("/nonexistent-folder/frame.bin"), KZ_FAILURE);

    const TempFile bmp("frame.bmp");
    EXPECT_EQ(pipeline->save_bmp_file(bmp.c_str()), KZ_SUCCESS);
    // 54 bytes are the file header of 14 and the info header of 40. The 4 rows of 8 pixels take 24
    // bytes each and need no padding, 150 bytes in all.
    EXPECT_EQ(read_file(bmp.path).size(), 54u + 4u * 24u);
}

TEST_F(PipelineTest, CopySharesImagesAndContext) {
    bind(8, 4, 12, KZ_COLOR_MODE_COLOR, neutral_profile());
    // The copy holds the same image pointers and not images of its own. It is destroyed at the end
    // of the test body, before TearDown calls exit on the original.
    const CKZImagingPipeline copy(*pipeline);
    EXPECT_EQ(copy.get_ippl_context()->imgColor.planes[0], ctx().imgColor.planes[0]);
    EXPECT_EQ(copy.get_ippl_context()->pDualBuffer, &db);
    EXPECT_EQ(copy.m_nState.load(), pipeline->m_nState.load());
}

}  // namespace
