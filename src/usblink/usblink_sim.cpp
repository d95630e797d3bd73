// Control of the simulated bus for tests and the example program.
#include "usblink_sim.h"

#include "sim_bus_internal.h"

#include <chrono>
#include <mutex>

using kz::usblink::Bus;
using kz::usblink::on_bus;
using kz::usblink::Slot;
using kz::usblink::Waiter;

namespace {

// Applies `change` to the plugged camera at `index` under the bus lock and
// wakes whoever waits on the bus. Precondition: on_bus(index).
template <typename Change>
int change_plugged(int index, Change change) {
    Bus& bus = Bus::instance();
    std::lock_guard<std::mutex> lock(bus.m_mutex);
    Slot& slot = bus.m_slots[static_cast<std::size_t>(index)];
    // The check and the change share one lock hold, so no other thread can unplug the camera
    // between them; an empty slot returns failure and `change` never runs.
    if (!slot.plugged) {
        return KZUSB_FAILURE;
    }
    change(slot);
    // A waiter tests its condition only on being woken, so without this call a thread blocked on
    // `m_changed` could sleep on although the slot has changed.
    bus.m_changed.notify_all();
    return KZUSB_SUCCESS;
}

}  // namespace

extern "C" {

// Works on the caller's record alone, so it takes no lock. The model number is not checked here,
// and only a null record gives a failure.
KZ_USBLINK_API int KZSim_DefaultCamera(int model, tagKZSimCamera* camera) {
    if (camera == nullptr) {
        return KZUSB_FAILURE;
    }
    kz::usblink::default_camera(model, *camera);
    return KZUSB_SUCCESS;
}

// The arguments are checked before the lock is taken, and `on_bus` comes first, so the slot table
// is never reached with an index outside the bus.
KZ_USBLINK_API int KZSim_Plug(int index, const tagKZSimCamera* camera) {
    if (!on_bus(index) || camera == nullptr || !kz::usblink::valid_camera(*camera)) {
        return KZUSB_FAILURE;
    }
    Bus& bus = Bus::instance();
    std::lock_guard<std::mutex> lock(bus.m_mutex);
    bus.plug(index, *camera);
    return KZUSB_SUCCESS;
}

// Differs from plugging the plain default record only in `checks`. An index off the bus is refused
// by KZSim_Plug, which takes the lock itself; the bus mutex is a plain `std::mutex`, so this
// function must not hold it across that call.
KZ_USBLINK_API int KZSim_PlugModel(int index, int model) {
    tagKZSimCamera camera;
    kz::usblink::default_camera(model, camera);
    camera.checks = KZSIM_CHECKS_FAMILY;
    return KZSim_Plug(index, &camera);
}

// Success tells only that the index lies on the bus. Whether a camera was plugged there is not
// reported.
KZ_USBLINK_API int KZSim_Unplug(int index) {
    if (!on_bus(index)) {
        return KZUSB_FAILURE;
    }
    Bus& bus = Bus::instance();
    std::lock_guard<std::mutex> lock(bus.m_mutex);
    bus.unplug(index);
    return KZUSB_SUCCESS;
}

KZ_USBLINK_API void KZSim_ResetBus(void) {
    Bus& bus = Bus::instance();
    std::lock_guard<std::mutex> lock(bus.m_mutex);
    bus.reset_bus();
}

// A period of 0 is accepted and a negative one refused. Both fields change under one lock hold, so
// nobody holding the lock sees the new period with the old clock mode. Any nonzero `manualClock`
// counts as true.
KZ_USBLINK_API int KZSim_SetFrameClock(int index, int framePeriodUs, int manualClock) {
    if (!on_bus(index) || framePeriodUs < 0) {
        return KZUSB_FAILURE;
    }
    return change_plugged(index, [&](Slot& slot) {
        slot.camera.framePeriodUs = framePeriodUs;
        slot.camera.manualClock = manualClock != 0;
    });
}

// Grants add up and do not replace each other: calls with 2 and then 3 raise `framesGranted` by 5.
// The wake-up in change_plugged lets a thread that waits for frames look at the new total.
KZ_USBLINK_API int KZSim_AdvanceFrames(int index, int frames) {
    if (!on_bus(index) || frames < 1) {
        return KZUSB_FAILURE;
    }
    return change_plugged(index, [frames](Slot& slot) { slot.state.framesGranted += frames; });
}

// Passes on what `release` returns for the slot's Trigger waiters, so an index off the bus answers
// -1 here and not KZUSB_FAILURE.
KZ_USBLINK_API int KZSim_FireTrigger(int index) {
    if (!on_bus(index)) {
        return -1;
    }
    Bus& bus = Bus::instance();
    std::lock_guard<std::mutex> lock(bus.m_mutex);
    return bus.release(bus.m_slots[static_cast<std::size_t>(index)], Waiter::Trigger, KZUSB_SUCCESS);
}

// The case with nothing skipped: a count of 2 hits the next two matching calls, while
// KZSim_InjectResultAfter with skip 1 and count 1 lets the first one through and hits the second.
KZ_USBLINK_API int KZSim_InjectResult(int index, const char* function, int code, int count) {
    return KZSim_InjectResultAfter(index, function, 0, code, count);
}

KZ_USBLINK_API int KZSim_InjectResultAfter(int index, const char* function, int skip, int code, int count) {
    const std::optional<kz::usblink::Fn> fn = kz::usblink::find_function(function);
    // `fn` is tested first because an unknown name leaves it empty and `*fn` below needs a value.
    // KZSIM_ANY_INDEX is let through beside the real indices, so it has to be compared before
    // `on_bus` can refuse it.
    if (!fn || (index != KZSIM_ANY_INDEX && !on_bus(index)) || count < 1 || skip < 0) {
        return KZUSB_FAILURE;
    }
    Bus& bus = Bus::instance();
    std::lock_guard<std::mutex> lock(bus.m_mutex);
    // The entry takes `count` before `skip`, the reverse of their order in the parameter list.
    // Both are integers, so a swap would compile unnoticed.
    bus.m_injections.push_back({*fn, index, code, count, skip});
    return KZUSB_SUCCESS;
}

KZ_USBLINK_API void KZSim_ClearInjections(void) {
    Bus& bus = Bus::instance();
    std::lock_guard<std::mutex> lock(bus.m_mutex);
    bus.m_injections.clear();
}

// Takes the same names and indices as the injections and needs a count of at least 1. It only
// records the hold; KZSim_HeldCalls tells when a call has actually been caught.
KZ_USBLINK_API int KZSim_HoldCalls(int index, const char* function, int count) {
    const std::optional<kz::usblink::Fn> fn = kz::usblink::find_function(function);
    if (!fn || (index != KZSIM_ANY_INDEX && !on_bus(index)) || count < 1) {
        return KZUSB_FAILURE;
    }
    Bus& bus = Bus::instance();
    std::lock_guard<std::mutex> lock(bus.m_mutex);
    bus.m_holds.push_back({*fn, index, count});
    return KZUSB_SUCCESS;
}

KZ_USBLINK_API void KZSim_ReleaseHeldCalls(void) {
    Bus& bus = Bus::instance();
    std::lock_guard<std::mutex> lock(bus.m_mutex);
    bus.release_held_calls();
}

// A snapshot: the number may change as soon as the lock is dropped, so a caller waiting for a held
// call has to ask again.
KZ_USBLINK_API int KZSim_HeldCalls(void) {
    Bus& bus = Bus::instance();
    std::lock_guard<std::mutex> lock(bus.m_mutex);
    return bus.m_heldNow;
}

KZ_USBLINK_API int KZSim_CallCount(void) {
    Bus& bus = Bus::instance();
    std::lock_guard<std::mutex> lock(bus.m_mutex);
    // The count comes from sequence numbers and not from the size of `m_log`, so it can exceed the
    // number of entries still stored. With `m_clearSeq` 40 and `m_nextSeq` 43 it is 3, and the
    // valid `n` are 0 to 2.
    return static_cast<int>(bus.m_nextSeq - bus.m_clearSeq);
}

KZ_USBLINK_API int KZSim_GetCall(int n, tagKZSimCall* call) {
    if (n < 0 || call == nullptr) {
        return KZUSB_FAILURE;
    }
    Bus& bus = Bus::instance();
    std::lock_guard<std::mutex> lock(bus.m_mutex);
    const std::uint64_t seq = bus.m_clearSeq + static_cast<std::uint64_t>(n);
    // `n` counts from the last clearing, but the log may start later. With `m_clearSeq` 40,
    // `m_logFront` 45 and `m_nextSeq` 60, n = 3 gives 43 and fails, n = 5 reads `m_log[0]`, and n
    // = 20 gives 60 and fails. The lower bound also keeps the unsigned subtraction below from
    // wrapping.
    if (seq < bus.m_logFront || seq >= bus.m_nextSeq) {
        return KZUSB_FAILURE;
    }
    *call = bus.m_log[static_cast<std::size_t>(seq - bus.m_logFront)];
    return KZUSB_SUCCESS;
}

// An unknown name gives -1, which keeps it apart from a known function with 0 calls.
KZ_USBLINK_API int KZSim_CountCalls(const char* function, int index) {
    const std::optional<kz::usblink::Fn> fn = kz::usblink::find_function(function);
    if (!fn) {
        return -1;
    }
    Bus& bus = Bus::instance();
    std::lock_guard<std::mutex> lock(bus.m_mutex);
    return bus.count_calls(*fn, index);
}

KZ_USBLINK_API int KZSim_WaitForCalls(const char* function, int index, int count, int timeoutMs) {
    const std::optional<kz::usblink::Fn> fn = kz::usblink::find_function(function);
    if (!fn) {
        return KZUSB_FAILURE;
    }
    Bus& bus = Bus::instance();
    std::unique_lock<std::mutex> lock(bus.m_mutex);
    // Runs with the lock held, both before the first sleep and after each wake-up, so a count
    // already reached returns at once. Whatever logs a call must notify `m_changed`, or the wait
    // without a limit would not end.
    const auto reached = [&] { return bus.count_calls(*fn, index) >= count; };
    // A negative timeout waits without limit and can end only in success; 0 tests the condition
    // without waiting for it.
    if (timeoutMs < 0) {
        bus.m_changed.wait(lock, reached);
        return KZUSB_SUCCESS;
    }
    const bool done = bus.m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), reached);
    return done ? KZUSB_SUCCESS : KZUSB_TIME_OUT;
}

KZ_USBLINK_API void KZSim_ClearCallLog(void) {
    Bus& bus = Bus::instance();
    std::lock_guard<std::mutex> lock(bus.m_mutex);
    bus.clear_log();
}

// The range is tested before the cast, so `function_name` sees only valid values. A caller can
// list the names by counting up from 0 until it gets a null pointer.
KZ_USBLINK_API const char* KZSim_FunctionName(int n) {
    return (n >= 0 && n < kz::usblink::kFunctionCount) ? kz::usblink::function_name(static_cast<kz::usblink::Fn>(n))
                                                       : nullptr;
}

// An empty slot is not refused: its state is reported like that of a plugged one.
KZ_USBLINK_API int KZSim_GetDeviceState(int index, tagKZSimDeviceState* state) {
    if (!on_bus(index) || state == nullptr) {
        return KZUSB_FAILURE;
    }
    Bus& bus = Bus::instance();
    std::lock_guard<std::mutex> lock(bus.m_mutex);
    const Slot& slot = bus.m_slots[static_cast<std::size_t>(index)];
    *state = slot.state;
    // These two fields are worked out from the waiters pending now, so they must be set after the
    // copy of `slot.state`, which would overwrite them.
    state->triggerWaits = bus.pending_waiters(slot, Waiter::Trigger);
    state->streaming = bus.pending_waiters(slot, Waiter::Stream) > 0;
    return KZUSB_SUCCESS;
}

KZ_USBLINK_API int KZSim_RenderFrame(int index, int width, int height, int depth, int rearranged, unsigned frameNumber,
                                     BYTE* buffer) {
    // Bounds the sides to 1 up to `kMaxFrameSide`. The size of `buffer` cannot be checked, so the
    // caller must provide room for the whole frame at the given depth.
    if (!on_bus(index) || buffer == nullptr || width < 1 || height < 1 || width > kz::usblink::kMaxFrameSide ||
        height > kz::usblink::kMaxFrameSide) {
        return KZUSB_FAILURE;
    }
    Bus& bus = Bus::instance();
    std::unique_lock<std::mutex> lock(bus.m_mutex);
    const Slot& slot = bus.m_slots[static_cast<std::size_t>(index)];
    if (!slot.plugged) {
        return KZUSB_FAILURE;
    }
    // What rendering needs is taken under the lock, and the drawing then runs without it, so a
    // large frame does not hold up other users of the bus. `slot` must not be used after the
    // unlock, since another thread may change it.
    const kz::usblink::FrameSource source = bus.frame_source(slot);
    lock.unlock();
    kz::usblink::render_frame(source, frameNumber, width, height, depth, rearranged != 0, buffer);
    return KZUSB_SUCCESS;
}

// A null frame answers 0, the same value as a frame whose counter is 0.
KZ_USBLINK_API unsigned KZSim_ReadFrameCounter(const BYTE* frame, int depth, int rearranged) {
    return frame == nullptr ? 0u : kz::usblink::read_frame_counter(frame, depth, rearranged != 0);
}

}  // extern "C"
