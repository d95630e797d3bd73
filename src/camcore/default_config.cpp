// Per-model default camera configurations.
#include "kzdefaultconfig.h"

namespace {

// The default blocks are compile-time constants: they are complete before any
// load-time constructor runs and nothing can write them afterwards.
constexpr tagKZU_CameraConfig makeGenericBlock() {
    tagKZU_CameraConfig block{};
    block.width = 1024;
    block.height = 768;
    block.bitDepth = 8;
    block.subsample = 1;
    block.windowMode = 0;
    block.colorSpace = KZ_COLOR_SPACE_DEFAULT;
    block.clockIndex = 1;
    block.globalGain = 1;
    block.rggbGain[0] = block.rggbGain[1] = block.rggbGain[2] = block.rggbGain[3] = 1;
    block.gainSelection = KZ_GAIN_SELECT_GLOBAL;
    block.exposureValue = 1000;
    block.liveModeDriverDelay = 5;
    return block;
}

constexpr tagKZU_CameraConfig makeLynxBlock() {
    tagKZU_CameraConfig block = makeGenericBlock();
    block.blackOffset = 70;
    block.tbRange = 4;
    block.exposureValue = 2000;
    return block;
}

constexpr tagKZU_CameraConfig makeIbexBlock() {
    tagKZU_CameraConfig block = makeGenericBlock();
    block.vertBlanking = 25;
    block.autoMode = 5;
    block.aecBriTarget = 180;
    block.aecBriBracket = 20;
    return block;
}

// The Mink and Oryx blocks take the block's own height as their exposure.
constexpr tagKZU_CameraConfig makeMinkBlock() {
    tagKZU_CameraConfig block = makeGenericBlock();
    block.exposureValue = block.height;
    return block;
}

constexpr tagKZU_CameraConfig kGenericBlock = makeGenericBlock();
constexpr tagKZU_CameraConfig kLynxBlock = makeLynxBlock();
constexpr tagKZU_CameraConfig kKuduBlock = makeLynxBlock();
constexpr tagKZU_CameraConfig kIbexBlock = makeIbexBlock();
constexpr tagKZU_CameraConfig kMinkBlock = makeMinkBlock();
constexpr tagKZU_CameraConfig kOryxBlock = makeMinkBlock();

} // namespace

CKZUSBDefaultConfig KZUSB_ORVDefaultConfig;

KZResult CKZUSBDefaultConfig::get_config(KZCameraModel model, tagKZU_CameraConfig& config) const {
    config = kGenericBlock;
    switch (static_cast<int>(model)) {
    case KZ_MODEL_LYNX_MONO:
    case KZ_MODEL_LYNX_COLOR:
        config = kLynxBlock;
        break;
    case KZ_MODEL_KUDU_MONO:
    case KZ_MODEL_KUDU_COLOR:
        config = kKuduBlock;
        break;
    case KZ_MODEL_IBEX_MONO:
    case KZ_MODEL_IBEX_COLOR:
        config = kIbexBlock;
        break;
    case KZ_MODEL_MINK_MONO:
    case KZ_MODEL_MINK_COLOR:
        config = kMinkBlock;
        break;
    case KZ_MODEL_ORYX_MONO:
    case KZ_MODEL_ORYX_COLOR:
        config = kOryxBlock;
        break;
    case KZ_MODEL_ZEBU_MONO:
    case KZ_MODEL_ZEBU_COLOR:
        config.clockIndex = 1;
        config.globalGain = 1;
        config.rggbGain[0] = config.rggbGain[1] = config.rggbGain[2] = config.rggbGain[3] = 1;
        config.columnOffset = 0;
        config.exposureValue = config.height;
        config.gammaMode = 1;
        break;
    case KZ_MODEL_TAHR_MONO:
    case KZ_MODEL_TAHR_COLOR:
        config.autoMode = 7;
        config.fastAecThreshold[0] = 2;
        config.fastAecThreshold[1] = 5;
        config.aecBriTarget = 56;
        config.aecBriBracket = 8;
        break;
    default:
        break;
    }
    return KZ_SUCCESS;
}
