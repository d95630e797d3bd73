// The objects behind event and thread handles, and the one wait they share.
#pragma once

#include "kzplatform_sync.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace kz::platform {

// What a handle names.
enum class HandleKind : std::uint32_t {
    Event = 0x4B5A4556u,   // "KZEV"
    Thread = 0x4B5A5448u,  // "KZTH"
};

// The part every object behind a handle shares. A handle is the address of
// this header, so a check reads the kind through the type the object really
// has. Open handles are kept in a process-wide list and a handle is looked up
// there before anything is read through it: null, a closed handle or a stray
// pointer is refused without being touched.
struct HandleHeader {
    explicit HandleHeader(HandleKind kind) : kind(kind) {}
    HandleHeader(const HandleHeader&) = delete;
    HandleHeader& operator=(const HandleHeader&) = delete;

    const HandleKind kind;
};

// Enters header in the list of open handles and returns its handle. Throws
// std::bad_alloc when the list cannot grow.
HANDLE open_handle(HandleHeader* header);
// The header behind h while h is open; null otherwise.
HandleHeader* header_from_handle(HANDLE h);
// Takes h off the list; false when it was not open (so of two closes of one
// handle only one succeeds). The caller frees the object afterwards.
bool forget_handle(HANDLE h);

struct Waiter;

// One event. Every member is guarded by wait_mutex(), which serialises all
// event state in the process; events are signalled a few times per frame, so
// one lock costs nothing and makes waiting for several events simple.
struct EventObject : HandleHeader {
    EventObject(bool manualReset, bool signalled, bool ownedByHandle)
        : HandleHeader(HandleKind::Event),
          manualReset(manualReset),
          signalled(signalled),
          ownedByHandle(ownedByHandle) {}

    const bool manualReset;
    bool signalled;
    // True for events made by CreateEvent, which CloseHandle frees; a CEvent
    // frees its own.
    const bool ownedByHandle;
    // Threads blocked on this event, in the order they began to wait.
    std::vector<Waiter*> waiters;
};

// Guards every EventObject and ThreadObject::currentWaiter.
std::mutex& wait_mutex();
// Broadcast, under wait_mutex(), whenever a thread begins to wait on an event.
std::condition_variable& waiters_changed();

// The event behind h; null when h is no open event handle.
EventObject* event_from_handle(HANDLE h);

// Sets an event; the caller holds no platform lock.
void set_event(EventObject* e);

// Waits until one of count events releases the caller and returns its index,
// or returns -1 when the time-out passes first. count may be 0 (a plain
// sleep). A safe point for the calling worker.
int wait_for_events(EventObject* const* events, unsigned count, DWORD milliseconds);

// Worker-thread hooks used by the wait: the calling worker parks when a pause
// is pending and it holds no critical section.
bool pause_requested_for_caller();
void park_caller_if_requested();
// Wakes the thread blocked in w so that it looks at its pause request.
// Called with wait_mutex() held.
void notify_waiter(Waiter* w);
// Registers (or clears, with null) the wait the calling worker is blocked in,
// so that a pause can wake it. Called with wait_mutex() held.
void set_caller_waiter(Waiter* w);

// KZ_WaitForWaiters.
bool wait_for_waiters(HANDLE h, DWORD n, DWORD milliseconds);

// Critical sections the calling thread holds; a worker never parks above 0.
extern thread_local int t_lockDepth;

}  // namespace kz::platform
