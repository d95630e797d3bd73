// The imaging profile that changes no colour: identity matrix, unit gains, unit saturation.
#pragma once

#include "kzconfig.h"

#include <cstdio>

namespace kz {

// Every other member is zero: no offset, phase 0, replication, no white
// balance. The description is cut to the record's 63 characters.
inline tagKZU_ImagingProfile identity_imaging_profile(const char* description) {
    tagKZU_ImagingProfile profile{};
    std::snprintf(profile.description, sizeof profile.description, "%s", description);
    for (int i = 0; i < 3; ++i) {
        profile.saturationMatrix[i][i] = 1.0f;
        profile.whiteBalanceGains[i] = 1.0f;
        profile.rgbGains[i] = 1.0f;
    }
    profile.globalGain = 1.0f;
    profile.saturationFactor = 1.0f;
    return profile;
}

}  // namespace kz
