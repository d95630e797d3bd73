// The double buffer's block, its sizing and the refusal of formats it cannot hold.
#include "kzdualbuffer.h"

#include "frame_size.h"
#include "log_line.h"
#include "primkit.h"

#include <cstdint>
#include <cstdio>

namespace {

// Leaves the buffer with no usable frames: readers and writers see
// m_nFrameBytes == 0 and null buffers, never a pointer past the block.
void refuse(CVFEDualBuffer& db) {
    db.m_pBuffer[0] = nullptr;
    db.m_pBuffer[1] = nullptr;
    db.m_nFrameBytes = 0;
    db.m_nWidth = 0;
    db.m_nHeight = 0;
}

}  // namespace

CVFEDualBuffer::CVFEDualBuffer()
    : m_pBuffer{nullptr, nullptr},
      m_nFrameBytes(0),
      m_NewFrameEvent(FALSE, FALSE),
      m_nIndex(0),
      m_bRefresh(false),
      m_bDescramble12b(0),
      m_nWidth(0),
      m_nHeight(0),
      m_pBlock(ippsMalloc_8u(kBlockBytes)) {
    if (m_pBlock == nullptr) {
        kz::log_line("CVFEDualBuffer: cannot allocate the frame block; no frame buffers\n");
    }
}

CVFEDualBuffer::~CVFEDualBuffer() { ippsFree(m_pBlock); }

void CVFEDualBuffer::setup(int width, int height, int bitDepth) {
    m_nIndex = 0;
    m_bRefresh = false;
    if (m_pBlock == nullptr) {
        refuse(*this);
        kz::log_line("CVFEDualBuffer::setup: no frame block for %d x %d at %d bits; no frame buffers\n", width, height,
                     bitDepth);
        return;
    }
    const std::int64_t frameBytes = kz::frame_bytes(width, height, bitDepth);
    const std::int64_t streamedBytes = kz::whole_blocks(frameBytes);
    if (width < 1 || height < 1 || frameBytes + kBufferGap + streamedBytes > kBlockBytes) {
        refuse(*this);
        kz::log_line("CVFEDualBuffer::setup: %d x %d at %d bits does not fit the frame block; no frame buffers\n",
                     width, height, bitDepth);
        return;
    }
    m_nWidth = width;
    m_nHeight = height;
    m_nFrameBytes = static_cast<int>(frameBytes);
    m_pBuffer[0] = m_pBlock;
    m_pBuffer[1] = m_pBlock + m_nFrameBytes + kBufferGap;
}
