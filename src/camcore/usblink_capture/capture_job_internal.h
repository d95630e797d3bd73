// Pieces the capture job's source files share.
#pragma once

#include "kzdualbuffer.h"

#include <algorithm>

namespace kz::camcore {

// Bytes that each of the double buffer's own two buffers holds as its setup
// laid them out: buffer 0 up to buffer 1, buffer 1 up to the block's end.
// Precondition: the double buffer has usable buffers.
inline int back_buffer_capacity(const CVFEDualBuffer& buffer) {
    const int first = buffer.m_nFrameBytes + CVFEDualBuffer::kBufferGap;
    return std::min(first, CVFEDualBuffer::kBlockBytes - first);
}

}  // namespace kz::camcore
