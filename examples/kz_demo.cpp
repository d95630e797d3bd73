// Demo: a synthetic 12-bit Bayer frame replayed through the raw-file manager
// and its imaging pipeline, saved as display bitmaps.
//
// The frame shows eight colour bars above a grey ramp, seen through an RGGB
// mosaic the way a colour sensor delivers it. The manager takes its run
// status and imaging profiles from Settings/startup.cfg in the current folder
// (scripts/demo.sh copies examples/Settings there). Everything is written into
// the current folder:
//
//   kz_demo_frame.bin            the raw frame, 640 x 480 samples of two bytes
//   kz_demo_colour.bmp           profile 0: demosaiced, colours as they are
//   kz_demo_colour_balanced.bmp  profile 1: grey-world white balance, saturation 1.4
//   kz_demo_mono.bmp             the same frame through the monochrome chain
#include "kzfiles.h"
#include "kzimage.h"
#include "kzlivetask.h"
#include "kzmanager.h"
#include "kzpipeline.h"
#include "kzplatform_ui.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kDepth = 12;
constexpr int kMaxSample = (1 << kDepth) - 1;

struct Rgb {
    int r, g, b;
};

// The scene in 12-bit linear RGB: 75% colour bars over the top three
// quarters, a black-to-white ramp below.
Rgb sceneAt(int x, int y)
{
    static const Rgb kBars[8] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0},
                                 {1, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}};
    if (y < kHeight * 3 / 4) {
        const Rgb& bar = kBars[x * 8 / kWidth];
        const int level = kMaxSample * 3 / 4;
        return {bar.r * level, bar.g * level, bar.b * level};
    }
    const int grey = x * kMaxSample / (kWidth - 1);
    return {grey, grey, grey};
}

// RGGB: red on even rows and columns, blue on odd ones, green between.
//
//     R G R G
//     G B G B
int mosaicSample(int x, int y)
{
    const Rgb rgb = sceneAt(x, y);
    if (y % 2 == 0)
        return x % 2 == 0 ? rgb.r : rgb.g;
    return x % 2 == 0 ? rgb.g : rgb.b;
}

bool writeFrame(const char* path)
{
    tagKZMonoImage raw = {kWidth, kHeight, 0, kDepth, nullptr};
    if (KZ_AllocMonoImage(&raw) != KZ_SUCCESS)
        return false;
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(raw.data + static_cast<std::ptrdiff_t>(y) * raw.pitch);
        for (int x = 0; x < kWidth; ++x)
            row[x] = static_cast<std::uint16_t>(mosaicSample(x, y));
    }
    const bool saved = KZ_SaveBinFile(&raw, path) == KZ_SUCCESS;
    KZ_FreeMonoImage(&raw);
    return saved;
}

// Counts the frames the pipeline reports and prints the manager's
// notifications.
class DemoSink final : public CKZEvent {
public:
    void OnNotify(int code, int /*param*/, void* /*value*/) override
    {
        if (code == KZ_NOTIFY_FRAME_READY)
            ++framesReady;
        else
            std::printf("kz_demo: notification %d\n", code);
    }
    void OnMessage(CString text, int /*result*/) override { std::printf("kz_demo: %s\n", text.GetString()); }
    void OnCameraMessage(int cameraId, CString text, int /*result*/) override
    {
        std::printf("kz_demo: camera %d: %s\n", cameraId, text.GetString());
    }

    int framesReady = 0;
};

// The save dialog's answer: the file name the demo wants next. The demo runs
// unattended, so it answers the dialog itself.
const char* g_nextBitmap = nullptr;

int answerSaveDialog(const KZFileDialogRequest* /*request*/, CString* path, void* /*context*/)
{
    *path = g_nextBitmap;
    return IDOK;
}

bool snapAndSave(CORVBinFileManager& manager, const char* path)
{
    const KZResult result = manager.Ctrl_Snap();
    if (result != KZ_SUCCESS) {
        std::fprintf(stderr, "kz_demo: snap failed with %d\n", static_cast<int>(result));
        return false;
    }
    g_nextBitmap = path;
    manager.File_Save_Bmp();
    std::FILE* written = std::fopen(path, "rb");
    if (written == nullptr) {
        std::fprintf(stderr, "kz_demo: %s was not written\n", path);
        return false;
    }
    std::fclose(written);
    const tagKZPackedDIB& dib = manager.get_ippl()->get_ippl_context()->dib;
    std::printf("kz_demo: wrote %s (%d x %d, %d bits per pixel)\n", path, static_cast<int>(dib.bmiHeader.biWidth),
                static_cast<int>(dib.bmiHeader.biHeight < 0 ? -dib.bmiHeader.biHeight : dib.bmiHeader.biHeight),
                dib.bmiHeader.biBitCount);
    return true;
}

}  // namespace

int main()
{
    const char* framePath = "kz_demo_frame.bin";
    if (!writeFrame(framePath)) {
        std::fprintf(stderr, "kz_demo: cannot write %s\n", framePath);
        return 1;
    }
    std::printf("kz_demo: wrote %s (%d x %d, %d bits)\n", framePath, kWidth, kHeight, kDepth);

    if (!CORVObjectManager::LoadStartupConfig()) {
        std::fprintf(stderr, "kz_demo: no Settings/startup.cfg in the current folder\n");
        return 1;
    }
    KZ_SetFileDialogHook(answerSaveDialog, nullptr);

    DemoSink sink;
    bool ok = false;
    {
        CORVBinFileManager manager(&sink);
        if (manager.OpenBinFile(framePath, kWidth, kHeight, kDepth, KZ_COLOR_SPACE_DEFAULT) == KZ_SUCCESS) {
            ok = snapAndSave(manager, "kz_demo_colour.bmp");
            manager.Ips_Activate_Imaging_Profile(1);
            ok = ok && snapAndSave(manager, "kz_demo_colour_balanced.bmp");
            manager.Op_ChangeColorMode(KZ_COLOR_MODE_MONO);
            ok = ok && snapAndSave(manager, "kz_demo_mono.bmp");
        }
        manager.DestroyObject();
    }
    KZ_SetFileDialogHook(nullptr, nullptr);
    std::printf("kz_demo: %d frames through the pipeline\n", sink.framesReady);
    return ok ? 0 : 1;
}
