// Image records and the result codes of the SDK.
// Compiles as C (C99 and later) and as C++.
#pragma once

#include "kzexport.h"
#include "kzplatform_types.h"

#include <stddef.h>
#ifdef __cplusplus
#include <cstddef>
#endif

// Result of every operation of the SDK that can fail: 0 or a negative code.
typedef enum KZResult KZ_INT_ENUM {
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
} KZResult;
KZ_RECORD_ASSERT(sizeof(KZResult) == 4, "KZResult is int-sized");

// Single-plane image. bitDepth 8 means one byte per sample, any other value
// two (little-endian). pitch is the byte distance between row starts.
typedef struct tagKZMonoImage {
    int width;
    int height;
    int pitch;
    int bitDepth;
    unsigned char* data;
} tagKZMonoImage;

// Three-channel image. Planar (planar == 1): the three planes are one
// allocation, planes[k] == planes[0] + k * height * pitch. Interleaved
// (planar == 0): planes[0] only, three samples per pixel.
typedef struct tagKZColorImage {
    int width;
    int height;
    int pitch;
    int bitDepth;
    unsigned char* planes[3];
    int planar;
} tagKZColorImage;

// Older three-channel record; the pixel pointer comes before the depth.
typedef struct KZRawImage {
    int width;
    int height;
    int pitch;
    unsigned char* data;
    int bitDepth;
    int channels;
    int planar;
} KZRawImage;

// A pixel position: column x, row y.
typedef struct tagKZPoint {
    int x;
    int y;
} tagKZPoint;
KZ_RECORD_ASSERT(sizeof(tagKZPoint) == 8, "tagKZPoint is two ints");

typedef struct tagKZSize {
    int cx;
    int cy;
} tagKZSize;
KZ_RECORD_ASSERT(sizeof(tagKZSize) == 8, "tagKZSize is two ints");

// Display bitmap: header, palette and a pixel pointer it does not own.
// Copying the record copies the pointer, never the rows.
typedef struct tagKZPackedDIB {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
    unsigned char* pixels;
} tagKZPackedDIB;
KZ_RECORD_ASSERT(offsetof(tagKZPackedDIB, bmiColors) == 40, "the palette follows the header directly");
KZ_RECORD_ASSERT(offsetof(tagKZPackedDIB, pixels) == 1064, "the pixel pointer follows the palette");
