// Tests of the configuration file reader: small files against whole records,
// hostile input, and the log it writes.
#include "kzreader.h"

#include "camera_config_members.h"
#include "default_profile.h"
#include "image_test_files.h"
#include "kzdefaultconfig.h"
#include "kzlogstream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace std::string_view_literals;

// Every byte of a record the reader may leave alone holds this, so that a
// stray write shows.
constexpr unsigned char kUntouched = 0x5a;

using kztest::default_profile;

// The profile expected from an [IPS] section that yields no description: default values under a
// placeholder name. The array is cleared first because describe() prints every byte of it,
// including those after the terminator.
tagKZU_ImagingProfile unnamed_profile() {
    tagKZU_ImagingProfile p = default_profile();
    std::memset(p.description, 0, sizeof p.description);
    std::strcpy(p.description, "Unkown");
    return p;
}

// Copies by length, so a text may hold NUL bytes. It must stay at 63 characters or fewer to leave
// the terminator written by the memset in place.
void set_description(tagKZU_ImagingProfile& p, std::string_view text) {
    std::memset(p.description, 0, sizeof p.description);
    std::memcpy(p.description, text.data(), text.size());
}

// What the reader makes of a file without a known section.
tagKZUCConfig defaults_for(int model) {
    // The fill comes first, and just the members the reader sets for every file are then
    // overwritten. Profiles 1 to 15 and the vendor requests keep the fill, so a case must set each
    // of those entries it expects to be written.
    tagKZUCConfig c;
    std::memset(&c, kUntouched, sizeof c);
    c.activeImagingProfile = 0;
    c.initVRUsed = 0;
    c.totalImagingProfiles = 0;
    KZUSB_ORVDefaultConfig.get_config(static_cast<KZCameraModel>(model), c.cameraConfig);
    // Entry 0 holds the default profile even while totalImagingProfiles is 0.
    c.imagingProfiles[0] = default_profile();
    // The members stand in the order enable, maximum, algorithm, black correction, whereas the DPC
    // key in a file gives enable, algorithm, maximum.
    c.imagingConfig = {1, 50000, KZ_DPC_ALGO_1, 0};
    c.runStatus = {KZ_COLOR_MODE_MONO, KZ_SNAP_MODE_SYNC, 0, 4};
    return c;
}

template <typename Record>
bool untouched(const Record& record) {
    // Looks at the raw bytes, padding included, so a single changed byte makes the whole record
    // count as written and describe() then prints it in full.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&record);
    return std::all_of(bytes, bytes + sizeof record, [](unsigned char b) { return b == kUntouched; });
}

// Every member of a record as text, one per line, so that a failed
// comparison shows the members that differ.
std::string describe(const tagKZUCConfig& c) {
    std::ostringstream out;
    // Nine significant digits are enough to tell any two different float values apart, so equal
    // text means equal floats.
    out.precision(9);
    const std::array<int, 31> camera = kztest::camera_config_values(c.cameraConfig);
    for (std::size_t i = 0; i < camera.size(); ++i) {
        out << "cameraConfig." << kztest::kCameraConfigMembers[i] << " = " << camera[i] << "\n";
    }
    const tagKZU_ImagingConfig& ic = c.imagingConfig;
    out << "imagingConfig = " << ic.dpcEnable << " " << ic.maxDpNum << " " << ic.dpcAlgo << " " << ic.blackCorrection
        << "\n";
    out << "activeImagingProfile = " << c.activeImagingProfile << "\ninitVRUsed = " << c.initVRUsed
        << "\ntotalImagingProfiles = " << c.totalImagingProfiles << "\n";
    const tagKZU_RunStatus& rs = c.runStatus;
    out << "runStatus = " << rs.colorMode << " " << rs.snapMode << " " << rs.snapDelay << " " << rs.verbose << "\n";
    for (int k = 0; k < 16; ++k) {
        const tagKZU_ImagingProfile& p = c.imagingProfiles[k];
        // An unwritten entry becomes one short line. If the reader fills an entry it should have
        // left alone, or skips one it should have filled, the two texts differ at that line.
        if (untouched(p)) {
            out << "profile[" << k << "] untouched\n";
            continue;
        }
        out << "profile[" << k << "].description = \"";
        // Walks the whole array and does not stop at the terminator, so stray bytes behind the
        // text are compared too. A byte left at the fill value prints as Z.
        for (char ch : p.description) {
            if (ch >= 0x20 && ch < 0x7f) {
                out << ch;
            } else {
                // The mask removes the sign extension of a negative char, so byte 0x80 prints as
                // \x80 and not as \xffffff80. Switching back to std::dec matters because the
                // stream would otherwise print later integers in hexadecimal.
                out << "\\x" << std::hex << (static_cast<unsigned>(ch) & 0xff) << std::dec;
            }
        }
        out << "\"\nprofile[" << k << "].floats =";
        for (const float(&row)[3] : p.saturationMatrix) {
            for (float v : row) {
                out << " " << v;
            }
        }
        for (float v : p.whiteBalanceGains) {
            out << " " << v;
        }
        out << " " << p.globalGain;
        for (float v : p.rgbGains) {
            out << " " << v;
        }
        out << " " << p.saturationFactor << "\nprofile[" << k << "].ints = " << p.globalOffset << " " << p.bayerPhase
            << " " << p.bayerInterpAlgo << " " << p.whiteBalanceAlgo << "\n";
    }
    for (int k = 0; k < 32; ++k) {
        const tagKZU_VendorRequest& vr = c.initVendorRequests[k];
        if (untouched(vr)) {
            out << "vr[" << k << "] untouched\n";
            continue;
        }
        out << "vr[" << k << "] = " << vr.request << " " << vr.value << " " << vr.index << " " << vr.direction << " "
            << vr.length << " data";
        for (unsigned char b : vr.data) {
            // Without the cast the byte would print as a character. Data the reader has not
            // written shows as 90, the decimal form of the fill value.
            out << " " << static_cast<int>(b);
        }
        out << "\n";
    }
    return out.str();
}

// Each test gets its own folder for configuration files and a log file that
// takes the reader's output off standard output.
class ConfigReaderTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so no test runs with the reader's
    // log going elsewhere.
    void SetUp() override { ASSERT_EQ(KZU_OpenLogFile(log_.c_str()), KZ_SUCCESS); }
    void TearDown() override { KZU_CloseLogFile(); }

    fs::path write(std::string_view text, const char* name = "test.cfg") {
        const fs::path path = dir_.file(name);
        // Binary mode and an explicit length keep CR, LF and NUL bytes as given. The stream is a
        // temporary, so the file is flushed and closed at the end of this statement, before a
        // caller hands the path to the reader. Truncating lets many cases reuse one file name.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(text.data(), static_cast<std::streamsize>(text.size()));
        return path;
    }

    // Reads text as a file into a record that holds kUntouched everywhere.
    KZResult read(std::string_view text, int model, tagKZUCConfig& config) {
        // The fill has to be repeated for each read; otherwise values left by an earlier file
        // could pass for values of this one.
        std::memset(&config, kUntouched, sizeof config);
        // The path returned by write() is a temporary that lives until the end of the full
        // expression, so its c_str() stays valid during the call.
        return KZU_ReadConfig(write(text).c_str(), &config, static_cast<KZCameraModel>(model));
    }

    // Reads the log back from disk while it is still open, so it sees what has reached the file by
    // then.
    std::string log() {
        const std::vector<std::uint8_t> bytes = kztest::read_whole_file(log_);
        return std::string(bytes.begin(), bytes.end());
    }

    // dir_ must be declared before log_, because members are initialised in declaration order and
    // log_ takes its path from dir_.
    kztest::ScratchDir dir_;
    const fs::path log_ = dir_.file("log.txt");
};

// One file text and the record it must give. The file is a string_view so that it can hold NUL
// bytes, which needs the sv suffix on the literal: a plain literal would end at its first NUL. The
// expectation is a plain function pointer, so its lambda cannot capture anything.
struct ReaderCase {
    const char* name;
    std::string_view file;
    int model;
    // Turns the defaults of the model into the record the file must give.
    void (*expect)(tagKZUCConfig&);
};

// Each row states just the differences from defaults_for() of its model; an empty lambda therefore
// means that the file changes nothing. The file's model matters beyond the defaults, since models
// 5, 6, 15 and 16 have values adjusted after reading.
const ReaderCase kReaderCases[] = {
    // Sections and keys.
    {"only a camera exposure", "[CAMERA CONFIG]\nEXPOSURE VALUE = 500\n", 1,
     [](tagKZUCConfig& c) { c.cameraConfig.exposureValue = 500; }},
    {"every camera key",
     "[CAMERA CONFIG]\n"
     "CAMIF FORMAT = 640 480 12 2 1\nORIGIN = 8 6\nCLOCK INDEX = 3\nGLOBAL GAIN INDEX = 4\n"
     "RGGB GAIN INDEX = 5 6 7 8\nGAIN SELECTION = 0\nBLACK OFFSET = 9\nTB RANGE = 10\nEXPOSURE VALUE = 11\n"
     "COLUMN OFFSET = 12\nVERTICAL BLANKING = 13\nHORIZONTAL BLANKING = 14\nAUTO MODE = 15\n"
     "AEC BRIGHTNESS = 16 17\nFAST AEC THRESHOLD = 18 19\nARM TRIGGER = 1\nLIVE MODE DRIVER DELAY = 20\n"
     "SHUTTER MODE = 21\nGAMMA MODE = 22\nFRAME TIME = 99\nCOLOR SPACE = 99\n",
     0,
     [](tagKZUCConfig& c) {
         tagKZU_CameraConfig& k = c.cameraConfig;
         // CAMIF FORMAT gives width, height, bit depth, subsample and window mode, in this order.
         k.width = 640, k.height = 480, k.bitDepth = 12, k.subsample = 2, k.windowMode = 1;
         k.startColumn = 8, k.startRow = 6, k.clockIndex = 3, k.globalGain = 4;
         k.rggbGain[0] = 5, k.rggbGain[1] = 6, k.rggbGain[2] = 7, k.rggbGain[3] = 8;
         k.gainSelection = KZ_GAIN_SELECT_CHANNELS, k.blackOffset = 9, k.tbRange = 10, k.exposureValue = 11;
         k.columnOffset = 12, k.vertBlanking = 13, k.horiBlanking = 14, k.autoMode = 15;
         k.aecBriTarget = 16, k.aecBriBracket = 17, k.fastAecThreshold[0] = 18, k.fastAecThreshold[1] = 19;
         // FRAME TIME and COLOR SPACE are left out on purpose of the expected record: the file
         // sets both to 99, and neither value may show up in it.
         k.armTrigger = 1, k.liveModeDriverDelay = 20, k.shutterMode = 21, k.gammaMode = 22;
     }},
    {"run status", "[RUN STATUS]\nCOLOR MODE = 2\nSNAP MODE = 1\nSNAP DELAY = -3\nVERBOSE = 0\n", 0,
     [](tagKZUCConfig& c) {
         // A negative delay is stored as read, without a lower limit.
         c.runStatus = {KZ_COLOR_MODE_COLOR, KZ_SNAP_MODE_STREAM, -3, 0};
     }},
    {"DPC gives enable, algorithm, maximum", "[IMAGING CONFIG]\nDPC = 0 1 20000\n", 0,
     [](tagKZUCConfig& c) {
         // The second number of the key, 1, is the algorithm and the third, 20000, the maximum, so
         // the last two swap places on their way into the record.
         c.imagingConfig = {0, 20000, KZ_DPC_ALGO_1, 0};
     }},
    {"every profile key",
     "[IPS]\nDESCRIPTION = Warm light\nSATURATION MATRIX = 1 2 3 4 5 6 7 8 9\n"
     "WHITE BALANCE GAINS = 1.5 0.75 2\nSATURATION FACTOR = 12.3456\nRGB GAINS = 0.5 0.25 0.125\n"
     "GLOBAL GAIN = 100.5\nGLOBAL OFFSET = -7\nBAYER PHASE = 3\nBAYER INTERP ALGO = 1\n"
     "WHITE BALANCE ALGO = 2\n",
     0,
     [](tagKZUCConfig& c) {
         c.totalImagingProfiles = 1;
         tagKZU_ImagingProfile& p = c.imagingProfiles[0];
         // No unnamed_profile() is needed here: the section brings its own description, and
         // defaults_for() has already put the default profile into entry 0.
         set_description(p, "Warm light");
         const float m[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
         // The nine values fill the matrix row by row, so 4 5 6 become the second row.
         std::memcpy(p.saturationMatrix, m, sizeof m);
         p.whiteBalanceGains[0] = 1.5f, p.whiteBalanceGains[1] = 0.75f, p.whiteBalanceGains[2] = 2.0f;
         p.saturationFactor = 12.3456f;
         p.rgbGains[0] = 0.5f, p.rgbGains[1] = 0.25f, p.rgbGains[2] = 0.125f;
         p.globalGain = 100.5f, p.globalOffset = -7;
         p.bayerPhase = KZ_BAYER_PHASE_3, p.bayerInterpAlgo = KZ_BAYER_BILINEAR;
         p.whiteBalanceAlgo = KZ_WB_MID_RANGE;
     }},
    {"vendor requests in file order, data never set",
     "[INIT VENDOR REQUEST]\nVR = 179 1 2 0 8\n[INIT VENDOR REQUEST]\n[INIT VENDOR REQUEST]\nVR = 180 3\n", 0,
     [](tagKZUCConfig& c) {
         // A section counts even without a VR line. The second one takes up entry 1 but leaves all
         // its bytes alone, and so the third section's values land in entry 2.
         c.initVRUsed = 3;
         tagKZU_VendorRequest& a = c.initVendorRequests[0];
         a.request = 179, a.value = 1, a.index = 2, a.direction = 0, a.length = 8;
         // VR = 180 3 stops after two values; index, direction and length keep the fill, since a
         // vendor request has no defaults.
         c.initVendorRequests[2].request = 180, c.initVendorRequests[2].value = 3;
     }},
    {"names and keys are case-sensitive", "[camera config]\nEXPOSURE VALUE = 5\n[CAMERA CONFIG]\nexposure value = 5\n",
     0, [](tagKZUCConfig&) {}},
    {"unknown sections and keys are ignored", "[LENS]\nEXPOSURE VALUE = 5\n[CAMERA CONFIG]\nFOCUS = 3\n", 0,
     [](tagKZUCConfig&) {}},

    // Values.
    {"fewer CAMIF values keep the rest",
     "[CAMERA CONFIG]\nCAMIF FORMAT = 1 2 3 4 2\n[CAMERA CONFIG]\nCAMIF FORMAT = 640 480 8 1\n", 0,
     [](tagKZUCConfig& c) {
         c.cameraConfig.width = 640, c.cameraConfig.height = 480, c.cameraConfig.bitDepth = 8;
         // The second line has four values, so the window mode 2 from the first line survives
         // while the four members before it are replaced.
         c.cameraConfig.subsample = 1, c.cameraConfig.windowMode = 2;
     }},
    {"unreadable and empty values keep the member", "[CAMERA CONFIG]\nGAIN SELECTION = x\n[RUN STATUS]\nCOLOR MODE =\n",
     0, [](tagKZUCConfig&) {}},
    {"numbers end where they stop being decimal",
     "[CAMERA CONFIG]\nCLOCK INDEX = 0x10\nEXPOSURE VALUE = 12abc\nBLACK OFFSET =   +33\nTB RANGE = - 4\n", 0,
     [](tagKZUCConfig& c) {
         // Reading 0x10 stops at the x and leaves 0, and 12abc leaves 12. A plus sign directly
         // before a digit is accepted, but in "- 4" the blank parts sign and digit, so TB RANGE is
         // unreadable and keeps its default.
         c.cameraConfig.clockIndex = 0, c.cameraConfig.exposureValue = 12, c.cameraConfig.blackOffset = 33;
     }},
    {"a single ORIGIN value sets the column", "[CAMERA CONFIG]\nORIGIN = 16\n", 0,
     [](tagKZUCConfig& c) { c.cameraConfig.startColumn = 16; }},
    {"several values stop at the first unreadable one", "[CAMERA CONFIG]\nRGGB GAIN INDEX = 7 8 x 9\n", 0,
     [](tagKZUCConfig& c) { c.cameraConfig.rggbGain[0] = 7, c.cameraConfig.rggbGain[1] = 8; }},
    {"a number glued to text ends the values", "[CAMERA CONFIG]\nAEC BRIGHTNESS = 12abc 5\n", 0,
     [](tagKZUCConfig& c) { c.cameraConfig.aecBriTarget = 12; }},
    {"a comment after a value", "[CAMERA CONFIG]\nEXPOSURE VALUE = 300 # was 200\n", 0,
     [](tagKZUCConfig& c) { c.cameraConfig.exposureValue = 300; }},
    {"integers out of range are unreadable",
     "[CAMERA CONFIG]\nEXPOSURE VALUE = 2147483648\nBLACK OFFSET = -2147483648\nTB RANGE = 2147483647\n"
     "CLOCK INDEX = 99999999999999999999999\n",
     0, [](tagKZUCConfig& c) { c.cameraConfig.blackOffset = INT_MIN, c.cameraConfig.tbRange = INT_MAX; }},
    {"float forms",
     "[IPS]\nSATURATION MATRIX = .5 5. -1.5E-1 1e2 +2 1e-50 0x1p3\nWHITE BALANCE GAINS = 1e 2\n"
     "RGB GAINS = 3 1e39 4\nGLOBAL GAIN = inf\nSATURATION FACTOR = nan\n",
     0,
     [](tagKZUCConfig& c) {
         c.totalImagingProfiles = 1;
         tagKZU_ImagingProfile& p = c.imagingProfiles[0] = unnamed_profile();
         // Seven values for nine members: 1e-50 is too small for a float and reads as 0, and 0x1p3
         // gives 0 and ends the list at the x. The last two matrix members keep their defaults,
         // which is why the copy covers the size of m and not of the matrix.
         const float m[7] = {0.5f, 5.0f, -0.15f, 100.0f, 2.0f, 0.0f, 0.0f};
         std::memcpy(p.saturationMatrix, m, sizeof m);
         // In "1e 2" the exponent has no digits, so the number is 1 and the letter glued to it
         // ends the list; the 2 is not read as the second gain.
         p.whiteBalanceGains[0] = 1.0f;
         // 1e39 lies above the largest float, about 3.4e38. It is unreadable and ends the list, so
         // the 4 behind it is lost too. The inf and nan of the next two keys are unreadable as
         // well and leave the defaults.
         p.rgbGains[0] = 3.0f;
     }},
    {"a sign must be followed by a digit", "[CAMERA CONFIG]\nCLOCK INDEX = +-5\nBLACK OFFSET = -+5\nTB RANGE = +0\n", 0,
     [](tagKZUCConfig& c) { c.cameraConfig.tbRange = 0; }},
    {"floats too small read as zero, too large are unreadable, whatever the exponent's length",
     "[IPS]\nSATURATION MATRIX = -1e-50 1e-400 1e-99999999999999999999 0.000000000000000000001e-30 -0 +.5 7e-46 "
     "8e-46 3.4028235e38\nWHITE BALANCE GAINS = +-1\nRGB GAINS = 1e400\nGLOBAL GAIN = -1e99999999999999999999\n"
     "SATURATION FACTOR = -inf\n",
     0,
     [](tagKZUCConfig& c) {
         c.totalImagingProfiles = 1;
         tagKZU_ImagingProfile& p = c.imagingProfiles[0] = unnamed_profile();
         // The smallest positive float is about 1.4e-45. 7e-46 lies just below half of it and
         // rounds to 0, while 8e-46 lies above half and rounds up to it. The sign of a zero
         // counts, because describe() prints -0 and 0 differently. The last value is the largest
         // finite float and must still be readable.
         const float m[9] = {-0.0f, 0.0f, 0.0f, 0.0f, -0.0f, 0.5f, 0.0f, 1.4e-45f, 3.4028235e38f};
         std::memcpy(p.saturationMatrix, m, sizeof m);
     }},
    {"enumerations that cannot be read keep their value",
     "[IPS]\nBAYER PHASE = x\nBAYER INTERP ALGO = \nWHITE BALANCE ALGO = 1\n", 0,
     [](tagKZUCConfig& c) {
         c.totalImagingProfiles = 1;
         c.imagingProfiles[0] = unnamed_profile();
         // Of the three keys just this one has a readable number; the letter and the empty value
         // leave phase and interpolation at their defaults.
         c.imagingProfiles[0].whiteBalanceAlgo = KZ_WB_GREY_WORLD;
     }},
    {"empty profile values keep the defaults", "[IPS]\nDESCRIPTION =\nSATURATION FACTOR =\nGLOBAL OFFSET=\n", 0,
     [](tagKZUCConfig& c) { c.totalImagingProfiles = 1, c.imagingProfiles[0] = unnamed_profile(); }},

    // Lines.
    {"the last value of a repeated key counts", "[CAMERA CONFIG]\nEXPOSURE VALUE = 1\nEXPOSURE VALUE = 2\n", 0,
     [](tagKZUCConfig& c) { c.cameraConfig.exposureValue = 2; }},
    {"repeated camera sections add up",
     "[CAMERA CONFIG]\nEXPOSURE VALUE = 1\nBLACK OFFSET = 4\n[CAMERA CONFIG]\nEXPOSURE VALUE = 2\n", 0,
     [](tagKZUCConfig& c) { c.cameraConfig.exposureValue = 2, c.cameraConfig.blackOffset = 4; }},
    {"a later imaging section starts from the defaults",
     "[IMAGING CONFIG]\nDPC = 0 0 5\nACTIVE IPS = 1\n[IPS]\n[IPS]\n[IMAGING CONFIG]\nDPC = 0\n", 0,
     [](tagKZUCConfig& c) {
         c.totalImagingProfiles = 2;
         c.imagingProfiles[0] = c.imagingProfiles[1] = unnamed_profile();
         // The second [IMAGING CONFIG] drops all that the first one set: the maximum goes back
         // from 5 to 50000 and the active profile from 1 to 0. Camera sections behave differently,
         // as the row before shows, where a value from the first section remains.
         c.imagingConfig.dpcEnable = 0;
     }},
    {"blank-indented keys count, tab-indented keys do not",
     "[CAMERA CONFIG]\n   EXPOSURE VALUE = 7\n\tBLACK OFFSET = 5\nTB RANGE\t \t= 3\n", 0,
     [](tagKZUCConfig& c) { c.cameraConfig.exposureValue = 7, c.cameraConfig.tbRange = 3; }},
    {"comments and blank lines", "[CAMERA CONFIG]\n# EXPOSURE VALUE = 1\n    #\n\n     \nEXPOSURE VALUE = 2\n", 0,
     [](tagKZUCConfig& c) { c.cameraConfig.exposureValue = 2; }},
    {"a line without = is a key holding the whole line", "[IPS]\n   DESCRIPTION\n", 0,
     [](tagKZUCConfig& c) {
         c.totalImagingProfiles = 1;
         c.imagingProfiles[0] = unnamed_profile();
         // Without an equals sign the line serves as key and value at once. Its leading blanks are
         // gone, so it matches the DESCRIPTION key and stores that same word as the description.
         set_description(c.imagingProfiles[0], "DESCRIPTION");
     }},
    {"keys before the first header are dropped", "EXPOSURE VALUE = 5\n[CAMERA CONFIG]\nBLACK OFFSET = 1\n", 0,
     [](tagKZUCConfig& c) { c.cameraConfig.blackOffset = 1; }},
    {"a file without headers", "CAMIF FORMAT = 1 2 3\nEXPOSURE VALUE = 5\n", 0, [](tagKZUCConfig&) {}},
    {"an empty file", "", 3, [](tagKZUCConfig&) {}},
    {"CR LF line ends", "[IPS]\r\nDESCRIPTION = Night\r\nGLOBAL OFFSET = 2\r\n", 0,
     [](tagKZUCConfig& c) {
         c.totalImagingProfiles = 1;
         // The CR before the LF belongs to the line end. If it were kept, describe() would show it
         // as \xd behind the name.
         set_description(c.imagingProfiles[0], "Night");
         c.imagingProfiles[0].globalOffset = 2;
     }},
    {"a carriage return without a line feed belongs to the line", "[IPS]\nDESCRIPTION = Night\r", 0,
     [](tagKZUCConfig& c) {
         c.totalImagingProfiles = 1;
         // Here no LF follows, so the CR is the last character of the value and is stored with it.
         set_description(c.imagingProfiles[0], "Night\r");
     }},
    {"the last line needs no line feed", "[CAMERA CONFIG]\nEXPOSURE VALUE = 77", 0,
     [](tagKZUCConfig& c) { c.cameraConfig.exposureValue = 77; }},
    {"NUL bytes are ordinary characters",
     "[CAMERA CONFIG]\nEXPOSURE\0VALUE = 5\nCLOCK INDEX = 3\0 9\n[IPS]\nDESCRIPTION = ab\0cd\n"sv, 0,
     [](tagKZUCConfig& c) {
         // The NUL in EXPOSURE\0VALUE makes it a different key, so the exposure stays at its
         // default. In "3\0 9" the number simply ends at the NUL.
         c.cameraConfig.clockIndex = 3;
         c.totalImagingProfiles = 1;
         c.imagingProfiles[0] = unnamed_profile();
         // The description is copied past the NUL. The sv literal is needed here for the same
         // reason, as a plain literal would expect just "ab".
         set_description(c.imagingProfiles[0], "ab\0cd"sv);
     }},

    // Headers.
    {"text after the closing bracket", "[CAMERA CONFIG] sensor\nEXPOSURE VALUE = 6\n", 0,
     [](tagKZUCConfig& c) { c.cameraConfig.exposureValue = 6; }},
    {"an indented header starts an ignored section", "[CAMERA CONFIG]\n  [IPS]\nEXPOSURE VALUE = 6\n[IPS]\n", 0,
     [](tagKZUCConfig& c) { c.totalImagingProfiles = 1, c.imagingProfiles[0] = unnamed_profile(); }},
    {"a comment holding a header is a header", "[CAMERA CONFIG]\n# [IPS]\nEXPOSURE VALUE = 9\n", 0,
     [](tagKZUCConfig&) {}},
    {"brackets in a description make a header",
     "[IPS]\nDESCRIPTION = a [b] c\nGLOBAL OFFSET = 5\n[IPS]\nDESCRIPTION = first\nDESCRIPTION = x[y]\n", 0,
     [](tagKZUCConfig& c) {
         c.totalImagingProfiles = 2;
         // The line "DESCRIPTION = a [b] c" opens an unknown section, so the GLOBAL OFFSET = 5
         // after it is ignored and profile 0 keeps its placeholder name and default offset.
         c.imagingProfiles[0] = c.imagingProfiles[1] = unnamed_profile();
         // "DESCRIPTION = x[y]" is taken as a header too, and therefore does not replace the
         // earlier description.
         set_description(c.imagingProfiles[1], "first");
     }},
    {"brackets the wrong way round", "[CAMERA CONFIG]\n]x[\nEXPOSURE VALUE = 1\n", 0, [](tagKZUCConfig&) {}},
    // The name runs from the first "[" for as many characters as the first "]"
    // stands from the line start, less one; a "]" in the first column leaves
    // the rest of the line.
    {"the first brackets place the name", "[a[IPS]\nGLOBAL OFFSET = 5\n]x[IPS\nGLOBAL OFFSET = 6\n", 0,
     [](tagKZUCConfig& c) {
         // In "[a[IPS]" the first "]" stands 6 characters from the line start, so the name is the
         // 5 characters "a[IPS", which is unknown, and offset 5 is dropped. In "]x[IPS" the "]"
         // comes first, so the name is the rest, "IPS", and offset 6 counts. By the same rule an
         // indented "  [IPS]" yields "IPS]" and is ignored.
         c.totalImagingProfiles = 1;
         c.imagingProfiles[0] = unnamed_profile();
         c.imagingProfiles[0].globalOffset = 6;
     }},

    // Descriptions.
    {"descriptions lose leading blanks and are cut to 63 characters",
     "[IPS]\nDESCRIPTION =   \t  spaced out  \n[IPS]\nDESCRIPTION = "
     "0123456789012345678901234567890123456789012345678901234567890123456789012345678X\n",
     0,
     [](tagKZUCConfig& c) {
         c.totalImagingProfiles = 2;
         // Entry 1 holds nothing but the fill in defaults_for(), unlike entry 0, so its default
         // values have to be set here.
         c.imagingProfiles[1] = default_profile();
         // Blanks and tabs are removed in front but not at the end, so the two trailing blanks
         // remain.
         set_description(c.imagingProfiles[0], "spaced out  ");
         set_description(c.imagingProfiles[1], "012345678901234567890123456789012345678901234567890123456789012");
     }},
    {"a description of blanks and tabs only", "[IPS]\nDESCRIPTION =  \t \n", 0,
     [](tagKZUCConfig& c) { c.totalImagingProfiles = 1, c.imagingProfiles[0] = unnamed_profile(); }},

    // Counts and the active profile.
    {"the active profile is kept within the profiles read", "[IMAGING CONFIG]\nACTIVE IPS = 5\n[IPS]\n[IPS]\n[IPS]\n",
     0,
     [](tagKZUCConfig& c) {
         c.totalImagingProfiles = 3;
         c.imagingProfiles[0] = c.imagingProfiles[1] = c.imagingProfiles[2] = unnamed_profile();
         // ACTIVE IPS = 5 comes before the three [IPS] sections, so the limit can be applied only
         // once the number of profiles is known. The highest index is then 2. A negative index, or
         // one without profiles, ends at 0, as two rows below show.
         c.activeImagingProfile = 2;
     }},
    {"a valid active profile", "[IPS]\n[IPS]\n[IMAGING CONFIG]\nACTIVE IPS = 1\n", 0,
     [](tagKZUCConfig& c) {
         c.totalImagingProfiles = 2;
         c.imagingProfiles[0] = c.imagingProfiles[1] = unnamed_profile();
         c.activeImagingProfile = 1;
     }},
    {"a negative active profile", "[IMAGING CONFIG]\nACTIVE IPS = -1\n[IPS]\n", 0,
     [](tagKZUCConfig& c) { c.totalImagingProfiles = 1, c.imagingProfiles[0] = unnamed_profile(); }},
    {"an active profile without profiles", "[IMAGING CONFIG]\nACTIVE IPS = 3\n", 0, [](tagKZUCConfig&) {}},

    // Model fix-ups.
    {"the Ibex reads out its whole sensor", "[CAMERA CONFIG]\nCAMIF FORMAT = 800 600 8 4\n", 6,
     [](tagKZUCConfig& c) { c.cameraConfig.width = 1600, c.cameraConfig.height = 1200, c.cameraConfig.subsample = 1; }},
    {"the Ibex keeps subsample 2", "[CAMERA CONFIG]\nCAMIF FORMAT = 800 600 12 2\n", 5,
     [](tagKZUCConfig& c) {
         // Width and height from the file are replaced by 1600 and 1200 on models 5 and 6. Of the
         // subsample values tried here, 2 is kept while 4 and 0 become 1; the bit depth passes
         // through.
         c.cameraConfig.width = 1600, c.cameraConfig.height = 1200;
         c.cameraConfig.bitDepth = 12, c.cameraConfig.subsample = 2;
     }},
    {"the Ibex turns subsample 0 into 1", "[CAMERA CONFIG]\nCAMIF FORMAT = 800 600 8 0\n", 5,
     [](tagKZUCConfig& c) { c.cameraConfig.width = 1600, c.cameraConfig.height = 1200, c.cameraConfig.subsample = 1; }},
    {"the Tahr limits a high AEC target and a low bracket", "[CAMERA CONFIG]\nAEC BRIGHTNESS = 200 5\n", 16,
     [](tagKZUCConfig& c) { c.cameraConfig.aecBriTarget = 120, c.cameraConfig.aecBriBracket = 10; }},
    {"the Tahr limits a low AEC target and a high bracket", "[CAMERA CONFIG]\nAEC BRIGHTNESS = 10 50\n", 15,
     [](tagKZUCConfig& c) { c.cameraConfig.aecBriTarget = 40, c.cameraConfig.aecBriBracket = 30; }},
    {"the Tahr's own defaults are limited too", "", 15,
     [](tagKZUCConfig& c) { c.cameraConfig.aecBriTarget = 56, c.cameraConfig.aecBriBracket = 10; }},
    {"other models are not fixed up", "[CAMERA CONFIG]\nCAMIF FORMAT = 800 600 8 4\nAEC BRIGHTNESS = 200 5\n", 14,
     [](tagKZUCConfig& c) {
         // Model 14 gets the values that the rows above see changed: 800 by 600 with subsample 4,
         // and an AEC target and bracket of 200 and 5, which the Tahr would limit to 120 and 10.
         c.cameraConfig.width = 800, c.cameraConfig.height = 600, c.cameraConfig.subsample = 4;
         c.cameraConfig.aecBriTarget = 200, c.cameraConfig.aecBriBracket = 5;
     }},
};

// Runs each row of the table in turn. The expected record is built from the model's defaults and
// then edited by the row, so a change to the defaults does not require new rows.
TEST_F(ConfigReaderTest, FilesGiveTheirRecords) {
    for (const ReaderCase& c : kReaderCases) {
        SCOPED_TRACE(c.name);
        tagKZUCConfig expected = defaults_for(c.model);
        c.expect(expected);
        tagKZUCConfig actual;
        // A failed read ends the whole test, whereas a wrong record in the next check lets the
        // remaining rows run.
        ASSERT_EQ(read(c.file, c.model, actual), KZ_SUCCESS);
        EXPECT_EQ(describe(actual), describe(expected));
    }
}

// Writes one section more than fits, 17 profiles and 33 vendor requests. Each carries its own
// number, so the comparison shows that the first ones are kept and the surplus is dropped rather
// than overwriting an entry.
TEST_F(ConfigReaderTest, CapacitiesTakeTheFirstSections) {
    std::string text;
    for (int k = 0; k < 17; ++k) {
        text += "[IPS]\nGLOBAL OFFSET = " + std::to_string(k) + "\n";
    }
    for (int k = 0; k < 33; ++k) {
        text += "[INIT VENDOR REQUEST]\nVR = " + std::to_string(k) + " 0 0 1 4\n";
    }
    tagKZUCConfig expected = defaults_for(0);
    expected.totalImagingProfiles = 16;
    expected.initVRUsed = 32;
    for (int k = 0; k < 16; ++k) {
        expected.imagingProfiles[k] = unnamed_profile();
        expected.imagingProfiles[k].globalOffset = k;
    }
    for (int k = 0; k < 32; ++k) {
        tagKZU_VendorRequest& vr = expected.initVendorRequests[k];
        // The data bytes are not set here, so they have to keep the fill in all 32 entries.
        vr.request = k, vr.value = 0, vr.index = 0, vr.direction = 1, vr.length = 4;
    }
    tagKZUCConfig actual;
    ASSERT_EQ(read(text, 0, actual), KZ_SUCCESS);
    EXPECT_EQ(describe(actual), describe(expected));
}

TEST_F(ConfigReaderTest, TensOfThousandsOfSections) {
    std::string text;
    // Four headers per round make 160000 sections, among them one with an empty name and one with
    // an unknown name.
    for (int k = 0; k < 40000; ++k) {
        text += "[IPS]\nGLOBAL OFFSET = " + std::to_string(k) + "\n[INIT VENDOR REQUEST]\nVR = 1\n[]\n[X]\n";
    }
    text += "[IMAGING CONFIG]\nACTIVE IPS = 39999\n";
    tagKZUCConfig config;
    ASSERT_EQ(read(text, 0, config), KZ_SUCCESS);
    EXPECT_EQ(config.totalImagingProfiles, 16);
    EXPECT_EQ(config.initVRUsed, 32);
    // 39999 would be valid for the sections in the file, but the limit follows the 16 profiles
    // stored, which makes 15 the highest index.
    EXPECT_EQ(config.activeImagingProfile, 15);
    // The offset proves that entry 15 comes from the sixteenth section and has not been replaced
    // by a later one.
    EXPECT_EQ(config.imagingProfiles[15].globalOffset, 15);
}

TEST_F(ConfigReaderTest, VeryLongLines) {
    // About a million characters, used in turn as a description, as a key, as a line without an
    // equals sign and as a section name.
    const std::string huge(1 << 20, 'd');
    const std::string text = "[IPS]\nDESCRIPTION = " + huge + "\n" + huge + " = 1\n" + huge + "\n[" + huge +
                             "]\n[CAMERA CONFIG]\nEXPOSURE VALUE = " + std::string(100000, '9') +
                             "\nBLACK OFFSET = " + std::string(100000, '0') + "7\n";
    tagKZUCConfig config;
    ASSERT_EQ(read(text, 0, config), KZ_SUCCESS);
    EXPECT_EQ(config.totalImagingProfiles, 1);
    EXPECT_EQ(std::string(config.imagingProfiles[0].description), std::string(63, 'd'));
    // A hundred thousand nines do not fit an int, so the value is unreadable and the default of
    // 1000 stays.
    EXPECT_EQ(config.cameraConfig.exposureValue, 1000);
    // Leading zeros add nothing to the value, so a number of 100001 digits is still read as 7.
    // Counting digits to detect overflow would fail here.
    EXPECT_EQ(config.cameraConfig.blackOffset, 7);
}

// Random bytes, with the characters the syntax cares about made common.
TEST_F(ConfigReaderTest, GarbageNeverBreaksTheRecord) {
    // The literal is split after \0 so that the digits of the next piece are not taken into the
    // octal escape. The NUL inside is one of the characters wanted.
    const char alphabet[] =
        "[]=# \t\r\n\0"
        "0123456789-+.eE"
        "IPS"
        "VR";
    // A fixed seed, with plain remainders instead of library distributions, gives the same
    // sequence on each run, so a reported round can be repeated.
    std::mt19937 random(1234);
    for (int round = 0; round < 200; ++round) {
        std::string text(static_cast<size_t>(random() % 4096), '\0');
        for (char& ch : text) {
            // Half of the characters are arbitrary bytes and half come from the alphabet.
            // Subtracting 1 leaves out the terminator of the literal but keeps the NUL inside it.
            ch = (random() % 2) ? static_cast<char>(random()) : alphabet[random() % (sizeof alphabet - 1)];
        }
        if (round % 2 == 0) {
            // Keys before the first header are dropped, so pure garbage would seldom reach the
            // value parsing. Every second round therefore starts in a real section, alternating
            // between a profile description and the camera keys; odd rounds stay pure garbage.
            text.insert(0, round % 4 == 0 ? "[IPS]\nDESCRIPTION = " : "[CAMERA CONFIG]\n");
        }
        tagKZUCConfig config;
        // The remainder passes through models 0 to 16, so the adjustments for particular models
        // are met as well.
        ASSERT_EQ(read(text, round % 17, config), KZ_SUCCESS) << "round " << round;
        EXPECT_GE(config.totalImagingProfiles, 0);
        EXPECT_LE(config.totalImagingProfiles, 16);
        EXPECT_GE(config.initVRUsed, 0);
        EXPECT_LE(config.initVRUsed, 32);
        EXPECT_GE(config.activeImagingProfile, 0);
        // With no profiles the upper bound is 0 rather than -1, and with 16 it is 15.
        EXPECT_LE(config.activeImagingProfile, std::max(0, config.totalImagingProfiles - 1));
        // At least entry 0 is looked at, because it holds the default profile even when the file
        // has no [IPS] section.
        for (int k = 0; k < std::max(1, config.totalImagingProfiles); ++k) {
            EXPECT_EQ(config.imagingProfiles[k].description[63], '\0') << "round " << round << ", profile " << k;
        }
    }
}

TEST_F(ConfigReaderTest, UnreadablePathsGiveTheDefaultsAndNoLog) {
    const fs::path missing = dir_.file("missing.cfg");
    const fs::path folder = dir_.file("folder.cfg");
    fs::create_directories(folder);
    // The paths are borrowed from missing and folder, which therefore have to live as long as the
    // table.
    struct PathCase {
        const char* name;
        const char* path;
    } const cases[] = {
        {"null", nullptr},
        {"empty", ""},
        {"missing file", missing.c_str()},
        {"folder", folder.c_str()},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        tagKZUCConfig config;
        // Filled by hand because read() would create a file first, and these paths must stay
        // unreadable.
        std::memset(&config, kUntouched, sizeof config);
        // The result reports the failure, but the record is still completed with the model's
        // defaults, as the next check shows.
        EXPECT_EQ(KZU_ReadConfig(c.path, &config, KZ_MODEL_LYNX_COLOR), KZ_ERR_FILE);
        EXPECT_EQ(describe(config), describe(defaults_for(KZ_MODEL_LYNX_COLOR)));
    }
    EXPECT_EQ(log(), "");
}

TEST_F(ConfigReaderTest, NullRecordIsRefused) {
    // The file is readable, so the refusal comes from the null record alone, and its result
    // differs from the KZ_ERR_FILE of an unreadable path.
    EXPECT_EQ(KZU_ReadConfig(write("[IPS]\n").c_str(), nullptr, KZ_MODEL_NONE), KZ_FAILURE);
    EXPECT_EQ(log(), "");
}

// A path is only ever a file name, whatever characters it holds.
TEST_F(ConfigReaderTest, PathIsUsedAsAFileName) {
    // The name holds blanks, quotes and a command substitution. Were it ever passed through a
    // shell, that would run touch and leave a file x in the current directory, which the last
    // check looks for.
    const char* name = "a b;$(touch x)|'\".cfg";
    const fs::path path = write("[CAMERA CONFIG]\nEXPOSURE VALUE = 42\n", name);
    tagKZUCConfig config;
    ASSERT_EQ(KZU_ReadConfig(path.c_str(), &config, KZ_MODEL_NONE), KZ_SUCCESS);
    EXPECT_EQ(config.cameraConfig.exposureValue, 42);
    EXPECT_FALSE(fs::exists("x"));
}

TEST_F(ConfigReaderTest, LogOfTwoProfiles) {
    const fs::path path = write(
        "# Two profiles for the colour Kudu\n"
        "[CAMERA CONFIG]\n"
        "CAMIF FORMAT = 1280 1024 12 1 0\n"
        "EXPOSURE VALUE = 1500\n"
        "[RUN STATUS]\n"
        "COLOR MODE = 2\n"
        "[IMAGING CONFIG]\n"
        "DPC = 1 1 1000\n"
        "ACTIVE IPS = 1\n"
        "[IPS]\n"
        "DESCRIPTION = Daylight\n"
        "SATURATION FACTOR = 1.25\n"
        "[IPS]\n"
        "DESCRIPTION = Tungsten\n"
        "WHITE BALANCE GAINS = 0.8 1 1.9\n"
        "WHITE BALANCE ALGO = 2\n"
        "[INIT VENDOR REQUEST]\n"
        "VR = 179 0 0 0 2\n");
    tagKZUCConfig config;
    ASSERT_EQ(KZU_ReadConfig(path.c_str(), &config, KZ_MODEL_KUDU_COLOR), KZ_SUCCESS);
    // The counts come first although the file's vendor request stands last, so the log is written
    // after reading and in its own order. It shows the final record: values missing from the file
    // appear as defaults, such as VERBOSE 4. The text is compared exactly, so labels, padding and
    // three decimals for floats are all part of it.
    EXPECT_EQ(log(), "Loading Config File " + path.string() +
                         "\n"
                         "  ACT. IMG PROF.    = 1\n"
                         "  INIT VR USED      = 1\n"
                         "  TOTAL IMG PROF.   = 2\n"
                         "Loading [CAMERA CONFIG]\n"
                         "  CAMIF              = 1280 1024 12\n"
                         "  CLOCK INDEX        = 1\n"
                         "  GLOBAL GAIN        = 1\n"
                         "  RGGB GAIN          = 1 1 1 1\n"
                         "  GAIN SELECTION     = 1\n"
                         "  BLACK OFFSET       = 70\n"
                         "  TB RANGE           = 4\n"
                         "  EXPOSURE VALUE     = 1500\n"
                         "  FRAME TIME         = 0\n"
                         "  COLUMN OFFSET      = 0\n"
                         "  VERT. BLANKING     = 0\n"
                         "  HORI. BLANKING     = 0\n"
                         "  Auto Mode          = 0\n"
                         "  AEC BRI. TARGET    = 0\n"
                         "  AEC BRI. BRACKET   = 0\n"
                         "  FAST AEC THRESHOLD = 0 0\n"
                         "  ARM TRIGGER        = 0\n"
                         "  LIVE MD DRV. DELAY = 5\n"
                         "  SHUTTER MODE       = 0\n"
                         "Loading [RUN STATUS]\n"
                         "  COLOR MODE         = 2\n"
                         "  SNAP MODE          = 0\n"
                         "  SNAP DELAY         = 0\n"
                         "  VERBOSE            = 4\n"
                         "Loading [IMAGING CONFIG]\n"
                         "  DPC ENA           = 1\n"
                         "  MAX DP NUM        = 1000\n"
                         "  DPC ALGO          = 1\n"
                         "  BALCK CORRECTION  = 0\n"
                         "Loading [IMAGING PROFILE 0]\n"
                         "  DESCRIPTION       = Daylight\n"
                         "  SATURATION MATRIX =  1.000  0.000  0.000\n"
                         "                    =  0.000  1.000  0.000\n"
                         "                    =  0.000  0.000  1.000\n"
                         "  SATURATION FACTOR =  1.250\n"
                         "  WHITE BALANCE     =  1.000  1.000  1.000\n"
                         "  GLOBAL GAIN       =  1.000\n"
                         "  RGB GAIN          =  1.000  1.000  1.000\n"
                         "  GLOBAL OFFSET     = 0\n"
                         "  BAYER PHASE       = 0\n"
                         "  BAYER INTERP      = 0\n"
                         "  WHITE BAL ALGO    = 0\n"
                         "Loading [IMAGING PROFILE 1]\n"
                         "  DESCRIPTION       = Tungsten\n"
                         "  SATURATION MATRIX =  1.000  0.000  0.000\n"
                         "                    =  0.000  1.000  0.000\n"
                         "                    =  0.000  0.000  1.000\n"
                         "  SATURATION FACTOR =  1.000\n"
                         "  WHITE BALANCE     =  0.800  1.000  1.900\n"
                         "  GLOBAL GAIN       =  1.000\n"
                         "  RGB GAIN          =  1.000  1.000  1.000\n"
                         "  GLOBAL OFFSET     = 0\n"
                         "  BAYER PHASE       = 0\n"
                         "  BAYER INTERP      = 0\n"
                         "  WHITE BAL ALGO    = 2\n");
}

// Without a profile section entry 0 holds the default profile, but the log
// shows no profile.
TEST_F(ConfigReaderTest, LogWithoutProfilesEndsWithTheImagingConfig) {
    tagKZUCConfig config;
    ASSERT_EQ(read("[RUN STATUS]\nVERBOSE = 1\n", 0, config), KZ_SUCCESS);
    const std::string text = log();
    const std::string tail =
        "Loading [IMAGING CONFIG]\n"
        "  DPC ENA           = 1\n"
        "  MAX DP NUM        = 50000\n"
        "  DPC ALGO          = 1\n"
        "  BALCK CORRECTION  = 0\n";
    // Keeps the subtraction below from wrapping around, which would make substr throw instead of
    // giving a readable failure.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // The search is case-sensitive and for the full word, so the count lines, which say PROF., do
    // not match it.
    EXPECT_EQ(text.find("PROFILE"), std::string::npos);
}

}  // namespace
