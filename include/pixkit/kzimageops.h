// The basic image operations of pixkit: image memory, copies and channel order.
// Compiles as C (C99 and later) and as C++.
#pragma once

#include "kzexport.h"
#include "kzimage.h"

// Image operations. Records are the caller's; nothing is kept after a call.
// A null record pointer gives KZ_FAILURE and touches nothing. Pixel pointers
// and destination sizes are the caller's to get right: a copy or conversion
// writes the region's rows into the destination.
#ifdef __cplusplus
extern "C" {
#endif

// Allocates the pixels for the caller's width, height, bitDepth and planar and
// sets pitch and the plane pointers; a nonzero planar gives one block of three
// planes back to back. 0, or KZ_FAILURE with planes[0] null.
KZ_PIXKIT_API KZResult KZ_AllocColorImage(tagKZColorImage* image);
// Releases planes[0]; the record's members keep their values.
KZ_PIXKIT_API void KZ_FreeColorImage(tagKZColorImage* image);
// As KZ_AllocColorImage, for data.
KZ_PIXKIT_API KZResult KZ_AllocMonoImage(tagKZMonoImage* image);
KZ_PIXKIT_API void KZ_FreeMonoImage(tagKZMonoImage* image);
// Copies the source's width by the destination's height, each image walked
// with its own pitch; one byte per sample up to depth 8, two above.
// KZ_ERR_DEPTH_MISMATCH when the depths differ (nothing copied).
KZ_PIXKIT_API KZResult KZ_CopyMonoImage(const tagKZMonoImage* source, tagKZMonoImage* destination);
// Interleaves a planar image (planar exactly 1) into an interleaved one
// (planar 0) over the source's size; the source's depth decides the sample
// size. KZ_ERR_LAYOUT for any other layout.
KZ_PIXKIT_API KZResult KZ_ConvertRGBP3ToC3(const tagKZColorImage* source, tagKZColorImage* destination);
// Exchanges the first and third channel of an 8-bit interleaved image, in
// place when destination is null. Depth is checked before layout:
// KZ_ERR_DEPTH_MISMATCH, then KZ_ERR_LAYOUT.
KZ_PIXKIT_API KZResult KZ_SwapBR(tagKZColorImage* image, tagKZColorImage* destination);

#ifdef __cplusplus
}  // extern "C"

// KZ_ConvertRGBP3ToC3 for the older record, whose planes follow one another
// from data. Layout is checked before the channel count: KZ_ERR_LAYOUT, then
// KZ_ERR_DEPTH_MISMATCH. Exported with C++ linkage: its symbol carries the
// argument types.
KZ_PIXKIT_API KZResult KZ_RGBP3ToC3(const KZRawImage* source, KZRawImage* destination);
#endif
