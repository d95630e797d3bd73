// The SDK's sample application: display bitmaps and a raw frame from a camera through the capture interface, then the raw frame replayed to a bitmap.
//
//   kz_capture [--frames N] [--config FILE | --no-config] [--out FOLDER]
//
// 1. Detects the model of the camera that the capture will take: the one at
//    the lowest free camera ID, which is also its bus index (in a fresh
//    process 0, on the simulated bus a colour camera).
// 2. Reads a configuration for it: the model's file in the "Settings" folder
//    of the current folder (scripts/demo.sh copies examples/Settings there),
//    or FILE; with --no-config the capture reads the model's file itself.
// 3. Begins a capture, captures N display bitmaps (default 10), saves the
//    last as kz_capture_last.bmp, takes the last raw frame and saves it as
//    kz_capture_frame.bin, and ends the capture.
// 4. Replays kz_capture_frame.bin through the raw-file manager (which takes
//    its run status and profiles from Settings/startup.cfg) and saves the
//    result as kz_capture_replay.bmp.
//
// The files go to FOLDER (default: the current folder), together with
// kz_capture.log, the log stream of the configurations. Every result is
// checked; a failure is reported with the code's name and meaning, and the
// program ends with status 1 (2 for a bad command line).
#include "kzcapture.h"

#include "kzdefaultconfig.h"
#include "kzfiles.h"
#include "kzhandles.h"
#include "kzlogstream.h"
#include "kzmanager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The SDK reports integers only; the sample names them for its user.
struct ResultText {
    KZResult code;
    const char* name;
    const char* meaning;
};

constexpr ResultText kResultTexts[] = {
    {KZ_SUCCESS, "KZ_SUCCESS", "success"},
    {KZ_FAILURE, "KZ_FAILURE", "the operation failed"},
    {KZ_NOT_SUPPORTED, "KZ_NOT_SUPPORTED", "operation or option not supported"},
    {KZ_ERR_LAYOUT, "KZ_ERR_LAYOUT", "the planar or interleaved layout of an image does not fit the operation"},
    {KZ_ERR_DEPTH_MISMATCH, "KZ_ERR_DEPTH_MISMATCH", "the bit depths of two images differ"},
    {KZ_ERR_BAD_BUFFER, "KZ_ERR_BAD_BUFFER", "an image's pixel buffer cannot be read or written"},
    {KZ_ERR_FILE_TOO_SHORT, "KZ_ERR_FILE_TOO_SHORT", "a raw frame file is shorter than the image"},
    {KZ_ERR_BIT_DEPTH, "KZ_ERR_BIT_DEPTH", "bit depth not supported by the operation"},
    {KZ_ERR_FILE, "KZ_ERR_FILE", "a file cannot be opened, created, mapped or read"},
    {KZ_ERR_CONFIG_EMPTY, "KZ_ERR_CONFIG_EMPTY", "a configuration file yields no section"},
    {KZ_ERR_NO_CAMERA_ID, "KZ_ERR_NO_CAMERA_ID", "no free camera ID, or a capture that is not open"},
    {KZ_ERR_NO_CAMERA, "KZ_ERR_NO_CAMERA", "the camera manager holds no camera"},
    {KZ_ERR_TRANSFER, "KZ_ERR_TRANSFER", "a frame transfer failed"},
    {KZ_ERR_TIMEOUT, "KZ_ERR_TIMEOUT", "a frame transfer timed out"},
};

// False after printing what failed, with the code's name and meaning.
bool check(const char* what, KZResult result) {
    if (result == KZ_SUCCESS) return true;
    const ResultText* text = nullptr;
    for (const ResultText& entry : kResultTexts) {
        if (entry.code == result) text = &entry;
    }
    std::fprintf(stderr, "kz_capture: %s failed: %d %s (%s)\n", what, static_cast<int>(result),
                 text != nullptr ? text->name : "(unknown code)",
                 text != nullptr ? text->meaning : "not a result code");
    return false;
}

struct Options {
    int frames = 10;
    const char* configFile = nullptr;
    bool readConfig = true;
    std::string folder = ".";
};

bool parse_int(const char* text, int low, int* value) {
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < low || parsed > 1000000) return false;
    *value = static_cast<int>(parsed);
    return true;
}

bool parse_options(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (std::strcmp(arg, "--no-config") == 0) {
            options->readConfig = false;
            continue;
        }
        if (value == nullptr) return false;
        ++i;
        if (std::strcmp(arg, "--frames") == 0) {
            if (!parse_int(value, 1, &options->frames)) return false;
        } else if (std::strcmp(arg, "--config") == 0) {
            options->configFile = value;
        } else if (std::strcmp(arg, "--out") == 0) {
            options->folder = value;
        } else {
            return false;
        }
    }
    return true;
}

const char* colour_name(const tagKZPackedDIB& dib) { return dib.bmiHeader.biBitCount == 8 ? "grey" : "colour"; }

// Steps 1 to 3. On success `frame` describes the raw frame that was saved.
bool capture(const Options& options, const std::string& lastBmp, const std::string& frameBin, tagKZMonoImage* frame,
             KZColorMode* colourMode) {
    const int index = KZUCM_GetNextAvailableCameraID();
    if (index < 0) return check("KZUCM_GetNextAvailableCameraID", KZ_ERR_NO_CAMERA_ID);
    KZCameraModel model = KZ_MODEL_NONE;
    if (!check("KZ_DetectCameraModel", KZ_DetectCameraModel(index, &model))) return false;
    std::printf("kz_capture: the camera at index %d is a %s (model %d)\n", index,
                KZU_GetCameraModelDescription(model).GetString(), static_cast<int>(model));

    tagKZUCConfig config{};
    const tagKZUCConfig* record = nullptr;
    if (options.readConfig) {
        const char* path = options.configFile != nullptr ? options.configFile : KZUCM_GetConfigFile(model);
        std::printf("kz_capture: reading %s\n", path);
        if (!check("KZ_ReadConfig", KZ_ReadConfig(path, &config, model))) return false;
        record = &config;
    }

    // The block is the application's; the capture fills it.
    tagKZCaptureBlock block{};
    if (!check("KZ_BeginCapture", KZ_BeginCapture(record, &block))) {
        // After a failed image allocation the capture is open: end it (for
        // any other failure this gives KZ_ERR_NO_CAMERA_ID, which is fine).
        KZ_EndCapture(&block);
        return false;
    }
    bool ok = true;
    for (int n = 0; ok && n < options.frames; ++n) ok = check("KZ_CaptureDIB", KZ_CaptureDIB(&block));
    if (ok) {
        std::printf("kz_capture: captured %d display bitmaps\n", options.frames);
        const BITMAPINFOHEADER& header = block.dib.bmiHeader;
        ok = check("KZ_SavePackedDIBAsBmp", KZ_SavePackedDIBAsBmp(&block.dib, lastBmp.c_str()));
        if (ok) {
            std::printf("kz_capture: wrote %s (%d x %d, %s)\n", lastBmp.c_str(), static_cast<int>(header.biWidth),
                        static_cast<int>(header.biHeight < 0 ? -header.biHeight : header.biHeight),
                        colour_name(block.dib));
        }
        *colourMode = header.biBitCount == 8 ? KZ_COLOR_MODE_MONO : KZ_COLOR_MODE_COLOR;
    }
    ok = ok && check("KZ_GetLastCapturedBinImage", KZ_GetLastCapturedBinImage(&block));
    ok = ok && check("KZ_SaveBinFile", KZ_SaveBinFile(&block.imgLastBin, frameBin.c_str()));
    if (ok) {
        *frame = block.imgLastBin;
        frame->data = nullptr;  // freed by KZ_EndCapture
        std::printf("kz_capture: wrote %s (%d x %d, %d-bit samples)\n", frameBin.c_str(), frame->width, frame->height,
                    frame->bitDepth);
    }
    return check("KZ_EndCapture", KZ_EndCapture(&block)) && ok;
}

// Step 4.
bool replay(const std::string& frameBin, const tagKZMonoImage& frame, KZColorMode colourMode,
            const std::string& replayBmp) {
    if (!CORVObjectManager::LoadStartupConfig()) {
        std::fprintf(stderr, "kz_capture: cannot read %s\n", KZUCM_GetConfigFile(KZ_MODEL_NONE));
        return false;
    }
    CORVBinFileManager manager(nullptr);
    bool ok = check("OpenBinFile", manager.OpenBinFile(frameBin.c_str(), frame.width, frame.height, frame.bitDepth,
                                                       KZ_COLOR_SPACE_DEFAULT));
    // The replay processes the frame as the capture did.
    if (ok) manager.Op_ChangeColorMode(colourMode);
    ok = ok && check("Ctrl_Snap", manager.Ctrl_Snap());
    const tagKZPackedDIB& dib = manager.get_ippl()->get_ippl_context()->dib;
    ok = ok && check("KZ_SavePackedDIBAsBmp", KZ_SavePackedDIBAsBmp(&dib, replayBmp.c_str()));
    if (ok) std::printf("kz_capture: wrote %s (the raw frame replayed, %s)\n", replayBmp.c_str(), colour_name(dib));
    manager.DestroyObject();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse_options(argc, argv, &options)) {
        std::fprintf(stderr, "usage: kz_capture [--frames N] [--config FILE | --no-config] [--out FOLDER]\n");
        return 2;
    }
    const std::string lastBmp = options.folder + "/kz_capture_last.bmp";
    const std::string frameBin = options.folder + "/kz_capture_frame.bin";
    const std::string replayBmp = options.folder + "/kz_capture_replay.bmp";

    // The configuration dumps go to a log file rather than to the screen.
    const std::string log = options.folder + "/kz_capture.log";
    if (!check("KZU_OpenLogFile", KZU_OpenLogFile(log.c_str()))) return 1;
    std::printf("kz_capture: configurations are logged to %s\n", log.c_str());

    tagKZMonoImage frame{};
    KZColorMode colourMode = KZ_COLOR_MODE_COLOR;
    const bool ok =
        capture(options, lastBmp, frameBin, &frame, &colourMode) && replay(frameBin, frame, colourMode, replayBmp);
    KZU_CloseLogFile();
    return ok ? 0 : 1;
}
