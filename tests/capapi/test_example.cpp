// Runs the sample application (examples/kz_capture.cpp) in folders of its own: its files, bitmaps that decode, and failures named by their codes.
#include "bmp_decoder.h"
#include "image_test_files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using kztest::decode_bmp;
using kztest::read_whole_file;
using kztest::ScratchDir;

#ifdef KZ_CAPTURE_EXAMPLE

// The example with its Settings folder in a folder of its own, as
// scripts/demo.sh runs it. No dialog may open: the run has no display.
class ExampleRun {
public:
    ExampleRun() {
        m_folder = std::filesystem::canonical(m_dir.file("."));
        std::filesystem::copy(KZ_EXAMPLE_SETTINGS, m_folder / "Settings");
        std::filesystem::create_directory(m_folder / "out");
    }

    std::filesystem::path folder() const { return m_folder; }
    std::filesystem::path output(const char* name) const { return m_folder / "out" / name; }

    // The exit status of the example run with these arguments.
    int run(const std::string& arguments) {
        const std::string command = "cd '" + m_folder.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY '" +
                                    KZ_CAPTURE_EXAMPLE + "' --out out " + arguments + " >stdout.txt 2>stderr.txt";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string text(const char* name) const {
        const std::vector<std::uint8_t> bytes = read_whole_file((m_folder / name).string());
        return std::string(bytes.begin(), bytes.end());
    }

private:
    ScratchDir m_dir;
    std::filesystem::path m_folder;
};

// The colour camera of the simulated bus sees eight colour bars over the
// top three quarters of its 1280 x 1024 sensor and a grey ramp below.
void expect_colour_bars(const kztest::DecodedBmp& image) {
    ASSERT_EQ(image.width, 1280);
    ASSERT_EQ(image.height, 1024);
    struct Probe {
        const char* bar;
        int x;
        std::vector<bool> lit;  // red, green, blue
    } const kProbes[] = {
        {"white", 80, {true, true, true}},     {"yellow", 240, {true, true, false}},
        {"cyan", 400, {false, true, true}},    {"green", 560, {false, true, false}},
        {"magenta", 720, {true, false, true}}, {"red", 880, {true, false, false}},
        {"blue", 1040, {false, false, true}},  {"black", 1200, {false, false, false}},
    };
    for (const Probe& probe : kProbes) {
        const std::vector<int> rgb = image.at(probe.x, 300);
        for (int c = 0; c < 3; ++c) {
            if (probe.lit[c]) {
                EXPECT_GT(rgb[c], 160) << probe.bar << ", channel " << c;
            } else {
                EXPECT_LT(rgb[c], 60) << probe.bar << ", channel " << c;
            }
        }
    }
}

struct SuccessCase {
    const char* name;
    const char* arguments;
};

const SuccessCase kSuccessCases[] = {
    {"configuration read by the example", "--frames 3"},
    {"configuration read by the capture", "--frames 2 --no-config"},
};

TEST(CaptureExample, WritesTheLastBitmapTheRawFrameAndItsReplay) {
    for (const SuccessCase& c : kSuccessCases) {
        SCOPED_TRACE(c.name);
        ExampleRun run;
        ASSERT_EQ(run.run(c.arguments), 0) << run.text("stdout.txt") << run.text("stderr.txt");
        EXPECT_EQ(run.text("stderr.txt"), "");

        const kztest::DecodedBmp last = decode_bmp(run.output("kz_capture_last.bmp").string());
        expect_colour_bars(last);
        // 1280 x 1024 samples of two bytes, no header.
        EXPECT_EQ(std::filesystem::file_size(run.output("kz_capture_frame.bin")), 1280u * 1024u * 2u);
        // Replayed with the same profile, the frame shows as it was captured.
        const kztest::DecodedBmp replay = decode_bmp(run.output("kz_capture_replay.bmp").string());
        EXPECT_EQ(replay.width, last.width);
        EXPECT_EQ(replay.height, last.height);
        EXPECT_TRUE(replay.rgb == last.rgb) << "the replay differs from the capture";
        EXPECT_TRUE(std::filesystem::exists(run.output("kz_capture.log")));
    }
}

struct FailureCase {
    const char* name;
    const char* arguments;
    const char* removed;  // from the run's folder, or null
    int status;
    const char* message;  // expected on standard error
};

const FailureCase kFailureCases[] = {
    {"missing configuration file", "--config no-such.cfg", nullptr, 1,
     "kz_capture: KZ_ReadConfig failed: -51 KZ_ERR_FILE (a file cannot be opened, created, mapped or read)\n"},
    {"no startup file for the replay", "--frames 1", "Settings/startup.cfg", 1, "kz_capture: cannot read "},
    {"bad frame count", "--frames 0", nullptr, 2, "usage: kz_capture"},
    {"unknown option", "--colour", nullptr, 2, "usage: kz_capture"},
};

TEST(CaptureExample, FailuresEndWithTheCodesNameAndMeaning) {
    for (const FailureCase& c : kFailureCases) {
        SCOPED_TRACE(c.name);
        ExampleRun run;
        if (c.removed != nullptr) std::filesystem::remove(run.folder() / c.removed);
        EXPECT_EQ(run.run(c.arguments), c.status) << run.text("stdout.txt");
        EXPECT_NE(run.text("stderr.txt").find(c.message), std::string::npos) << run.text("stderr.txt");
    }
}

#else

TEST(CaptureExample, WritesTheLastBitmapTheRawFrameAndItsReplay) {
    GTEST_SKIP() << "the examples are not built (KZSDK_BUILD_EXAMPLES is off)";
}

#endif

}  // namespace
