// Raw frame files, BMP files and display bitmaps.
#pragma once

#include "kzexport.h"
#include "kzimage.h"

// Raw frame file: the samples of one mono frame and nothing else, rows top
// first without padding, one byte per sample at depth 8 and two
// (little-endian) otherwise. Size, depth and width come from the caller.
//
// BMP files: 8-bit grey with a palette or 24-bit colour, every row padded
// with zero bytes to a multiple of 4. Each writer creates its file with an
// exclusive lock and reports a failed create, write or close with its failure
// code; the file may then be left behind incomplete.
extern "C" {

// Sets pitch to width x bytes per sample first, whatever the outcome, then
// reads height x pitch bytes into data. A longer file is accepted and its tail
// ignored. KZ_ERR_BAD_BUFFER when data is not writable over height x pitch
// bytes, KZ_ERR_FILE when the file cannot be opened or read,
// KZ_ERR_FILE_TOO_SHORT when it holds fewer bytes than that.
KZ_PIXKIT_API KZResult KZ_LoadBinFile(const char* path, tagKZMonoImage* image);

// Writes width x height samples, dropping the row padding of pitch, to a file
// created (or emptied) under an exclusive lock. A zero-sized image gives an
// empty file. KZ_ERR_BAD_BUFFER when data is not readable over height x pitch
// bytes, KZ_ERR_FILE when the file cannot be created, sized or mapped (a file
// created by then stays behind).
KZ_PIXKIT_API KZResult KZ_SaveBinFile(const tagKZMonoImage* image, const char* path);

// 24-bit BMP of an 8-bit interleaved image, bottom row first, the three bytes
// of each pixel as they stand (a BMP reads them as blue, green, red).
// KZ_ERR_BIT_DEPTH for a depth other than 8, then KZ_ERR_LAYOUT for a planar
// image (no file is created for either); KZ_FAILURE when planes[0] is null or
// the file cannot be written.
KZ_PIXKIT_API KZResult KZ_SaveAsBmp_Color(const tagKZColorImage* image, const char* path);

// 8-bit BMP with a grey palette, bottom row first, as wide as pitch: the row
// padding in memory shows as extra columns on the right. KZ_ERR_BIT_DEPTH for
// a depth other than 8; KZ_FAILURE when data is null or the file cannot be
// written.
KZ_PIXKIT_API KZResult KZ_SaveAsBmp_Mono(const tagKZMonoImage* image, const char* path);

// The display bitmap as it stands: its header (a negative biHeight gives a
// top-down file), the palette at 8 bits per pixel, then biSizeImage bytes of
// pixels, or the 4-byte-rounded rows when biSizeImage is 0. KZ_ERR_FILE when
// pixels is null or the file cannot be written.
KZ_PIXKIT_API KZResult KZ_SavePackedDIBAsBmp(const tagKZPackedDIB* bitmap, const char* path);

// One block holding a 40-byte header and width x height pixels of 3 bytes
// (bitsPerPixel 24) or 1 byte (anything else), rows top first without
// padding, no palette. The header declares a top-down bitmap of 24 or 8 bits
// per pixel. Null when a size is negative or the block cannot be allocated.
// Release it with KZ_FreeDIB only.
KZ_PIXKIT_API BITMAPINFOHEADER* KZ_AllocDIB(int width, int height, int bitsPerPixel);

// Copies height x pitch bytes of planes[0], row padding included, to the
// block's pixels (for a 24-bit block of the image's size that needs pitch ==
// 3 x width). KZ_ERR_BAD_BUFFER, with nothing copied, when the block or the
// pixels are null or the bytes do not fit the block's pixel area.
KZ_PIXKIT_API KZResult KZ_ConvertRGBToDIB(const tagKZColorImage* image, BITMAPINFOHEADER* block);

// Releases a block of KZ_AllocDIB; null is ignored.
KZ_PIXKIT_API void KZ_FreeDIB(BITMAPINFOHEADER* block);

}  // extern "C"
