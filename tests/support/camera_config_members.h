// Test helper: the camera configuration as its 31 named integers, so that a failure names the members that differ.
#pragma once

#include "kzconfig.h"

#include <array>
#include <cstring>

namespace kztest {

// The members of tagKZU_CameraConfig in order.
constexpr const char* kCameraConfigMembers[] = {
    "width",
    "height",
    "bitDepth",
    "subsample",
    "windowMode",
    "startColumn",
    "startRow",
    "colorSpace",
    "clockIndex",
    "globalGain",
    "rggbGain[0]",
    "rggbGain[1]",
    "rggbGain[2]",
    "rggbGain[3]",
    "gainSelection",
    "blackOffset",
    "tbRange",
    "exposureValue",
    "frameTime",
    "columnOffset",
    "vertBlanking",
    "horiBlanking",
    "autoMode",
    "aecBriTarget",
    "aecBriBracket",
    "fastAecThreshold[0]",
    "fastAecThreshold[1]",
    "armTrigger",
    "liveModeDriverDelay",
    "shutterMode",
    "gammaMode",
};
static_assert(sizeof kCameraConfigMembers / sizeof kCameraConfigMembers[0] * sizeof(int) ==
              sizeof(tagKZU_CameraConfig));

// The record's members, in the order of kCameraConfigMembers.
inline std::array<int, 31> camera_config_values(const tagKZU_CameraConfig& config) {
    std::array<int, 31> values;
    std::memcpy(values.data(), &config, sizeof config);
    return values;
}

}  // namespace kztest
