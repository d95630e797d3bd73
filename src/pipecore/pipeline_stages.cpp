// The processing stages of the chain: black reference to display bitmap.
//
// Every stage works in place on the context's images, calls one or two
// image-library operations and keeps no state; the library's results are not
// examined, so a pass always reaches its display stage. A stage does nothing
// while the images are missing (their allocation failed) or no frame has been
// fetched since init. d below is the bit depth of the camera configuration.
#include "kzpipeline.h"

#include "pipeline_internal.h"

#include "kzbayer.h"
#include "kzbitreduction.h"
#include "kzblackreference.h"
#include "kzcolor.h"
#include "kzdeviant.h"
#include "kzimageops.h"
#include "primkit.h"

#include <algorithm>
#include <cstdio>

using kz::pipecore::dib_row_bytes;
using kz::pipecore::frame_ready;
using kz::pipecore::load_flag;

namespace {

// Derives white-balance gains from the interleaved colour image unless they
// are held or the profile asks for none. True when it derived them.
bool derive_wb_gains(tagKZImagingPipelineContext* ctx, bool announce) {
    const KZWhiteBalanceAlgorithm algorithm = ctx->imagingProfile.whiteBalanceAlgo;
    if (load_flag(ctx->bHoldWBGain) || algorithm == KZ_WB_NONE) return false;
    if (announce) std::fputs("deriving wb parameters............\n", stdout);
    KZ_CalculateAutoWhiteBalance(&ctx->imgColor, ctx->wbGains, algorithm);
    return true;
}

// A viewer's sink typically hands the frame to its UI thread and waits, and
// that thread may pause or park the pipeline meanwhile: inside the call the
// display thread counts as parked, and it parks for real before it goes on.
void notify_frame_ready(tagKZImagingPipelineContext* ctx) {
    if (ctx->pEvent != nullptr) {
        KZ_BeginOutsideCall();
        ctx->pEvent->OnNotify(KZ_NOTIFY_FRAME_READY, 0, ctx);
        KZ_EndOutsideCall();
    }
}

}  // namespace

KZResult CKZImagingPipeline::ippl_func_black_reference_correction(tagKZImagingPipelineContext* ctx) {
    if (!frame_ready(ctx)) return KZ_SUCCESS;
    if (ctx->imagingConfig.blackCorrection != 0) KZ_SubtractBlackReference(&ctx->imgRaw, &ctx->imgBlackReference);
    return KZ_SUCCESS;
}

// Detection runs once per request and repairs what it finds in that frame;
// correction repairs the listed positions in every frame.
KZResult CKZImagingPipeline::ippl_func_bayer_dpc(tagKZImagingPipelineContext* ctx) {
    if (!frame_ready(ctx)) return KZ_SUCCESS;
    const tagKZU_ImagingConfig& config = ctx->imagingConfig;
    if (ctx->bDetectDeviantPixels) {
        // The list has room for KZ_IPPL_MAX_DEVIANT_PIXELS points whatever the
        // configuration asks for.
        const int maximum = std::min(config.maxDpNum, static_cast<int>(KZ_IPPL_MAX_DEVIANT_PIXELS));
        KZ_DeviantPixelDetection(&ctx->imgRaw, config.dpcAlgo, &ctx->nDeviantPixels, ctx->deviantPixels, maximum);
        ctx->bDetectDeviantPixels = false;
    }
    if (config.dpcEnable != 0) KZ_DeviantPixelCorrection(&ctx->imgRaw, ctx->nDeviantPixels, ctx->deviantPixels);
    return KZ_SUCCESS;
}

KZResult CKZImagingPipeline::ippl_func_bayer_interp(tagKZImagingPipelineContext* ctx) {
    if (!frame_ready(ctx)) return KZ_SUCCESS;
    KZ_BayerToRGBP3(&ctx->imgRaw, &ctx->imgPlanar, ctx->imagingProfile.bayerPhase, ctx->imagingProfile.bayerInterpAlgo);
    KZ_ConvertRGBP3ToC3(&ctx->imgPlanar, &ctx->imgColor);
    return KZ_SUCCESS;
}

// White balance (derived on every pass while the algorithm is nonzero and the
// gains are not held, and copied into the camera's profile), then either the
// full colour processing or the white-balance gains alone.
KZResult CKZImagingPipeline::ippl_func_color_correction(tagKZImagingPipelineContext* ctx) {
    if (!frame_ready(ctx)) return KZ_SUCCESS;
    if (derive_wb_gains(ctx, true) && ctx->pCameraProfile != nullptr) {
        lock_camera_profile();
        std::copy(ctx->wbGains, ctx->wbGains + 3, ctx->pCameraProfile->whiteBalanceGains);
        unlock_camera_profile();
    }
    const tagKZU_ImagingProfile& profile = ctx->imagingProfile;
    if (load_flag(ctx->bEnableSaturation)) {
        std::fputs("doing saturation............\n", stdout);
        KZ_ColorProcessing(&ctx->imgColor, nullptr, &ctx->colorMatrix[0][0], profile.rgbGains, profile.globalGain,
                           profile.globalOffset, ctx->wbGains, KZ_WB_NONE);
    } else {
        KZ_ApplyWhiteBalanceGains(&ctx->imgColor, ctx->wbGains);
    }
    return KZ_SUCCESS;
}

KZResult CKZImagingPipeline::ippl_func_white_balance(tagKZImagingPipelineContext* ctx) {
    if (!frame_ready(ctx)) return KZ_SUCCESS;
    derive_wb_gains(ctx, false);
    KZ_ApplyWhiteBalanceGains(&ctx->imgColor, ctx->wbGains);
    return KZ_SUCCESS;
}

KZResult CKZImagingPipeline::ippl_func_bit_reduction_mono(tagKZImagingPipelineContext* ctx) {
    if (!frame_ready(ctx)) return KZ_SUCCESS;
    KZ_BitReduction_Mono(&ctx->imgRaw, &ctx->imgMono8, 0);
    return KZ_SUCCESS;
}

KZResult CKZImagingPipeline::ippl_func_bit_reduction_color(tagKZImagingPipelineContext* ctx) {
    if (!frame_ready(ctx)) return KZ_SUCCESS;
    KZ_BitReduction_Color(&ctx->imgColor, &ctx->imgColor8, 0);
    return KZ_SUCCESS;
}

// At depth 8 the bitmap shows the double-buffer buffer itself, whose rows lie
// back to back; when that is not the bitmap's row length (a width that is not
// a multiple of 4) the rows go into imgMono8, which the allocator pads to it.
KZResult CKZImagingPipeline::ippl_func_mono_display(tagKZImagingPipelineContext* ctx) {
    if (!frame_ready(ctx)) return KZ_SUCCESS;
    const tagKZMonoImage& raw = ctx->imgRaw;
    if (ctx->cameraConfig.bitDepth != 8) {
        ctx->dib.pixels = ctx->imgMono8.data;
    } else if (raw.pitch == dib_row_bytes(raw.width, 8)) {
        ctx->dib.pixels = raw.data;
    } else {
        ippiCopy_8u_C1R(raw.data, raw.pitch, ctx->imgMono8.data, ctx->imgMono8.pitch, {raw.width, raw.height});
        ctx->dib.pixels = ctx->imgMono8.data;
    }
    notify_frame_ready(ctx);
    return KZ_SUCCESS;
}

// A 24-bit bitmap holds blue, green, red per pixel: the channels are swapped
// in place before the bitmap points at the 8-bit image.
KZResult CKZImagingPipeline::ippl_func_color_display(tagKZImagingPipelineContext* ctx) {
    if (!frame_ready(ctx)) return KZ_SUCCESS;
    tagKZColorImage& shown = ctx->cameraConfig.bitDepth > 8 ? ctx->imgColor8 : ctx->imgColor;
    KZ_SwapBR(&shown, nullptr);
    ctx->dib.pixels = shown.planes[0];
    notify_frame_ready(ctx);
    return KZ_SUCCESS;
}
