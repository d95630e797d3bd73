// Per-model default camera configurations.
#include "kzdefaultconfig.h"

namespace {

// The default blocks are compile-time constants: they are complete before any
// load-time constructor runs and nothing can write them afterwards.
constexpr tagKZU_CameraConfig make_generic_block() {
    // The empty braces zero every member, so whatever is not set below, such as blackOffset,
    // autoMode or gammaMode, is 0 in each block unless its own function sets it.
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

// Starts from the generic block and overrides three members; the exposure rises from 1000 to 2000.
// The Kudu block is built here too, so an edit changes both families.
constexpr tagKZU_CameraConfig make_lynx_block() {
    tagKZU_CameraConfig block = make_generic_block();
    block.blackOffset = 70;
    block.tbRange = 4;
    block.exposureValue = 2000;
    return block;
}

constexpr tagKZU_CameraConfig make_ibex_block() {
    tagKZU_CameraConfig block = make_generic_block();
    block.vertBlanking = 25;
    block.autoMode = 5;
    block.aecBriTarget = 180;
    block.aecBriBracket = 20;
    return block;
}

// The Mink, Oryx and Zebu blocks take the block's own height as their exposure.
constexpr tagKZU_CameraConfig make_mink_block() {
    tagKZU_CameraConfig block = make_generic_block();
    // Gives 768 in place of 1000. The height is read once, so a block derived from this one that
    // changes its height must set the exposure again.
    block.exposureValue = block.height;
    return block;
}

constexpr tagKZU_CameraConfig make_zebu_block() {
    // Starting from the Mink block carries the exposure of 768 over.
    tagKZU_CameraConfig block = make_mink_block();
    block.gammaMode = 1;
    return block;
}

constexpr tagKZU_CameraConfig make_tahr_block() {
    // The exposure stays at the generic 1000.
    tagKZU_CameraConfig block = make_generic_block();
    block.autoMode = 7;
    block.fastAecThreshold[0] = 2;
    block.fastAecThreshold[1] = 5;
    block.aecBriTarget = 56;
    block.aecBriBracket = 8;
    return block;
}

constexpr tagKZU_CameraConfig kGenericBlock = make_generic_block();
constexpr tagKZU_CameraConfig kLynxBlock = make_lynx_block();
constexpr tagKZU_CameraConfig kKuduBlock = make_lynx_block();
constexpr tagKZU_CameraConfig kIbexBlock = make_ibex_block();
constexpr tagKZU_CameraConfig kMinkBlock = make_mink_block();
// Same values as the Mink block, but a constant of its own, so the switch below can keep one block
// per family.
constexpr tagKZU_CameraConfig kOryxBlock = make_mink_block();
constexpr tagKZU_CameraConfig kZebuBlock = make_zebu_block();
constexpr tagKZU_CameraConfig kTahrBlock = make_tahr_block();

}  // namespace

CKZUSBDefaultConfig KZUSB_ORVDefaultConfig;

// Overwrites the whole of config and returns KZ_SUCCESS for any model, so the result does not tell
// a caller that the model was unknown.
KZResult CKZUSBDefaultConfig::get_config(KZCameraModel model, tagKZU_CameraConfig& config) const {
    // Set first as the fallback: the Vole models have no case below and keep this block, as do
    // KZ_MODEL_NONE and numbers outside the enumeration.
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
        config = kZebuBlock;
        break;
    case KZ_MODEL_TAHR_MONO:
    case KZ_MODEL_TAHR_COLOR:
        config = kTahrBlock;
        break;
    default:
        break;
    }
    return KZ_SUCCESS;
}
