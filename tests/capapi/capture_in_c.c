/* A C99 program that captures through kzsdk.h on the default simulated bus, linked against libcapapi alone. */
#include "kzsdk.h"

#include <stdio.h>
#include <string.h>

static int failures = 0;

static void check_result(const char* call, KZResult result, KZResult expected) {
    if (result != expected) {
        printf("capture_in_c: %s gave %d, expected %d\n", call, (int)result, (int)expected);
        ++failures;
    }
}

static void check(const char* what, int holds) {
    if (!holds) {
        printf("capture_in_c: %s does not hold\n", what);
        ++failures;
    }
}

/* A small 12-bit window keeps the snaps quick; deviant-pixel correction off. */
static int write_config(const char* path) {
    FILE* file = fopen(path, "w");
    if (file == NULL) return 0;
    fputs(
        "[CAMERA CONFIG]\n"
        "CAMIF FORMAT = 64 48 12 1 0\n"
        "[IMAGING CONFIG]\n"
        "DPC = 0 1 100\n"
        "[RUN STATUS]\n"
        "COLOR MODE = 0\n",
        file);
    return fclose(file) == 0;
}

int main(int argc, char** argv) {
    KZCameraModel model = KZ_MODEL_NONE;
    tagKZUCConfig config;
    tagKZCaptureBlock block;
    tagKZU_ImagingProfile profile;
    tagKZU_ImagingProfile readBack;

    if (argc != 2 || !write_config(argv[1])) {
        printf("capture_in_c: usage: capture_in_c <configuration file to write>\n");
        return 2;
    }
    memset(&config, 0, sizeof config);
    memset(&block, 0, sizeof block);

    check_result("KZ_LoadBlackReferenceImageFromFile", KZ_LoadBlackReferenceImageFromFile(0), KZ_NOT_SUPPORTED);
    check_result("KZ_DetectCameraModel", KZ_DetectCameraModel(0, &model), KZ_SUCCESS);
    check("the colour camera at index 0 is a KZVole colour", model == KZ_MODEL_VOLE_COLOR);
    check_result("KZ_ReadConfig", KZ_ReadConfig(argv[1], &config, model), KZ_SUCCESS);
    check("the file's window", config.cameraConfig.width == 64 && config.cameraConfig.height == 48);
    check("the file's colour mode", config.runStatus.colorMode == 0);

    check_result("KZ_BeginCapture", KZ_BeginCapture(&config, &block), KZ_SUCCESS);
    check("camera ID 0", block.nCameraID == 0);
    check("a 64 x 48 raw image of 12 bits", block.imgLastBin.width == 64 && block.imgLastBin.height == 48 &&
                                                block.imgLastBin.bitDepth == 12 && block.imgLastBin.data != NULL);

    check_result("KZ_CaptureDIB", KZ_CaptureDIB(&block), KZ_SUCCESS);
    check_result("KZ_CaptureDIB", KZ_CaptureDIB(&block), KZ_SUCCESS);
    check("a 24-bit bitmap, top row first", block.dib.bmiHeader.biBitCount == 24 && block.dib.bmiHeader.biWidth == 64 &&
                                                block.dib.bmiHeader.biHeight == -48 && block.dib.pixels != NULL);
    check_result("KZ_GetLastCapturedBinImage", KZ_GetLastCapturedBinImage(&block), KZ_SUCCESS);

    check_result("KZ_GetImagingProfile", KZ_GetImagingProfile(&block, &profile), KZ_SUCCESS);
    profile.saturationFactor = 1.5f;
    check_result("KZ_SetImagingProfile", KZ_SetImagingProfile(&block, &profile), KZ_SUCCESS);
    check_result("KZ_GetImagingProfile", KZ_GetImagingProfile(&block, &readBack), KZ_SUCCESS);
    check("the profile set", readBack.saturationFactor == 1.5f);

    block.bApplyBlackReference = 1;
    check_result("KZ_CaptureBlackReferenceImage", KZ_CaptureBlackReferenceImage(&block), KZ_SUCCESS);
    check_result("KZ_GetCapturedBlackReferenceImage", KZ_GetCapturedBlackReferenceImage(&block), KZ_SUCCESS);
    check_result("KZ_CaptureDIB", KZ_CaptureDIB(&block), KZ_SUCCESS);

    check_result("KZ_EndCapture", KZ_EndCapture(&block), KZ_SUCCESS);
    check_result("a second KZ_EndCapture", KZ_EndCapture(&block), KZ_ERR_NO_CAMERA_ID);
    check_result("KZ_CaptureDIB after the end", KZ_CaptureDIB(&block), KZ_ERR_NO_CAMERA_ID);

    if (failures != 0) return 1;
    printf("capture_in_c: ok\n");
    return 0;
}
