// Critical sections, auto-reset events, waits and Sleep.
#pragma once

#include "kzexport.h"
#include "kzplatform_types.h"

#include <mutex>

// A handle names a platform object (an event or a worker thread) for the plain
// C-style calls below, the way the host system's handles do. Null is never a
// valid handle; nor is a handle once closed, nor any pointer that is not a
// handle: every call refuses them as unknown.
typedef void* HANDLE;

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
// The most handles one wait accepts.
#define MAXIMUM_WAIT_OBJECTS 64u

// A recursive lock: the thread that holds it may enter it again and must leave
// it as often as it entered.
//
// Threading: any thread. While a thread holds at least one critical section it
// is never parked by a pause (kzplatform_thread.h); it parks at its next safe
// point after leaving the last one.
class KZ_PLATFORM_API CCriticalSection {
public:
    CCriticalSection();
    ~CCriticalSection();
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    // Both return TRUE; the result is there for callers written against the
    // host system's interface.
    BOOL Lock();
    BOOL Unlock();

private:
    std::recursive_mutex m_mutex;
};

// Holds a critical section for the lifetime of the guard.
class CScopedLock {
public:
    explicit CScopedLock(CCriticalSection& cs) : m_cs(cs) { m_cs.Lock(); }
    ~CScopedLock() { m_cs.Unlock(); }
    CScopedLock(const CScopedLock&) = delete;
    CScopedLock& operator=(const CScopedLock&) = delete;

private:
    CCriticalSection& m_cs;
};

// An event with the host system's semantics. Auto-reset (the default): SetEvent
// leaves it signalled until exactly one wait consumes it, or releases one
// waiting thread at once; PulseEvent releases one thread that waits at that
// moment and is otherwise forgotten. Manual-reset: SetEvent releases every
// waiter and stays signalled until ResetEvent; PulseEvent releases every
// waiter and leaves it reset. Waiters are released in the order they began
// to wait.
//
// Threading: any thread may set, pulse, reset or wait. A worker thread blocked
// in a wait still honours a pause (it parks, and waits again when resumed), so
// it can be paused and stopped.
class KZ_PLATFORM_API CEvent {
public:
    explicit CEvent(BOOL bInitiallyOwn = FALSE, BOOL bManualReset = FALSE);
    ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    BOOL SetEvent();
    BOOL PulseEvent();
    BOOL ResetEvent();

    // WAIT_OBJECT_0 when the event released the caller, WAIT_TIMEOUT when
    // milliseconds passed first (0 only tests the event).
    DWORD Wait(DWORD milliseconds = INFINITE);
    // TRUE when the event released the caller within the time-out.
    BOOL Lock(DWORD milliseconds = INFINITE) { return Wait(milliseconds) == WAIT_OBJECT_0 ? TRUE : FALSE; }

    // The handle of this event for the plain calls below; it stays valid for
    // the lifetime of the object and must not be closed with CloseHandle.
    operator HANDLE() const { return m_hObject; }

    HANDLE m_hObject;
};

extern "C" {

// An unnamed event owned by the returned handle; free it with CloseHandle.
// The security attributes and the name are accepted and ignored.
KZ_PLATFORM_API HANDLE CreateEvent(void* lpEventAttributes, BOOL bManualReset, BOOL bInitialState, const char* lpName);
KZ_PLATFORM_API BOOL SetEvent(HANDLE hEvent);
KZ_PLATFORM_API BOOL PulseEvent(HANDLE hEvent);
KZ_PLATFORM_API BOOL ResetEvent(HANDLE hEvent);

// Waits for an event, or for a worker thread to end. WAIT_OBJECT_0,
// WAIT_TIMEOUT, or WAIT_FAILED for a null or unknown handle.
KZ_PLATFORM_API DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);

// Waits until any one of nCount handles releases the caller and returns
// WAIT_OBJECT_0 + its index; when several are signalled at once, the lowest
// index wins and only that one is consumed. WAIT_TIMEOUT after the time-out.
// WAIT_FAILED when nCount is 0 or above MAXIMUM_WAIT_OBJECTS, a handle is null
// or unknown, or bWaitAll is TRUE (waiting for all is not supported).
KZ_PLATFORM_API DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                             DWORD dwMilliseconds);

// Releases a handle from CreateEvent or CreateThread. A thread keeps running
// after its handle is closed. FALSE for a null or unknown handle, or for the
// handle of a CEvent object.
KZ_PLATFORM_API BOOL CloseHandle(HANDLE hObject);

// Blocks until at least nWaiters threads are blocked waiting on the event (or
// for the end of the thread) behind hHandle, or the time-out passes; TRUE in
// the first case. Tests use it to know that a thread has really begun to wait
// before they pulse or set; it changes nothing.
KZ_PLATFORM_API BOOL KZ_WaitForWaiters(HANDLE hHandle, DWORD nWaiters, DWORD dwMilliseconds);

// Blocks the caller for the given time. In a worker thread this is a safe
// point: a pause requested meanwhile parks the thread (the time goes on).
KZ_PLATFORM_API void Sleep(DWORD dwMilliseconds);

}  // extern "C"
