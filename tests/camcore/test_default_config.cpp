// Tests of the per-model default camera configurations and model names.
#include "kzdefaultconfig.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The generic block, written out member by member.
tagKZU_CameraConfig genericBlock() {
    tagKZU_CameraConfig c{};
    c.width = 1024;
    c.height = 768;
    c.bitDepth = 8;
    c.subsample = 1;
    c.clockIndex = 1;
    c.globalGain = 1;
    c.rggbGain[0] = c.rggbGain[1] = c.rggbGain[2] = c.rggbGain[3] = 1;
    c.gainSelection = KZ_GAIN_SELECT_GLOBAL;
    c.exposureValue = 1000;
    c.liveModeDriverDelay = 5;
    return c;
}

tagKZU_CameraConfig lynxBlock() {
    tagKZU_CameraConfig c = genericBlock();
    c.blackOffset = 70;
    c.tbRange = 4;
    c.exposureValue = 2000;
    return c;
}

tagKZU_CameraConfig ibexBlock() {
    tagKZU_CameraConfig c = genericBlock();
    c.vertBlanking = 25;
    c.autoMode = 5;
    c.aecBriTarget = 180;
    c.aecBriBracket = 20;
    return c;
}

tagKZU_CameraConfig minkBlock() {
    tagKZU_CameraConfig c = genericBlock();
    c.exposureValue = 768;
    return c;
}

tagKZU_CameraConfig zebuDefaults() {
    tagKZU_CameraConfig c = minkBlock();
    c.gammaMode = 1;
    return c;
}

tagKZU_CameraConfig tahrDefaults() {
    tagKZU_CameraConfig c = genericBlock();
    c.autoMode = 7;
    c.aecBriTarget = 56;
    c.aecBriBracket = 8;
    c.fastAecThreshold[0] = 2;
    c.fastAecThreshold[1] = 5;
    return c;
}

// Compares member by member so that a failure names the member.
void expectSameConfig(const tagKZU_CameraConfig& actual, const tagKZU_CameraConfig& expected, int model) {
    int a[31];
    int e[31];
    std::memcpy(a, &actual, sizeof a);
    std::memcpy(e, &expected, sizeof e);
    for (int i = 0; i < 31; ++i) {
        EXPECT_EQ(a[i], e[i]) << "model " << model << ", member #" << i;
    }
}

struct DefaultsCase {
    int model;
    tagKZU_CameraConfig (*expected)();
};

const DefaultsCase kDefaultsCases[] = {
    {0, genericBlock},  {1, lynxBlock},     {2, lynxBlock},    {3, lynxBlock},     {4, lynxBlock},
    {5, ibexBlock},     {6, ibexBlock},     {7, genericBlock}, {8, genericBlock},  {9, minkBlock},
    {10, minkBlock},    {11, minkBlock},    {12, minkBlock},   {13, zebuDefaults}, {14, zebuDefaults},
    {15, tahrDefaults}, {16, tahrDefaults}, {17, genericBlock}, {-1, genericBlock}, {1000, genericBlock},
};

TEST(DefaultConfig, EveryModelGetsItsBlock) {
    for (const DefaultsCase& c : kDefaultsCases) {
        tagKZU_CameraConfig config;
        std::memset(&config, 0x5a, sizeof config);
        EXPECT_EQ(KZUSB_ORVDefaultConfig.get_config(static_cast<KZCameraModel>(c.model), config), KZ_SUCCESS);
        expectSameConfig(config, c.expected(), c.model);
    }
}

// The Zebu and Tahr variants are made on the caller's copy: asking for them
// must not leak into the generic block that later callers get.
TEST(DefaultConfig, VariantsLeaveTheGenericBlockAlone) {
    tagKZU_CameraConfig config;
    KZUSB_ORVDefaultConfig.get_config(KZ_MODEL_ZEBU_COLOR, config);
    KZUSB_ORVDefaultConfig.get_config(KZ_MODEL_TAHR_MONO, config);
    const CKZUSBDefaultConfig copy = KZUSB_ORVDefaultConfig;
    copy.get_config(KZ_MODEL_NONE, config);
    expectSameConfig(config, genericBlock(), 0);
}

TEST(DefaultConfig, ModelNames) {
    const char* const names[] = {"KZGeneric", "KZLynxM", "KZLynxC", "KZKuduM", "KZKuduC", "KZIbexM",
                                 "KZIbexC",   "KZVoleM", "KZVoleC", "KZMinkM", "KZMinkC", "KZOryxM",
                                 "KZOryxC",   "KZZebuM", "KZZebuC", "KZTahrM", "KZTahrC"};
    for (int model = 0; model <= 16; ++model) {
        const CString name = KZU_GetCameraModelDescription(static_cast<KZCameraModel>(model));
        EXPECT_STREQ(static_cast<const char*>(name), names[model]) << "model " << model;
    }
    for (int model : {-1, 17, 255, -2147483647 - 1}) {
        const CString name = KZU_GetCameraModelDescription(static_cast<KZCameraModel>(model));
        EXPECT_STREQ(static_cast<const char*>(name), "KZGeneric") << "model " << model;
    }
}

} // namespace
