// Synchronous display path: set-up, one run per frame and release of its context.
#include "kzvfe.h"

#include "bit_reduction_internal.h"
#include "kzbayer.h"
#include "kzbitreduction.h"
#include "kzimageops.h"
#include "primkit.h"

#include <cstring>

namespace {

constexpr int kGreyBits = 8;
constexpr int kColourBits = 24;

// A deeper frame is shown through a shift by bitDepth - 8, which must neither
// be negative nor leave the sample.
bool presentable(int bitDepth) {
    int shift = 0;
    return bitDepth == 8 || kz::pixkit::reduction_shift(bitDepth, 8, &shift) == KZ_SUCCESS;
}

bool monochrome(const tagKZVFEConfig& config) { return config.runStatus.colorMode == KZ_COLOR_MODE_MONO; }

// Releases what the context holds and leaves its images empty, so that a
// second release, or a run, finds nothing to touch.
void release(tagKZVFEContext& context) {
    KZ_FreeColorImage(&context.planarImage);
    KZ_FreeColorImage(&context.rgbImage);
    KZ_FreeMonoImage(&context.grayImage);
    context.planarImage = {};
    context.rgbImage = {};
    context.grayImage = {};
    context.dib.pixels = nullptr;
}

KZResult allocate_colour(const tagKZMonoImage& raw, tagKZColorImage& image, int bitDepth, int planar) {
    image = {};
    image.width = raw.width;
    image.height = raw.height;
    image.bitDepth = bitDepth;
    image.planar = planar;
    return KZ_AllocColorImage(&image);
}

// The bitmap's pixels are the rows of rgbImage or grayImage as allocated: the
// allocator pads 8-bit rows to a multiple of 4 bytes, which is the bitmap's
// own row length, so a reader of height rows stays inside the image.
KZResult allocate_images(const tagKZVFEConfig& config, tagKZVFEContext& context) {
    const tagKZMonoImage& raw = context.rawImage;
    if (monochrome(config)) {
        context.grayImage = {raw.width, raw.height, 0, 8, nullptr};
        return KZ_AllocMonoImage(&context.grayImage);
    }
    if (const KZResult result = allocate_colour(raw, context.planarImage, raw.bitDepth, 1); result != KZ_SUCCESS) {
        return result;
    }
    return allocate_colour(raw, context.rgbImage, 8, 0);
}

void write_header(const tagKZVFEConfig& config, tagKZPackedDIB& dib) {
    std::memset(&dib.bmiHeader, 0, sizeof dib.bmiHeader);
    dib.bmiHeader.biSize = sizeof dib.bmiHeader;
    dib.bmiHeader.biWidth = config.format.width;
    dib.bmiHeader.biHeight = -config.format.height;  // rows top first
    dib.bmiHeader.biPlanes = 1;
    dib.bmiHeader.biCompression = BI_RGB;
    if (monochrome(config)) {
        dib.bmiHeader.biBitCount = kGreyBits;
        for (int i = 0; i < 256; ++i) {
            const auto level = static_cast<BYTE>(i);
            dib.bmiColors[i] = {level, level, level, 0};
        }
    } else {
        dib.bmiHeader.biBitCount = kColourBits;
    }
    dib.pixels = nullptr;
}

// ============================================================================
// Run stages
// ============================================================================

void show_grey(tagKZVFEContext& context) {
    const tagKZMonoImage& raw = context.rawImage;
    tagKZMonoImage& grey = context.grayImage;
    if (raw.bitDepth == 8) {
        ippiCopy_8u_C1R(raw.data, raw.pitch, grey.data, grey.pitch, {raw.width, raw.height});
    } else {
        KZ_BitReduction_Mono(&raw, &grey, 0);
    }
    context.dib.pixels = grey.data;
}

void show_colour(const tagKZU_ImagingProfile& profile, tagKZVFEContext& context) {
    KZ_BayerToRGBP3(&context.rawImage, &context.planarImage, profile.bayerPhase, profile.bayerInterpAlgo);
    if (context.rawImage.bitDepth == 8) {
        KZ_ConvertRGBP3ToC3(&context.planarImage, &context.rgbImage);
    } else {
        kz::pixkit::reduce_interleaving(context.planarImage, context.rgbImage, context.rawImage.bitDepth - 8);
    }
    context.dib.pixels = context.rgbImage.planes[0];
}

}  // namespace

KZResult KZ_InitVFE(const tagKZVFEConfig* config, tagKZVFEContext* context) {
    if (config == nullptr || context == nullptr) {
        return KZ_FAILURE;
    }
    context->planarImage = {};
    context->rgbImage = {};
    context->grayImage = {};
    context->dib.pixels = nullptr;

    const tagKZU_CAMIFFormat& format = config->format;
    context->rawImage = {format.width, format.height, format.width * (format.bitDepth == 8 ? 1 : 2), format.bitDepth,
                         nullptr};
    if (!presentable(format.bitDepth)) {
        return KZ_ERR_BIT_DEPTH;
    }
    if (allocate_images(*config, *context) != KZ_SUCCESS) {
        release(*context);
        return KZ_FAILURE;
    }
    write_header(*config, context->dib);
    return KZ_SUCCESS;
}

KZResult KZ_RunVFESync(unsigned char* frame, const tagKZVFEConfig* config, tagKZVFEContext* context) {
    if (frame == nullptr || config == nullptr || context == nullptr) {
        return KZ_FAILURE;
    }
    const bool grey = context->dib.bmiHeader.biBitCount == kGreyBits;
    const bool ready = grey ? context->grayImage.data != nullptr
                            : (context->planarImage.planes[0] != nullptr && context->rgbImage.planes[0] != nullptr);
    if (!ready) {
        return KZ_FAILURE;
    }

    context->rawImage.data = frame;
    if (grey) {
        show_grey(*context);
    } else {
        show_colour(config->profile, *context);
    }
    return KZ_SUCCESS;
}

KZResult KZ_ExitVFE(const tagKZVFEConfig* /*config*/, tagKZVFEContext* context) {
    if (context == nullptr) {
        return KZ_FAILURE;
    }
    release(*context);
    return KZ_SUCCESS;
}
