// Critical sections, events and the one wait behind every blocking call.
#include "kzplatform_sync.h"

#include "wait_internal.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <new>
#include <optional>
#include <unordered_set>

namespace kzplatform {

namespace {

// Constant-initialised, so events built by load-time constructors of other
// libraries can use it.
std::mutex g_waitMutex;
// Broadcast whenever a waiter joins an event's list; only waitForWaiters
// listens.
std::condition_variable g_waitersChanged;

// Every open handle. Made on first use, so that handles opened by load-time
// constructors of other libraries find it, and never destroyed, so that
// handles with static storage may be closed after it at exit.
struct OpenHandles {
    std::mutex m;  // guards set
    std::unordered_set<const void*> set;
};

OpenHandles& openHandles() {
    static auto* open = new OpenHandles;
    return *open;
}

}  // namespace

HANDLE openHandle(HandleHeader* header) {
    HANDLE h = header;
    OpenHandles& open = openHandles();
    std::lock_guard lock(open.m);
    open.set.insert(h);
    return h;
}

HandleHeader* headerFromHandle(HANDLE h) {
    if (h == nullptr) {
        return nullptr;
    }
    OpenHandles& open = openHandles();
    std::lock_guard lock(open.m);
    // Only a pointer found in the list is converted back; it was made from a
    // HandleHeader* by openHandle.
    return open.set.count(h) != 0 ? static_cast<HandleHeader*>(h) : nullptr;
}

bool forgetHandle(HANDLE h) {
    OpenHandles& open = openHandles();
    std::lock_guard lock(open.m);
    return open.set.erase(h) != 0;
}

thread_local int t_lockDepth = 0;

// One blocked call of waitForEvents, on the waiting thread's stack. Guarded by
// waitMutex().
struct Waiter {
    EventObject* const* events;
    unsigned count;
    // Index of the event that released the waiter, or -1 while it waits.
    int released = -1;
    std::condition_variable cv;
};

std::mutex& waitMutex() { return g_waitMutex; }
std::condition_variable& waitersChanged() { return g_waitersChanged; }

void notifyWaiter(Waiter* w) { w->cv.notify_one(); }

EventObject* eventFromHandle(HANDLE h) {
    HandleHeader* header = headerFromHandle(h);
    if (header == nullptr || header->kind != HandleKind::Event) {
        return nullptr;
    }
    return static_cast<EventObject*>(header);
}

namespace {

void detach(Waiter* w) {
    for (unsigned i = 0; i < w->count; ++i) {
        auto& list = w->events[i]->waiters;
        list.erase(std::remove(list.begin(), list.end(), w), list.end());
    }
}

// Hands event e to waiter w. Called with waitMutex() held.
void release(Waiter* w, EventObject* e) {
    for (unsigned i = 0; i < w->count; ++i) {
        if (w->events[i] == e) {
            w->released = static_cast<int>(i);
            break;
        }
    }
    detach(w);
    w->cv.notify_one();
}

// Releases the first waiter, or every waiter of a manual-reset event; true
// when anybody was waiting. Called with waitMutex() held.
bool releaseWaiters(EventObject* e) {
    if (e->waiters.empty()) {
        return false;
    }
    if (e->manualReset) {
        while (!e->waiters.empty()) {
            release(e->waiters.front(), e);
        }
    } else {
        release(e->waiters.front(), e);
    }
    return true;
}

// The lowest index of a signalled event, consuming an auto-reset one; -1 when
// none is signalled. Called with waitMutex() held.
int takeSignalled(EventObject* const* events, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        EventObject* e = events[i];
        if (e->signalled) {
            if (!e->manualReset) {
                e->signalled = false;
            }
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace

void setEvent(EventObject* e) {
    std::lock_guard lock(g_waitMutex);
    if (e->manualReset) {
        e->signalled = true;
        releaseWaiters(e);
    } else if (!releaseWaiters(e)) {
        e->signalled = true;
    }
}

namespace {

void pulseEvent(EventObject* e) {
    std::lock_guard lock(g_waitMutex);
    releaseWaiters(e);
    e->signalled = false;
}

void resetEvent(EventObject* e) {
    std::lock_guard lock(g_waitMutex);
    e->signalled = false;
}

// Applies change to the event behind h; FALSE when h is no event.
BOOL changeEvent(HANDLE h, void (*change)(EventObject*)) {
    EventObject* e = eventFromHandle(h);
    if (e == nullptr) {
        return FALSE;
    }
    change(e);
    return TRUE;
}

}  // namespace

int waitForEvents(EventObject* const* events, unsigned count, DWORD milliseconds) {
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> deadline;
    if (milliseconds != INFINITE) {
        deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    }
    // A worker holding a critical section never parks, so it need not watch
    // for pauses either.
    const bool mayPark = t_lockDepth == 0;
    for (;;) {
        if (mayPark) {
            parkCallerIfRequested();
        }
        std::unique_lock lock(g_waitMutex);
        if (int i = takeSignalled(events, count); i >= 0) {
            return i;
        }
        if (deadline && Clock::now() >= *deadline) {
            return -1;
        }
        Waiter w;
        w.events = events;
        w.count = count;
        for (unsigned i = 0; i < count; ++i) {
            events[i]->waiters.push_back(&w);
        }
        if (count > 0) {
            g_waitersChanged.notify_all();
        }
        if (mayPark) {
            setCallerWaiter(&w);
        }
        bool pause = false;
        bool timedOut = false;
        while (w.released < 0) {
            // SuspendThread raises the request before it takes waitMutex() to
            // wake us, so testing it here under the lock misses no pause.
            if (mayPark && pauseRequestedForCaller()) {
                pause = true;
                break;
            }
            if (!deadline) {
                w.cv.wait(lock);
            } else if (w.cv.wait_until(lock, *deadline) == std::cv_status::timeout) {
                timedOut = w.released < 0;
                break;
            }
        }
        if (mayPark) {
            setCallerWaiter(nullptr);
        }
        if (w.released >= 0) {
            return w.released;
        }
        detach(&w);
        if (timedOut && !pause) {
            return -1;
        }
        // Parked threads are not waiting: leave the lists, park, then wait
        // again for whatever time is left.
    }
}

}  // namespace kzplatform

using namespace kzplatform;

CCriticalSection::CCriticalSection() = default;
CCriticalSection::~CCriticalSection() = default;

BOOL CCriticalSection::Lock() {
    m_mutex.lock();
    ++t_lockDepth;
    return TRUE;
}

BOOL CCriticalSection::Unlock() {
    --t_lockDepth;
    m_mutex.unlock();
    return TRUE;
}

namespace {

HANDLE openEvent(bool manualReset, bool signalled, bool ownedByHandle) {
    auto e = std::make_unique<EventObject>(manualReset, signalled, ownedByHandle);
    HANDLE h = openHandle(e.get());
    e.release();
    return h;
}

}  // namespace

CEvent::CEvent(BOOL bInitiallyOwn, BOOL bManualReset)
    : m_hObject(openEvent(bManualReset != FALSE, bInitiallyOwn != FALSE, false)) {}

CEvent::~CEvent() {
    EventObject* e = eventFromHandle(m_hObject);
    forgetHandle(m_hObject);
    delete e;
}

BOOL CEvent::SetEvent() { return ::SetEvent(m_hObject); }
BOOL CEvent::PulseEvent() { return ::PulseEvent(m_hObject); }
BOOL CEvent::ResetEvent() { return ::ResetEvent(m_hObject); }
DWORD CEvent::Wait(DWORD milliseconds) { return ::WaitForSingleObject(m_hObject, milliseconds); }

extern "C" {

HANDLE CreateEvent(void* /*lpEventAttributes*/, BOOL bManualReset, BOOL bInitialState, const char* /*lpName*/) {
    try {
        return openEvent(bManualReset != FALSE, bInitialState != FALSE, true);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

BOOL SetEvent(HANDLE hEvent) { return changeEvent(hEvent, setEvent); }
BOOL PulseEvent(HANDLE hEvent) { return changeEvent(hEvent, pulseEvent); }
BOOL ResetEvent(HANDLE hEvent) { return changeEvent(hEvent, resetEvent); }

void Sleep(DWORD dwMilliseconds) { waitForEvents(nullptr, 0, dwMilliseconds); }

}  // extern "C"
