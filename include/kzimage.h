// Image records, result codes and the basic image operations of pixkit.
#pragma once

#include "kzexport.h"
#include "kzplatform_types.h"

// Result of every operation of the SDK that can fail: 0 or a negative code.
enum KZResult : int {
    KZ_SUCCESS = 0,
    KZ_FAILURE = -1,
    KZ_NOT_SUPPORTED = -2,
    KZ_ERR_LAYOUT = -20,
    KZ_ERR_DEPTH_MISMATCH = -21,
    KZ_ERR_BAD_BUFFER = -23,
    KZ_ERR_FILE_TOO_SHORT = -24,
    KZ_ERR_BIT_DEPTH = -25,
    KZ_ERR_FILE = -51,
    KZ_ERR_CONFIG_EMPTY = -52,
    KZ_ERR_NO_CAMERA_ID = -500,
    KZ_ERR_NO_CAMERA = -501,
    KZ_ERR_TRANSFER = -507,
    KZ_ERR_TIMEOUT = -508,
};
static_assert(sizeof(KZResult) == 4, "KZResult is int-sized");

// Single-plane image. bitDepth 8 means one byte per sample, any other value
// two (little-endian). pitch is the byte distance between row starts.
struct tagKZMonoImage {
    int width;
    int height;
    int pitch;
    int bitDepth;
    unsigned char* data;
};

// Three-channel image. Planar (planar == 1): the three planes are one
// allocation, planes[k] == planes[0] + k * height * pitch. Interleaved
// (planar == 0): planes[0] only, three samples per pixel.
struct tagKZColorImage {
    int width;
    int height;
    int pitch;
    int bitDepth;
    unsigned char* planes[3];
    int planar;
};

// Older three-channel record; the pixel pointer comes before the depth.
struct KZRawImage {
    int width;
    int height;
    int pitch;
    unsigned char* data;
    int bitDepth;
    int channels;
    int planar;
};

struct tagKZPoint {
    int x;
    int y;
};
static_assert(sizeof(tagKZPoint) == 8, "tagKZPoint is two ints");

struct tagKZSize {
    int cx;
    int cy;
};

// Display bitmap: header, palette and a pixel pointer it does not own.
// Copying the record copies the pointer, never the rows.
struct tagKZPackedDIB {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
    unsigned char* pixels;
};
static_assert(sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD[256]) == 1064, "header and palette are 1064 bytes");

extern "C" {

KZ_PIXKIT_API KZResult KZ_AllocColorImage(tagKZColorImage* image);
KZ_PIXKIT_API void KZ_FreeColorImage(tagKZColorImage* image);
KZ_PIXKIT_API KZResult KZ_AllocMonoImage(tagKZMonoImage* image);
KZ_PIXKIT_API void KZ_FreeMonoImage(tagKZMonoImage* image);
KZ_PIXKIT_API KZResult KZ_CopyMonoImage(const tagKZMonoImage* source, tagKZMonoImage* destination);
KZ_PIXKIT_API KZResult KZ_ConvertRGBP3ToC3(const tagKZColorImage* source, tagKZColorImage* destination);
KZ_PIXKIT_API KZResult KZ_SwapBR(tagKZColorImage* image, tagKZColorImage* destination);

}  // extern "C"

// Exported with C++ linkage: its symbol carries the argument types.
KZ_PIXKIT_API KZResult KZ_RGBP3ToC3(const KZRawImage* source, KZRawImage* destination);
