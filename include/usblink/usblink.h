// The USB transport: the 32 calls through which the camera core drives a camera on the bus.
#pragma once

#include "kzexport.h"
#include "kzplatform_sync.h"
#include "kzplatform_types.h"

// Results of every transport call. Callers test for KZUSB_SUCCESS unless a
// call says otherwise; only KZ_SnapBulkImage returns KZUSB_TRANSFER_ERROR.
enum KZUSBResult : int {
    KZUSB_SUCCESS = 0,
    KZUSB_FAILURE = 1,
    KZUSB_TIME_OUT = 2,
    KZUSB_NOT_SUPPORTED = 3,
    KZUSB_TRANSFER_ERROR = 5,
};

// Direction of a vendor control transfer.
#define KZUSB_HOST_TO_DEVICE 0
#define KZUSB_DEVICE_TO_HOST 1

// The cameras on one bus are numbered 0 to KZUSB_MAX_CAMERAS - 1; the number
// is the camera ID of the camera core.
#define KZUSB_MAX_CAMERAS 16

// Every call takes the camera's bus index first and returns a KZUSBResult.
// An index outside 0..15, an empty index, a closed camera (except for
// KZ_OpenCamera) and a bad argument give KZUSB_FAILURE without any effect.
//
// Threading: any thread may call any function at any time. Three calls block:
// KZ_SnapBulkImage for one frame time, KZ_ArmTriggerWait until the trigger
// fires or KZ_DisarmTrigger releases it, and KZ_SnapBulkLiveStart until
// KZ_SnapBulkLiveStop. Closing or unplugging a camera releases every call
// blocked on it with KZUSB_FAILURE.
extern "C" {

// Opens the camera; opening an open camera succeeds and changes nothing. The
// camera core passes the device name "Ezusb-0".
KZ_USBLINK_API int KZ_OpenCamera(int index, const char* deviceName);
KZ_USBLINK_API int KZ_CloseCamera(int index);

// One vendor control transfer of length bytes; direction KZUSB_DEVICE_TO_HOST
// fills data, KZUSB_HOST_TO_DEVICE sends it. A zero-length transfer passes no
// data (data may then be null), in either direction.
//   0xE1 (in, 16 bytes)   the firmware text
//   0xE7 (in, 16 bytes)   the serial text
//   0xE2 (out, 3 bytes)   the three clock configuration bytes
//   0xE4 (in, 4 bytes)    commits the firmware; the reply is "DONE"
//   0x94, 0x9C (length 0) register writes: value = register, index = data
//   0xD0, 0xD1            one-byte sensor registers: length 0 writes the low
//                         byte of index into register value; length 1 reads
//                         register value into data[0]
// Other requests are accepted: outgoing data is taken, incoming data is zeros.
KZ_USBLINK_API int KZ_TransferControlData(int index, int request, int value, int requestIndex, int direction,
                                          int length, BYTE* data);

// Uploads the firmware file at path (which must be a readable file); the third
// argument is reserved and passed as 0.
KZ_USBLINK_API int KZ_TransferFirmware(int index, const char* path, int reserved);

// 8, 12 or -12 bits per sample.
KZ_USBLINK_API int KZ_SetPixelDepth(int index, int depth);
// The readout window in sensor rows and columns, first and last included;
// it must lie on the sensor.
KZ_USBLINK_API int KZ_InitWindowMode(int index, int firstRow, int lastRow, int firstColumn, int lastColumn,
                                     int frameTime, int exposure);

KZ_USBLINK_API int KZ_SetStartRow(int index, int row);
KZ_USBLINK_API int KZ_SetStartColumn(int index, int column);
KZ_USBLINK_API int KZ_SetBlackOffset(int index, int offset);
KZ_USBLINK_API int KZ_SetVerticalBlanking(int index, int blanking);
KZ_USBLINK_API int KZ_SetHorizontalBlanking(int index, int blanking);
KZ_USBLINK_API int KZ_SetColumnOffset(int index, int offset);
KZ_USBLINK_API int KZ_SetExposureValue(int index, int exposure);
KZ_USBLINK_API int KZ_SetFrameTime(int index, int frameTime);
KZ_USBLINK_API int KZ_SetSubsampleMode(int index, int mode);
KZ_USBLINK_API int KZ_SetGlobalShutterMode(int index, int mode);
// The sensor's global gain register value.
KZ_USBLINK_API int KZ_SetGlobalGain(int index, int gain);
KZ_USBLINK_API int KZ_SetAutoModes(int index, int modes);
// 0 or 1.
KZ_USBLINK_API int KZ_SetGammaMode(int index, int mode);
KZ_USBLINK_API int KZ_SetDriverDelay(int index, int delay);
KZ_USBLINK_API int KZ_SetShutterDelay(int index, int delay);
KZ_USBLINK_API int KZ_SetBlackLevels(int index, int level0, int level1, int level2, int level3);
KZ_USBLINK_API int KZ_SetExposure(int index, int exposure, int tbRange, int exposureValue);
// Three gain register values.
KZ_USBLINK_API int KZ_SetRGBGain(int index, int red, int green, int blue);
KZ_USBLINK_API int KZ_SetAECBrightnessTargets(int index, int low, int high);
KZ_USBLINK_API int KZ_SetZoomMode(int index, int x, int y, int code);

// Blocks until one frame of width x height samples (one byte each at depth 8,
// two bytes otherwise, little-endian with 12 significant bits) fills buffer,
// and stores the bytes received. KZUSB_TIME_OUT: no frame; KZUSB_TRANSFER_ERROR:
// the frame arrived damaged but fills the buffer all the same. Fails while the
// camera streams.
KZ_USBLINK_API int KZ_SnapBulkImage(int index, int width, int height, int depth, BYTE* buffer, int* bytesReceived);

// Blocks until the external trigger fires (KZUSB_SUCCESS), or until
// KZ_DisarmTrigger for this index releases it (KZUSB_FAILURE: no trigger).
KZ_USBLINK_API int KZ_ArmTriggerWait(int index);
// Releases every KZ_ArmTriggerWait in progress on this index.
KZ_USBLINK_API int KZ_DisarmTrigger(int index);

// Streams frames until KZ_SnapBulkLiveStop for this index, then returns
// KZUSB_SUCCESS. Frames go alternately into buffer 0, at base, and buffer 1, at
// base + the frame size rounded up to a multiple of 512 bytes; when frame k is
// whole, the auto-reset event k (0 or 1) is set. Event 2 carries no frame: it
// is set once when the stream ends, and may be null. At depths above 8 each
// two-byte word carries the sample's upper 8 bits in its low byte and the
// sample's lower 4 bits in bits 8 to 11; depth 8 and depth -12 deliver plain
// samples as a snap does. The fifth argument is reserved and passed as 0.
KZ_USBLINK_API int KZ_SnapBulkLiveStart(int index, int width, int height, int depth, BYTE* base, int reserved,
                                        HANDLE event0, HANDLE event1, HANDLE event2);
// Ends the stream in progress on this index, if any.
KZ_USBLINK_API int KZ_SnapBulkLiveStop(int index);

// Hands the driver two frame buffers; the simulated driver only keeps them.
KZ_USBLINK_API int KZ_SetImageBuffers(int index, BYTE* buffer0, BYTE* buffer1);

}  // extern "C"
