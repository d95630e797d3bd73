// The objects behind event and thread handles, and the one wait they share.
#pragma once

#include "kzplatform_sync.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace kzplatform {

// First member of every object a handle points at, so that a handle of the
// wrong kind (or a stray pointer that happens to be readable) is refused.
enum class HandleKind : std::uint32_t {
    Event = 0x4B5A4556u,   // "KZEV"
    Thread = 0x4B5A5448u,  // "KZTH"
};

struct Waiter;

// One event. Every member is guarded by waitMutex(), which serialises all
// event state in the process; events are signalled a few times per frame, so
// one lock costs nothing and makes waiting for several events simple.
struct EventObject {
    EventObject(bool manualReset, bool signalled, bool ownedByHandle)
        : manualReset(manualReset), signalled(signalled), ownedByHandle(ownedByHandle) {}

    std::atomic<HandleKind> kind{HandleKind::Event};
    const bool manualReset;
    bool signalled;
    // True for events made by CreateEvent, which CloseHandle frees; a CEvent
    // frees its own.
    const bool ownedByHandle;
    // Threads blocked on this event, in the order they began to wait.
    std::vector<Waiter*> waiters;
};

// Guards every EventObject and ThreadObject::currentWaiter.
std::mutex& waitMutex();
// Broadcast, under waitMutex(), whenever a thread begins to wait on an event.
std::condition_variable& waitersChanged();

EventObject* eventFromHandle(HANDLE h);

// Sets an event; the caller holds no platform lock.
void setEvent(EventObject* e);

// Waits until one of count events releases the caller and returns its index,
// or returns -1 when the time-out passes first. count may be 0 (a plain
// sleep). A safe point for the calling worker.
int waitForEvents(EventObject* const* events, unsigned count, DWORD milliseconds);

// Worker-thread hooks used by the wait: the calling worker parks when a pause
// is pending and it holds no critical section.
bool pauseRequestedForCaller();
void parkCallerIfRequested();
// Wakes the thread blocked in w so that it looks at its pause request.
// Called with waitMutex() held.
void notifyWaiter(Waiter* w);
// Registers (or clears, with null) the wait the calling worker is blocked in,
// so that a pause can wake it. Called with waitMutex() held.
void setCallerWaiter(Waiter* w);

// KZ_WaitForWaiters.
bool waitForWaiters(HANDLE h, DWORD n, DWORD milliseconds);

// Critical sections the calling thread holds; a worker never parks above 0.
extern thread_local int t_lockDepth;

}  // namespace kzplatform
