// The section appliers of the configuration reader, its defaults and the
// model fix-ups.
#include "config_reader_internal.h"
#include "identity_profile.h"

#include <algorithm>
#include <cstring>

namespace {

// The value of key, or null when the section does not hold it.
const std::string* findValue(const ConfigKeyMap& keys, std::string_view key) {
    const auto it = keys.find(key);
    return it != keys.end() ? &it->second : nullptr;
}

// Read the numbers of key into members in order, stopping at the first value
// that cannot be read. An empty value holds no number, so it keeps every
// member as it was.
template <typename... Members>
void readIntegers(const ConfigKeyMap& keys, std::string_view key, Members&... members) {
    if (const std::string* value = findValue(keys, key)) {
        ConfigValueReader reader(*value);
        (void)(reader.readInt(members) && ...);
    }
}

template <typename... Members>
void readFloats(const ConfigKeyMap& keys, std::string_view key, Members&... members) {
    if (const std::string* value = findValue(keys, key)) {
        ConfigValueReader reader(*value);
        (void)(reader.readFloat(members) && ...);
    }
}

void setDescription(tagKZU_ImagingProfile& profile, std::string_view text) {
    const size_t room = sizeof profile.description - 1;
    std::memset(profile.description, 0, sizeof profile.description);
    std::memcpy(profile.description, text.data(), std::min(text.size(), room));
}

} // namespace

tagKZU_ImagingProfile MakeDefaultImagingProfile() { return kz::identity_imaging_profile("Default"); }

tagKZU_ImagingConfig MakeDefaultImagingConfig() {
    tagKZU_ImagingConfig config{};
    config.dpcEnable = 1;
    config.maxDpNum = 50000;
    config.dpcAlgo = KZ_DPC_ALGO_1;
    config.blackCorrection = 0;
    return config;
}

tagKZU_RunStatus MakeDefaultRunStatus() {
    tagKZU_RunStatus status{};
    status.colorMode = KZ_COLOR_MODE_MONO;
    status.snapMode = KZ_SNAP_MODE_SYNC;
    status.snapDelay = 0;
    status.verbose = 4;
    return status;
}

void ReadCameraConfigSection(const ConfigKeyMap& keys, tagKZU_CameraConfig& c) {
    readIntegers(keys, "CAMIF FORMAT", c.width, c.height, c.bitDepth, c.subsample, c.windowMode);
    readIntegers(keys, "ORIGIN", c.startColumn, c.startRow);
    readIntegers(keys, "CLOCK INDEX", c.clockIndex);
    readIntegers(keys, "GLOBAL GAIN INDEX", c.globalGain);
    readIntegers(keys, "RGGB GAIN INDEX", c.rggbGain[0], c.rggbGain[1], c.rggbGain[2], c.rggbGain[3]);
    readIntegers(keys, "GAIN SELECTION", c.gainSelection);
    readIntegers(keys, "BLACK OFFSET", c.blackOffset);
    readIntegers(keys, "TB RANGE", c.tbRange);
    readIntegers(keys, "EXPOSURE VALUE", c.exposureValue);
    readIntegers(keys, "COLUMN OFFSET", c.columnOffset);
    readIntegers(keys, "VERTICAL BLANKING", c.vertBlanking);
    readIntegers(keys, "HORIZONTAL BLANKING", c.horiBlanking);
    readIntegers(keys, "AUTO MODE", c.autoMode);
    readIntegers(keys, "AEC BRIGHTNESS", c.aecBriTarget, c.aecBriBracket);
    readIntegers(keys, "FAST AEC THRESHOLD", c.fastAecThreshold[0], c.fastAecThreshold[1]);
    readIntegers(keys, "ARM TRIGGER", c.armTrigger);
    readIntegers(keys, "LIVE MODE DRIVER DELAY", c.liveModeDriverDelay);
    readIntegers(keys, "SHUTTER MODE", c.shutterMode);
    readIntegers(keys, "GAMMA MODE", c.gammaMode);
}

void ReadImagingConfigSection(const ConfigKeyMap& keys, tagKZU_ImagingConfig& config, int& activeImagingProfile) {
    config = MakeDefaultImagingConfig();
    activeImagingProfile = 0;
    // The file gives the maximum last, after the algorithm.
    readIntegers(keys, "DPC", config.dpcEnable, config.dpcAlgo, config.maxDpNum);
    readIntegers(keys, "ACTIVE IPS", activeImagingProfile);
}

void ReadRunStatusSection(const ConfigKeyMap& keys, tagKZU_RunStatus& status) {
    readIntegers(keys, "COLOR MODE", status.colorMode);
    readIntegers(keys, "SNAP MODE", status.snapMode);
    readIntegers(keys, "SNAP DELAY", status.snapDelay);
    readIntegers(keys, "VERBOSE", status.verbose);
}

void ReadImagingProfileSection(const ConfigKeyMap& keys, tagKZU_ImagingProfile& p) {
    // A name made only of blanks and tabs counts as no name.
    std::string_view name;
    if (const std::string* value = findValue(keys, "DESCRIPTION")) {
        name = *value;
        const size_t start = name.find_first_not_of(" \t");
        name.remove_prefix(start == std::string_view::npos ? name.size() : start);
    }
    setDescription(p, name.empty() ? std::string_view("Unkown") : name);

    float(&m)[3][3] = p.saturationMatrix;
    readFloats(keys, "SATURATION MATRIX", m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1],
               m[2][2]);
    readFloats(keys, "WHITE BALANCE GAINS", p.whiteBalanceGains[0], p.whiteBalanceGains[1], p.whiteBalanceGains[2]);
    readFloats(keys, "SATURATION FACTOR", p.saturationFactor);
    readFloats(keys, "RGB GAINS", p.rgbGains[0], p.rgbGains[1], p.rgbGains[2]);
    readFloats(keys, "GLOBAL GAIN", p.globalGain);
    readIntegers(keys, "GLOBAL OFFSET", p.globalOffset);
    readIntegers(keys, "BAYER PHASE", p.bayerPhase);
    readIntegers(keys, "BAYER INTERP ALGO", p.bayerInterpAlgo);
    readIntegers(keys, "WHITE BALANCE ALGO", p.whiteBalanceAlgo);
}

void ReadVendorRequestSection(const ConfigKeyMap& keys, tagKZU_VendorRequest& request) {
    readIntegers(keys, "VR", request.request, request.value, request.index, request.direction, request.length);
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
