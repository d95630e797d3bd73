// Configuration records of one camera and the enumerations they carry.
// Compiles as C (C99 and later) and as C++.
#pragma once

#include "kzexport.h"

#include <stddef.h>
#ifdef __cplusplus
#include <cstddef>
#endif

// Enumerations are held in 32-bit signed integers; only their values are
// part of the interface, and a record may carry values outside the list.
typedef enum KZCameraModel KZ_INT_ENUM {
    KZ_MODEL_NONE = 0,
    KZ_MODEL_LYNX_MONO = 1,
    KZ_MODEL_LYNX_COLOR = 2,
    KZ_MODEL_KUDU_MONO = 3,
    KZ_MODEL_KUDU_COLOR = 4,
    KZ_MODEL_IBEX_MONO = 5,
    KZ_MODEL_IBEX_COLOR = 6,
    KZ_MODEL_VOLE_MONO = 7,
    KZ_MODEL_VOLE_COLOR = 8,
    KZ_MODEL_MINK_MONO = 9,
    KZ_MODEL_MINK_COLOR = 10,
    KZ_MODEL_ORYX_MONO = 11,
    KZ_MODEL_ORYX_COLOR = 12,
    KZ_MODEL_ZEBU_MONO = 13,
    KZ_MODEL_ZEBU_COLOR = 14,
    KZ_MODEL_TAHR_MONO = 15,
    KZ_MODEL_TAHR_COLOR = 16,
} KZCameraModel;

typedef enum KZColorMode KZ_INT_ENUM { KZ_COLOR_MODE_MONO = 1, KZ_COLOR_MODE_COLOR = 2 } KZColorMode;
typedef enum tagKZU_SnapMode KZ_INT_ENUM { KZ_SNAP_MODE_SYNC = 0, KZ_SNAP_MODE_STREAM = 1 } tagKZU_SnapMode;
typedef enum KZBayerPhase KZ_INT_ENUM {
    KZ_BAYER_PHASE_0 = 0,
    KZ_BAYER_PHASE_1 = 1,
    KZ_BAYER_PHASE_2 = 2,
    KZ_BAYER_PHASE_3 = 3,
} KZBayerPhase;
typedef enum KZBayerInterpAlgorithm KZ_INT_ENUM {
    KZ_BAYER_REPLICATION = 0,
    KZ_BAYER_BILINEAR = 1,
} KZBayerInterpAlgorithm;
typedef enum KZWhiteBalanceAlgorithm KZ_INT_ENUM {
    KZ_WB_NONE = 0,
    KZ_WB_GREY_WORLD = 1,
    KZ_WB_MID_RANGE = 2,
} KZWhiteBalanceAlgorithm;
typedef enum KZDPCAlgorithm KZ_INT_ENUM { KZ_DPC_ALGO_1 = 1 } KZDPCAlgorithm;
typedef enum tagKZGainSelection KZ_INT_ENUM {
    KZ_GAIN_SELECT_CHANNELS = 0,
    KZ_GAIN_SELECT_GLOBAL = 1,
} tagKZGainSelection;
typedef enum KZColorSpace KZ_INT_ENUM { KZ_COLOR_SPACE_DEFAULT = 0 } KZColorSpace;

// Sensor set-up: 31 integers, passed to the sensor in its own units.
typedef struct tagKZU_CameraConfig {
    int width;
    int height;
    int bitDepth;
    int subsample;
    int windowMode;
    int startColumn;
    int startRow;
    KZColorSpace colorSpace;
    int clockIndex;
    int globalGain;
    int rggbGain[4];
    tagKZGainSelection gainSelection;
    int blackOffset;
    int tbRange;
    int exposureValue;
    int frameTime;
    int columnOffset;
    int vertBlanking;
    int horiBlanking;
    int autoMode;
    int aecBriTarget;
    int aecBriBracket;
    int fastAecThreshold[2];
    int armTrigger;
    int liveModeDriverDelay;
    int shutterMode;
    int gammaMode;
} tagKZU_CameraConfig;
KZ_RECORD_ASSERT(sizeof(tagKZU_CameraConfig) == 31 * 4, "tagKZU_CameraConfig is 31 integers");
KZ_RECORD_ASSERT(offsetof(tagKZU_CameraConfig, clockIndex) == 8 * 4, "clockIndex is member 8");
KZ_RECORD_ASSERT(offsetof(tagKZU_CameraConfig, gainSelection) == 14 * 4, "gainSelection is member 14");
KZ_RECORD_ASSERT(offsetof(tagKZU_CameraConfig, armTrigger) == 27 * 4, "armTrigger is member 27");
KZ_RECORD_ASSERT(offsetof(tagKZU_CameraConfig, gammaMode) == 30 * 4, "gammaMode is member 30");

// Frame format: the first eight members of tagKZU_CameraConfig.
typedef struct tagKZU_CAMIFFormat {
    int width;
    int height;
    int bitDepth;
    int subsample;
    int windowMode;
    int startColumn;
    int startRow;
    KZColorSpace colorSpace;
} tagKZU_CAMIFFormat;
KZ_RECORD_ASSERT(sizeof(tagKZU_CAMIFFormat) == 8 * 4, "tagKZU_CAMIFFormat is 8 integers");
KZ_RECORD_ASSERT(offsetof(tagKZU_CAMIFFormat, colorSpace) == offsetof(tagKZU_CameraConfig, colorSpace),
                 "the frame format is the camera configuration's first eight members");
KZ_RECORD_ASSERT(offsetof(tagKZU_CAMIFFormat, startRow) == offsetof(tagKZU_CameraConfig, startRow),
                 "the frame format is the camera configuration's first eight members");

typedef struct tagKZU_ImagingConfig {
    int dpcEnable;
    int maxDpNum;
    KZDPCAlgorithm dpcAlgo;
    int blackCorrection;
} tagKZU_ImagingConfig;
KZ_RECORD_ASSERT(sizeof(tagKZU_ImagingConfig) == 16, "tagKZU_ImagingConfig is 4 integers");

typedef struct tagKZU_RunStatus {
    KZColorMode colorMode;
    tagKZU_SnapMode snapMode;
    int snapDelay;
    int verbose;
} tagKZU_RunStatus;
KZ_RECORD_ASSERT(sizeof(tagKZU_RunStatus) == 16, "tagKZU_RunStatus is 4 integers");

typedef struct tagKZU_ImagingProfile {
    char description[64];
    float saturationMatrix[3][3];
    float whiteBalanceGains[3];
    float globalGain;
    float rgbGains[3];
    float saturationFactor;
    int globalOffset;
    KZBayerPhase bayerPhase;
    KZBayerInterpAlgorithm bayerInterpAlgo;
    KZWhiteBalanceAlgorithm whiteBalanceAlgo;
} tagKZU_ImagingProfile;
KZ_RECORD_ASSERT(sizeof(tagKZU_ImagingProfile) == 148, "tagKZU_ImagingProfile is 148 bytes");
KZ_RECORD_ASSERT(offsetof(tagKZU_ImagingProfile, saturationFactor) == 128, "saturationFactor lies at byte 128");

typedef struct tagKZU_VendorRequest {
    int request;
    int value;
    int index;
    int direction;
    int length;
    unsigned char data[64];
} tagKZU_VendorRequest;
KZ_RECORD_ASSERT(sizeof(tagKZU_VendorRequest) == 84, "tagKZU_VendorRequest is 84 bytes");

// The complete configuration of one camera.
typedef struct tagKZUCConfig {
    tagKZU_CameraConfig cameraConfig;
    tagKZU_ImagingConfig imagingConfig;
    int activeImagingProfile;
    int initVRUsed;
    int totalImagingProfiles;
    tagKZU_RunStatus runStatus;
    tagKZU_ImagingProfile imagingProfiles[16];
    tagKZU_VendorRequest initVendorRequests[32];
} tagKZUCConfig;
KZ_RECORD_ASSERT(sizeof(tagKZUCConfig) == 5224, "tagKZUCConfig is 5224 bytes");
KZ_RECORD_ASSERT(offsetof(tagKZUCConfig, runStatus) == 152, "runStatus lies at byte 152");
KZ_RECORD_ASSERT(offsetof(tagKZUCConfig, imagingProfiles) == 168, "imagingProfiles lie at byte 168");
KZ_RECORD_ASSERT(offsetof(tagKZUCConfig, initVendorRequests) == 168 + 16 * 148,
                 "initVendorRequests follow the 16 profiles");
