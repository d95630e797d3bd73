// Frames of the virtual cameras against a plain reference of the documented scene model.
#include "sim_fixture.h"

#include <algorithm>
#include <set>
#include <utility>

namespace {

// The scene model written out pixel by pixel, as the control header states
// it; no noise and no defects.
struct Reference {
    // An aggregate filled by position in SnapMatchesTheSceneModel, so reordering these fields
    // silently changes what each value there means.
    int sensorWidth, sensorHeight, color, phase, scene;
    int originX, originY, step;
    long long exposure, reference, gain, unity;
    int rgb[3];

    // Takes sensor coordinates, not frame coordinates, so an odd origin changes the colour of a
    // frame position. In phase 0 with origin 3, 5 the first sample is at odd row and odd column:
    // red instead of blue.
    static int site(int phase, int sy, int sx) {
        // [phase][row parity][column parity]: 0 red, 1 green, 2 blue.
        static const int table[4][2][2] = {{{2, 1}, {1, 0}}, {{1, 2}, {0, 1}}, {{0, 1}, {1, 2}}, {{1, 0}, {2, 1}}};
        return table[phase][sy & 1][sx & 1];
    }

    int sample(int x, int y, int depth) const {
        // Samples are taken in neighbouring pairs and the step applies between pairs, which keeps
        // the mosaic intact. With origin 2 and step 3, x = 0, 1, 2, 3 reads columns 2, 3, 8, 9.
        // Past the edge the column wraps: from origin 30 on 32 columns, x = 2 reads column 0.
        const int sx = static_cast<int>((originX + (x / 2) * 2LL * step + (x & 1)) % sensorWidth);
        const int sy = static_cast<int>((originY + (y / 2) * 2LL * step + (y & 1)) % sensorHeight);
        // Scene level of each colour as num / den.
        long long num[3];
        // Levels stay fractions until the last line, so the only rounding is the one at the end.
        long long den = 1;
        if (scene == KZSIM_SCENE_FLAT) {
            num[0] = num[1] = num[2] = 1;
            den = 2;
        } else if (scene == KZSIM_SCENE_RAMP || sy >= sensorHeight * 3 / 4) {
            // Reached for the ramp scene and also for the bottom quarter of the others, which on
            // 24 rows starts at row 18. The level runs from 0 to 31/31 over 32 columns; a
            // one-column sensor gets 0 over 1 to avoid dividing by zero.
            num[0] = num[1] = num[2] = sensorWidth > 1 ? sx : 0;
            den = sensorWidth > 1 ? sensorWidth - 1 : 1;
        } else {
            static const int bars[8][3] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0},
                                           {1, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}};
            // Eight equal bars: on 32 columns each is 4 wide, so column 5 gives 40 / 32 = 1, the
            // second bar. Since sx is below sensorWidth, the index stays at 7 or less.
            const int* bar = bars[sx * 8 / sensorWidth];
            for (int c = 0; c < 3; ++c) {
                num[c] = bar[c];
            }
        }
        long long levelNum;
        long long levelDen = den;
        long long channelGain = 64;
        if (color) {
            const int c = site(phase, sy, sx);
            levelNum = num[c];
            // 64 stands for a factor of one, so an RGB gain of 64 doubles the channel and -32
            // halves it.
            channelGain = 64 + rgb[c];
        } else {
            // A monochrome sample weighs the three colours; the weights sum to 1000, which the
            // denominator takes up. RGB gains do not apply here, and channelGain stays at 64.
            levelNum = 299 * num[0] + 587 * num[1] + 114 * num[2];
            levelDen = den * 1000;
        }
        // Full scene brightness at reference exposure and unity gain lands near half of the range,
        // so roughly a doubling fits before samples clip at full.
        const long long white = depth == 8 ? 128 : 2048;
        const long long full = depth == 8 ? 255 : 4095;
        // Both products are formed whole in 128 bits, which leaves ample room for the many factors
        // and keeps the division exact up to its rounding.
        const __int128 n = static_cast<__int128>(levelNum) * white * exposure * (64 + gain) * channelGain;
        const __int128 d = static_cast<__int128>(levelDen) * reference * (64 + unity) * 64;
        // Adding half the divisor rounds to nearest, and the clip comes after that. A cyan bar in
        // monochrome at 8 bits is 701 * 128 / 1000 = 89.728 and gives 90, where plain truncation
        // would give 89.
        return static_cast<int>(std::min<__int128>((2 * n + d) / (2 * d), full));
    }
};

// i counts samples, not bytes. Any depth other than 8, including -12, is read as two bytes with
// the low one first: 0x00, 0x08 is 2048.
int read_sample(const BYTE* frame, long long i, int depth) {
    return depth == 8 ? frame[i] : (frame[2 * i] | (frame[2 * i + 1] << 8));
}

struct FrameCase {
    const char* what;
    int model;  // odd: monochrome, even: colour
    int phase;
    int scene;
    int depth;
    int originX, originY;  // programmed through the window
    int subsample;
    int exposure, gain;
    int rgb[3];
    // The size of the snap, which may exceed the window and even the sensor, as the wrapping row
    // does with 40 x 30 on 32 x 24.
    int width, height;
};

// Phases 0 to 3 must follow the table in Reference::site. In the exposure and gain row the factor
// is 1.5 * 96 / 64 = 2.25, so full brightness at 12 bits would be 4608 and clips at 4095. The
// clipped row multiplies by 4 * 2 = 8, from 128 to 1024, held at 255.
const FrameCase kFrameCases[] = {
    {"colour bars BGGR", 8, 0, KZSIM_SCENE_BARS, 8, 0, 0, 1, 1000, 0, {0, 0, 0}, 32, 24},
    {"colour bars GBRG", 8, 1, KZSIM_SCENE_BARS, 8, 0, 0, 1, 1000, 0, {0, 0, 0}, 32, 24},
    {"colour bars RGGB", 8, 2, KZSIM_SCENE_BARS, 12, 0, 0, 1, 1000, 0, {0, 0, 0}, 32, 24},
    {"colour bars GRBG", 8, 3, KZSIM_SCENE_BARS, 12, 0, 0, 1, 1000, 0, {0, 0, 0}, 32, 24},
    {"mono bars", 7, 0, KZSIM_SCENE_BARS, 8, 0, 0, 1, 1000, 0, {0, 0, 0}, 32, 24},
    {"mono ramp at 12 bits", 7, 0, KZSIM_SCENE_RAMP, 12, 0, 0, 1, 1000, 0, {0, 0, 0}, 32, 24},
    {"flat at -12", 7, 0, KZSIM_SCENE_FLAT, -12, 0, 0, 1, 1000, 0, {0, 0, 0}, 16, 8},
    {"odd origin shifts the mosaic", 8, 0, KZSIM_SCENE_BARS, 8, 3, 5, 1, 1000, 0, {0, 0, 0}, 20, 14},
    {"subsampled by 2", 8, 2, KZSIM_SCENE_BARS, 8, 0, 0, 2, 1000, 0, {0, 0, 0}, 16, 12},
    {"subsampled by 3, off origin", 7, 0, KZSIM_SCENE_BARS, 12, 2, 1, 3, 1000, 0, {0, 0, 0}, 10, 8},
    {"exposure and gain", 8, 0, KZSIM_SCENE_BARS, 12, 0, 0, 1, 1500, 32, {0, 0, 0}, 32, 24},
    {"RGB gains", 8, 2, KZSIM_SCENE_RAMP, 12, 0, 0, 1, 1000, 0, {64, -32, 16}, 32, 24},
    {"clipped", 8, 0, KZSIM_SCENE_BARS, 8, 0, 0, 1, 4000, 64, {0, 0, 0}, 32, 24},
    {"window larger than the sensor wraps", 7, 0, KZSIM_SCENE_RAMP, 8, 30, 0, 1, 1000, 0, {0, 0, 0}, 40, 30},
};

class FrameTest : public SimBusTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameTest, SnapMatchesTheSceneModel) {
    const FrameCase& c = GetParam();
    tagKZSimCamera camera = small_camera(c.model, 32, 24);
    camera.bayerPhase = c.phase;
    camera.scene = c.scene;
    // With reference 1000 and unity gain 0, a row with exposure 1000 and gain 0 shows the scene
    // unscaled. The same two values are written out again in the Reference below and must change
    // together.
    camera.referenceExposure = 1000;
    camera.unityGain = 0;
    plug_open(4, camera);
    // The window runs from the row's origin to the sensor's last row and column, 23 and 31, and
    // also sets the exposure.
    ASSERT_EQ(KZ_InitWindowMode(4, c.originY, 23, c.originX, 31, 0, c.exposure), 0);
    ASSERT_EQ(KZ_SetGlobalGain(4, c.gain), 0);
    ASSERT_EQ(KZ_SetRGBGain(4, c.rgb[0], c.rgb[1], c.rgb[2]), 0);
    ASSERT_EQ(KZ_SetSubsampleMode(4, c.subsample), 0);
    const int bytesPerSample = c.depth == 8 ? 1 : 2;
    std::vector<BYTE> frame(static_cast<std::size_t>(c.width * c.height * bytesPerSample));
    int received = 0;
    ASSERT_EQ(KZ_SnapBulkImage(4, c.width, c.height, c.depth, frame.data(), &received), 0);
    ASSERT_EQ(received, static_cast<int>(frame.size()));

    const Reference ref{32,
                        24,
                        camera.color,
                        c.phase,
                        c.scene,
                        c.originX,
                        c.originY,
                        c.subsample,
                        c.exposure,
                        1000,
                        c.gain,
                        0,
                        {c.rgb[0], c.rgb[1], c.rgb[2]}};
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            // The first four samples of row 0 carry the frame number instead of the scene, so the
            // model cannot predict them.
            if (y == 0 && x < 4) {
                continue;  // the frame counter
            }
            const long long i = static_cast<long long>(y) * c.width + x;
            ASSERT_EQ(read_sample(frame.data(), i, c.depth), ref.sample(x, y, c.depth)) << "at x=" << x << " y=" << y;
        }
    }
    // The first snap after plugging has number 0.
    EXPECT_EQ(KZSim_ReadFrameCounter(frame.data(), c.depth, 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Scenes, FrameTest, ::testing::ValuesIn(kFrameCases),
                         [](const ::testing::TestParamInfo<FrameCase>& row) {
                             std::string name = row.param.what;
                             // Each character is replaced one for one, so "flat at -12" becomes
                             // "flat_at__12"; the descriptions must still differ after that.
                             std::replace_if(
                                 name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
                             return name;
                         });

using FrameFeatureTest = SimBusTest;

// The mean of a flat monochrome frame, counter excluded.
double flat_mean(int index, int depth) {
    // Sized for two bytes per sample, so that either depth fits.
    std::vector<BYTE> frame(16 * 12 * 2);
    int received = 0;
    EXPECT_EQ(KZ_SnapBulkImage(index, 16, 12, depth, frame.data(), &received), 0);
    double sum = 0;
    for (int i = 4; i < 16 * 12; ++i) {
        sum += read_sample(frame.data(), i, depth);
    }
    // 188 samples remain without the counter. When they are all equal the mean is exact, which
    // lets callers compare doubles for equality.
    return sum / (16 * 12 - 4);
}

TEST_F(FrameFeatureTest, BrightnessFollowsExposureAndGain) {
    tagKZSimCamera camera = small_camera(7);
    camera.scene = KZSIM_SCENE_FLAT;
    camera.referenceExposure = 800;
    camera.unityGain = 0x40;
    plug_open(4, camera);
    EXPECT_EQ(flat_mean(4, 8), 64.0) << "power on: half of white";
    EXPECT_EQ(flat_mean(4, 12), 1024.0);
    ASSERT_EQ(KZ_SetExposureValue(4, 1600), 0);
    EXPECT_EQ(flat_mean(4, 8), 128.0);
    // Gain counts from 64 below zero: (64 + 64 + 128) / (64 + 64) = 2, so 128 would become 256 and
    // clips at 255.
    ASSERT_EQ(KZ_SetGlobalGain(4, 0x40 + 128), 0);
    EXPECT_EQ(flat_mean(4, 8), 255.0) << "doubled once more and clipped";
    // The gain set above stays in force: 400 / 800 halves the level, the gain doubles it, and 1024
    // comes back.
    ASSERT_EQ(KZ_SetExposure(4, 400, 4, 400), 0);
    EXPECT_EQ(flat_mean(4, 12), 1024.0) << "a quarter of the exposure, twice the gain";
    ASSERT_EQ(KZ_InitWindowMode(4, 0, 11, 0, 15, 0, 0), 0);
    EXPECT_EQ(flat_mean(4, 8), 0.0) << "no exposure, no light";
}

TEST_F(FrameFeatureTest, NoiseStaysInBoundsAndIsFixedByTheFrameNumber) {
    tagKZSimCamera camera = small_camera(7);
    camera.scene = KZSIM_SCENE_FLAT;
    camera.noise = 3;
    plug_open(4, camera);
    for (int depth : {8, 12}) {
        SCOPED_TRACE(depth);
        // A 12-bit sample is 16 times as fine as an 8-bit one, so the noise of 3 may reach 48.
        const int bound = depth == 8 ? 3 : 48;
        const int level = depth == 8 ? 64 : 1024;
        std::vector<BYTE> a(16 * 12 * 2), b(16 * 12 * 2), again(16 * 12 * 2);
        ASSERT_EQ(KZSim_RenderFrame(4, 16, 12, depth, 0, 5, a.data()), 0);
        ASSERT_EQ(KZSim_RenderFrame(4, 16, 12, depth, 0, 6, b.data()), 0);
        ASSERT_EQ(KZSim_RenderFrame(4, 16, 12, depth, 0, 5, again.data()), 0);
        EXPECT_EQ(a, again) << "the same frame number gives the same frame";
        int differing = 0;
        for (int i = 4; i < 16 * 12; ++i) {
            const int v = read_sample(a.data(), i, depth);
            EXPECT_LE(std::abs(v - level), bound) << "sample " << i;
            differing += v != read_sample(b.data(), i, depth);
        }
        // Two frames may agree at some samples by chance, so only more than 96 of the 188 compared
        // are required to differ.
        EXPECT_GT(differing, 16 * 12 / 2) << "the next frame has new noise";
    }
}

TEST_F(FrameFeatureTest, HotAndDeadPixelsStayInPlace) {
    tagKZSimCamera camera = small_camera(7, 32, 24);
    // A flat scene sits near 64 at 8 bits, far from both ends, so 0 and 255 can be read as dead
    // and hot pixels.
    camera.scene = KZSIM_SCENE_FLAT;
    camera.hotPixels = 5;
    camera.deadPixels = 3;
    camera.seed = 11;
    plug_open(4, camera);
    std::set<std::pair<int, int>> positions[2];
    for (int n = 0; n < 2; ++n) {
        std::vector<BYTE> frame(32 * 24);
        int received = 0;
        ASSERT_EQ(KZ_SnapBulkImage(4, 32, 24, 8, frame.data(), &received), 0);
        int hot = 0, dead = 0;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 32; ++x) {
                const BYTE v = frame[static_cast<std::size_t>(y * 32 + x)];
                // Counter bytes can be 0 or 255 as well and would be miscounted as defects.
                if (y == 0 && x < 4) {
                    continue;
                }
                if (v == 255 || v == 0) {
                    EXPECT_NE(y, 0) << "no defect in row 0";
                    positions[n].insert({x, y});
                }
                hot += v == 255;
                dead += v == 0;
            }
        }
        EXPECT_EQ(hot, 5);
        EXPECT_EQ(dead, 3);
    }
    EXPECT_EQ(positions[0], positions[1]);
}

TEST_F(FrameFeatureTest, FramesCarryTheirNumber) {
    plug_open(4, small_camera(8));
    BYTE frame[16 * 12 * 2];
    int received = 0;
    // The middle snap uses 12 bits, which shows that the numbering runs on across a change of
    // depth.
    for (unsigned n = 0; n < 3; ++n) {
        ASSERT_EQ(KZ_SnapBulkImage(4, 16, 12, n == 1 ? 12 : 8, frame, &received), 0);
        EXPECT_EQ(KZSim_ReadFrameCounter(frame, n == 1 ? 12 : 8, 0), n);
    }
    EXPECT_EQ(device_state(4).frameCounter, 3u);

    struct Case {
        int depth;
        int rearranged;
    } cases[] = {{8, 0}, {8, 1}, {12, 0}, {12, 1}, {-12, 1}};
    for (const Case& c : cases) {
        // Four samples in one row are just enough for the counter, and the four bytes of this
        // number all differ, so a swapped order would show.
        ASSERT_EQ(KZSim_RenderFrame(4, 4, 1, c.depth, c.rearranged, 0x12345678u, frame), 0);
        EXPECT_EQ(KZSim_ReadFrameCounter(frame, c.depth, c.rearranged), 0x12345678u) << c.depth << " " << c.rearranged;
    }
}

TEST_F(FrameFeatureTest, ReferenceRenderChecksItsArguments) {
    BYTE frame[16];
    EXPECT_EQ(KZSim_RenderFrame(9, 4, 4, 8, 0, 0, frame), KZUSB_FAILURE) << "empty index";
    EXPECT_EQ(KZSim_RenderFrame(0, 0, 4, 8, 0, 0, frame), KZUSB_FAILURE);
    EXPECT_EQ(KZSim_RenderFrame(0, 4, 4, 8, 0, 0, nullptr), KZUSB_FAILURE);
    // A null frame also reads as 0, the number of a real first frame, so the result alone does not
    // tell the two apart.
    EXPECT_EQ(KZSim_ReadFrameCounter(nullptr, 8, 0), 0u);
}

}  // namespace
