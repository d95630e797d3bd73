// Synchronous display path: a raw frame to a display bitmap in the caller's thread.
#pragma once

#include "kzconfig.h"
#include "kzexport.h"
#include "kzimage.h"

// What the path is set up for: the frame's width, height and bitDepth, the
// colour mode (1 monochrome, any other value colour) and, read at every run,
// the profile's Bayer phase and interpolation.
struct tagKZVFEConfig {
    tagKZU_CAMIFFormat format;
    tagKZU_RunStatus runStatus;
    tagKZU_ImagingProfile profile;
};
static_assert(sizeof(tagKZVFEConfig) == 32 + 16 + 148, "tagKZVFEConfig is the three records back to back");

// Owned by the caller and filled by KZ_InitVFE and KZ_RunVFESync.
//
// The bitmap always shows 8-bit samples, and its pixels are the rows of an
// image whose pitch is the bitmap's own row length (rounded up to 4 bytes), so
// a reader of height such rows stays inside that image:
// - colour: the frame is demosaiced into planarImage (the frame's depth) and
//   interleaved into rgbImage, red, green, blue, which holds 8-bit samples
//   whatever the frame's depth: a deeper frame is shifted down to 8 bits on
//   the way, saturating at 255. The bitmap declares 24 bits per pixel and
//   points at rgbImage.
// - monochrome: the frame is shown as it is, in grey, without demosaicing:
//   grayImage receives its samples, a deeper frame shifted down to 8 bits as
//   KZ_BitReduction_Mono does. The bitmap declares 8 bits per pixel with a
//   grey palette and points at grayImage. planarImage and rgbImage stay empty.
struct tagKZVFEContext {
    tagKZMonoImage rawImage;      // the caller's frame: rows of width samples, no padding
    tagKZColorImage planarImage;  // colour mode: demosaiced frame
    tagKZColorImage rgbImage;     // colour mode: the bitmap's pixels
    tagKZPackedDIB dib;           // the display bitmap; valid until the next run or the exit
    tagKZMonoImage grayImage;     // monochrome mode: the bitmap's pixels
};

extern "C" {

// Sets the context up for frames of config's format and colour mode: rawImage
// describes them (pitch = width x bytes per sample, no data yet), the images
// of the mode are allocated, the bitmap's header is written (40-byte header,
// biWidth = width, biHeight = -height for rows top first, one plane, no
// compression, 8 bits per pixel with the palette entries (i, i, i, 0) in
// monochrome, else 24 bits per pixel) and its pixels are null until a run.
// Returns 0; -25 for a bitDepth other than 8 to 16; -1 for a missing record
// or when an image cannot be allocated. On failure nothing stays allocated
// and KZ_ExitVFE may still be called.
KZ_PIXKIT_API KZResult KZ_InitVFE(const tagKZVFEConfig* config, tagKZVFEContext* context);

// Presents one frame, the caller's height rows of width samples without row
// padding (read only), in context's bitmap, using the Bayer phase and interpolation of
// config's profile as they are now. Returns 0; -1 for a missing frame or
// record or a context that KZ_InitVFE did not set up.
KZ_PIXKIT_API KZResult KZ_RunVFESync(unsigned char* frame, const tagKZVFEConfig* config, tagKZVFEContext* context);

// Releases the context's images and empties its records; the frame belongs to
// the caller. config is not used. Returns 0, or -1 for a missing context.
KZ_PIXKIT_API KZResult KZ_ExitVFE(const tagKZVFEConfig* config, tagKZVFEContext* context);

}  // extern "C"
