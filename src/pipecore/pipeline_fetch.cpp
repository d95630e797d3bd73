// The fetch stages: the reader's side of the double-buffer hand-over.
//
// A writer fills buffer m_nIndex ^ 1, sets m_bRefresh inside m_Lock and then
// pulses (exchange writers) or sets (the streaming copy) m_NewFrameEvent. A
// fetch toggles m_nIndex inside the lock and then works on buffer m_nIndex in
// place, without the lock, until the next fetch: writers never touch it.
#include "kzpipeline.h"

#include "descramble.h"
#include "pipeline_internal.h"

using kz::pipecore::RunningPass;
using kz::pipecore::descramble_12b;

namespace {

// Takes the flagged frame if there is one: toggles the display index, clears
// the flag and returns the buffer now owned by the display side (which may be
// null when the double buffer holds no buffers). False when nothing is flagged.
bool take_flagged_frame(CVFEDualBuffer& buffer, unsigned char*& frame) {
    CScopedLock lock(buffer.m_Lock);
    if (!buffer.m_bRefresh) return false;
    buffer.m_nIndex ^= 1;
    buffer.m_bRefresh = false;
    frame = buffer.m_pBuffer[buffer.m_nIndex];
    return true;
}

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

// Waits until a frame is flagged. A wake-up without one (a pulse that came
// while the flag was already consumed, or an event the streaming writer left
// set) waits again instead of toggling into the older buffer, and a stop
// request ends the pass.
KZResult CKZImagingPipeline::fetch_bayer_data(tagKZImagingPipelineContext* ctx) {
    CVFEDualBuffer* buffer = ctx->pDualBuffer;
    if (buffer == nullptr) return static_cast<KZResult>(KZ_IPPL_PASS_ENDED);
    unsigned char* frame = nullptr;
    while (!take_flagged_frame(*buffer, frame)) {
        if (RunningPass::stop_requested()) return static_cast<KZResult>(KZ_IPPL_PASS_ENDED);
        // A safe point: a pause parks the display thread here.
        buffer->m_NewFrameEvent.Lock();
    }
    return attach_frame(ctx, *buffer, frame);
}

// Always waits for the event first (the streaming writer sets it once per
// frame) and ends the pass when it brought no frame.
KZResult CKZImagingPipeline::fetch_bayer_data_scramble_12b(tagKZImagingPipelineContext* ctx) {
    CVFEDualBuffer* buffer = ctx->pDualBuffer;
    if (buffer == nullptr) return static_cast<KZResult>(KZ_IPPL_PASS_ENDED);
    if (!RunningPass::stop_requested()) buffer->m_NewFrameEvent.Lock();
    unsigned char* frame = nullptr;
    if (!take_flagged_frame(*buffer, frame)) return static_cast<KZResult>(KZ_IPPL_PASS_ENDED);
    const KZResult result = attach_frame(ctx, *buffer, frame);
    // Only two-byte samples carry a rotated word.
    if (result == KZ_SUCCESS && ctx->imgRaw.bitDepth != 8) descramble_12b(ctx->imgRaw);
    return result;
}
