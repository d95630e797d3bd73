/* A C program outside the SDK's tree: one capture on the simulated bus through the installed capture interface. */
#include <kzsdk.h>

#include <stdio.h>

static int fail(const char* what, KZResult result) {
    printf("consumer_c: %s gave %d\n", what, (int)result);
    return 1;
}

int main(void) {
    KZCameraModel model = KZ_MODEL_NONE;
    tagKZUCConfig config;
    tagKZCaptureBlock block;
    KZResult result;

    if ((result = KZ_DetectCameraModel(0, &model)) != KZ_SUCCESS) return fail("KZ_DetectCameraModel", result);
    /* No file: the model's defaults, with a small window. */
    if ((result = KZ_ReadConfig(NULL, &config, model)) != KZ_ERR_FILE) return fail("KZ_ReadConfig", result);
    config.cameraConfig.width = 64;
    config.cameraConfig.height = 48;
    if ((result = KZ_BeginCapture(&config, &block)) != KZ_SUCCESS) return fail("KZ_BeginCapture", result);
    if ((result = KZ_CaptureDIB(&block)) != KZ_SUCCESS) return fail("KZ_CaptureDIB", result);
    if (block.dib.bmiHeader.biWidth != 64 || block.dib.pixels == NULL) return fail("the bitmap", KZ_FAILURE);
    if ((result = KZ_GetLastCapturedBinImage(&block)) != KZ_SUCCESS) return fail("KZ_GetLastCapturedBinImage", result);
    if ((result = KZ_EndCapture(&block)) != KZ_SUCCESS) return fail("KZ_EndCapture", result);
    puts("consumer_c ok");
    return 0;
}
