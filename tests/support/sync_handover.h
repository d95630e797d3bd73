// The double buffer's writers and readers, step for step as the capture job,
// the raw-file camera and the pipeline's fetch stages perform them, for tests
// that need one side of the hand-over.
#pragma once

#include "kzdualbuffer.h"

#include <cstring>
#include <utility>

namespace kztest {

// Exchange writer: puts the frame in `filled` into the back buffer and gives
// the writer the old back buffer to fill next. Pulses the event.
inline void HandOverByExchange(CVFEDualBuffer& db, BYTE*& filled) {
    db.m_Lock.Lock();
    const int k = db.m_nIndex ^ 1;
    std::swap(db.m_pBuffer[k], filled);
    db.m_bRefresh = true;
    db.m_Lock.Unlock();
    db.m_NewFrameEvent.PulseEvent();
}

// Copy writer: copies `bytes` bytes into the back buffer. Sets the event.
inline void HandOverByCopy(CVFEDualBuffer& db, const BYTE* frame, int bytes) {
    db.m_Lock.Lock();
    const int k = db.m_nIndex ^ 1;
    std::memcpy(db.m_pBuffer[k], frame, static_cast<std::size_t>(bytes));
    db.m_bRefresh = true;
    db.m_Lock.Unlock();
    db.m_NewFrameEvent.SetEvent();
}

// The reader's side of either fetch: the back buffer becomes the reader's and
// the frame is no longer flagged.
inline BYTE* TakeBackBuffer(CVFEDualBuffer& db) {
    db.m_Lock.Lock();
    db.m_nIndex ^= 1;
    db.m_bRefresh = false;
    db.m_Lock.Unlock();
    return db.m_pBuffer[db.m_nIndex];
}

// Regular fetch: waits only while no frame is flagged; returns the buffer the
// reader now owns.
inline BYTE* FetchRegular(CVFEDualBuffer& db) {
    if (!db.m_bRefresh) {
        db.m_NewFrameEvent.Wait(INFINITE);
    }
    return TakeBackBuffer(db);
}

// The 12-bit stage's fetch: always waits first; null when released without a
// flagged frame (the pass ends).
inline BYTE* FetchAfterWait(CVFEDualBuffer& db) {
    db.m_NewFrameEvent.Wait(INFINITE);
    if (!db.m_bRefresh) {
        return nullptr;
    }
    return TakeBackBuffer(db);
}

}  // namespace kztest
