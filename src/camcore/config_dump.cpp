// Configuration dumps: one labelled line per member or member group.
#include "kzconfigdump.h"

// Each line is written by a single fprintf so that lines of two threads
// dumping at once interleave whole. Floats are promoted to double for "%f".

void KZU_PrintTopLevelConfig(const tagKZUCConfig& config, FILE* stream) {
    // A null stream turns the dump into a no-op, as fprintf must not be given one; the other dump
    // functions start with the same test.
    if (stream == nullptr) {
        return;
    }
    // Printed as stored, without a range check. A configuration with index -1 shows -1 here, while
    // the copy a camera keeps after SetConfig shows 0.
    std::fprintf(stream, "  ACT. IMG PROF.    = %d\n", config.activeImagingProfile);
    std::fprintf(stream, "  INIT VR USED      = %d\n", config.initVRUsed);
    // Just the count: the profiles themselves are printed one at a time by
    // KZU_PrintImagingProfile.
    std::fprintf(stream, "  TOTAL IMG PROF.   = %d\n", config.totalImagingProfiles);
    // One flush after the whole group hands the lines to the system, so they are not lost in the
    // stream's buffer if the program ends abnormally afterwards.
    std::fflush(stream);
}

// Leaves out subsample, windowMode, colorSpace and gammaMode, so two configurations that differ
// just in those give the same dump.
void KZU_PrintCameraConfig(const tagKZU_CameraConfig& config, FILE* stream) {
    if (stream == nullptr) {
        return;
    }
    // Width, height and bit depth share one line: the default Lynx block prints 1024 768 8.
    std::fprintf(stream, "  CAMIF              = %d %d %d\n", config.width, config.height, config.bitDepth);
    std::fprintf(stream, "  CLOCK INDEX        = %d\n", config.clockIndex);
    std::fprintf(stream, "  GLOBAL GAIN        = %d\n", config.globalGain);
    std::fprintf(stream, "  RGGB GAIN          = %d %d %d %d\n", config.rggbGain[0], config.rggbGain[1],
                 config.rggbGain[2], config.rggbGain[3]);
    // The cast gives "%d" the int it expects whatever type underlies the enumeration; the other
    // enumerations dumped here are cast for the same reason.
    std::fprintf(stream, "  GAIN SELECTION     = %d\n", static_cast<int>(config.gainSelection));
    std::fprintf(stream, "  BLACK OFFSET       = %d\n", config.blackOffset);
    std::fprintf(stream, "  TB RANGE           = %d\n", config.tbRange);
    std::fprintf(stream, "  EXPOSURE VALUE     = %d\n", config.exposureValue);
    std::fprintf(stream, "  FRAME TIME         = %d\n", config.frameTime);
    std::fprintf(stream, "  COLUMN OFFSET      = %d\n", config.columnOffset);
    std::fprintf(stream, "  VERT. BLANKING     = %d\n", config.vertBlanking);
    std::fprintf(stream, "  HORI. BLANKING     = %d\n", config.horiBlanking);
    std::fprintf(stream, "  Auto Mode          = %d\n", config.autoMode);
    std::fprintf(stream, "  AEC BRI. TARGET    = %d\n", config.aecBriTarget);
    std::fprintf(stream, "  AEC BRI. BRACKET   = %d\n", config.aecBriBracket);
    std::fprintf(stream, "  FAST AEC THRESHOLD = %d %d\n", config.fastAecThreshold[0], config.fastAecThreshold[1]);
    std::fprintf(stream, "  ARM TRIGGER        = %d\n", config.armTrigger);
    std::fprintf(stream, "  LIVE MD DRV. DELAY = %d\n", config.liveModeDriverDelay);
    std::fprintf(stream, "  SHUTTER MODE       = %d\n", config.shutterMode);
    std::fflush(stream);
}

void KZU_PrintImagingConfig(const tagKZU_ImagingConfig& config, FILE* stream) {
    if (stream == nullptr) {
        return;
    }
    std::fprintf(stream, "  DPC ENA           = %d\n", config.dpcEnable);
    std::fprintf(stream, "  MAX DP NUM        = %d\n", config.maxDpNum);
    std::fprintf(stream, "  DPC ALGO          = %d\n", static_cast<int>(config.dpcAlgo));
    std::fprintf(stream, "  BALCK CORRECTION  = %d\n", config.blackCorrection);
    std::fflush(stream);
}

void KZU_PrintRunStatus(const tagKZU_RunStatus& status, FILE* stream) {
    if (stream == nullptr) {
        return;
    }
    // Enumerations appear as their numbers, so a reader of the log needs the enumeration's
    // declaration to name the mode.
    std::fprintf(stream, "  COLOR MODE         = %d\n", static_cast<int>(status.colorMode));
    std::fprintf(stream, "  SNAP MODE          = %d\n", static_cast<int>(status.snapMode));
    std::fprintf(stream, "  SNAP DELAY         = %d\n", status.snapDelay);
    std::fprintf(stream, "  VERBOSE            = %d\n", status.verbose);
    std::fflush(stream);
}

// The lines carry no camera ID. CKZXCamera::SetImagingProfile writes the ID in a separate line
// first, so when two cameras log at once the profile lines between them cannot be told apart.
void KZU_PrintImagingProfile(const tagKZU_ImagingProfile& profile, FILE* stream) {
    if (stream == nullptr) {
        return;
    }
    // A reference to the array, not a copy, that keeps the nine element accesses below short.
    const float(&m)[3][3] = profile.saturationMatrix;
    // A record that did not come from the reader may lack the terminating
    // zero; the precision bounds the read to the array.
    std::fprintf(stream, "  DESCRIPTION       = %.*s\n", static_cast<int>(sizeof profile.description),
                 profile.description);
    // Row by row, with the label on the first row alone. Width 6 with three decimals keeps the
    // columns aligned for values from -9.999 to 99.999: 1 prints as " 1.000" and -0.25 as
    // "-0.250". Smaller differences are rounded away, so 0.0004 prints as 0.000 and the dump
    // cannot restore a profile exactly.
    std::fprintf(stream, "  SATURATION MATRIX = %6.3f %6.3f %6.3f\n", m[0][0], m[0][1], m[0][2]);
    std::fprintf(stream, "                    = %6.3f %6.3f %6.3f\n", m[1][0], m[1][1], m[1][2]);
    std::fprintf(stream, "                    = %6.3f %6.3f %6.3f\n", m[2][0], m[2][1], m[2][2]);
    std::fprintf(stream, "  SATURATION FACTOR = %6.3f\n", profile.saturationFactor);
    std::fprintf(stream, "  WHITE BALANCE     = %6.3f %6.3f %6.3f\n", profile.whiteBalanceGains[0],
                 profile.whiteBalanceGains[1], profile.whiteBalanceGains[2]);
    // A floating-point gain of the profile; KZU_PrintCameraConfig uses the same label for the
    // camera's integer gain.
    std::fprintf(stream, "  GLOBAL GAIN       = %6.3f\n", profile.globalGain);
    std::fprintf(stream, "  RGB GAIN          = %6.3f %6.3f %6.3f\n", profile.rgbGains[0], profile.rgbGains[1],
                 profile.rgbGains[2]);
    std::fprintf(stream, "  GLOBAL OFFSET     = %d\n", profile.globalOffset);
    std::fprintf(stream, "  BAYER PHASE       = %d\n", static_cast<int>(profile.bayerPhase));
    std::fprintf(stream, "  BAYER INTERP      = %d\n", static_cast<int>(profile.bayerInterpAlgo));
    std::fprintf(stream, "  WHITE BAL ALGO    = %d\n", static_cast<int>(profile.whiteBalanceAlgo));
    std::fflush(stream);
}
