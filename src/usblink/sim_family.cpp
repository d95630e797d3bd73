// The sensor families of the virtual cameras: sensor sizes, formats, and what each kind of camera accepts.
#include "sim_family_internal.h"

#include "usblink_families.h"

namespace kz::usblink {
namespace {

constexpr unsigned modes(std::initializer_list<int> list) {
    unsigned bits = 0;
    for (int m : list) {
        bits |= 1u << m;
    }
    return bits;
}

constexpr Family kFamilies[KZUSB_FAMILY_COUNT] = {
    {1280, 1024, 2000, 0x40, 0, false},                      // Lynx: gain index 1 sends 0x40
    {1280, 1024, 2000, 0, 0, false},                         // Kudu: no gain programming
    {1600, 1200, 1000, 0x02, modes({1, 2}), false},          // Ibex
    {1280, 1024, 1000, 0, 0, false},                         // Vole: no gain programming
    {1280, 1024, 768, 0x09, 0, false},                       // Mink
    {2048, 1536, 768, 0x09, 0, false},                       // Oryx
    {2210, 3002, 768, 0x00, modes({1, 2, 3, 4, 6}), false},  // Zebu
    {1280, 1024, 1000, 0x01, 0, true},                       // Tahr: index 1 coded as 0x01
};

// The Tahr's fixed formats: codes 11, 12 and 13 read out these sizes; code
// 10 is the plain window.
constexpr int kFirstCode = 10;
constexpr int kLastCode = 13;
struct CodeFormat {
    int code;
    int width;
    int height;
};
constexpr CodeFormat kCodeFormats[] = {{11, 1280, 960}, {12, 640, 480}, {13, 320, 200}};

const CodeFormat* code_format(int code) {
    for (const CodeFormat& f : kCodeFormats) {
        if (f.code == code) {
            return &f;
        }
    }
    return nullptr;
}

// The largest window side of a permissive camera.
constexpr long long kPermissiveSide = 4096;

const Family* family_of(const Slot& slot) { return slot.family >= 0 ? &kFamilies[slot.family] : nullptr; }

bool strict(const Slot& slot) { return slot.camera.checks == KZSIM_CHECKS_FAMILY; }

bool axis_accepted(const Slot& slot, int first, int last, int side) {
    if (first < 0 || first > last) {
        return false;
    }
    if (slot.camera.checks == KZSIM_CHECKS_PERMISSIVE) {
        return static_cast<long long>(last) - first < kPermissiveSide;
    }
    return last < side;
}

}  // namespace

const Family* family_of_model(int model) {
    return KZUSB_FamilyOfModel(model) != nullptr ? &kFamilies[(model - 1) / 2] : nullptr;
}

int family_of_serial(const BYTE (&serial)[16]) {
    const tagKZUSBFamilyCode* family = KZUSB_FindFamily(static_cast<char>(serial[0]), static_cast<char>(serial[1]));
    return family != nullptr ? static_cast<int>(family - KZUSB_FamilyCodes) : -1;
}

bool window_accepted(const Slot& slot, int firstRow, int lastRow, int firstColumn, int lastColumn) {
    return axis_accepted(slot, firstRow, lastRow, slot.camera.sensorHeight) &&
           axis_accepted(slot, firstColumn, lastColumn, slot.camera.sensorWidth);
}

bool origin_accepted(const Slot& slot, int origin, int side) {
    return origin >= 0 && (slot.camera.checks == KZSIM_CHECKS_PERMISSIVE || origin < side);
}

bool subsample_accepted(const Slot& slot, int mode) {
    if (!strict(slot)) {
        return true;
    }
    const Family* family = family_of(slot);
    if (family == nullptr) {
        return false;
    }
    if (family->formatCodes) {
        return mode >= kFirstCode && mode <= kLastCode;
    }
    return mode >= 0 && mode < 32 && ((family->subsampleModes >> mode) & 1u) != 0;
}

bool zoom_accepted(const Slot& slot, int x, int y, int code) {
    if (!strict(slot)) {
        return true;
    }
    const Family* family = family_of(slot);
    if (family == nullptr || !family->formatCodes || code < kFirstCode || code > kLastCode || x < 0 || y < 0) {
        return false;
    }
    const CodeFormat* format = code_format(code);
    const long long width = format != nullptr ? format->width : 1;
    const long long height = format != nullptr ? format->height : 1;
    return x + width <= slot.camera.sensorWidth && y + height <= slot.camera.sensorHeight;
}

bool snap_accepted(const Slot& slot, int width, int height) {
    return !strict(slot) || (width <= slot.state.frameWidth && height <= slot.state.frameHeight);
}

void take_format_code(Slot& slot, int code) {
    const Family* family = family_of(slot);
    if (family != nullptr && family->formatCodes) {
        slot.formatCode = code;
    }
}

void update_readout(Slot& slot) {
    tagKZSimDeviceState& s = slot.state;
    const Family* family = family_of(slot);
    const CodeFormat* format = (family != nullptr && family->formatCodes) ? code_format(slot.formatCode) : nullptr;
    if (format != nullptr) {
        s.frameWidth = format->width;
        s.frameHeight = format->height;
        return;
    }
    const int step = (s.subsampleMode >= 2 && s.subsampleMode <= 8) ? s.subsampleMode : 1;
    s.frameWidth = (s.lastColumn - s.firstColumn + 1) / step;
    s.frameHeight = (s.lastRow - s.firstRow + 1) / step;
}

}  // namespace kz::usblink
