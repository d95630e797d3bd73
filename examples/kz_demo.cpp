// Demo: a synthetic 12-bit Bayer frame saved as a raw file, loaded back and written as BMP files.
//
// The frame shows eight colour bars above a grey ramp, seen through an RGGB
// mosaic the way a colour sensor delivers it. Everything is written into the
// current folder:
//
//   kz_demo_frame.bin     the raw frame, 640 x 480 samples of two bytes
//   kz_demo_mono.bmp      the raw samples reduced to 8 bits, mosaic and all
//   kz_demo_colour.bmp    one colour per 2 x 2 cell of the mosaic
//   kz_demo_display.bmp   the 8-bit frame saved as a top-down display bitmap
#include "kzfiles.h"
#include "kzimage.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kDepth = 12;
constexpr int kMaxSample = (1 << kDepth) - 1;

struct Rgb {
    int r, g, b;
};

// The scene in 12-bit linear RGB: 75% colour bars over the top three
// quarters, a black-to-white ramp below.
Rgb sceneAt(int x, int y)
{
    static const Rgb kBars[8] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0},
                                 {1, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}};
    if (y < kHeight * 3 / 4) {
        const Rgb& bar = kBars[x * 8 / kWidth];
        const int level = kMaxSample * 3 / 4;
        return {bar.r * level, bar.g * level, bar.b * level};
    }
    const int grey = x * kMaxSample / (kWidth - 1);
    return {grey, grey, grey};
}

// RGGB: red on even rows and columns, blue on odd ones, green between.
//
//     R G R G
//     G B G B
int mosaicSample(int x, int y)
{
    const Rgb rgb = sceneAt(x, y);
    if (y % 2 == 0)
        return x % 2 == 0 ? rgb.r : rgb.g;
    return x % 2 == 0 ? rgb.g : rgb.b;
}

std::uint16_t* row16(const tagKZMonoImage& image, int y)
{
    return reinterpret_cast<std::uint16_t*>(image.data + static_cast<std::ptrdiff_t>(y) * image.pitch);
}

bool check(KZResult result, const char* what)
{
    if (result != KZ_SUCCESS)
        std::fprintf(stderr, "kz_demo: %s failed with %d\n", what, static_cast<int>(result));
    return result == KZ_SUCCESS;
}

// Keeps the top 8 of the 12 bits.
void reduceTo8(const tagKZMonoImage& raw, tagKZMonoImage& grey)
{
    for (int y = 0; y < raw.height; ++y)
        for (int x = 0; x < raw.width; ++x)
            grey.data[y * grey.pitch + x] = static_cast<unsigned char>(row16(raw, y)[x] >> (kDepth - 8));
}

// The plainest possible colour: each 2 x 2 cell becomes four pixels of its
// red, the mean of its greens and its blue.
void cellColour(const tagKZMonoImage& raw, tagKZColorImage& planar)
{
    for (int y = 0; y < raw.height; y += 2) {
        const std::uint16_t* even = row16(raw, y);
        const std::uint16_t* odd = row16(raw, y + 1);
        for (int x = 0; x < raw.width; x += 2) {
            const int channel[3] = {even[x], (even[x + 1] + odd[x]) / 2, odd[x + 1]};
            for (int c = 0; c < 3; ++c) {
                const auto v = static_cast<unsigned char>(channel[c] >> (kDepth - 8));
                unsigned char* top = planar.planes[c] + y * planar.pitch + x;
                top[0] = top[1] = top[planar.pitch] = top[planar.pitch + 1] = v;
            }
        }
    }
}

}  // namespace

int main()
{
    tagKZMonoImage raw = {kWidth, kHeight, 0, kDepth, nullptr};
    if (!check(KZ_AllocMonoImage(&raw), "allocating the raw frame"))
        return 1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            row16(raw, y)[x] = static_cast<std::uint16_t>(mosaicSample(x, y));
    if (!check(KZ_SaveBinFile(&raw, "kz_demo_frame.bin"), "saving kz_demo_frame.bin"))
        return 1;
    std::printf("kz_demo: wrote kz_demo_frame.bin (%d x %d, %d bits)\n", kWidth, kHeight, kDepth);

    // Load it back into a fresh image, as a replayed raw file would be.
    tagKZMonoImage loaded = {kWidth, kHeight, 0, kDepth, nullptr};
    if (!check(KZ_AllocMonoImage(&loaded), "allocating the loaded frame") ||
        !check(KZ_LoadBinFile("kz_demo_frame.bin", &loaded), "loading kz_demo_frame.bin"))
        return 1;
    for (int y = 0; y < kHeight; ++y) {
        if (std::memcmp(row16(loaded, y), row16(raw, y), kWidth * sizeof(std::uint16_t)) != 0) {
            std::fprintf(stderr, "kz_demo: row %d of the loaded frame differs\n", y);
            return 1;
        }
    }

    tagKZMonoImage grey = {kWidth, kHeight, 0, 8, nullptr};
    if (!check(KZ_AllocMonoImage(&grey), "allocating the grey image"))
        return 1;
    reduceTo8(loaded, grey);
    if (!check(KZ_SaveAsBmp_Mono(&grey, "kz_demo_mono.bmp"), "saving kz_demo_mono.bmp"))
        return 1;
    std::printf("kz_demo: wrote kz_demo_mono.bmp\n");

    // The colour writer takes the bytes of each pixel as blue, green, red.
    tagKZColorImage planar = {kWidth, kHeight, 0, 8, {}, 1};
    tagKZColorImage interleaved = {kWidth, kHeight, 0, 8, {}, 0};
    if (!check(KZ_AllocColorImage(&planar), "allocating the planar image") ||
        !check(KZ_AllocColorImage(&interleaved), "allocating the interleaved image"))
        return 1;
    cellColour(loaded, planar);
    if (!check(KZ_ConvertRGBP3ToC3(&planar, &interleaved), "interleaving") ||
        !check(KZ_SwapBR(&interleaved, nullptr), "swapping red and blue") ||
        !check(KZ_SaveAsBmp_Color(&interleaved, "kz_demo_colour.bmp"), "saving kz_demo_colour.bmp"))
        return 1;
    std::printf("kz_demo: wrote kz_demo_colour.bmp\n");

    // A display bitmap points at the grey image, whose rows the allocator
    // already pads to the bitmap row length.
    static tagKZPackedDIB display;
    display.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    display.bmiHeader.biWidth = kWidth;
    display.bmiHeader.biHeight = -kHeight;
    display.bmiHeader.biPlanes = 1;
    display.bmiHeader.biBitCount = 8;
    display.bmiHeader.biCompression = BI_RGB;
    for (int i = 0; i < 256; ++i)
        display.bmiColors[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    display.pixels = grey.data;
    if (!check(KZ_SavePackedDIBAsBmp(&display, "kz_demo_display.bmp"), "saving kz_demo_display.bmp"))
        return 1;
    std::printf("kz_demo: wrote kz_demo_display.bmp\n");

    KZ_FreeColorImage(&interleaved);
    KZ_FreeColorImage(&planar);
    KZ_FreeMonoImage(&grey);
    KZ_FreeMonoImage(&loaded);
    KZ_FreeMonoImage(&raw);
    return 0;
}
