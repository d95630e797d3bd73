// The default imaging profile as the configuration records define it, written
// out for tests that expect it.
#pragma once

#include "kzconfig.h"

#include <cstring>

namespace kztest {

// "Default", the identity matrix, every gain and the saturation factor 1,
// offset, phase, interpolation and white-balance algorithm 0.
inline tagKZU_ImagingProfile defaultProfile() {
    tagKZU_ImagingProfile profile{};
    std::strcpy(profile.description, "Default");
    for (int i = 0; i < 3; ++i) {
        profile.saturationMatrix[i][i] = 1.0f;
        profile.whiteBalanceGains[i] = 1.0f;
        profile.rgbGains[i] = 1.0f;
    }
    profile.globalGain = 1.0f;
    profile.saturationFactor = 1.0f;
    return profile;
}

}  // namespace kztest
