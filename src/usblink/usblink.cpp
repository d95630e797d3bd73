// The transport's 32 calls, answered by the virtual cameras of the simulated bus.
#include "usblink.h"

#include "sim_bus_internal.h"
#include "sim_family_internal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <type_traits>

using kz::usblink::Bus;
using kz::usblink::Fn;
using kz::usblink::Slot;
using kz::usblink::Waiter;

// Every name of the function table is one of the functions declared here.
#define KZSIM_DECLARED(name) static_assert(std::is_function_v<decltype(name)>, #name);
KZSIM_FUNCTIONS(KZSIM_DECLARED)
#undef KZSIM_DECLARED

namespace {

using Clock = std::chrono::steady_clock;

// One transport call from entry to return. Entering logs the call, takes any
// injected result and waits out a hold, all under the bus lock, which the
// call then holds except while it waits or renders a frame.
class Call {
public:
    Call(Fn fn, int index, std::initializer_list<int> args, const char* text = nullptr)
        : m_bus(Bus::instance()), m_lock(m_bus.m_mutex), m_index(index) {
        tagKZSimCall entry{};
        std::strncpy(entry.function, kz::usblink::function_name(fn), sizeof entry.function - 1);
        entry.index = index;
        for (int value : args) {
            entry.args[entry.argCount++] = value;
        }
        entry.result = KZSIM_PENDING;
        if (text != nullptr) {
            std::strncpy(entry.text, text, sizeof entry.text - 1);
        }
        m_seq = m_bus.m_nextSeq++;
        m_bus.m_log.push_back(entry);
        if (m_bus.m_log.size() > kz::usblink::kLogCapacity) {
            m_bus.m_log.pop_front();
            ++m_bus.m_logFront;
        }
        ++m_bus.m_counts[static_cast<int>(fn)][kz::usblink::on_bus(index) ? index : KZUSB_MAX_CAMERAS];
        m_bus.m_changed.notify_all();

        auto& injections = m_bus.m_injections;
        const auto match = std::find_if(injections.begin(), injections.end(), [&](const Bus::Injection& i) {
            return i.fn == fn && (i.index == KZSIM_ANY_INDEX || i.index == index);
        });
        if (match != injections.end()) {
            if (match->skip > 0) {
                --match->skip;
            } else {
                m_injected = match->code;
                if (--match->remaining == 0) {
                    injections.erase(match);
                }
            }
        }
        wait_out_hold(fn);
    }

    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    std::optional<int> injected() const { return m_injected; }
    Bus& bus() { return m_bus; }
    std::unique_lock<std::mutex>& lock() { return m_lock; }

    // The camera at the call's index when one is plugged (and open), else null.
    Slot* plugged_slot() {
        if (!kz::usblink::on_bus(m_index)) {
            return nullptr;
        }
        Slot& slot = m_bus.m_slots[static_cast<std::size_t>(m_index)];
        return slot.plugged ? &slot : nullptr;
    }
    Slot* open_slot() {
        Slot* slot = plugged_slot();
        return (slot != nullptr && slot->state.open) ? slot : nullptr;
    }

    void set_bytes(int bytes) {
        if (tagKZSimCall* e = entry()) {
            e->bytes = bytes;
        }
    }
    void set_data(const BYTE* data, int length) {
        tagKZSimCall* e = entry();
        if (e != nullptr && data != nullptr && length > 0) {
            e->dataLength = std::min(length, static_cast<int>(sizeof e->data));
            std::memcpy(e->data, data, static_cast<std::size_t>(e->dataLength));
        }
    }
    int finish(int result) {
        if (tagKZSimCall* e = entry()) {
            e->result = result;
        }
        return result;
    }

private:
    // A held call is logged already, so the test that holds it can see it
    // arrive, and does nothing until the test lets it go on.
    void wait_out_hold(Fn fn) {
        auto& holds = m_bus.m_holds;
        const auto hold = std::find_if(holds.begin(), holds.end(), [&](const Bus::Hold& h) {
            return h.fn == fn && (h.index == KZSIM_ANY_INDEX || h.index == m_index);
        });
        if (hold == holds.end()) {
            return;
        }
        if (--hold->remaining == 0) {
            holds.erase(hold);
        }
        const std::uint64_t entered = m_bus.m_releases;
        ++m_bus.m_heldNow;
        m_bus.m_changed.notify_all();
        m_bus.m_changed.wait(m_lock, [&] { return m_bus.m_releases != entered; });
        --m_bus.m_heldNow;
    }

    // The call's log entry, or null once a clear or the capacity dropped it.
    tagKZSimCall* entry() {
        if (m_seq < m_bus.m_logFront || m_seq >= m_bus.m_nextSeq) {
            return nullptr;
        }
        return &m_bus.m_log[static_cast<std::size_t>(m_seq - m_bus.m_logFront)];
    }

    Bus& m_bus;
    std::unique_lock<std::mutex> m_lock;
    int m_index;
    std::uint64_t m_seq = 0;
    std::optional<int> m_injected;
};

// Keeps a blocked call on its camera's waiter list; both ends run under the
// bus lock.
class WaiterScope {
public:
    WaiterScope(Slot& slot, Waiter& waiter) : m_slot(slot), m_waiter(waiter) { m_slot.waiters.push_back(&waiter); }
    ~WaiterScope() { leave(); }
    WaiterScope(const WaiterScope&) = delete;
    WaiterScope& operator=(const WaiterScope&) = delete;

    void leave() {
        if (m_listed) {
            auto& list = m_slot.waiters;
            list.erase(std::find(list.begin(), list.end(), &m_waiter));
            m_listed = false;
        }
    }

private:
    Slot& m_slot;
    Waiter& m_waiter;
    bool m_listed = true;
};

bool valid_frame(int width, int height) {
    return width >= 1 && height >= 1 && width <= kz::usblink::kMaxFrameSide && height <= kz::usblink::kMaxFrameSide;
}

int frame_bytes(int width, int height, int depth) { return width * height * (depth == 8 ? 1 : 2); }

// Waits until the camera's clock completes the frame that began at begin:
// true then (begin moves on to the next frame), false when a release came
// first. The clock is read afresh at every wake, so a change applies at once.
bool wait_for_frame(Call& call, Slot& slot, Waiter& waiter, Clock::time_point& begin) {
    for (;;) {
        if (waiter.outcome != Waiter::kPending) {
            return false;
        }
        if (slot.camera.manualClock) {
            if (slot.state.framesGranted > 0) {
                --slot.state.framesGranted;
                begin = Clock::now();
                return true;
            }
            call.bus().m_changed.wait(call.lock());
            continue;
        }
        const auto period = std::chrono::microseconds(slot.camera.framePeriodUs);
        const Clock::time_point due = begin + period;
        const Clock::time_point now = Clock::now();
        if (now >= due) {
            // A consumer that fell behind gets the next frame a whole period
            // later, not a burst of overdue ones.
            begin = (due + period < now) ? now : due;
            return true;
        }
        call.bus().m_changed.wait_until(call.lock(), due);
    }
}

// The plain setters: a camera that is open takes the value when apply
// accepts it.
template <typename Apply>
int set(Fn fn, int index, std::initializer_list<int> args, Apply apply) {
    Call call(fn, index, args);
    if (call.injected()) {
        return call.finish(*call.injected());
    }
    Slot* slot = call.open_slot();
    if (slot == nullptr) {
        return call.finish(KZUSB_FAILURE);
    }
    return call.finish(apply(*slot) ? KZUSB_SUCCESS : KZUSB_FAILURE);
}

// The apply step of a setter whose value any int may carry.
auto assign(int tagKZSimDeviceState::*field, int value) {
    return [field, value](Slot& slot) {
        slot.state.*field = value;
        return true;
    };
}

bool is_readable_file(const char* path) {
    struct stat info {};
    return ::stat(path, &info) == 0 && S_ISREG(info.st_mode) && ::access(path, R_OK) == 0;
}

// One vendor request on an open camera: the answer code, and the bytes moved.
int vendor_request(Slot& slot, int request, int value, int requestIndex, int direction, int length, BYTE* data,
                   int& moved) {
    tagKZSimDeviceState& s = slot.state;
    const bool in = direction == KZUSB_DEVICE_TO_HOST;
    const bool validRegister = value >= 0 && value <= 255;
    moved = 0;
    switch (request) {
    case 0xE1:
    case 0xE7: {
        if (!in || length < 1) {
            return KZUSB_FAILURE;
        }
        const BYTE* text = request == 0xE1 ? slot.camera.firmware : slot.camera.serial;
        moved = std::min(length, 16);
        std::memcpy(data, text, static_cast<std::size_t>(moved));
        return KZUSB_SUCCESS;
    }
    case 0xE2:
        if (in || length != 3) {
            return KZUSB_FAILURE;
        }
        std::memcpy(s.clock, data, 3);
        ++s.clockWrites;
        moved = 3;
        return KZUSB_SUCCESS;
    case 0xE4:
        if (!in || length < 4) {
            return KZUSB_FAILURE;
        }
        std::memcpy(data, slot.camera.commitReply, 4);
        ++s.commits;
        s.commitIndex = requestIndex;
        moved = 4;
        return KZUSB_SUCCESS;
    case 0x94:
    case 0x9C:
        if (length != 0 || !validRegister) {
            return KZUSB_FAILURE;
        }
        (request == 0x94 ? s.register94 : s.register9C)[value] = requestIndex;
        if (request == 0x9C && value == 8) {
            kz::usblink::set_global_gain(s, requestIndex);
        }
        return KZUSB_SUCCESS;
    case 0xD0:
    case 0xD1: {
        if (!validRegister) {
            return KZUSB_FAILURE;
        }
        BYTE* registers = request == 0xD0 ? s.sensorD0 : s.sensorD1;
        if (length == 0) {
            registers[value] = static_cast<BYTE>(requestIndex & 0xFF);
            return KZUSB_SUCCESS;
        }
        if (!in || length != 1) {
            return KZUSB_FAILURE;
        }
        data[0] = registers[value];
        moved = 1;
        return KZUSB_SUCCESS;
    }
    default:
        // A request this camera does not know: outgoing data is taken and
        // incoming data reads as zeros, as an idle register block would.
        if (in && length > 0) {
            std::memset(data, 0, static_cast<std::size_t>(length));
        }
        moved = length;
        return KZUSB_SUCCESS;
    }
}

}  // namespace

extern "C" {

KZ_USBLINK_API int KZ_OpenCamera(int index, const char* deviceName) {
    Call call(Fn::KZ_OpenCamera, index, {}, deviceName);
    if (deviceName == nullptr) {
        return call.finish(KZUSB_FAILURE);
    }
    if (call.injected()) {
        return call.finish(*call.injected());
    }
    Slot* slot = call.plugged_slot();
    if (slot == nullptr) {
        return call.finish(KZUSB_FAILURE);
    }
    if (!slot->state.open) {
        slot->state.open = 1;
        slot->state.frameCounter = 0;
    }
    return call.finish(KZUSB_SUCCESS);
}

KZ_USBLINK_API int KZ_CloseCamera(int index) {
    Call call(Fn::KZ_CloseCamera, index, {});
    if (call.injected()) {
        return call.finish(*call.injected());
    }
    Slot* slot = call.open_slot();
    if (slot == nullptr) {
        return call.finish(KZUSB_FAILURE);
    }
    slot->state.open = 0;
    call.bus().release(*slot, std::nullopt, KZUSB_FAILURE);
    return call.finish(KZUSB_SUCCESS);
}

KZ_USBLINK_API int KZ_TransferControlData(int index, int request, int value, int requestIndex, int direction,
                                          int length, BYTE* data) {
    Call call(Fn::KZ_TransferControlData, index, {request, value, requestIndex, direction, length});
    if ((direction != KZUSB_HOST_TO_DEVICE && direction != KZUSB_DEVICE_TO_HOST) || length < 0 || length > 4096 ||
        (length > 0 && data == nullptr)) {
        return call.finish(KZUSB_FAILURE);
    }
    if (direction == KZUSB_HOST_TO_DEVICE) {
        call.set_data(data, length);
    }
    if (call.injected()) {
        return call.finish(*call.injected());
    }
    Slot* slot = call.open_slot();
    if (slot == nullptr) {
        return call.finish(KZUSB_FAILURE);
    }
    int moved = 0;
    const int result = vendor_request(*slot, request, value, requestIndex, direction, length, data, moved);
    call.set_bytes(moved);
    if (result == KZUSB_SUCCESS && direction == KZUSB_DEVICE_TO_HOST) {
        call.set_data(data, moved);
    }
    return call.finish(result);
}

KZ_USBLINK_API int KZ_TransferFirmware(int index, const char* path, int reserved) {
    Call call(Fn::KZ_TransferFirmware, index, {reserved}, path);
    if (path == nullptr) {
        return call.finish(KZUSB_FAILURE);
    }
    if (call.injected()) {
        return call.finish(*call.injected());
    }
    Slot* slot = call.open_slot();
    if (slot == nullptr || !is_readable_file(path)) {
        return call.finish(KZUSB_FAILURE);
    }
    tagKZSimDeviceState& s = slot->state;
    ++s.firmwareUploads;
    std::memset(s.firmwarePath, 0, sizeof s.firmwarePath);
    std::strncpy(s.firmwarePath, path, sizeof s.firmwarePath - 1);
    return call.finish(KZUSB_SUCCESS);
}

KZ_USBLINK_API int KZ_SetPixelDepth(int index, int depth) {
    return set(Fn::KZ_SetPixelDepth, index, {depth}, [depth](Slot& slot) {
        if (depth != 8 && depth != 12 && depth != -12) {
            return false;
        }
        slot.state.pixelDepth = depth;
        return true;
    });
}

KZ_USBLINK_API int KZ_InitWindowMode(int index, int firstRow, int lastRow, int firstColumn, int lastColumn,
                                     int frameTime, int exposure) {
    return set(Fn::KZ_InitWindowMode, index, {firstRow, lastRow, firstColumn, lastColumn, frameTime, exposure},
               [=](Slot& slot) {
                   if (!kz::usblink::window_accepted(slot, firstRow, lastRow, firstColumn, lastColumn)) {
                       return false;
                   }
                   tagKZSimDeviceState& s = slot.state;
                   s.firstRow = firstRow;
                   s.lastRow = lastRow;
                   s.firstColumn = firstColumn;
                   s.lastColumn = lastColumn;
                   s.frameTime = frameTime;
                   kz::usblink::set_exposure(s, exposure);
                   slot.originX = firstColumn;
                   slot.originY = firstRow;
                   kz::usblink::update_readout(slot);
                   return true;
               });
}

KZ_USBLINK_API int KZ_SetStartRow(int index, int row) {
    return set(Fn::KZ_SetStartRow, index, {row}, [row](Slot& slot) {
        if (!kz::usblink::origin_accepted(slot, row, slot.camera.sensorHeight)) {
            return false;
        }
        slot.state.startRow = row;
        slot.originY = row;
        return true;
    });
}

KZ_USBLINK_API int KZ_SetStartColumn(int index, int column) {
    return set(Fn::KZ_SetStartColumn, index, {column}, [column](Slot& slot) {
        if (!kz::usblink::origin_accepted(slot, column, slot.camera.sensorWidth)) {
            return false;
        }
        slot.state.startColumn = column;
        slot.originX = column;
        return true;
    });
}

KZ_USBLINK_API int KZ_SetBlackOffset(int index, int offset) {
    return set(Fn::KZ_SetBlackOffset, index, {offset}, assign(&tagKZSimDeviceState::blackOffset, offset));
}

KZ_USBLINK_API int KZ_SetVerticalBlanking(int index, int blanking) {
    return set(Fn::KZ_SetVerticalBlanking, index, {blanking}, assign(&tagKZSimDeviceState::verticalBlanking, blanking));
}

KZ_USBLINK_API int KZ_SetHorizontalBlanking(int index, int blanking) {
    return set(Fn::KZ_SetHorizontalBlanking, index, {blanking},
               assign(&tagKZSimDeviceState::horizontalBlanking, blanking));
}

KZ_USBLINK_API int KZ_SetColumnOffset(int index, int offset) {
    return set(Fn::KZ_SetColumnOffset, index, {offset}, assign(&tagKZSimDeviceState::columnOffset, offset));
}

KZ_USBLINK_API int KZ_SetExposureValue(int index, int exposure) {
    return set(Fn::KZ_SetExposureValue, index, {exposure}, [exposure](Slot& slot) {
        slot.state.exposureValue = exposure;
        kz::usblink::set_exposure(slot.state, exposure);
        return true;
    });
}

KZ_USBLINK_API int KZ_SetFrameTime(int index, int frameTime) {
    return set(Fn::KZ_SetFrameTime, index, {frameTime}, assign(&tagKZSimDeviceState::frameTime, frameTime));
}

KZ_USBLINK_API int KZ_SetSubsampleMode(int index, int mode) {
    return set(Fn::KZ_SetSubsampleMode, index, {mode}, [mode](Slot& slot) {
        if (!kz::usblink::subsample_accepted(slot, mode)) {
            return false;
        }
        slot.state.subsampleMode = mode;
        kz::usblink::take_format_code(slot, mode);
        kz::usblink::update_readout(slot);
        return true;
    });
}

KZ_USBLINK_API int KZ_SetGlobalShutterMode(int index, int mode) {
    return set(Fn::KZ_SetGlobalShutterMode, index, {mode}, assign(&tagKZSimDeviceState::globalShutterMode, mode));
}

KZ_USBLINK_API int KZ_SetGlobalGain(int index, int gain) {
    return set(Fn::KZ_SetGlobalGain, index, {gain}, [gain](Slot& slot) {
        kz::usblink::set_global_gain(slot.state, gain);
        return true;
    });
}

KZ_USBLINK_API int KZ_SetAutoModes(int index, int modes) {
    return set(Fn::KZ_SetAutoModes, index, {modes}, assign(&tagKZSimDeviceState::autoModes, modes));
}

KZ_USBLINK_API int KZ_SetGammaMode(int index, int mode) {
    return set(Fn::KZ_SetGammaMode, index, {mode}, [mode](Slot& slot) {
        if (mode != 0 && mode != 1) {
            return false;
        }
        slot.state.gammaMode = mode;
        return true;
    });
}

KZ_USBLINK_API int KZ_SetDriverDelay(int index, int delay) {
    return set(Fn::KZ_SetDriverDelay, index, {delay}, assign(&tagKZSimDeviceState::driverDelay, delay));
}

KZ_USBLINK_API int KZ_SetShutterDelay(int index, int delay) {
    return set(Fn::KZ_SetShutterDelay, index, {delay}, assign(&tagKZSimDeviceState::shutterDelay, delay));
}

KZ_USBLINK_API int KZ_SetBlackLevels(int index, int level0, int level1, int level2, int level3) {
    return set(Fn::KZ_SetBlackLevels, index, {level0, level1, level2, level3}, [=](Slot& slot) {
        const int levels[4] = {level0, level1, level2, level3};
        std::copy(levels, levels + 4, slot.state.blackLevels);
        return true;
    });
}

KZ_USBLINK_API int KZ_SetExposure(int index, int exposure, int tbRange, int exposureValue) {
    return set(Fn::KZ_SetExposure, index, {exposure, tbRange, exposureValue}, [=](Slot& slot) {
        slot.state.exposureTriple[0] = exposure;
        slot.state.exposureTriple[1] = tbRange;
        slot.state.exposureTriple[2] = exposureValue;
        kz::usblink::set_exposure(slot.state, exposure);
        return true;
    });
}

KZ_USBLINK_API int KZ_SetRGBGain(int index, int red, int green, int blue) {
    return set(Fn::KZ_SetRGBGain, index, {red, green, blue}, [=](Slot& slot) {
        slot.state.rgbGain[0] = red;
        slot.state.rgbGain[1] = green;
        slot.state.rgbGain[2] = blue;
        return true;
    });
}

KZ_USBLINK_API int KZ_SetAECBrightnessTargets(int index, int low, int high) {
    return set(Fn::KZ_SetAECBrightnessTargets, index, {low, high}, [=](Slot& slot) {
        slot.state.aecTargets[0] = low;
        slot.state.aecTargets[1] = high;
        return true;
    });
}

KZ_USBLINK_API int KZ_SetZoomMode(int index, int x, int y, int code) {
    return set(Fn::KZ_SetZoomMode, index, {x, y, code}, [=](Slot& slot) {
        if (!kz::usblink::zoom_accepted(slot, x, y, code)) {
            return false;
        }
        slot.state.zoom[0] = x;
        slot.state.zoom[1] = y;
        slot.state.zoom[2] = code;
        kz::usblink::take_format_code(slot, code);
        kz::usblink::update_readout(slot);
        return true;
    });
}

KZ_USBLINK_API int KZ_SnapBulkImage(int index, int width, int height, int depth, BYTE* buffer, int* bytesReceived) {
    Call call(Fn::KZ_SnapBulkImage, index, {width, height, depth});
    if (bytesReceived != nullptr) {
        *bytesReceived = 0;
    }
    if (buffer == nullptr || bytesReceived == nullptr || !valid_frame(width, height)) {
        return call.finish(KZUSB_FAILURE);
    }
    // An injected success or transfer error still takes the frame; every
    // other injected code replaces the snap.
    const std::optional<int> injected = call.injected();
    if (injected && *injected != KZUSB_SUCCESS && *injected != KZUSB_TRANSFER_ERROR) {
        return call.finish(*injected);
    }
    Slot* slot = call.open_slot();
    if (slot == nullptr || call.bus().pending_waiters(*slot, Waiter::Stream) > 0 ||
        !kz::usblink::snap_accepted(*slot, width, height)) {
        return call.finish(KZUSB_FAILURE);
    }

    Waiter waiter{Waiter::Frame};
    WaiterScope listed(*slot, waiter);
    Clock::time_point begin = Clock::now();
    if (!wait_for_frame(call, *slot, waiter, begin)) {
        return call.finish(waiter.outcome);
    }
    listed.leave();
    const unsigned number = slot->state.frameCounter++;
    const kz::usblink::FrameSource source = call.bus().frame_source(*slot);

    call.lock().unlock();
    kz::usblink::render_frame(source, number, width, height, depth, false, buffer);
    call.lock().lock();

    *bytesReceived = frame_bytes(width, height, depth);
    call.set_bytes(*bytesReceived);
    return call.finish(injected ? *injected : KZUSB_SUCCESS);
}

KZ_USBLINK_API int KZ_ArmTriggerWait(int index) {
    Call call(Fn::KZ_ArmTriggerWait, index, {});
    if (call.injected()) {
        return call.finish(*call.injected());
    }
    Slot* slot = call.open_slot();
    if (slot == nullptr) {
        return call.finish(KZUSB_FAILURE);
    }
    Waiter waiter{Waiter::Trigger};
    WaiterScope listed(*slot, waiter);
    call.bus().m_changed.wait(call.lock(), [&] { return waiter.outcome != Waiter::kPending; });
    return call.finish(waiter.outcome);
}

KZ_USBLINK_API int KZ_DisarmTrigger(int index) {
    Call call(Fn::KZ_DisarmTrigger, index, {});
    if (call.injected()) {
        return call.finish(*call.injected());
    }
    Slot* slot = call.open_slot();
    if (slot == nullptr) {
        return call.finish(KZUSB_FAILURE);
    }
    call.bus().release(*slot, Waiter::Trigger, KZUSB_FAILURE);
    return call.finish(KZUSB_SUCCESS);
}

KZ_USBLINK_API int KZ_SnapBulkLiveStart(int index, int width, int height, int depth, BYTE* base, int reserved,
                                        HANDLE event0, HANDLE event1, HANDLE event2) {
    Call call(Fn::KZ_SnapBulkLiveStart, index, {width, height, depth, reserved});
    if (base == nullptr || event0 == nullptr || event1 == nullptr || !valid_frame(width, height)) {
        return call.finish(KZUSB_FAILURE);
    }
    if (call.injected()) {
        return call.finish(*call.injected());
    }
    Slot* slot = call.open_slot();
    if (slot == nullptr || call.bus().pending_waiters(*slot, Waiter::Stream) > 0 ||
        !kz::usblink::snap_accepted(*slot, width, height)) {
        return call.finish(KZUSB_FAILURE);
    }

    const long long stride = (static_cast<long long>(frame_bytes(width, height, depth)) + 511) / 512 * 512;
    const HANDLE events[2] = {event0, event1};
    Waiter waiter{Waiter::Stream};
    WaiterScope listed(*slot, waiter);
    Clock::time_point begin = Clock::now();
    int frames = 0;
    for (int k = 0; wait_for_frame(call, *slot, waiter, begin); k ^= 1) {
        const unsigned number = slot->state.frameCounter++;
        const kz::usblink::FrameSource source = call.bus().frame_source(*slot);
        call.lock().unlock();
        kz::usblink::render_frame(source, number, width, height, depth, true, base + k * stride);
        SetEvent(events[k]);
        call.lock().lock();
        call.set_bytes(++frames);
    }
    listed.leave();
    const int result = call.finish(waiter.outcome);
    call.lock().unlock();
    if (event2 != nullptr) {
        SetEvent(event2);
    }
    call.lock().lock();
    return result;
}

KZ_USBLINK_API int KZ_SnapBulkLiveStop(int index) {
    Call call(Fn::KZ_SnapBulkLiveStop, index, {});
    if (call.injected()) {
        return call.finish(*call.injected());
    }
    Slot* slot = call.open_slot();
    if (slot == nullptr) {
        return call.finish(KZUSB_FAILURE);
    }
    call.bus().release(*slot, Waiter::Stream, KZUSB_SUCCESS);
    return call.finish(KZUSB_SUCCESS);
}

KZ_USBLINK_API int KZ_SetImageBuffers(int index, BYTE* buffer0, BYTE* buffer1) {
    return set(Fn::KZ_SetImageBuffers, index, {}, [=](Slot& slot) {
        slot.state.imageBuffers[0] = reinterpret_cast<UINT_PTR>(buffer0);
        slot.state.imageBuffers[1] = reinterpret_cast<UINT_PTR>(buffer1);
        return true;
    });
}

}  // extern "C"
