// Tests of the per-model default camera configurations and model names.
#include "kzdefaultconfig.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <iterator>

namespace {

// What get_config gives, one column per group of models.
enum Column { kGeneric, kLynxKudu, kIbex, kMinkOryx, kZebu, kTahr, kColumns };

// The byte offset allows one loop to read any member, and the name goes into the failure message.
// values is indexed by Column.
struct MemberRow {
    const char* member;
    std::size_t offset;
    int values[kColumns];
};

// Expands to the first two initialisers of a MemberRow. It takes array elements too, so
// rggbGain[2] gets a name and an offset of its own.
#define KZ_MEMBER(name) #name, offsetof(tagKZU_CameraConfig, name)

// Every member of tagKZU_CameraConfig, in order, with its default per column.
constexpr MemberRow kDefaults[] = {
    //                                Generic  Lynx,Kudu  Ibex  Mink,Oryx  13, 14  15, 16
    {KZ_MEMBER(width), {1024, 1024, 1024, 1024, 1024, 1024}},
    {KZ_MEMBER(height), {768, 768, 768, 768, 768, 768}},
    {KZ_MEMBER(bitDepth), {8, 8, 8, 8, 8, 8}},
    {KZ_MEMBER(subsample), {1, 1, 1, 1, 1, 1}},
    {KZ_MEMBER(windowMode), {0, 0, 0, 0, 0, 0}},
    {KZ_MEMBER(startColumn), {0, 0, 0, 0, 0, 0}},
    {KZ_MEMBER(startRow), {0, 0, 0, 0, 0, 0}},
    {KZ_MEMBER(colorSpace), {0, 0, 0, 0, 0, 0}},
    {KZ_MEMBER(clockIndex), {1, 1, 1, 1, 1, 1}},
    {KZ_MEMBER(globalGain), {1, 1, 1, 1, 1, 1}},
    {KZ_MEMBER(rggbGain[0]), {1, 1, 1, 1, 1, 1}},
    {KZ_MEMBER(rggbGain[1]), {1, 1, 1, 1, 1, 1}},
    {KZ_MEMBER(rggbGain[2]), {1, 1, 1, 1, 1, 1}},
    {KZ_MEMBER(rggbGain[3]), {1, 1, 1, 1, 1, 1}},
    {KZ_MEMBER(gainSelection), {1, 1, 1, 1, 1, 1}},
    {KZ_MEMBER(blackOffset), {0, 70, 0, 0, 0, 0}},
    {KZ_MEMBER(tbRange), {0, 4, 0, 0, 0, 0}},
    {KZ_MEMBER(exposureValue), {1000, 2000, 1000, 768, 768, 1000}},
    {KZ_MEMBER(frameTime), {0, 0, 0, 0, 0, 0}},
    {KZ_MEMBER(columnOffset), {0, 0, 0, 0, 0, 0}},
    {KZ_MEMBER(vertBlanking), {0, 0, 25, 0, 0, 0}},
    {KZ_MEMBER(horiBlanking), {0, 0, 0, 0, 0, 0}},
    {KZ_MEMBER(autoMode), {0, 0, 5, 0, 0, 7}},
    {KZ_MEMBER(aecBriTarget), {0, 0, 180, 0, 0, 56}},
    {KZ_MEMBER(aecBriBracket), {0, 0, 20, 0, 0, 8}},
    {KZ_MEMBER(fastAecThreshold[0]), {0, 0, 0, 0, 0, 2}},
    {KZ_MEMBER(fastAecThreshold[1]), {0, 0, 0, 0, 0, 5}},
    {KZ_MEMBER(armTrigger), {0, 0, 0, 0, 0, 0}},
    {KZ_MEMBER(liveModeDriverDelay), {5, 5, 5, 5, 5, 5}},
    {KZ_MEMBER(shutterMode), {0, 0, 0, 0, 0, 0}},
    {KZ_MEMBER(gammaMode), {0, 0, 0, 0, 1, 0}},
};

// Evaluated while compiling. With ints of four bytes, row 8 (clockIndex) has to sit at offset 32;
// a swapped or forgotten row breaks the match from there on.
constexpr bool one_row_per_member_in_order() {
    for (std::size_t i = 0; i < std::size(kDefaults); ++i) {
        if (kDefaults[i].offset != i * sizeof(int)) return false;
    }
    // The loop cannot notice rows missing at the end, so the number of rows is also held against
    // the size of the whole record.
    return std::size(kDefaults) * sizeof(int) == sizeof(tagKZU_CameraConfig);
}
static_assert(one_row_per_member_in_order(), "one row per member of tagKZU_CameraConfig, in order");

#undef KZ_MEMBER

// The column of every model; any model outside 1 to 16 is generic.
const struct ModelCase {
    // Kept as an int so that the table can list numbers that are no model, such as -1 and 1000.
    int model;
    Column column;
} kModels[] = {
    {0, kGeneric}, {1, kLynxKudu}, {2, kLynxKudu}, {3, kLynxKudu},  {4, kLynxKudu},  {5, kIbex},       {6, kIbex},
    {7, kGeneric}, {8, kGeneric},  {9, kMinkOryx}, {10, kMinkOryx}, {11, kMinkOryx}, {12, kMinkOryx},  {13, kZebu},
    {14, kZebu},   {15, kTahr},    {16, kTahr},    {17, kGeneric},  {-1, kGeneric},  {1000, kGeneric},
};

// Compares config with one column, member by member, so that a failure names
// the model and the member.
void expect_column(const tagKZU_CameraConfig& config, Column column, int model) {
    for (const MemberRow& row : kDefaults) {
        int value;
        // The value is copied out bytewise from the row's offset; this holds because the check
        // above proved that the record is nothing but ints.
        std::memcpy(&value, reinterpret_cast<const unsigned char*>(&config) + row.offset, sizeof value);
        EXPECT_EQ(value, row.values[column]) << "model " << model << ", " << row.member;
    }
}

TEST(DefaultConfig, EveryModelGetsItsBlock) {
    for (const ModelCase& c : kModels) {
        tagKZU_CameraConfig config;
        // The record starts with a pattern, so a member that get_config leaves unwritten shows up
        // as 1515870810 (0x5a5a5a5a) instead of passing by chance as 0.
        std::memset(&config, 0x5a, sizeof config);
        // A number outside the known models still counts as success and delivers the generic
        // values.
        EXPECT_EQ(KZUSB_ORVDefaultConfig.get_config(static_cast<KZCameraModel>(c.model), config), KZ_SUCCESS);
        expect_column(config, c.column, c.model);
    }
}

// The Zebu and Tahr variants are made on the caller's copy: asking for them
// must not leak into the generic block that later callers get.
TEST(DefaultConfig, VariantsLeaveTheGenericBlockAlone) {
    // The Zebu column has exposure 768 and gamma mode 1, the Tahr column auto mode 7. Any of these
    // left in the shared block would differ from the generic column.
    tagKZU_CameraConfig config;
    KZUSB_ORVDefaultConfig.get_config(KZ_MODEL_ZEBU_COLOR, config);
    KZUSB_ORVDefaultConfig.get_config(KZ_MODEL_TAHR_MONO, config);
    // Copied after the two variant calls, so the copy would carry along whatever they had changed
    // in the shared object.
    const CKZUSBDefaultConfig copy = KZUSB_ORVDefaultConfig;
    copy.get_config(KZ_MODEL_NONE, config);
    expect_column(config, kGeneric, 0);
}

// The position in the list is the model number, so the 17 names cover 0 to 16 and their order
// matters.
TEST(DefaultConfig, ModelNames) {
    const char* const names[] = {"KZGeneric", "KZLynxM", "KZLynxC", "KZKuduM", "KZKuduC", "KZIbexM",
                                 "KZIbexC",   "KZVoleM", "KZVoleC", "KZMinkM", "KZMinkC", "KZOryxM",
                                 "KZOryxC",   "KZZebuM", "KZZebuC", "KZTahrM", "KZTahrC"};
    for (int model = 0; model <= 16; ++model) {
        const CString name = KZU_GetCameraModelDescription(static_cast<KZCameraModel>(model));
        EXPECT_STREQ(static_cast<const char*>(name), names[model]) << "model " << model;
    }
    // The last value is the smallest int, written as a subtraction because 2147483648 does not fit
    // an int. All four have to fall back to the generic name instead of indexing a table.
    for (int model : {-1, 17, 255, -2147483647 - 1}) {
        const CString name = KZU_GetCameraModelDescription(static_cast<KZCameraModel>(model));
        EXPECT_STREQ(static_cast<const char*>(name), "KZGeneric") << "model " << model;
    }
}

}  // namespace
