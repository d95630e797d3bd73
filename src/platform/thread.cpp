// Worker threads with cooperative suspension, and the waits on any handle.
#include "kzplatform_thread.h"

#include "wait_internal.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <new>

namespace kz::platform {

namespace {

// One worker. Shared by its handle and the running thread; the last of the
// two to let go frees it.
//
// Threading: `m` guards suspendCount's changes, parked, outside, ended, tid,
// priority and exitCode; suspendCount is atomic as well so that the wait can test it
// under wait_mutex() alone. currentWaiter is guarded by wait_mutex(). `exited`
// is a manual-reset event set once the procedure has returned.
struct ThreadObject : HandleHeader {
    ThreadObject() : HandleHeader(HandleKind::Thread) {}

    EventObject exited{true, false, false};
    std::atomic<int> refs{2};
    LPTHREAD_START_ROUTINE proc = nullptr;
    void* arg = nullptr;
    DWORD id = 0;

    std::mutex m;
    std::condition_variable cv;  // parking, resuming and parked/ended news
    std::atomic<DWORD> suspendCount{0};
    bool parked = false;
    // Inside KZ_BeginOutsideCall ... KZ_EndOutsideCall, holding no lock.
    bool outside = false;
    bool ended = false;
    pid_t tid = 0;
    int priority = THREAD_PRIORITY_NORMAL;
    int baseNice = 0;
    DWORD exitCode = STILL_ACTIVE;

    Waiter* currentWaiter = nullptr;
};

thread_local ThreadObject* t_self = nullptr;
std::atomic<DWORD> g_nextThreadId{1};

ThreadObject* thread_from_handle(HANDLE h) {
    HandleHeader* header = header_from_handle(h);
    if (header == nullptr || header->kind != HandleKind::Thread) {
        return nullptr;
    }
    return static_cast<ThreadObject*>(header);
}

void unref(ThreadObject* t) {
    if (t->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete t;
    }
}

// The event a wait on h waits for: the event itself, or a thread's end.
EventObject* waitable_from_handle(HANDLE h) {
    if (EventObject* e = event_from_handle(h)) {
        return e;
    }
    if (ThreadObject* t = thread_from_handle(h)) {
        return &t->exited;
    }
    return nullptr;
}

// Applies t's recorded priority as a nice value relative to the one the thread
// started with. Lowering a nice value needs a privilege most processes lack;
// the refusal is deliberately ignored. Called with t->m held, after the thread
// has published its tid.
void apply_priority(ThreadObject* t) {
    if (t->tid == 0) {
        return;
    }
    setpriority(PRIO_PROCESS, static_cast<id_t>(t->tid), t->baseNice - 5 * t->priority);
}

void* thread_main(void* param) {
    auto* t = static_cast<ThreadObject*>(param);
    t_self = t;
    {
        std::lock_guard lock(t->m);
        t->tid = static_cast<pid_t>(syscall(SYS_gettid));
        errno = 0;
        int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(t->tid));
        t->baseNice = errno == 0 ? nice : 0;
        if (t->priority != THREAD_PRIORITY_NORMAL) {
            apply_priority(t);
        }
    }
    // A thread created suspended parks here before its procedure runs.
    park_caller_if_requested();
    DWORD code = t->proc(t->arg);
    {
        std::lock_guard lock(t->m);
        t->exitCode = code;
        t->ended = true;
        t->cv.notify_all();
    }
    set_event(&t->exited);
    t_self = nullptr;
    unref(t);
    return nullptr;
}

}  // namespace

bool pause_requested_for_caller() {
    ThreadObject* self = t_self;
    return self != nullptr && t_lockDepth == 0 && self->suspendCount.load(std::memory_order_acquire) > 0;
}

void park_caller_if_requested() {
    if (!pause_requested_for_caller()) {
        return;
    }
    ThreadObject* self = t_self;
    std::unique_lock lock(self->m);
    if (self->suspendCount.load(std::memory_order_relaxed) == 0) {
        return;
    }
    self->parked = true;
    self->cv.notify_all();
    self->cv.wait(lock, [self] { return self->suspendCount.load(std::memory_order_relaxed) == 0; });
    self->parked = false;
}

bool wait_for_waiters(HANDLE h, DWORD n, DWORD milliseconds) {
    EventObject* e = waitable_from_handle(h);
    if (e == nullptr) {
        return false;
    }
    std::unique_lock lock(wait_mutex());
    return waiters_changed().wait_for(lock, std::chrono::milliseconds(milliseconds),
                                      [e, n] { return e->waiters.size() >= n; });
}

void set_caller_waiter(Waiter* w) {
    if (ThreadObject* self = t_self) {
        self->currentWaiter = w;
    }
}

}  // namespace kz::platform

using namespace kz::platform;

extern "C" {

HANDLE CreateThread(void* /*lpThreadAttributes*/, std::size_t /*dwStackSize*/, LPTHREAD_START_ROUTINE lpStartAddress,
                    void* lpParameter, DWORD dwCreationFlags, DWORD* lpThreadId) {
    if (lpStartAddress == nullptr) {
        return nullptr;
    }
    auto* t = new (std::nothrow) ThreadObject;
    if (t == nullptr) {
        return nullptr;
    }
    // Open before the thread starts, so that nothing can fail once it runs.
    HANDLE handle;
    try {
        handle = open_handle(t);
    } catch (const std::bad_alloc&) {
        delete t;
        return nullptr;
    }
    t->proc = lpStartAddress;
    t->arg = lpParameter;
    t->id = g_nextThreadId.fetch_add(1, std::memory_order_relaxed);
    if (dwCreationFlags & CREATE_SUSPENDED) {
        t->suspendCount.store(1, std::memory_order_relaxed);
    }

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, thread_main, t);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        forget_handle(handle);
        delete t;
        return nullptr;
    }
    if (lpThreadId != nullptr) {
        *lpThreadId = t->id;
    }
    return handle;
}

DWORD SuspendThread(HANDLE hThread) {
    ThreadObject* t = thread_from_handle(hThread);
    if (t == nullptr) {
        return static_cast<DWORD>(-1);
    }
    DWORD previous;
    {
        std::lock_guard lock(t->m);
        if (t->ended) {
            return static_cast<DWORD>(-1);
        }
        previous = t->suspendCount.fetch_add(1, std::memory_order_acq_rel);
    }
    if (previous == 0) {
        // Wake the worker if it is blocked in a wait, so that it parks now.
        std::lock_guard lock(wait_mutex());
        if (Waiter* w = t->currentWaiter) {
            notify_waiter(w);
        }
    }
    if (t == t_self) {
        park_caller_if_requested();
    }
    return previous;
}

DWORD ResumeThread(HANDLE hThread) {
    ThreadObject* t = thread_from_handle(hThread);
    if (t == nullptr) {
        return static_cast<DWORD>(-1);
    }
    std::lock_guard lock(t->m);
    if (t->ended) {
        return static_cast<DWORD>(-1);
    }
    DWORD previous = t->suspendCount.load(std::memory_order_relaxed);
    if (previous > 0) {
        t->suspendCount.store(previous - 1, std::memory_order_release);
        if (previous == 1) {
            t->cv.notify_all();
        }
    }
    return previous;
}

DWORD WaitForThreadSuspended(HANDLE hThread, DWORD dwMilliseconds) {
    ThreadObject* t = thread_from_handle(hThread);
    if (t == nullptr) {
        return WAIT_FAILED;
    }
    std::unique_lock lock(t->m);
    auto settled = [t] {
        return t->parked || t->outside || t->ended || t->suspendCount.load(std::memory_order_relaxed) == 0;
    };
    if (dwMilliseconds == INFINITE) {
        t->cv.wait(lock, settled);
    } else {
        t->cv.wait_for(lock, std::chrono::milliseconds(dwMilliseconds), settled);
    }
    if (t->ended) {
        return WAIT_OBJECT_0;
    }
    // A thread resumed a moment ago is still marked parked until it wakes,
    // but it is about to run: not suspended.
    if (t->suspendCount.load(std::memory_order_relaxed) == 0) {
        return WAIT_FAILED;
    }
    return t->parked || t->outside ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL SetThreadPriority(HANDLE hThread, int nPriority) {
    ThreadObject* t = thread_from_handle(hThread);
    if (t == nullptr || nPriority < THREAD_PRIORITY_LOWEST || nPriority > THREAD_PRIORITY_HIGHEST) {
        return FALSE;
    }
    std::lock_guard lock(t->m);
    t->priority = nPriority;
    if (!t->ended) {
        apply_priority(t);
    }
    return TRUE;
}

int GetThreadPriority(HANDLE hThread) {
    ThreadObject* t = thread_from_handle(hThread);
    if (t == nullptr) {
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    std::lock_guard lock(t->m);
    return t->priority;
}

BOOL GetExitCodeThread(HANDLE hThread, DWORD* lpExitCode) {
    ThreadObject* t = thread_from_handle(hThread);
    if (t == nullptr || lpExitCode == nullptr) {
        return FALSE;
    }
    std::lock_guard lock(t->m);
    *lpExitCode = t->exitCode;
    return TRUE;
}

void KZ_ThreadSafePoint(void) { park_caller_if_requested(); }

void KZ_BeginOutsideCall(void) {
    ThreadObject* self = t_self;
    if (self == nullptr || t_lockDepth != 0) {
        return;
    }
    std::lock_guard lock(self->m);
    self->outside = true;
    self->cv.notify_all();
}

void KZ_EndOutsideCall(void) {
    ThreadObject* self = t_self;
    if (self == nullptr) {
        return;
    }
    {
        std::lock_guard lock(self->m);
        self->outside = false;
    }
    // A pauser that counted the call as parked already goes on; the worker
    // joins it before it touches anything.
    park_caller_if_requested();
}

BOOL KZ_WaitForWaiters(HANDLE hHandle, DWORD nWaiters, DWORD dwMilliseconds) {
    return wait_for_waiters(hHandle, nWaiters, dwMilliseconds) ? TRUE : FALSE;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    EventObject* e = waitable_from_handle(hHandle);
    if (e == nullptr) {
        return WAIT_FAILED;
    }
    return wait_for_events(&e, 1, dwMilliseconds) == 0 ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) {
    if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || lpHandles == nullptr || bWaitAll) {
        return WAIT_FAILED;
    }
    EventObject* events[MAXIMUM_WAIT_OBJECTS];
    for (DWORD i = 0; i < nCount; ++i) {
        events[i] = waitable_from_handle(lpHandles[i]);
        if (events[i] == nullptr) {
            return WAIT_FAILED;
        }
    }
    int i = wait_for_events(events, nCount, dwMilliseconds);
    return i < 0 ? WAIT_TIMEOUT : WAIT_OBJECT_0 + static_cast<DWORD>(i);
}

BOOL CloseHandle(HANDLE hObject) {
    if (EventObject* e = event_from_handle(hObject)) {
        if (!e->ownedByHandle || !forget_handle(hObject)) {
            return FALSE;
        }
        delete e;
        return TRUE;
    }
    if (ThreadObject* t = thread_from_handle(hObject)) {
        if (!forget_handle(hObject)) {
            return FALSE;
        }
        unref(t);
        return TRUE;
    }
    return FALSE;
}

}  // extern "C"
