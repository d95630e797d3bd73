// Critical sections, events and the one wait behind every blocking call.
#include "kzplatform_sync.h"

#include "wait_internal.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <new>
#include <optional>
#include <unordered_set>

namespace kz::platform {

namespace {

// Constant-initialised, so events built by load-time constructors of other
// libraries can use it.
std::mutex g_waitMutex;
// Broadcast whenever a waiter joins an event's list; only wait_for_waiters
// listens.
std::condition_variable g_waitersChanged;

// Every open handle. Made on first use, so that handles opened by load-time
// constructors of other libraries find it, and never destroyed, so that
// handles with static storage may be closed after it at exit.
struct OpenHandles {
    std::mutex m;  // guards set
    std::unordered_set<const void*> set;
};

OpenHandles& open_handles() {
    static auto* open = new OpenHandles;
    return *open;
}

}  // namespace

HANDLE open_handle(HandleHeader* header) {
    HANDLE h = header;
    OpenHandles& open = open_handles();
    std::lock_guard lock(open.m);
    open.set.insert(h);
    return h;
}

HandleHeader* header_from_handle(HANDLE h) {
    if (h == nullptr) {
        return nullptr;
    }
    OpenHandles& open = open_handles();
    std::lock_guard lock(open.m);
    // Only a pointer found in the list is converted back; it was made from a
    // HandleHeader* by open_handle.
    return open.set.count(h) != 0 ? static_cast<HandleHeader*>(h) : nullptr;
}

bool forget_handle(HANDLE h) {
    OpenHandles& open = open_handles();
    std::lock_guard lock(open.m);
    return open.set.erase(h) != 0;
}

thread_local int t_lockDepth = 0;

// One blocked call of wait_for_events, on the waiting thread's stack. Guarded by
// wait_mutex().
struct Waiter {
    EventObject* const* events;
    unsigned count;
    // Index of the event that released the waiter, or -1 while it waits.
    int released = -1;
    std::condition_variable cv;
};

std::mutex& wait_mutex() { return g_waitMutex; }
std::condition_variable& waiters_changed() { return g_waitersChanged; }

void notify_waiter(Waiter* w) { w->cv.notify_one(); }

EventObject* event_from_handle(HANDLE h) {
    HandleHeader* header = header_from_handle(h);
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

// Hands event e to waiter w. Called with wait_mutex() held.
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
// when anybody was waiting. Called with wait_mutex() held.
bool release_waiters(EventObject* e) {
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
// none is signalled. Called with wait_mutex() held.
int take_signalled(EventObject* const* events, unsigned count) {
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

void set_event(EventObject* e) {
    std::lock_guard lock(g_waitMutex);
    if (e->manualReset) {
        e->signalled = true;
        release_waiters(e);
    } else if (!release_waiters(e)) {
        e->signalled = true;
    }
}

namespace {

void pulse_event(EventObject* e) {
    std::lock_guard lock(g_waitMutex);
    release_waiters(e);
    e->signalled = false;
}

void reset_event(EventObject* e) {
    std::lock_guard lock(g_waitMutex);
    e->signalled = false;
}

// Applies change to the event behind h; FALSE when h is no event.
BOOL change_event(HANDLE h, void (*change)(EventObject*)) {
    EventObject* e = event_from_handle(h);
    if (e == nullptr) {
        return FALSE;
    }
    change(e);
    return TRUE;
}

}  // namespace

int wait_for_events(EventObject* const* events, unsigned count, DWORD milliseconds) {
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
            park_caller_if_requested();
        }
        std::unique_lock lock(g_waitMutex);
        if (int i = take_signalled(events, count); i >= 0) {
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
            set_caller_waiter(&w);
        }
        bool pause = false;
        bool timedOut = false;
        while (w.released < 0) {
            // SuspendThread raises the request before it takes wait_mutex() to
            // wake us, so testing it here under the lock misses no pause.
            if (mayPark && pause_requested_for_caller()) {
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
            set_caller_waiter(nullptr);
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

}  // namespace kz::platform

using namespace kz::platform;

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

HANDLE open_event(bool manualReset, bool signalled, bool ownedByHandle) {
    auto e = std::make_unique<EventObject>(manualReset, signalled, ownedByHandle);
    HANDLE h = open_handle(e.get());
    e.release();
    return h;
}

}  // namespace

CEvent::CEvent(BOOL bInitiallyOwn, BOOL bManualReset)
    : m_hObject(open_event(bManualReset != FALSE, bInitiallyOwn != FALSE, false)) {}

CEvent::~CEvent() {
    EventObject* e = event_from_handle(m_hObject);
    forget_handle(m_hObject);
    delete e;
}

BOOL CEvent::SetEvent() { return ::SetEvent(m_hObject); }
BOOL CEvent::PulseEvent() { return ::PulseEvent(m_hObject); }
BOOL CEvent::ResetEvent() { return ::ResetEvent(m_hObject); }
DWORD CEvent::Wait(DWORD milliseconds) { return ::WaitForSingleObject(m_hObject, milliseconds); }

extern "C" {

HANDLE CreateEvent(void* /*lpEventAttributes*/, BOOL bManualReset, BOOL bInitialState, const char* /*lpName*/) {
    try {
        return open_event(bManualReset != FALSE, bInitialState != FALSE, true);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

BOOL SetEvent(HANDLE hEvent) { return change_event(hEvent, set_event); }
BOOL PulseEvent(HANDLE hEvent) { return change_event(hEvent, pulse_event); }
BOOL ResetEvent(HANDLE hEvent) { return change_event(hEvent, reset_event); }

void Sleep(DWORD dwMilliseconds) { wait_for_events(nullptr, 0, dwMilliseconds); }

}  // extern "C"
