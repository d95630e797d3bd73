// The sensor families of the virtual cameras: sensor sizes, formats, and what each kind of camera accepts.
#pragma once

#include "sim_bus_internal.h"

namespace kz::usblink {

// One sensor family, in the order of KZUSB_FamilyCodes.
struct Family {
    int sensorWidth;
    int sensorHeight;
    // The exposure and gain register that the family's default configuration
    // programs, so that a camera run with its defaults shows white at half of
    // full scale.
    int referenceExposure;
    int unityGain;
    // Bit m set: KZ_SetSubsampleMode(m) selects a format of the family.
    unsigned subsampleModes;
    // The family's zoom and subsample codes 10 to 13 (the Tahr's).
    bool formatCodes;
};

// The family of a model 1 to 16, or null.
const Family* family_of_model(int model);
// The index into KZUSB_FamilyCodes of the family a serial names, or -1.
int family_of_serial(const BYTE (&serial)[16]);

// The argument checks of the camera in a slot (see "Checks" in
// usblink_sim.h).
bool window_accepted(const Slot& slot, int firstRow, int lastRow, int firstColumn, int lastColumn);
// An origin of one axis, whose sensor has `side` rows or columns.
bool origin_accepted(const Slot& slot, int origin, int side);
bool subsample_accepted(const Slot& slot, int mode);
bool zoom_accepted(const Slot& slot, int x, int y, int code);
bool snap_accepted(const Slot& slot, int width, int height);

// Records a zoom or subsample code that a Tahr-family camera took.
void take_format_code(Slot& slot, int code);
// Sets frameWidth and frameHeight from the format in effect; called after
// every change of window, subsample mode or zoom.
void update_readout(Slot& slot);

}  // namespace kz::usblink
