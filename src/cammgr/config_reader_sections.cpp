// The section appliers of the configuration reader, its defaults and the
// model fix-ups.
#include "config_reader_internal.h"
#include "identity_profile.h"

#include <algorithm>
#include <cstring>

using kz::cammgr::ConfigKeyMap;
using kz::cammgr::ConfigValueReader;

namespace {

// The value of key, or null when the section does not hold it.
const std::string* find_value(const ConfigKeyMap& keys, std::string_view key) {
    const auto it = keys.find(key);
    return it != keys.end() ? &it->second : nullptr;
}

// Read the numbers of key into members in order, stopping at the first value
// that cannot be read. An empty value holds no number, so it keeps every
// member as it was.
template <typename... Members>
void read_integers(const ConfigKeyMap& keys, std::string_view key, Members&... members) {
    if (const std::string* value = find_value(keys, key)) {
        ConfigValueReader reader(*value);
        (void)(reader.read_int(members) && ...);
    }
}

template <typename... Members>
void read_floats(const ConfigKeyMap& keys, std::string_view key, Members&... members) {
    if (const std::string* value = find_value(keys, key)) {
        ConfigValueReader reader(*value);
        (void)(reader.read_float(members) && ...);
    }
}

void set_description(tagKZU_ImagingProfile& profile, std::string_view text) {
    const size_t room = sizeof profile.description - 1;
    std::memset(profile.description, 0, sizeof profile.description);
    std::memcpy(profile.description, text.data(), std::min(text.size(), room));
}

}  // namespace

tagKZU_ImagingProfile MakeDefaultImagingProfile() { return kz::identity_imaging_profile("Default"); }

namespace kz::cammgr {

tagKZU_ImagingConfig make_default_imaging_config() {
    tagKZU_ImagingConfig config{};
    config.dpcEnable = 1;
    config.maxDpNum = 50000;
    config.dpcAlgo = KZ_DPC_ALGO_1;
    config.blackCorrection = 0;
    return config;
}

tagKZU_RunStatus make_default_run_status() {
    tagKZU_RunStatus status{};
    status.colorMode = KZ_COLOR_MODE_MONO;
    status.snapMode = KZ_SNAP_MODE_SYNC;
    status.snapDelay = 0;
    status.verbose = 4;
    return status;
}

}  // namespace kz::cammgr

void ReadCameraConfigSection(const ConfigKeyMap& keys, tagKZU_CameraConfig& c) {
    read_integers(keys, "CAMIF FORMAT", c.width, c.height, c.bitDepth, c.subsample, c.windowMode);
    read_integers(keys, "ORIGIN", c.startColumn, c.startRow);
    read_integers(keys, "CLOCK INDEX", c.clockIndex);
    read_integers(keys, "GLOBAL GAIN INDEX", c.globalGain);
    read_integers(keys, "RGGB GAIN INDEX", c.rggbGain[0], c.rggbGain[1], c.rggbGain[2], c.rggbGain[3]);
    read_integers(keys, "GAIN SELECTION", c.gainSelection);
    read_integers(keys, "BLACK OFFSET", c.blackOffset);
    read_integers(keys, "TB RANGE", c.tbRange);
    read_integers(keys, "EXPOSURE VALUE", c.exposureValue);
    read_integers(keys, "COLUMN OFFSET", c.columnOffset);
    read_integers(keys, "VERTICAL BLANKING", c.vertBlanking);
    read_integers(keys, "HORIZONTAL BLANKING", c.horiBlanking);
    read_integers(keys, "AUTO MODE", c.autoMode);
    read_integers(keys, "AEC BRIGHTNESS", c.aecBriTarget, c.aecBriBracket);
    read_integers(keys, "FAST AEC THRESHOLD", c.fastAecThreshold[0], c.fastAecThreshold[1]);
    read_integers(keys, "ARM TRIGGER", c.armTrigger);
    read_integers(keys, "LIVE MODE DRIVER DELAY", c.liveModeDriverDelay);
    read_integers(keys, "SHUTTER MODE", c.shutterMode);
    read_integers(keys, "GAMMA MODE", c.gammaMode);
}

void ReadImagingConfigSection(const ConfigKeyMap& keys, tagKZU_ImagingConfig& config, int& activeImagingProfile) {
    config = kz::cammgr::make_default_imaging_config();
    activeImagingProfile = 0;
    // The file gives the maximum last, after the algorithm.
    read_integers(keys, "DPC", config.dpcEnable, config.dpcAlgo, config.maxDpNum);
    read_integers(keys, "ACTIVE IPS", activeImagingProfile);
}

void ReadRunStatusSection(const ConfigKeyMap& keys, tagKZU_RunStatus& status) {
    read_integers(keys, "COLOR MODE", status.colorMode);
    read_integers(keys, "SNAP MODE", status.snapMode);
    read_integers(keys, "SNAP DELAY", status.snapDelay);
    read_integers(keys, "VERBOSE", status.verbose);
}

void ReadImagingProfileSection(const ConfigKeyMap& keys, tagKZU_ImagingProfile& p) {
    // A name made only of blanks and tabs counts as no name.
    std::string_view name;
    if (const std::string* value = find_value(keys, "DESCRIPTION")) {
        name = *value;
        const size_t start = name.find_first_not_of(" \t");
        name.remove_prefix(start == std::string_view::npos ? name.size() : start);
    }
    set_description(p, name.empty() ? std::string_view("Unkown") : name);

    float(&m)[3][3] = p.saturationMatrix;
    read_floats(keys, "SATURATION MATRIX", m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1],
                m[2][2]);
    read_floats(keys, "WHITE BALANCE GAINS", p.whiteBalanceGains[0], p.whiteBalanceGains[1], p.whiteBalanceGains[2]);
    read_floats(keys, "SATURATION FACTOR", p.saturationFactor);
    read_floats(keys, "RGB GAINS", p.rgbGains[0], p.rgbGains[1], p.rgbGains[2]);
    read_floats(keys, "GLOBAL GAIN", p.globalGain);
    read_integers(keys, "GLOBAL OFFSET", p.globalOffset);
    read_integers(keys, "BAYER PHASE", p.bayerPhase);
    read_integers(keys, "BAYER INTERP ALGO", p.bayerInterpAlgo);
    read_integers(keys, "WHITE BALANCE ALGO", p.whiteBalanceAlgo);
}

void ReadVendorRequestSection(const ConfigKeyMap& keys, tagKZU_VendorRequest& request) {
    read_integers(keys, "VR", request.request, request.value, request.index, request.direction, request.length);
}

void FixupIbexConfig(tagKZU_CameraConfig& config) {
    if (config.subsample < 1 || config.subsample > 2) {
        config.subsample = 1;
    }
    config.width = 1600;
    config.height = 1200;
}

void FixupTahrConfig(tagKZU_CameraConfig& config) {
    config.aecBriTarget = std::clamp(config.aecBriTarget, 40, 120);
    config.aecBriBracket = std::clamp(config.aecBriBracket, 10, 30);
}
