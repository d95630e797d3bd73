// The default imaging profile as the configuration records define it, for
// tests that expect it.
#pragma once

#include "identity_profile.h"
#include "kzconfig.h"

namespace kztest {

// "Default", the identity matrix, every gain and the saturation factor 1,
// offset, phase, interpolation and white-balance algorithm 0.
inline tagKZU_ImagingProfile default_profile() { return kz::identity_imaging_profile("Default"); }

}  // namespace kztest
