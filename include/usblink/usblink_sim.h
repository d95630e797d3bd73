// Control of the simulated USB bus: virtual cameras, trigger, frame clock, injected results, call log.
#pragma once

#include "kzexport.h"
#include "kzplatform_types.h"

// The transport talks to a simulated bus of 16 indices, each empty or holding
// one virtual camera. Until a test or the example changes it, the bus holds
// the camera of KZSim_DefaultCamera(8) (colour) at index 0 and that of
// KZSim_DefaultCamera(7) (monochrome) at index 1, each with some noise, four
// hot and four dead pixels, and both permissive (KZSIM_CHECKS_PERMISSIVE), so
// that a camera object of any model may drive them; KZSim_ResetBus restores
// exactly that.
//
// Checks. What a camera refuses as a bad argument depends on its checks:
//   KZSIM_CHECKS_SENSOR      a window (KZ_InitWindowMode) and an origin
//                            (KZ_SetStartRow, KZ_SetStartColumn) must lie on
//                            the sensor; any subsample mode, zoom and snap
//                            size is taken.
//   KZSIM_CHECKS_PERMISSIVE  a window may start at any row and column from 0
//                            and be up to 4096 x 4096, past the sensor's edge
//                            included, and an origin may be any row or column
//                            from 0; the frames read round the sensor's edge.
//   KZSIM_CHECKS_FAMILY      as KZSIM_CHECKS_SENSOR, and the camera models the
//                            formats of the family its serial names: it takes
//                            only the family's subsample modes (Ibex 1 and 2,
//                            Zebu 1, 2, 3, 4 and 6, Tahr the codes 10 to 13;
//                            the other families none) and, on a Tahr, only
//                            zoom codes 10 to 13 whose frame lies on the
//                            sensor (KZ_SetZoomMode); a snap or a stream may
//                            not ask for a frame wider or higher than the
//                            readout (frameWidth x frameHeight of the device
//                            state).
//
// Readout. The frame a camera's format reads out is its window divided by its
// subsample mode when that is 2 to 8; on a camera of the Tahr family the last
// code given to KZ_SetZoomMode or KZ_SetSubsampleMode, when it is 11, 12 or
// 13, reads out 1280 x 960, 640 x 480 or 320 x 200 instead, until a code 10
// switches back to the window.
//
// Sensor registers. Besides what they are written (request 0xD0 and 0xD1),
// every camera shows its global gain register in register 0x00 of request
// 0xD1 and its exposure in effect in registers 0x04 (bits 0 to 2), 0x10 (bits
// 3 to 10) and 0x45 (bits 11 to 15) of request 0xD0, where the Tahr family's
// sensor reports them, so that a camera reads back what it programmed.
//
// Frames. A camera renders a deterministic scene in sensor coordinates and
// reads out its window from the origin last programmed (KZ_InitWindowMode,
// KZ_SetStartRow, KZ_SetStartColumn); a subsample mode f from 2 to 8 reads
// every f-th 2 x 2 cell, so the Bayer mosaic stays whole, and a window that
// runs past the sensor's edge wraps round. A colour camera samples the scene
// through its Bayer mosaic, whose phase (KZBayerPhase) holds at sensor row 0,
// column 0; a monochrome camera delivers the luminance (0.299 R + 0.587 G +
// 0.114 B). The scene's white lies at half of full scale (128, or 2048 at 12
// bits) at the camera's reference exposure and unity gain register, and
// scales with exposure / referenceExposure, with (64 + global gain) /
// (64 + unityGain) and, per colour site, with (64 + RGB gain) / 64; samples
// are rounded to the nearest step and clip at 255 or 4095. Noise, hot and
// dead pixels follow, all fixed by the camera's seed and the frame number.
// Last, the first four samples of the frame carry the frame number, least
// significant byte first, one byte per sample at every depth
// (KZSim_ReadFrameCounter). Frames are numbered from 0 each time a closed
// camera is opened.
//
// Frame clock. A frame takes framePeriodUs microseconds (0: no time at all).
// With manualClock set, no time counts: a frame completes only when
// KZSim_AdvanceFrames grants it, so a test decides exactly when each snap
// returns and each streamed frame arrives.
//
// Threading: every function may be called from any thread, at the same time
// as the transport calls.

// The name every KZSim_ function takes for "any index".
#define KZSIM_ANY_INDEX (-1)
// The result of a logged call that has not returned yet.
#define KZSIM_PENDING (-1000)

enum KZSimScene : int {
    KZSIM_SCENE_BARS = 0,  // eight colour bars over the top three quarters, a grey ramp below
    KZSIM_SCENE_RAMP = 1,  // a grey ramp from black at column 0 to white at the last sensor column
    KZSIM_SCENE_FLAT = 2,  // uniform grey at half of white
};

// What a camera refuses as a bad argument (see "Checks" above).
enum KZSimChecks : int {
    KZSIM_CHECKS_SENSOR = 0,
    KZSIM_CHECKS_PERMISSIVE = 1,
    KZSIM_CHECKS_FAMILY = 2,
};

// A virtual camera as it is plugged in.
struct tagKZSimCamera {
    BYTE serial[16];        // the reply to request 0xE7, sent as it stands
    BYTE firmware[16];      // the reply to request 0xE1
    BYTE commitReply[4];    // the reply to request 0xE4; "DONE" for a good commit
    int sensorWidth;        // 1 to 8192
    int sensorHeight;       // 1 to 8192
    int color;              // 0 monochrome, 1 Bayer colour
    int bayerPhase;         // 0 to 3, at sensor row 0, column 0
    int framePeriodUs;      // 0 or more
    int manualClock;        // nonzero: frames complete only through KZSim_AdvanceFrames
    int scene;              // KZSimScene
    int noise;              // peak noise in 8-bit steps (16 steps at 12 bits), 0 to 64
    int hotPixels;          // pixels stuck at full scale, 0 to 256
    int deadPixels;         // pixels stuck at 0, 0 to 256
    unsigned seed;          // places the hot and dead pixels and draws the noise
    int referenceExposure;  // the exposure at which white lies at half of full scale; 1 or more
    int unityGain;          // the global gain register value of unit gain; 0 or more
    int checks;             // KZSimChecks
};

// One call as the transport received it.
struct tagKZSimCall {
    char function[32];  // the function's name, "KZ_OpenCamera" and so on
    int index;          // the bus index passed
    int argCount;       // the integer arguments after the index that args holds
    int args[8];        // in the order of the function's parameters; pointers are left out
    int result;         // what the call returned, or KZSIM_PENDING while it blocks
    int bytes;          // bytes received by a snap, bytes moved by a control transfer,
                        // frames delivered by a stream
    int dataLength;     // how many bytes of data follow (at most 64)
    BYTE data[64];      // control data sent (host to device) or received (device to host)
    char text[128];     // the device name of KZ_OpenCamera, the file path of KZ_TransferFirmware
};

// What a camera holds now. Setter values are those of the last successful
// call (0 before any); the power-on values are depth 8, the whole sensor as
// window, exposure = referenceExposure and global gain = unityGain.
struct tagKZSimDeviceState {
    int plugged;
    int open;
    int pixelDepth;
    int firstRow, lastRow, firstColumn, lastColumn;  // the window of KZ_InitWindowMode
    int frameTime;
    int exposure;  // the exposure in effect: last of KZ_SetExposureValue, KZ_InitWindowMode
                   // and the first argument of KZ_SetExposure
    int startRow, startColumn;
    int blackOffset;
    int blackLevels[4];
    int verticalBlanking, horizontalBlanking;
    int columnOffset;
    int exposureValue;      // KZ_SetExposureValue
    int exposureTriple[3];  // KZ_SetExposure
    int subsampleMode;
    int globalShutterMode;
    int globalGain;  // KZ_SetGlobalGain, or register 8 of request 0x9C
    int autoModes;
    int gammaMode;
    int driverDelay, shutterDelay;
    int rgbGain[3];
    int aecTargets[2];  // low, high
    int zoom[3];        // x, y, code
    BYTE clock[3];      // the bytes of the last request 0xE2
    int clockWrites;
    int commits;      // requests 0xE4
    int commitIndex;  // the index field of the last one
    int firmwareUploads;
    char firmwarePath[128];
    int register94[256];       // request 0x94: index written, by register (value field)
    int register9C[256];       // request 0x9C, the same
    BYTE sensorD0[256];        // one-byte registers of request 0xD0
    BYTE sensorD1[256];        // and of 0xD1
    UINT_PTR imageBuffers[2];  // the pointers of KZ_SetImageBuffers
    int triggerWaits;          // calls blocked in KZ_ArmTriggerWait now
    int streaming;             // a KZ_SnapBulkLiveStart streams now
    unsigned frameCounter;     // the number the next frame will carry
    int framesGranted;         // manual frames granted and not yet taken
    int frameWidth;            // the readout of the format programmed now
    int frameHeight;
};

extern "C" {

// Fills camera with a virtual camera of a model 1 to 16: its family's serial
// code with the variant letter "M" (odd models) or "C" (even), a sensor of the
// family's size, Bayer phase 0, a 10 ms frame, the bars scene, no noise and
// no deviant pixels, the reference exposure and unity gain that the family's
// default configuration programs, and the sensor checks. Any other model
// gives a generic monochrome camera whose serial no model detection knows.
// 0, or 1 for a null camera.
KZ_USBLINK_API int KZSim_DefaultCamera(int model, tagKZSimCamera* camera);

// Puts a camera at an index, closed; a camera already there is unplugged
// first. 0, or 1 for a bad index or description.
KZ_USBLINK_API int KZSim_Plug(int index, const tagKZSimCamera* camera);
// Plugs the camera of KZSim_DefaultCamera(model) at an index under its
// family's serial, modelling the family strictly (KZSIM_CHECKS_FAMILY): for
// example KZSim_PlugModel(3, 16) plugs a Tahr colour camera at index 3. 0, or
// 1 for a bad index.
KZ_USBLINK_API int KZSim_PlugModel(int index, int model);
// Takes the camera away; every call blocked on it returns KZUSB_FAILURE.
KZ_USBLINK_API int KZSim_Unplug(int index);
// Unplugs every camera, clears the call log and every injected result, and
// plugs the two default cameras.
KZ_USBLINK_API void KZSim_ResetBus(void);

// Changes a camera's frame clock at once; blocked snaps and streams continue
// under the new clock.
KZ_USBLINK_API int KZSim_SetFrameClock(int index, int framePeriodUs, int manualClock);
// Grants a manual-clock camera that many more frames. 0, or 1 for a bad index
// or count.
KZ_USBLINK_API int KZSim_AdvanceFrames(int index, int frames);

// Fires the external trigger: releases every KZ_ArmTriggerWait in progress on
// the index with KZUSB_SUCCESS. A trigger that finds no wait is lost. Returns
// the number of waits released, or -1 for a bad index.
KZ_USBLINK_API int KZSim_FireTrigger(int index);

// Makes the next count calls of the named transport function on index (or on
// any index) return code without doing anything else; a KZ_SnapBulkImage given
// 0 or KZUSB_TRANSFER_ERROR runs as usual and returns that code when it gets
// its frame. Calls with bad arguments fail all the same. Injections apply in
// the order given. 0, or 1 for an unknown name, a bad index or a count below 1.
KZ_USBLINK_API int KZSim_InjectResult(int index, const char* function, int code, int count);
// The same, after the next skip matching calls have run as usual: the serial
// request of a detection can fail while the firmware request before it
// answers. 0, or 1 as above or for a negative skip.
KZ_USBLINK_API int KZSim_InjectResultAfter(int index, const char* function, int skip, int code, int count);
KZ_USBLINK_API void KZSim_ClearInjections(void);

// Holds the next count calls of the named function on index (or on any
// index) at their entry: each is logged with KZSIM_PENDING and then does
// nothing until KZSim_ReleaseHeldCalls, after which it runs as usual (an
// injected result included). A test uses it to stop a thread just before a
// transport call and act while it stands there. 0, or 1 for an unknown name,
// a bad index or a count below 1.
KZ_USBLINK_API int KZSim_HoldCalls(int index, const char* function, int count);
// Lets every held call go on and drops the holds that no call has taken yet;
// KZSim_ResetBus does the same.
KZ_USBLINK_API void KZSim_ReleaseHeldCalls(void);
// The number of calls held now.
KZ_USBLINK_API int KZSim_HeldCalls(void);

// The call log: every transport call since the last clear, in the order the
// calls entered (the newest 65,536 are kept). A blocking call is logged in the
// same step in which it starts to wait, so once the log shows it, a release
// (trigger, disarm, stop, frame, close) reaches it.
KZ_USBLINK_API int KZSim_CallCount(void);
// Copies call n (0 = the first since the clear). 0, or 1 when n is out of range
// or no longer kept.
KZ_USBLINK_API int KZSim_GetCall(int n, tagKZSimCall* call);
// Calls of the named function on index (or on any index) since the clear,
// whether or not they have returned; -1 for an unknown name.
KZ_USBLINK_API int KZSim_CountCalls(const char* function, int index);
// Waits until KZSim_CountCalls reaches count: 0, 2 when timeoutMs passed first
// (a safety net for tests, not a way to synchronise), 1 for an unknown name.
KZ_USBLINK_API int KZSim_WaitForCalls(const char* function, int index, int count, int timeoutMs);
KZ_USBLINK_API void KZSim_ClearCallLog(void);

// The name of transport function n, 0 to 31, or null.
KZ_USBLINK_API const char* KZSim_FunctionName(int n);

// Copies the state of the camera at index; an empty index gives plugged 0.
// 0, or 1 for a bad index or a null state.
KZ_USBLINK_API int KZSim_GetDeviceState(int index, tagKZSimDeviceState* state);

// Renders into buffer the frame that the camera at index would deliver now
// as frame number frameNumber, at the given size and depth; rearranged selects
// the streamed word layout of depths above 8. 0, or 1 for an empty index or a
// bad argument.
KZ_USBLINK_API int KZSim_RenderFrame(int index, int width, int height, int depth, int rearranged, unsigned frameNumber,
                                     BYTE* buffer);
// The frame number carried by a frame of at least four samples.
KZ_USBLINK_API unsigned KZSim_ReadFrameCounter(const BYTE* frame, int depth, int rearranged);

}  // extern "C"
