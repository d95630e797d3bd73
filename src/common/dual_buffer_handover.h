// The double buffer's hand-over: every writer's and reader's step, in one place.
//
// The capture job's exchange and copy writers, the raw-file camera's load and
// the pipeline's two fetches all go through these, so the protocol written in
// kzdualbuffer.h has exactly one implementation. Each library that moves
// frames compiles them in; the double buffer itself stays a plain record that
// any of them may hold.
#pragma once

#include "kzdualbuffer.h"
#include "primkit.h"

#include <utility>

namespace kz::handover {

// Exchange writer. Puts the frame in `filled` into the back buffer by trading
// pointers and gives the writer the old back buffer to fill next; no sample
// is copied. Sets the event, as the copy writer does: a pulse would be lost
// on a reader that has found no frame flagged but is not waiting yet, which
// would then miss this frame (and with a triggered camera wait for the next
// trigger). A reader that finds the frame without waiting leaves the event
// set, and its next wait wakes, finds nothing flagged and waits again.
inline void exchange_into_back_buffer(CVFEDualBuffer& buffer, BYTE*& filled) {
    {
        CScopedLock lock(buffer.m_Lock);
        std::swap(buffer.m_pBuffer[buffer.m_nIndex ^ 1], filled);
        buffer.m_bRefresh = true;
    }
    buffer.m_NewFrameEvent.SetEvent();
}

// Copy writer. Copies `bytes` bytes of `frame` into the back buffer and then,
// still inside the lock, calls whileLocked(back) with the back buffer's index
// (the streaming thread reports each copy there). Sets the event, which stays
// signalled until a reader's wait takes it, so no frame's wake-up is lost.
// Precondition: the back buffer holds at least `bytes` bytes.
template <typename WhileLocked>
void copy_into_back_buffer(CVFEDualBuffer& buffer, const BYTE* frame, int bytes, WhileLocked&& whileLocked) {
    {
        CScopedLock lock(buffer.m_Lock);
        const int back = buffer.m_nIndex ^ 1;
        ippsCopy_8u(frame, buffer.m_pBuffer[back], bytes);
        buffer.m_bRefresh = true;
        whileLocked(back);
    }
    buffer.m_NewFrameEvent.SetEvent();
}

// Load writer. The caller has just filled buffer 0 with no reader running;
// index 1 makes the reader's toggle land on buffer 0. Neither the lock nor
// the event is involved: the reader runs later on the caller's own thread.
inline void mark_loaded_into_first(CVFEDualBuffer& buffer) {
    buffer.m_bRefresh = true;
    buffer.m_nIndex = 1;
}

// The reader's step of either fetch: when a frame is flagged, the back buffer
// becomes the reader's (it toggles the index and clears the flag) and `frame`
// points at it, which is null when the double buffer has no buffers. False,
// with nothing changed, when no frame is flagged.
inline bool take_flagged_frame(CVFEDualBuffer& buffer, BYTE*& frame) {
    CScopedLock lock(buffer.m_Lock);
    if (!buffer.m_bRefresh) return false;
    buffer.m_nIndex ^= 1;
    buffer.m_bRefresh = false;
    frame = buffer.m_pBuffer[buffer.m_nIndex];
    return true;
}

// Regular fetch: takes the flagged frame, waiting for the event only while
// none is flagged. A wake-up that brings no frame (a pulse whose frame was
// taken already, an event a copy writer left set, the stop's release) waits
// again rather than toggling back into the older buffer, until stopRequested()
// holds. True with `frame` set, or false at a stop. The wait is a safe point.
template <typename StopRequested>
bool fetch_regular(CVFEDualBuffer& buffer, StopRequested&& stopRequested, BYTE*& frame) {
    while (!take_flagged_frame(buffer, frame)) {
        if (stopRequested()) return false;
        buffer.m_NewFrameEvent.Lock();
    }
    return true;
}

// The streaming reader's fetch: waits for the event first (a copy writer sets
// it once per frame), unless a stop is requested, and takes the flagged frame
// if there is one. False when the wait brought no frame.
template <typename StopRequested>
bool fetch_after_wait(CVFEDualBuffer& buffer, StopRequested&& stopRequested, BYTE*& frame) {
    if (!stopRequested()) buffer.m_NewFrameEvent.Lock();
    return take_flagged_frame(buffer, frame);
}

}  // namespace kz::handover
