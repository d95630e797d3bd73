// Host-system value types the SDK's records carry, with their Windows layout.
// Compiles as C (C99 and later) and as C++.
#pragma once

#include "kzexport.h"

#include <stdint.h>
#ifdef __cplusplus
#include <cstdint>
#endif

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef int BOOL;
typedef uintptr_t UINT_PTR;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define BI_RGB 0L

typedef struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT;
KZ_RECORD_ASSERT(sizeof(RECT) == 16, "RECT is four 32-bit integers");

// Device-independent bitmap information header: 40 bytes, no padding, the
// same bytes a BMP file carries after its 14-byte file header.
typedef struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER;
KZ_RECORD_ASSERT(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");

// One palette entry: blue, green, red, reserved.
typedef struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;
KZ_RECORD_ASSERT(sizeof(RGBQUAD) == 4, "RGBQUAD is 4 bytes");

// The 14-byte header in front of a BMP file's information header.
#pragma pack(push, 2)
typedef struct BITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
} BITMAPFILEHEADER;
#pragma pack(pop)
KZ_RECORD_ASSERT(sizeof(BITMAPFILEHEADER) == 14, "BITMAPFILEHEADER is 14 bytes");
