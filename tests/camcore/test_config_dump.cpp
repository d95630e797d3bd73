// Tests of the configuration dumps, compared as whole texts.
#include "kzconfigdump.h"

#include "default_profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <latch>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

// Runs one dump into a temporary file and returns what reached the file.
template <typename Dump>
std::string capture(Dump dump) {
    // The stream belongs to this function. If it cannot be made, the test is marked as failed and
    // the empty text makes the caller's comparison fail too.
    FILE* stream = std::tmpfile();
    if (stream == nullptr) {
        ADD_FAILURE() << "tmpfile failed";
        return {};
    }
    dump(stream);
    // Read the descriptor, not the stream: only what the dump flushed is there.
    std::string text;
    char buffer[256];
    ssize_t n;
    // The offset is the number of bytes read so far, so each read goes on where the last ended;
    // 600 bytes arrive as 256, 256 and 88. The loop ends on 0 at the end of the file or on -1
    // after an error.
    while ((n = ::pread(::fileno(stream), buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0) {
        text.append(buffer, static_cast<size_t>(n));
    }
    // Closing comes after reading, since fclose would write out whatever the dump left in the
    // buffer and hide a missing flush.
    std::fclose(stream);
    return text;
}

using kztest::default_profile;

// Enumerations print as plain numbers and the matrix takes three lines, which makes twelve lines
// in all. The concurrent test below relies on that count.
TEST(ConfigDump, DefaultImagingProfile) {
    const tagKZU_ImagingProfile profile = default_profile();
    EXPECT_EQ(capture([&](FILE* s) { KZU_PrintImagingProfile(profile, s); }),
              "  DESCRIPTION       = Default\n"
              "  SATURATION MATRIX =  1.000  0.000  0.000\n"
              "                    =  0.000  1.000  0.000\n"
              "                    =  0.000  0.000  1.000\n"
              "  SATURATION FACTOR =  1.000\n"
              "  WHITE BALANCE     =  1.000  1.000  1.000\n"
              "  GLOBAL GAIN       =  1.000\n"
              "  RGB GAIN          =  1.000  1.000  1.000\n"
              "  GLOBAL OFFSET     = 0\n"
              "  BAYER PHASE       = 0\n"
              "  BAYER INTERP      = 0\n"
              "  WHITE BAL ALGO    = 0\n");
}

// Numbers fill at least six columns with three decimals. 12.3456 rounds to 12.346, 0.0005 to
// 0.001, and 100.5 needs seven columns, so it pushes the rest of its line to the right instead of
// being cut.
TEST(ConfigDump, ImagingProfileWithFullDescriptionAndWideValues) {
    tagKZU_ImagingProfile profile{};
    const std::string name(63, 'x');
    // 63 letters and the terminator fill the 64 bytes exactly, the longest description that still
    // ends in a terminator.
    std::memcpy(profile.description, name.c_str(), 64);
    const float matrix[9] = {1.5f, -0.25f, -0.25f, -0.125f, 1.25f, -0.125f, 0.0f, -0.5f, 1.5f};
    std::memcpy(profile.saturationMatrix, matrix, sizeof matrix);
    profile.saturationFactor = 12.3456f;
    profile.whiteBalanceGains[0] = 100.5f;
    profile.whiteBalanceGains[1] = 1.0f;
    profile.whiteBalanceGains[2] = 2.25f;
    profile.globalGain = 100.5f;
    profile.rgbGains[0] = 0.5f;
    profile.rgbGains[1] = 0.0005f;
    profile.rgbGains[2] = -3.0f;
    profile.globalOffset = -12;
    profile.bayerPhase = KZ_BAYER_PHASE_3;
    profile.bayerInterpAlgo = KZ_BAYER_BILINEAR;
    profile.whiteBalanceAlgo = KZ_WB_MID_RANGE;
    EXPECT_EQ(capture([&](FILE* s) { KZU_PrintImagingProfile(profile, s); }),
              "  DESCRIPTION       = " + name +
                  "\n"
                  "  SATURATION MATRIX =  1.500 -0.250 -0.250\n"
                  "                    = -0.125  1.250 -0.125\n"
                  "                    =  0.000 -0.500  1.500\n"
                  "  SATURATION FACTOR = 12.346\n"
                  "  WHITE BALANCE     = 100.500  1.000  2.250\n"
                  "  GLOBAL GAIN       = 100.500\n"
                  "  RGB GAIN          =  0.500  0.001 -3.000\n"
                  "  GLOBAL OFFSET     = -12\n"
                  "  BAYER PHASE       = 3\n"
                  "  BAYER INTERP      = 1\n"
                  "  WHITE BAL ALGO    = 2\n");
}

// With all 64 bytes set to 'y' there is no terminator, so the dump has to limit itself to the
// array's length. Reading on would add bytes of the next member to the first line.
TEST(ConfigDump, DescriptionWithoutTerminatorStopsAtTheArray) {
    tagKZU_ImagingProfile profile = default_profile();
    std::memset(profile.description, 'y', sizeof profile.description);
    const std::string text = capture([&](FILE* s) { KZU_PrintImagingProfile(profile, s); });
    EXPECT_EQ(text.substr(0, text.find('\n')), "  DESCRIPTION       = " + std::string(64, 'y'));
}

TEST(ConfigDump, CameraConfigShowsNineteenLinesWithoutFormatDetails) {
    tagKZU_CameraConfig config{};
    // Every member gets a distinct value; the ones left out of the dump
    // (subsample, window mode, origin, colour space, gamma) must not appear.
    int members[31];
    for (int i = 0; i < 31; ++i) {
        // The value tells the position: member 8, the clock index, holds 108. In the expected text
        // 103 to 107 and 130 are absent, which are the members left out.
        members[i] = 100 + i;
    }
    // Ties the 31 values to the record's size, so adding a member stops the build until this test
    // is brought up to date.
    static_assert(sizeof members == sizeof config);
    std::memcpy(&config, members, sizeof config);
    EXPECT_EQ(capture([&](FILE* s) { KZU_PrintCameraConfig(config, s); }),
              "  CAMIF              = 100 101 102\n"
              "  CLOCK INDEX        = 108\n"
              "  GLOBAL GAIN        = 109\n"
              "  RGGB GAIN          = 110 111 112 113\n"
              "  GAIN SELECTION     = 114\n"
              "  BLACK OFFSET       = 115\n"
              "  TB RANGE           = 116\n"
              "  EXPOSURE VALUE     = 117\n"
              "  FRAME TIME         = 118\n"
              "  COLUMN OFFSET      = 119\n"
              "  VERT. BLANKING     = 120\n"
              "  HORI. BLANKING     = 121\n"
              "  Auto Mode          = 122\n"
              "  AEC BRI. TARGET    = 123\n"
              "  AEC BRI. BRACKET   = 124\n"
              "  FAST AEC THRESHOLD = 125 126\n"
              "  ARM TRIGGER        = 127\n"
              "  LIVE MD DRV. DELAY = 128\n"
              "  SHUTTER MODE       = 129\n");
}

TEST(ConfigDump, TopLevelImagingConfigAndRunStatus) {
    tagKZUCConfig config{};
    config.activeImagingProfile = 3;
    config.initVRUsed = 32;
    config.totalImagingProfiles = 16;
    // Sub-records are not part of the top-level dump.
    config.cameraConfig.width = 640;
    // A value set in a sub-record would show up as an additional line if the top-level dump went
    // into it.
    config.runStatus.verbose = 9;
    EXPECT_EQ(capture([&](FILE* s) { KZU_PrintTopLevelConfig(config, s); }),
              "  ACT. IMG PROF.    = 3\n"
              "  INIT VR USED      = 32\n"
              "  TOTAL IMG PROF.   = 16\n");

    const tagKZU_ImagingConfig imaging{1, 50000, KZ_DPC_ALGO_1, 0};
    EXPECT_EQ(capture([&](FILE* s) { KZU_PrintImagingConfig(imaging, s); }),
              "  DPC ENA           = 1\n"
              "  MAX DP NUM        = 50000\n"
              "  DPC ALGO          = 1\n"
              "  BALCK CORRECTION  = 0\n");

    // The negative delay checks that the number is printed as signed.
    const tagKZU_RunStatus status{KZ_COLOR_MODE_MONO, KZ_SNAP_MODE_SYNC, -5, 4};
    EXPECT_EQ(capture([&](FILE* s) { KZU_PrintRunStatus(status, s); }),
              "  COLOR MODE         = 1\n"
              "  SNAP MODE          = 0\n"
              "  SNAP DELAY         = -5\n"
              "  VERBOSE            = 4\n");
}

// Two threads dumping to one stream at once: every line arrives whole.
TEST(ConfigDump, LinesOfConcurrentDumpsStayWhole) {
    tagKZU_CameraConfig camera{};
    camera.width = 1111111;
    camera.exposureValue = 2222222;
    const tagKZU_ImagingProfile profile = default_profile();
    // Each dump first runs alone, and its lines become the set of valid lines. A line mixed from
    // both dumps, or cut in two, will not be found in that set.
    const std::string cameraText = capture([&](FILE* s) { KZU_PrintCameraConfig(camera, s); });
    const std::string profileText = capture([&](FILE* s) { KZU_PrintImagingProfile(profile, s); });
    std::set<std::string> lines;
    for (const std::string* text : {&cameraText, &profileText}) {
        std::istringstream in(*text);
        for (std::string line; std::getline(in, line);) {
            lines.insert(line);
        }
    }

    constexpr int kRounds = 500;
    const std::string text = capture([&](FILE* s) {
        // Both threads wait here until the other has arrived, so that their loops overlap instead
        // of running one after the other.
        std::latch start(2);
        std::thread cameraWriter([&] {
            start.arrive_and_wait();
            for (int i = 0; i < kRounds; ++i) {
                KZU_PrintCameraConfig(camera, s);
            }
        });
        std::thread profileWriter([&] {
            start.arrive_and_wait();
            for (int i = 0; i < kRounds; ++i) {
                KZU_PrintImagingProfile(profile, s);
            }
        });
        // Both writers have to be finished before this lambda returns, because capture reads and
        // closes the stream right afterwards.
        cameraWriter.join();
        profileWriter.join();
    });
    // The total size catches lost or doubled text. The order of lines is left open, since whole
    // lines of the two dumps may alternate.
    EXPECT_EQ(text.size(), kRounds * (cameraText.size() + profileText.size()));
    std::istringstream in(text);
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        // A set holds a line at most once, so count gives 1 for a known line and 0 for a torn one.
        ASSERT_EQ(lines.count(line), 1u) << "line " << lineNumber << " is torn: \"" << line << "\"";
    }
    // 19 camera lines and 12 profile lines per round give 500 * 31 = 15500 lines.
    EXPECT_EQ(lineNumber, kRounds * (19 + 12));
}

// There is no expectation to check: the test passes when all five print functions return from a
// null stream without crashing.
TEST(ConfigDump, NullStreamWritesNothing) {
    const tagKZUCConfig config{};
    KZU_PrintTopLevelConfig(config, nullptr);
    KZU_PrintCameraConfig(config.cameraConfig, nullptr);
    KZU_PrintImagingConfig(config.imagingConfig, nullptr);
    KZU_PrintRunStatus(config.runStatus, nullptr);
    KZU_PrintImagingProfile(config.imagingProfiles[0], nullptr);
}

}  // namespace
