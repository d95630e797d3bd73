// Sensor-family codes that a camera's serial text carries, shared by the transport and model detection.
#pragma once

// The first two characters of a camera's serial text name its sensor family,
// in upper or lower case; the third is the variant letter that tells the
// monochrome model from the colour one. The table is header-only so that the
// transport simulator builds serial texts from the same codes that the camera
// core's model detection reads, without either library linking the other.
struct tagKZUSBFamilyCode {
    char code[3];    // two upper-case letters and a terminating zero
    int monoModel;   // KZCameraModel of the monochrome variant
    int colorModel;  // KZCameraModel of the colour variant
    const char* name;
};

#define KZUSB_FAMILY_COUNT 8

// In model order: the families of models 1/2, 3/4, ... 15/16.
inline constexpr tagKZUSBFamilyCode KZUSB_FamilyCodes[KZUSB_FAMILY_COUNT] = {
    {"LX", 1, 2, "Lynx"},  {"KU", 3, 4, "Kudu"},   {"IB", 5, 6, "Ibex"},   {"VL", 7, 8, "Vole"},
    {"MK", 9, 10, "Mink"}, {"OX", 11, 12, "Oryx"}, {"ZB", 13, 14, "Zebu"}, {"TH", 15, 16, "Tahr"},
};

// ASCII upper case; every other byte stays as it is.
inline constexpr char KZUSB_FamilyUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The family whose code the two characters spell, in either case of each, or
// null when they spell none of the eight.
inline const tagKZUSBFamilyCode* KZUSB_FindFamily(char first, char second) {
    const char a = KZUSB_FamilyUpper(first);
    const char b = KZUSB_FamilyUpper(second);
    for (const tagKZUSBFamilyCode& family : KZUSB_FamilyCodes) {
        if (family.code[0] == a && family.code[1] == b) {
            return &family;
        }
    }
    return nullptr;
}

// The family of a model number 1 to 16, or null for any other number.
inline const tagKZUSBFamilyCode* KZUSB_FamilyOfModel(int model) {
    return (model >= 1 && model <= 2 * KZUSB_FAMILY_COUNT) ? &KZUSB_FamilyCodes[(model - 1) / 2] : nullptr;
}
