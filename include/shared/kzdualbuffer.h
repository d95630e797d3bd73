// The double buffer between the capture and display threads.
#pragma once

#include "kzexport.h"
#include "kzplatform_sync.h"
#include "kzplatform_types.h"

#include <atomic>

// Two frame buffers carved from one 30 MiB block, handed between one writer
// (a capture thread, or the raw-file camera) and one reader (the pipeline's
// fetch stage) without copying.
//
// Hand-over. A writer fills a frame outside the lock, then, inside m_Lock,
// puts it into buffer m_nIndex ^ 1 (by exchanging pointers with its own
// buffer, or by one copy), sets m_bRefresh, leaves the lock and sets
// m_NewFrameEvent, which stays set until a wait takes it (the reader looks at
// m_bRefresh before it waits, and a hand-over in between must still wake it).
// The reader waits for the event only while m_bRefresh is false; inside
// m_Lock it toggles m_nIndex and clears m_bRefresh, then works on buffer
// m_nIndex in place without the lock. Writers never touch buffer m_nIndex
// and never change m_nIndex, so the reader's buffer is its own until its next
// fetch. Two hand-overs before one fetch give the reader the newer frame. To
// stop a reader blocked in its wait, set the event.
//
// Capacity. Buffer 1 starts m_nFrameBytes + 512 bytes after buffer 0, and the
// streaming writer copies whole 512-byte blocks, so setup accepts a frame only
// when m_nFrameBytes + 512 + (m_nFrameBytes rounded up to 512) fits the block:
// at most 15,728,128 bytes (7,864,064 pixels at two bytes per sample).
//
// Contract for every writer and reader: m_nFrameBytes == 0 means there are no
// usable buffers (setup refused the format, or the block could not be
// allocated; a line on the log stream says which). Both buffer pointers are
// then null, m_nWidth and m_nHeight are 0, and nothing may be handed over,
// loaded or fetched. Check m_nFrameBytes > 0 (and that the frame about to be
// written is no larger) before touching a buffer.
//
// Threading: constructed, set up and destroyed by the owning manager while no
// writer or reader runs. Afterwards m_pBuffer, m_nIndex and m_bRefresh change
// only under m_Lock (the raw-file camera's load excepted, which runs with no
// reader), m_bRefresh may be read without it, and the remaining members are
// read-only. m_Lock is held only for a pointer exchange, an index toggle or
// one frame copy, never across a wait.
class KZ_CAMMGR_API CVFEDualBuffer {
public:
    // The size of the block that holds both buffers.
    static constexpr int kBlockBytes = 31457280;
    // The gap between the end of buffer 0 and the start of buffer 1.
    static constexpr int kBufferGap = 512;

    // Allocates the block; the buffers are usable after setup.
    CVFEDualBuffer();
    ~CVFEDualBuffer();
    CVFEDualBuffer(const CVFEDualBuffer&) = delete;
    CVFEDualBuffer& operator=(const CVFEDualBuffer&) = delete;

    // Sizes the two buffers for frames of width x height samples, one byte
    // each at bitDepth 8 and two otherwise; resets m_nIndex to 0 and
    // m_bRefresh to false (a frame handed over before is dropped) and leaves
    // m_bDescramble12b alone. A format that does not fit (see Capacity), or
    // a width or height below 1, leaves no usable buffers (see Contract).
    // Call only while no writer or reader runs.
    void setup(int width, int height, int bitDepth);

    // The two frame buffers. Writers exchange them with their own, so either
    // may point into another object's block; only m_pBlock is ever freed here.
    BYTE* m_pBuffer[2];
    // Bytes of one frame; 0 when there are no usable buffers.
    int m_nFrameBytes;
    // Guards m_pBuffer, m_nIndex and m_bRefresh during a hand-over.
    CCriticalSection m_Lock;
    // Auto-reset, not signalled at construction.
    CEvent m_NewFrameEvent;
    // The buffer the reader owns (0 or 1); writers fill m_nIndex ^ 1.
    int m_nIndex;
    // A new frame waits in buffer m_nIndex ^ 1.
    std::atomic<bool> m_bRefresh;
    // Nonzero selects the pipeline's 12-bit rearranging fetch stage.
    int m_bDescramble12b;
    int m_nWidth;
    int m_nHeight;
    // The block of kBlockBytes that holds both buffers; null when it could
    // not be allocated.
    BYTE* m_pBlock;
};
