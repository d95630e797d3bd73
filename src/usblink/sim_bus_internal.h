// The simulated bus behind the transport: virtual cameras, blocked calls, call log, injected results.
#pragma once

#include "sim_frame_internal.h"
#include "usblink.h"
#include "usblink_sim.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <vector>

namespace kz::usblink {

// The transport's functions, in the order of their declarations; the names
// are the functions' own, so injections and the log use exactly those.
// clang-format off
#define KZSIM_FUNCTIONS(X)                                                                              \
    X(KZ_OpenCamera) X(KZ_CloseCamera) X(KZ_TransferControlData) X(KZ_TransferFirmware)                 \
    X(KZ_SetPixelDepth) X(KZ_InitWindowMode) X(KZ_SetStartRow) X(KZ_SetStartColumn)                     \
    X(KZ_SetBlackOffset) X(KZ_SetVerticalBlanking) X(KZ_SetHorizontalBlanking) X(KZ_SetColumnOffset)    \
    X(KZ_SetExposureValue) X(KZ_SetFrameTime) X(KZ_SetSubsampleMode) X(KZ_SetGlobalShutterMode)         \
    X(KZ_SetGlobalGain) X(KZ_SetAutoModes) X(KZ_SetGammaMode) X(KZ_SetDriverDelay)                      \
    X(KZ_SetShutterDelay) X(KZ_SetBlackLevels) X(KZ_SetExposure) X(KZ_SetRGBGain)                       \
    X(KZ_SetAECBrightnessTargets) X(KZ_SetZoomMode) X(KZ_SnapBulkImage) X(KZ_ArmTriggerWait)            \
    X(KZ_DisarmTrigger) X(KZ_SnapBulkLiveStart) X(KZ_SnapBulkLiveStop) X(KZ_SetImageBuffers)
// clang-format on

enum class Fn : int {
#define KZSIM_ENUM(name) name,
    KZSIM_FUNCTIONS(KZSIM_ENUM)
#undef KZSIM_ENUM
        Count
};
constexpr int kFunctionCount = static_cast<int>(Fn::Count);
static_assert(kFunctionCount == 32, "the transport has 32 functions");

const char* function_name(Fn fn);
// The function of that name, or nullopt.
std::optional<Fn> find_function(const char* name);

// A call blocked on a camera. The releasing thread writes outcome under the
// bus lock and wakes the waiters; the blocked call then returns outcome.
struct Waiter {
    enum Kind { Trigger, Frame, Stream };
    static constexpr int kPending = -1;
    Kind kind;
    int outcome = kPending;
};

// One index of the bus. The device part is replaced by every plug; the
// waiters belong to the calls blocked on the index and outlive a replug,
// since each call takes itself off the list when it wakes.
struct Slot {
    bool plugged = false;
    tagKZSimCamera camera{};
    tagKZSimDeviceState state{};
    std::vector<Defect> defects;
    int originX = 0;
    int originY = 0;
    // The family the serial names (an index into KZUSB_FamilyCodes), or -1.
    int family = -1;
    // The last zoom or subsample code of a Tahr-family camera; 0 before any.
    int formatCode = 0;
    std::vector<Waiter*> waiters;
};

// The whole simulated bus: one per process, created at first use and never
// destroyed, so calls still blocked at exit never touch a dead object.
//
// Threading: every transport call and every control function runs on its
// caller's thread under m_mutex; blocked calls wait on m_changed, which is
// notified after every change that may end a wait (a release, a granted
// frame, a clock change, a new log entry). Frames are rendered outside the
// lock from a copy of what they depend on.
class Bus {
public:
    static Bus& instance();

    // m_mutex protects every member below it and every Slot.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::array<Slot, KZUSB_MAX_CAMERAS> m_slots;

    // Call log: entries with sequence numbers m_logFront .. m_nextSeq - 1;
    // m_clearSeq is the first number since the last clear.
    std::deque<tagKZSimCall> m_log;
    std::uint64_t m_logFront = 0;
    std::uint64_t m_clearSeq = 0;
    std::uint64_t m_nextSeq = 0;
    // Calls since the clear, by function and index (entry 16: any other index).
    int m_counts[kFunctionCount][KZUSB_MAX_CAMERAS + 1] = {};

    struct Injection {
        Fn fn;
        int index;  // or KZSIM_ANY_INDEX
        int code;
        int remaining;
        int skip;  // matching calls still to run as usual first
    };
    std::vector<Injection> m_injections;

    // Calls still to be held at their entry (see KZSim_HoldCalls). A held
    // call waits until m_releases moves past the value it saw on entry.
    struct Hold {
        Fn fn;
        int index;  // or KZSIM_ANY_INDEX
        int remaining;
    };
    std::vector<Hold> m_holds;
    std::uint64_t m_releases = 0;
    int m_heldNow = 0;

    // The helpers below expect m_mutex held by the caller.
    void plug(int index, const tagKZSimCamera& camera);
    void unplug(int index);
    void reset_bus();
    // Writes outcome into every pending waiter of the kind (or of every kind).
    int release(Slot& slot, std::optional<Waiter::Kind> kind, int outcome);
    int pending_waiters(const Slot& slot, Waiter::Kind kind) const;
    FrameSource frame_source(const Slot& slot) const;
    int count_calls(Fn fn, int index) const;
    void clear_log();
    // Lets every held call go on and forgets the holds not yet taken.
    void release_held_calls();

private:
    Bus();
};

// The virtual camera of a model (see KZSim_DefaultCamera).
void default_camera(int model, tagKZSimCamera& camera);
// The two values every camera mirrors into its sensor registers: set through
// these so that the registers follow (see "Sensor registers" in usblink_sim.h).
void set_exposure(tagKZSimDeviceState& state, int exposure);
void set_global_gain(tagKZSimDeviceState& state, int gain);
// Whether a description can be plugged.
bool valid_camera(const tagKZSimCamera& camera);
// Whether an index names one of the bus's camera slots.
inline bool on_bus(int index) { return index >= 0 && index < KZUSB_MAX_CAMERAS; }

// Largest frame side that a snap, a stream or a reference render accepts.
constexpr int kMaxFrameSide = 8192;
constexpr std::size_t kLogCapacity = 65536;

}  // namespace kz::usblink
