// Worker threads: created suspended, resumed, paused at safe points, joined.
#pragma once

#include "kzexport.h"
#include "kzplatform_sync.h"
#include "kzplatform_types.h"

#include <cstddef>

// A worker thread's procedure: takes the argument given to CreateThread and
// returns the thread's exit code.
typedef DWORD (*LPTHREAD_START_ROUTINE)(void* lpParameter);

#define CREATE_SUSPENDED 0x00000004u
#define STILL_ACTIVE 0x00000103u

#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

// Worker threads behave like the host system's threads with one difference:
// suspension is cooperative. SuspendThread only asks; the worker parks at its
// next safe point and stays parked until as many ResumeThread calls as
// SuspendThread calls have been made. The safe points are:
//   - the start of the thread (a thread created with CREATE_SUSPENDED parks
//     there before its procedure runs),
//   - every WaitForSingleObject, WaitForMultipleObjects, CEvent::Wait/Lock and
//     Sleep the worker makes, also while it is blocked in them,
//   - KZ_ThreadSafePoint, which a worker calls between work items,
//   - KZ_EndOutsideCall, after a call that counted as parked (see there).
// A worker that holds a CCriticalSection never parks; it parks at the first
// safe point after leaving its last one. A worker parked inside a wait is not
// waiting meanwhile: a pulse in that time is missed, a set event stays set.
// The pauser learns that the worker has stopped touching shared state with
// WaitForThreadSuspended.
//
// Waiting on a thread handle (WaitForSingleObject, WaitForMultipleObjects)
// waits until the thread has ended; waiting without a time-out is the join.
// A suspended thread never ends, so the owner resumes it before joining.
//
// Threading: any thread may call these on any worker's handle; the handle
// stays valid until CloseHandle, which may come before or after the thread ends.

extern "C" {

// Starts a worker running lpStartAddress(lpParameter). With CREATE_SUSPENDED
// in dwCreationFlags it waits for ResumeThread before the procedure runs. The
// security attributes and the stack size are accepted and ignored. *lpThreadId
// (when given) receives an identifier unique in the process. Null when the
// thread cannot be started.
KZ_PLATFORM_API HANDLE CreateThread(void* lpThreadAttributes, std::size_t dwStackSize,
                                    LPTHREAD_START_ROUTINE lpStartAddress, void* lpParameter, DWORD dwCreationFlags,
                                    DWORD* lpThreadId);

// Both return the suspend count before the call, or (DWORD)-1 for a null or
// unknown handle or a thread that has ended. ResumeThread on a count of 0
// changes nothing.
KZ_PLATFORM_API DWORD SuspendThread(HANDLE hThread);
KZ_PLATFORM_API DWORD ResumeThread(HANDLE hThread);

// Waits until a suspended worker has parked (WAIT_OBJECT_0), or has ended,
// which also means it touches nothing any more (WAIT_OBJECT_0). WAIT_TIMEOUT
// when it has not parked within the time-out; WAIT_FAILED for a bad handle or
// a thread that is not suspended. The caller must not hold a lock the worker
// needs to reach its next safe point.
KZ_PLATFORM_API DWORD WaitForThreadSuspended(HANDLE hThread, DWORD dwMilliseconds);

// Best effort: the priority is recorded and applied as the thread's nice value
// where the process may do so; a refusal of the host is ignored and still
// returns TRUE. FALSE only for a bad handle or a priority outside
// THREAD_PRIORITY_LOWEST..THREAD_PRIORITY_HIGHEST.
KZ_PLATFORM_API BOOL SetThreadPriority(HANDLE hThread, int nPriority);
// The priority last set, or THREAD_PRIORITY_ERROR_RETURN for a bad handle.
KZ_PLATFORM_API int GetThreadPriority(HANDLE hThread);

// STILL_ACTIVE while the thread runs, then its procedure's result. FALSE for a
// bad handle.
KZ_PLATFORM_API BOOL GetExitCodeThread(HANDLE hThread, DWORD* lpExitCode);

// A safe point for the calling worker: parks it here while a pause is
// pending and it holds no critical section. Does nothing in threads not made
// by CreateThread.
KZ_PLATFORM_API void KZ_ThreadSafePoint(void);

// Brackets a call out of the worker into code that is not its own (an
// application's event sink), during which the worker touches none of the
// state a pauser guards. Meanwhile WaitForThreadSuspended counts a pending
// pause as taken, so a pauser need not wait for code that may itself wait
// for the pauser; KZ_EndOutsideCall then parks the worker, before it touches
// anything again, while the pause lasts. A worker that holds a critical
// section is not counted. Calls do not nest; they do nothing in threads not
// made by CreateThread.
KZ_PLATFORM_API void KZ_BeginOutsideCall(void);
KZ_PLATFORM_API void KZ_EndOutsideCall(void);

}  // extern "C"
