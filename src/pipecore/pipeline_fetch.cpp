// The fetch stages: the reader's side of the double-buffer hand-over.
//
// Both stages take their frame through the shared hand-over steps and then
// work on buffer m_nIndex in place, without the lock, until the next fetch:
// writers never touch it.
#include "kzpipeline.h"

#include "descramble.h"
#include "dual_buffer_handover.h"
#include "pipeline_internal.h"

#include <chrono>
#include <cstring>

using kz::pipecore::descramble_12b;
using kz::pipecore::RunningPass;

namespace {

// Points the raw image at the fetched frame when the buffer holds a whole
// frame of the raw image's size; otherwise the pass ends with no frame.
KZResult attach_frame(tagKZImagingPipelineContext* ctx, const CVFEDualBuffer& buffer, unsigned char* frame) {
    tagKZMonoImage& raw = ctx->imgRaw;
    const long long needed = static_cast<long long>(raw.pitch) * raw.height;
    if (frame == nullptr || needed <= 0 || buffer.m_nFrameBytes < needed) {
        raw.data = nullptr;
        return static_cast<KZResult>(KZ_IPPL_PASS_ENDED);
    }
    raw.data = frame;
    return KZ_SUCCESS;
}

}  // namespace

// The frame is copied out of the back buffer under the lock, as a copy
// writer would put it there, and stays flagged for the display: the reader's
// own buffer and raw image, which a sink may be reading, are not touched.
KZResult CKZImagingPipeline::grab_black_reference(DWORD timeoutMs) {
    QuietScope quiet(*this);
    CVFEDualBuffer* buffer = m_Context.pDualBuffer;
    tagKZMonoImage& reference = m_Context.imgBlackReference;
    const std::size_t bytes = static_cast<std::size_t>(reference.pitch) * static_cast<std::size_t>(reference.height);
    if (buffer == nullptr || !m_Context.bBuffersReady || bytes == 0 ||
        static_cast<long long>(bytes) > buffer->m_nFrameBytes) {
        return KZ_FAILURE;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        {
            CScopedLock lock(buffer->m_Lock);
            if (buffer->m_bRefresh) {
                std::memcpy(reference.data, buffer->m_pBuffer[buffer->m_nIndex ^ 1], bytes);
                break;
            }
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return KZ_FAILURE;
        buffer->m_NewFrameEvent.Wait(static_cast<DWORD>(left.count()));
    }
    if (buffer->m_bDescramble12b != 0 && reference.bitDepth != 8) descramble_12b(reference);
    return KZ_SUCCESS;
}

// Waits until a frame is flagged; a stop request ends the pass. The wait is
// a safe point: a pause parks the display thread there.
KZResult CKZImagingPipeline::fetch_bayer_data(tagKZImagingPipelineContext* ctx) {
    CVFEDualBuffer* buffer = ctx->pDualBuffer;
    if (buffer == nullptr) return static_cast<KZResult>(KZ_IPPL_PASS_ENDED);
    unsigned char* frame = nullptr;
    if (!kz::handover::fetch_regular(*buffer, RunningPass::stop_requested, frame)) {
        return static_cast<KZResult>(KZ_IPPL_PASS_ENDED);
    }
    return attach_frame(ctx, *buffer, frame);
}

// Always waits for the event first (the streaming writer sets it once per
// frame) and ends the pass when it brought no frame.
KZResult CKZImagingPipeline::fetch_bayer_data_scramble_12b(tagKZImagingPipelineContext* ctx) {
    CVFEDualBuffer* buffer = ctx->pDualBuffer;
    if (buffer == nullptr) return static_cast<KZResult>(KZ_IPPL_PASS_ENDED);
    unsigned char* frame = nullptr;
    if (!kz::handover::fetch_after_wait(*buffer, RunningPass::stop_requested, frame)) {
        return static_cast<KZResult>(KZ_IPPL_PASS_ENDED);
    }
    const KZResult result = attach_frame(ctx, *buffer, frame);
    // Only two-byte samples carry a rotated word.
    if (result == KZ_SUCCESS && ctx->imgRaw.bitDepth != 8) descramble_12b(ctx->imgRaw);
    return result;
}
