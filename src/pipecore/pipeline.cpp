// The pipeline object: construction, binding, images, settings, saves and the chain.
#include "kzpipeline.h"

#include "pipeline_internal.h"

#include "kzcolor.h"
#include "kzfiles.h"
#include "kzimageops.h"
#include "primkit.h"

#include <cstdio>
#include <cstring>
#include <mutex>

using kz::pipecore::bytes_per_sample;
using kz::pipecore::frame_ready;
using kz::pipecore::load_flag;
using kz::pipecore::store_flag;

namespace {

// Guards the white-balance gains of every camera profile a pipeline writes
// into (see lock_camera_profile).
std::mutex g_cameraProfileMutex;

}  // namespace

CKZImagingPipeline::CKZImagingPipeline() : m_Stages{}, m_nStages(0), m_hDisplayThread(nullptr) {
    std::memset(&m_Context, 0, sizeof m_Context);
    m_Context.bEnableSaturation = true;
    m_Context.bBuffersReady = false;
    // Stopped means the stop request stands: a fetch outside live display
    // then ends its pass instead of waiting for a frame nobody will deliver.
    m_nStop = 1;
}

CKZImagingPipeline::CKZImagingPipeline(const CKZImagingPipeline& other)
    : CKZLiveTask(other),
      m_Context(other.m_Context),
      m_nStages(other.m_nStages),
      m_hDisplayThread(other.m_hDisplayThread) {
    std::memcpy(m_Stages, other.m_Stages, sizeof m_Stages);
}

CKZImagingPipeline& CKZImagingPipeline::operator=(const CKZImagingPipeline& other) {
    if (this != &other) {
        CKZLiveTask::operator=(other);
        m_Context = other.m_Context;
        std::memcpy(m_Stages, other.m_Stages, sizeof m_Stages);
        m_nStages = other.m_nStages;
        m_hDisplayThread = other.m_hDisplayThread;
    }
    return *this;
}

CKZImagingPipeline::~CKZImagingPipeline() = default;

KZResult CKZImagingPipeline::init(const tagKZU_CameraConfig& cameraConfig, const tagKZU_ImagingProfile& profile,
                                  const tagKZU_ImagingConfig& imagingConfig, tagKZU_RunStatus runStatus,
                                  CKZEvent* pEvent, CVFEDualBuffer* pDualBuffer, tagKZU_ImagingProfile* pCameraProfile,
                                  tagKZU_ImagingConfig* pCameraImagingConfig) {
    m_Context.cameraConfig = cameraConfig;
    m_Context.runStatus = runStatus;
    m_Context.pEvent = pEvent;
    // Before the hold flag is cleared below, so held gains survive this call.
    set_imaging_profile(profile);
    m_Context.imagingConfig = imagingConfig;
    m_Context.bDetectDeviantPixels = imagingConfig.dpcEnable != 0;
    m_Context.pCameraProfile = pCameraProfile;
    store_flag(m_Context.bHoldWBGain, false);
    m_Context.pDualBuffer = pDualBuffer;
    m_Context.pCameraImagingConfig = pCameraImagingConfig;
    if (m_Context.bBuffersReady) clean_buffers(&m_Context);
    init_buffers(&m_Context);
    setup_ippl(m_Context.runStatus.colorMode, 1);
    return KZ_SUCCESS;
}

KZResult CKZImagingPipeline::exit() {
    if (m_Context.bBuffersReady) clean_buffers(&m_Context);
    return KZ_SUCCESS;
}

// Sizes come from the double buffer, the depth from the camera configuration.
// On a failed allocation the images allocated so far are released again, so
// that nothing leaks and bBuffersReady false means "no images at all".
KZResult CKZImagingPipeline::init_buffers(tagKZImagingPipelineContext* ctx) {
    const int width = ctx->pDualBuffer ? ctx->pDualBuffer->m_nWidth : 0;
    const int height = ctx->pDualBuffer ? ctx->pDualBuffer->m_nHeight : 0;
    const int depth = ctx->cameraConfig.bitDepth;

    // No frame of the new size has been fetched yet, and a list of deviant
    // pixels found in a frame of another size means nothing here.
    ctx->imgRaw = {width, height, width * bytes_per_sample(depth), depth, nullptr};
    ctx->nDeviantPixels = 0;
    ctx->dib.pixels = nullptr;

    ctx->imgBlackReference = {width, height, 0, depth, nullptr};
    ctx->imgPlanar = {width, height, 0, depth, {nullptr, nullptr, nullptr}, 1};
    ctx->imgColor = {width, height, 0, depth, {nullptr, nullptr, nullptr}, 0};
    ctx->imgMono8 = {width, height, 0, 8, nullptr};
    ctx->bColor8Allocated = false;

    KZResult result = KZ_AllocMonoImage(&ctx->imgBlackReference);
    if (result == KZ_SUCCESS) {
        // The allocator pads rows; the subtraction pairs samples in buffer
        // order, so the reference takes the raw frame's unpadded layout (it
        // fits in the padded block).
        ctx->imgBlackReference.pitch = ctx->imgRaw.pitch;
        std::memset(ctx->imgBlackReference.data, 0,
                    static_cast<size_t>(ctx->imgRaw.pitch) * static_cast<size_t>(height));
        result = KZ_AllocColorImage(&ctx->imgPlanar);
    }
    if (result == KZ_SUCCESS) result = KZ_AllocColorImage(&ctx->imgColor);
    if (result == KZ_SUCCESS) result = KZ_AllocMonoImage(&ctx->imgMono8);
    if (result == KZ_SUCCESS) {
        ctx->imgColor8 = ctx->imgColor;
        if (depth > 8) {
            ctx->imgColor8.bitDepth = 8;
            result = KZ_AllocColorImage(&ctx->imgColor8);
            ctx->bColor8Allocated = result == KZ_SUCCESS;
        }
    }
    if (result != KZ_SUCCESS) {
        clean_buffers(ctx);
        return result;
    }

    BITMAPINFOHEADER& header = ctx->dib.bmiHeader;
    std::memset(&header, 0, sizeof header);
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = -height;  // top row first
    header.biPlanes = 1;
    header.biCompression = BI_RGB;
    if (ctx->runStatus.colorMode == KZ_COLOR_MODE_MONO) {
        header.biBitCount = 8;
        for (int i = 0; i < 256; ++i) {
            const BYTE level = static_cast<BYTE>(i);
            ctx->dib.bmiColors[i] = {level, level, level, 0};
        }
    } else {
        header.biBitCount = 24;
    }
    ctx->bBuffersReady = true;
    return KZ_SUCCESS;
}

KZResult CKZImagingPipeline::clean_buffers(tagKZImagingPipelineContext* ctx) {
    KZ_FreeMonoImage(&ctx->imgBlackReference);
    KZ_FreeMonoImage(&ctx->imgMono8);
    KZ_FreeColorImage(&ctx->imgPlanar);
    KZ_FreeColorImage(&ctx->imgColor);
    if (ctx->bColor8Allocated) KZ_FreeColorImage(&ctx->imgColor8);
    ctx->bColor8Allocated = false;
    // Nothing may reach the freed pixels through the context, the bitmap included.
    ctx->imgBlackReference.data = ctx->imgMono8.data = nullptr;
    ctx->imgPlanar.planes[0] = ctx->imgColor.planes[0] = ctx->imgColor8.planes[0] = nullptr;
    ctx->dib.pixels = nullptr;
    ctx->bBuffersReady = false;
    return KZ_SUCCESS;
}

KZResult CKZImagingPipeline::set_imaging_config(const tagKZU_ImagingConfig& config) {
    QuietScope quiet(*this);
    m_Context.imagingConfig = config;
    m_Context.bDetectDeviantPixels = config.dpcEnable != 0;
    store_flag(m_Context.bHoldWBGain, false);
    return KZ_SUCCESS;
}

void CKZImagingPipeline::set_imaging_profile(const tagKZU_ImagingProfile& profile) {
    QuietScope quiet(*this);
    // The profile may be the camera's own, which the colour stage writes into.
    lock_camera_profile();
    m_Context.imagingProfile = profile;
    unlock_camera_profile();

    const tagKZU_ImagingProfile& p = m_Context.imagingProfile;
    float v[3][3];
    KZ_BuildColorMatrix(p.saturationFactor, &v[0][0]);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            m_Context.colorMatrix[r][c] = p.saturationMatrix[r][0] * v[0][c] + p.saturationMatrix[r][1] * v[1][c] +
                                          p.saturationMatrix[r][2] * v[2][c];
        }
    }
    if (p.whiteBalanceAlgo == KZ_WB_NONE) {
        std::memcpy(m_Context.wbGains, p.whiteBalanceGains, sizeof m_Context.wbGains);
    } else if (!load_flag(m_Context.bHoldWBGain)) {
        // The colour stage derives them on its next pass.
        m_Context.wbGains[0] = m_Context.wbGains[1] = m_Context.wbGains[2] = 1.0f;
    }
}

const tagKZU_ImagingConfig& CKZImagingPipeline::get_imaging_config() const { return m_Context.imagingConfig; }

void CKZImagingPipeline::get_ippl_config(tagKZIpplConfig& config) const {
    QuietScope quiet(*this);
    config.imagingConfig = m_Context.imagingConfig;
    config.bDetectDeviantPixels = m_Context.bDetectDeviantPixels;
    config.bHoldWBGain = load_flag(m_Context.bHoldWBGain);
    config.bEnableSaturation = load_flag(m_Context.bEnableSaturation);
    std::memcpy(config.wbGains, m_Context.wbGains, sizeof config.wbGains);
}

const tagKZImagingPipelineContext* CKZImagingPipeline::get_ippl_context() const { return &m_Context; }

// The saves and the detection request park the display thread for what they
// touch and leave it as they found it: running, or paused by its owner.
void CKZImagingPipeline::op_detect_dpc() {
    QuietScope quiet(*this);
    m_Context.bDetectDeviantPixels = true;
}

void CKZImagingPipeline::op_hold_wb_gain(int hold) {
    store_flag(m_Context.bHoldWBGain, static_cast<unsigned char>(hold) != 0);
}

void CKZImagingPipeline::op_enable_saturation(int enable) {
    store_flag(m_Context.bEnableSaturation, static_cast<unsigned char>(enable) != 0);
}

KZResult CKZImagingPipeline::set_black_reference(const unsigned char* frame) {
    QuietScope quiet(*this);
    tagKZMonoImage& reference = m_Context.imgBlackReference;
    if (frame == nullptr || !m_Context.bBuffersReady) return KZ_FAILURE;
    const IppiSize size = {reference.width, reference.height};
    if (reference.bitDepth == 8) {
        ippiCopy_8u_C1R(frame, reference.width, reference.data, reference.pitch, size);
    } else {
        ippiCopy_16s_C1R(reinterpret_cast<const Ipp16s*>(frame), 2 * reference.width,
                         reinterpret_cast<Ipp16s*>(reference.data), reference.pitch, size);
    }
    return KZ_SUCCESS;
}

KZResult CKZImagingPipeline::save_bin_file(const char* path) {
    QuietScope quiet(*this);
    if (path == nullptr || m_Context.imgRaw.data == nullptr) return KZ_FAILURE;
    return KZ_SaveBinFile(&m_Context.imgRaw, path) == KZ_SUCCESS ? KZ_SUCCESS : KZ_FAILURE;
}

KZResult CKZImagingPipeline::save_bmp_file(const char* path) {
    QuietScope quiet(*this);
    if (path == nullptr) return KZ_FAILURE;
    // The writer refuses a raw frame without pixels itself; the colour image
    // has pixels from init on, but no picture before the first frame.
    if (m_Context.runStatus.colorMode != KZ_COLOR_MODE_COLOR) return KZ_SaveAsBmp_Mono(&m_Context.imgRaw, path);
    if (!frame_ready(&m_Context)) return KZ_FAILURE;
    return KZ_SaveAsBmp_Color(&m_Context.imgColor8, path);
}

void CKZImagingPipeline::lock_camera_profile() { g_cameraProfileMutex.lock(); }

void CKZImagingPipeline::unlock_camera_profile() { g_cameraProfileMutex.unlock(); }

KZResult CKZImagingPipeline::setup_ippl(KZColorMode mode, int withFetch) {
    QuietScope quiet(*this);
    const bool deep = m_Context.cameraConfig.bitDepth > 8;
    const bool descramble = m_Context.pDualBuffer != nullptr && m_Context.pDualBuffer->m_bDescramble12b != 0;
    int n = 0;
    auto add = [this, &n](KZIpplStageFunc stage) { m_Stages[n++] = stage; };

    if (mode == KZ_COLOR_MODE_MONO || mode == KZ_COLOR_MODE_COLOR) {
        if (withFetch) {
            add(descramble ? fetch_bayer_data_scramble_12b : fetch_bayer_data);
            if (mode == KZ_COLOR_MODE_MONO) {
                std::fputs(descramble ? "Adding descramble\n" : "Adding regular bayer fetch\n", stdout);
            }
        }
        add(ippl_func_black_reference_correction);
        add(ippl_func_bayer_dpc);
    }
    if (mode == KZ_COLOR_MODE_MONO) {
        if (deep) add(ippl_func_bit_reduction_mono);
        add(ippl_func_mono_display);
    } else if (mode == KZ_COLOR_MODE_COLOR) {
        add(ippl_func_bayer_interp);
        add(ippl_func_color_correction);
        if (deep) add(ippl_func_bit_reduction_color);
        add(ippl_func_color_display);
    }
    m_nStages = n;
    return KZ_SUCCESS;
}

KZResult CKZImagingPipeline::ippl_rerun() {
    if (m_nState.load() != LIVE_STOPPED || !frame_ready(&m_Context)) return KZ_FAILURE;
    kz::pipecore::RunningPass pass(*this);
    for (int i = 0; i < m_nStages; ++i) {
        const KZIpplStageFunc stage = m_Stages[i];
        if (stage == fetch_bayer_data || stage == fetch_bayer_data_scramble_12b ||
            stage == ippl_func_black_reference_correction || stage == ippl_func_bayer_dpc) {
            continue;
        }
        if (stage(&m_Context) != KZ_SUCCESS) return static_cast<KZResult>(KZ_IPPL_PASS_ENDED);
    }
    return KZ_SUCCESS;
}

KZResult CKZImagingPipeline::ippl_run() {
    kz::pipecore::RunningPass pass(*this);
    for (int i = 0; i < m_nStages; ++i) {
        if (m_Stages[i](&m_Context) != KZ_SUCCESS) return static_cast<KZResult>(KZ_IPPL_PASS_ENDED);
    }
    return KZ_SUCCESS;
}
