// The capture interface of libcapapi: display bitmaps and raw frames from up to 16 cameras through plain functions.
// Compiles as C (C99 and later) and as C++.
#pragma once

#include "kzconfig.h"
#include "kzexport.h"
#include "kzimage.h"

// One capture, owned by the caller: allocate it, pass it to KZ_BeginCapture,
// then to every other function of the capture, and keep it until
// KZ_EndCapture has returned. The library never allocates or frees the block.
typedef struct tagKZCaptureBlock {
    // Written by KZ_BeginCapture: the capture's camera ID (0 to 15), which is
    // also the camera's index on the USB bus; -1 when no ID was free.
    int nCameraID;
    // The display bitmap of the last KZ_CaptureDIB. Its pixels belong to the
    // capture: they stay valid until the next KZ_CaptureDIB or
    // KZ_EndCapture, and the caller never frees them.
    tagKZPackedDIB dib;
    // Set by the caller: KZ_CaptureBlackReferenceImage switches the
    // subtraction of the black reference on when nonzero, off when 0.
    int bApplyBlackReference;
    // The last raw frame, as KZ_GetLastCapturedBinImage copies it. Allocated
    // by KZ_BeginCapture at the size and depth of the camera's frames (the
    // configured window divided by its subsample factor) and freed by
    // KZ_EndCapture.
    tagKZMonoImage imgLastBin;
    // The black reference, as KZ_GetCapturedBlackReferenceImage copies it;
    // allocated and freed like imgLastBin.
    tagKZMonoImage imgBlackReference;
} tagKZCaptureBlock;

// Every frame is one snap that runs the imaging pipeline in the caller's
// thread: the interface starts no live display, no thread and no lock of its
// own.
//
// Threading: the interface keeps one unlocked table of captures, and
// beginning a capture reads the camera handle table before it registers the
// camera. Call it from one thread at a time.
//
// A capture is open from a KZ_BeginCapture that registered its camera until
// its KZ_EndCapture. Every function that takes a block, except
// KZ_BeginCapture, returns KZ_ERR_NO_CAMERA_ID (-500) and touches nothing
// when the block's capture is not open: an ID outside 0 to 15, a capture
// never begun, begun without success or already ended, or a null block.
// A null destination or source pointer gives KZ_FAILURE.
#ifdef __cplusplus
extern "C" {
#endif

// Begins a capture on the camera at the lowest free camera ID: detects its
// model, creates and opens it and programs it with config, or with the
// model's configuration file from the "Settings" folder when config is null
// (a colour mode of 0 becomes 1 for a monochrome model, 2 otherwise), then
// allocates the block's two images. 0; KZ_ERR_NO_CAMERA_ID when 16 cameras
// are in use (nCameraID is then -1); KZ_FAILURE when the camera cannot be
// created or opened, or for a null block; an image allocation's failure, in
// which case the capture is open and must still be ended.
KZ_CAPAPI_API KZResult KZ_BeginCapture(const tagKZUCConfig* config, tagKZCaptureBlock* block);
// Closes and releases the camera and frees the block's images: 0.
KZ_CAPAPI_API KZResult KZ_EndCapture(tagKZCaptureBlock* block);
// Snaps one frame, runs it through the pipeline and copies the display
// bitmap record into dib: 0. The snap's failure comes back unchanged, with
// dib as it was: KZ_ERR_TRANSFER, KZ_ERR_TIMEOUT, or KZ_FAILURE for any other
// transport failure and for a colour mode (neither 1 nor 2) that builds no
// bitmap. KZ_FAILURE too when the pipeline gave no display pixels: a bitmap
// without pixels is never handed out as a success.
KZ_CAPAPI_API KZResult KZ_CaptureDIB(tagKZCaptureBlock* block);
// Copies the camera's active imaging profile into profile: 0.
KZ_CAPAPI_API KZResult KZ_GetImagingProfile(tagKZCaptureBlock* block, tagKZU_ImagingProfile* profile);
// Makes profile the camera's and the pipeline's active imaging profile: 0.
// Nothing runs again: the next KZ_CaptureDIB shows the change.
KZ_CAPAPI_API KZResult KZ_SetImagingProfile(tagKZCaptureBlock* block, const tagKZU_ImagingProfile* profile);
// Snaps one frame as the pipeline's black reference (without processing or
// displaying it; a frame that does not come keeps the reference as it was),
// then switches its subtraction on or off by bApplyBlackReference: 0.
KZ_CAPAPI_API KZResult KZ_CaptureBlackReferenceImage(tagKZCaptureBlock* block);
// Copies the pipeline's black reference into imgBlackReference: 0;
// KZ_ERR_DEPTH_MISMATCH when the two differ in bit depth; KZ_FAILURE when
// they differ in size or imgBlackReference has no pixels. Zero samples until
// KZ_CaptureBlackReferenceImage has taken a frame.
KZ_CAPAPI_API KZResult KZ_GetCapturedBlackReferenceImage(tagKZCaptureBlock* block);
// Loading a black reference from a file is not offered: loads nothing,
// changes nothing and returns KZ_NOT_SUPPORTED for any argument.
KZ_CAPAPI_API KZResult KZ_LoadBlackReferenceImageFromFile(int unused);
// Copies the raw frame of the last KZ_CaptureDIB, as the camera delivered
// it, into imgLastBin: 0; KZ_ERR_DEPTH_MISMATCH when the two differ in bit
// depth; KZ_FAILURE before the first frame, when they differ in size or
// imgLastBin has no pixels.
KZ_CAPAPI_API KZResult KZ_GetLastCapturedBinImage(tagKZCaptureBlock* block);
// Detects the model of the camera at a bus index from its serial number into
// *model (KZ_MODEL_NONE for a serial no model claims): 0; KZ_FAILURE, with
// *model unchanged, when no camera can be opened there or model is null.
// The camera is left open for the capture that follows.
KZ_CAPAPI_API KZResult KZ_DetectCameraModel(int index, KZCameraModel* model);
// Reads the configuration file at path into config for a camera of the given
// model (KZU_ReadConfig of kzreader.h): 0; KZ_ERR_FILE for a null or empty
// path or a file that cannot be opened; KZ_FAILURE for a null config. The
// record holds the model's defaults wherever the file says nothing, also
// after a failure.
KZ_CAPAPI_API KZResult KZ_ReadConfig(const char* path, tagKZUCConfig* config, KZCameraModel model);

#ifdef __cplusplus
}  // extern "C"
#endif
