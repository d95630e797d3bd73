// Uses each installed library once and checks the results.
#include <kzsdk.h>

#include <cstdio>

// Calls the SDK's libraries from a program of its own, one check after another, and stops at the
// first mismatch: fail prints the name of the call and returns 1, which main passes on as the exit
// status.
static int fail(const char* what) {
    std::printf("consumer: %s failed\n", what);
    return 1;
}

int main() {
    tagKZMonoImage image{};
    image.width = 7;
    image.height = 3;
    image.bitDepth = 12;
    if (KZ_AllocMonoImage(&image) != KZ_SUCCESS || image.data == nullptr) return fail("KZ_AllocMonoImage");
    KZ_FreeMonoImage(&image);

    int step = 0;
    // Five one-byte samples fill 5 bytes, and the row step is expected to be padded to 8.
    Ipp8u* block = ippiMalloc_8u_C1(5, 5, &step);
    if (block == nullptr || step != 8) return fail("ippiMalloc_8u_C1");
    ippiFree(block);

    if (KZU_GetLogFileHandle() != stdout) return fail("KZU_GetLogFileHandle");

    CVFEDualBuffer buffer;
    buffer.setup(16, 8, 8);
    if (buffer.m_nFrameBytes != 16 * 8) return fail("CVFEDualBuffer::setup");

    CKZImagingPipeline pipeline;
    if (pipeline.m_nState != CKZLiveTask::LIVE_STOPPED) return fail("CKZImagingPipeline");

    CString text;
    text.Format("%d", 42);
    if (text != "42") return fail("CString::Format");

    if (KZ_OpenCamera(0, "Ezusb-0") != 0) return fail("KZ_OpenCamera");
    KZ_CloseCamera(0);

    KZCameraModel model = KZ_MODEL_NONE;
    if (KZ_DetectCameraModel(1, &model) != KZ_SUCCESS || model != KZ_MODEL_VOLE_MONO) {
        return fail("KZ_DetectCameraModel");
    }
    // The refusal is the expected answer here, so a success would fail the check.
    if (KZ_LoadBlackReferenceImageFromFile(0) != KZ_NOT_SUPPORTED) return fail("KZ_LoadBlackReferenceImageFromFile");

    std::puts("consumer ok");
    return 0;
}
