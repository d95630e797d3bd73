// Configuration records of one camera and the enumerations they carry.
#pragma once

#include "kzexport.h"
#include "kzimage.h"

#include <cstddef>
#include <cstdio>

// Enumerations are held in 32-bit signed integers; only their values are
// part of the interface, and a record may carry values outside the list.
enum KZCameraModel : int {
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
};

enum KZColorMode : int { KZ_COLOR_MODE_MONO = 1, KZ_COLOR_MODE_COLOR = 2 };
enum tagKZU_SnapMode : int { KZ_SNAP_MODE_SYNC = 0, KZ_SNAP_MODE_STREAM = 1 };
enum KZBayerPhase : int { KZ_BAYER_PHASE_0 = 0, KZ_BAYER_PHASE_1 = 1, KZ_BAYER_PHASE_2 = 2, KZ_BAYER_PHASE_3 = 3 };
enum KZBayerInterpAlgorithm : int { KZ_BAYER_REPLICATION = 0, KZ_BAYER_BILINEAR = 1 };
enum KZWhiteBalanceAlgorithm : int { KZ_WB_NONE = 0, KZ_WB_GREY_WORLD = 1, KZ_WB_MID_RANGE = 2 };
enum KZDPCAlgorithm : int { KZ_DPC_ALGO_1 = 1 };
enum tagKZGainSelection : int { KZ_GAIN_SELECT_CHANNELS = 0, KZ_GAIN_SELECT_GLOBAL = 1 };
enum KZColorSpace : int { KZ_COLOR_SPACE_DEFAULT = 0 };

// Sensor set-up: 31 integers, passed to the sensor in its own units.
struct tagKZU_CameraConfig {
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
};
static_assert(sizeof(tagKZU_CameraConfig) == 31 * 4, "tagKZU_CameraConfig is 31 integers");
static_assert(offsetof(tagKZU_CameraConfig, clockIndex) == 8 * 4);
static_assert(offsetof(tagKZU_CameraConfig, gainSelection) == 14 * 4);
static_assert(offsetof(tagKZU_CameraConfig, armTrigger) == 27 * 4);
static_assert(offsetof(tagKZU_CameraConfig, gammaMode) == 30 * 4);

// Frame format: the first eight members of tagKZU_CameraConfig.
struct tagKZU_CAMIFFormat {
    int width;
    int height;
    int bitDepth;
    int subsample;
    int windowMode;
    int startColumn;
    int startRow;
    KZColorSpace colorSpace;
};
static_assert(sizeof(tagKZU_CAMIFFormat) == 8 * 4, "tagKZU_CAMIFFormat is 8 integers");
static_assert(offsetof(tagKZU_CAMIFFormat, colorSpace) == offsetof(tagKZU_CameraConfig, colorSpace));
static_assert(offsetof(tagKZU_CAMIFFormat, startRow) == offsetof(tagKZU_CameraConfig, startRow));

struct tagKZU_ImagingConfig {
    int dpcEnable;
    int maxDpNum;
    KZDPCAlgorithm dpcAlgo;
    int blackCorrection;
};
static_assert(sizeof(tagKZU_ImagingConfig) == 16);

struct tagKZU_RunStatus {
    KZColorMode colorMode;
    tagKZU_SnapMode snapMode;
    int snapDelay;
    int verbose;
};
static_assert(sizeof(tagKZU_RunStatus) == 16);

struct tagKZU_ImagingProfile {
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
};
static_assert(sizeof(tagKZU_ImagingProfile) == 148);
static_assert(offsetof(tagKZU_ImagingProfile, saturationFactor) == 128);

struct tagKZU_VendorRequest {
    int request;
    int value;
    int index;
    int direction;
    int length;
    unsigned char data[64];
};
static_assert(sizeof(tagKZU_VendorRequest) == 84);

// The complete configuration of one camera.
struct tagKZUCConfig {
    tagKZU_CameraConfig cameraConfig;
    tagKZU_ImagingConfig imagingConfig;
    int activeImagingProfile;
    int initVRUsed;
    int totalImagingProfiles;
    tagKZU_RunStatus runStatus;
    tagKZU_ImagingProfile imagingProfiles[16];
    tagKZU_VendorRequest initVendorRequests[32];
};
static_assert(sizeof(tagKZUCConfig) == 5224, "tagKZUCConfig is 5224 bytes");
static_assert(offsetof(tagKZUCConfig, runStatus) == 152);
static_assert(offsetof(tagKZUCConfig, imagingProfiles) == 168);
static_assert(offsetof(tagKZUCConfig, initVendorRequests) == 168 + 16 * 148);

// Log stream: the process-wide stream that configuration lines go to. It is
// standard output until KZU_OpenLogFile succeeds and again after
// KZU_CloseLogFile. Open and close it only while nothing is being logged.

// The current log stream; never null.
KZ_CAMCORE_API FILE* KZU_GetLogFileHandle();
// Opens path for writing (truncating) as the log stream: 0, or -1 with
// standard output as the log stream. A log file opened before is closed.
KZ_CAMCORE_API KZResult KZU_OpenLogFile(const char* path);
// Closes a log file opened by KZU_OpenLogFile; the log stream is then
// standard output.
KZ_CAMCORE_API void KZU_CloseLogFile();

// Configuration dumps: one line per member or member group, each written by
// one formatted write, then the stream is flushed. A null stream writes
// nothing; write errors are ignored.
KZ_CAMCORE_API void KZU_PrintTopLevelConfig(const tagKZUCConfig& config, FILE* stream);
KZ_CAMCORE_API void KZU_PrintCameraConfig(const tagKZU_CameraConfig& config, FILE* stream);
KZ_CAMCORE_API void KZU_PrintImagingConfig(const tagKZU_ImagingConfig& config, FILE* stream);
KZ_CAMCORE_API void KZU_PrintRunStatus(const tagKZU_RunStatus& status, FILE* stream);
KZ_CAMCORE_API void KZU_PrintImagingProfile(const tagKZU_ImagingProfile& profile, FILE* stream);
