// The simulated bus: cameras plugged at each index, their power-on state, releases and the call log.
#include "sim_bus_internal.h"

#include "sim_family_internal.h"
#include "usblink_families.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kz::usblink {
namespace {

constexpr const char* kFunctionNames[] = {
#define KZSIM_NAME(name) #name,
    KZSIM_FUNCTIONS(KZSIM_NAME)
#undef KZSIM_NAME
};
static_assert(sizeof(kFunctionNames) / sizeof(kFunctionNames[0]) == kFunctionCount);

void copy_text(BYTE (&field)[16], const char* text) {
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text, std::min(std::strlen(text), sizeof field));
}

tagKZSimDeviceState power_on_state(const tagKZSimCamera& camera) {
    tagKZSimDeviceState state{};
    state.plugged = 1;
    state.pixelDepth = 8;
    state.lastRow = camera.sensorHeight - 1;
    state.lastColumn = camera.sensorWidth - 1;
    set_exposure(state, camera.referenceExposure);
    set_global_gain(state, camera.unityGain);
    return state;
}

// Where the sensor reports its gain and exposure (request 0xD1 and 0xD0).
constexpr int kGainRegister = 0x00;
constexpr int kExposureLow = 0x04;   // bits 0 to 2
constexpr int kExposureMid = 0x10;   // bits 3 to 10
constexpr int kExposureHigh = 0x45;  // bits 11 to 15

}  // namespace

void set_exposure(tagKZSimDeviceState& state, int exposure) {
    state.exposure = exposure;
    state.sensorD0[kExposureLow] = static_cast<BYTE>(exposure & 0x07);
    state.sensorD0[kExposureMid] = static_cast<BYTE>((exposure >> 3) & 0xFF);
    state.sensorD0[kExposureHigh] = static_cast<BYTE>((exposure >> 11) & 0x1F);
}

void set_global_gain(tagKZSimDeviceState& state, int gain) {
    state.globalGain = gain;
    state.sensorD1[kGainRegister] = static_cast<BYTE>(gain & 0xFF);
}

const char* function_name(Fn fn) { return kFunctionNames[static_cast<int>(fn)]; }

std::optional<Fn> find_function(const char* name) {
    if (name == nullptr) {
        return std::nullopt;
    }
    for (int i = 0; i < kFunctionCount; ++i) {
        if (std::strcmp(kFunctionNames[i], name) == 0) {
            return static_cast<Fn>(i);
        }
    }
    return std::nullopt;
}

void default_camera(int model, tagKZSimCamera& camera) {
    camera = tagKZSimCamera{};
    const tagKZUSBFamilyCode* family = KZUSB_FamilyOfModel(model);
    constexpr Family kGeneric{1280, 1024, 1000, 0, 0, false};
    const Family& sensor = family ? *family_of_model(model) : kGeneric;
    char text[32];
    if (family) {
        std::snprintf(text, sizeof text, "%s%c-%04d", family->code, model % 2 == 0 ? 'C' : 'M', model);
        copy_text(camera.serial, text);
        std::snprintf(text, sizeof text, "FW 1.00 %s", family->name);
        copy_text(camera.firmware, text);
    } else {
        copy_text(camera.serial, "GEN-0000");
        copy_text(camera.firmware, "FW 1.00 Generic");
    }
    std::memcpy(camera.commitReply, "DONE", 4);
    camera.sensorWidth = sensor.sensorWidth;
    camera.sensorHeight = sensor.sensorHeight;
    camera.color = family && model % 2 == 0 ? 1 : 0;
    camera.bayerPhase = 0;
    camera.framePeriodUs = 10000;
    camera.manualClock = 0;
    camera.scene = KZSIM_SCENE_BARS;
    camera.seed = static_cast<unsigned>(model);
    camera.referenceExposure = sensor.referenceExposure;
    camera.unityGain = sensor.unityGain;
    camera.checks = KZSIM_CHECKS_SENSOR;
}

bool valid_camera(const tagKZSimCamera& c) {
    auto in = [](long long v, long long lo, long long hi) { return v >= lo && v <= hi; };
    return in(c.sensorWidth, 1, kMaxFrameSide) && in(c.sensorHeight, 1, kMaxFrameSide) && in(c.color, 0, 1) &&
           in(c.bayerPhase, 0, 3) && c.framePeriodUs >= 0 && in(c.scene, 0, 2) && in(c.noise, 0, 64) &&
           in(c.hotPixels, 0, 256) && in(c.deadPixels, 0, 256) && in(c.referenceExposure, 1, 1 << 30) &&
           in(c.unityGain, 0, 1 << 20) && in(c.checks, KZSIM_CHECKS_SENSOR, KZSIM_CHECKS_FAMILY);
}

Bus& Bus::instance() {
    // Never destroyed: a call still blocked when the process exits must not
    // wake up in a destroyed bus.
    static Bus* bus = new Bus();
    return *bus;
}

Bus::Bus() { reset_bus(); }

void Bus::plug(int index, const tagKZSimCamera& camera) {
    unplug(index);
    Slot& slot = m_slots[static_cast<std::size_t>(index)];
    slot.plugged = true;
    slot.camera = camera;
    slot.state = power_on_state(camera);
    slot.defects = place_defects(camera);
    slot.originX = 0;
    slot.originY = 0;
    slot.family = family_of_serial(camera.serial);
    slot.formatCode = 0;
    update_readout(slot);
}

void Bus::unplug(int index) {
    Slot& slot = m_slots[static_cast<std::size_t>(index)];
    release(slot, std::nullopt, KZUSB_FAILURE);
    slot.plugged = false;
    slot.camera = tagKZSimCamera{};
    slot.state = tagKZSimDeviceState{};
    slot.defects.clear();
}

void Bus::reset_bus() {
    for (int i = 0; i < KZUSB_MAX_CAMERAS; ++i) {
        unplug(i);
    }
    clear_log();
    m_injections.clear();
    release_held_calls();
    // The default bus: a colour camera at 0 and a monochrome one at 1, with a
    // little noise and a few deviant pixels, as a real pair would have. They
    // stand in for a camera of any model, so they take any model's windows.
    for (int i = 0; i < 2; ++i) {
        tagKZSimCamera camera;
        default_camera(i == 0 ? 8 : 7, camera);
        camera.noise = 2;
        camera.hotPixels = 4;
        camera.deadPixels = 4;
        camera.checks = KZSIM_CHECKS_PERMISSIVE;
        plug(i, camera);
    }
}

void Bus::release_held_calls() {
    m_holds.clear();
    ++m_releases;
    m_changed.notify_all();
}

int Bus::release(Slot& slot, std::optional<Waiter::Kind> kind, int outcome) {
    int released = 0;
    for (Waiter* waiter : slot.waiters) {
        if (waiter->outcome == Waiter::kPending && (!kind || waiter->kind == *kind)) {
            waiter->outcome = outcome;
            ++released;
        }
    }
    if (released > 0) {
        m_changed.notify_all();
    }
    return released;
}

int Bus::pending_waiters(const Slot& slot, Waiter::Kind kind) const {
    return static_cast<int>(std::count_if(slot.waiters.begin(), slot.waiters.end(), [kind](const Waiter* w) {
        return w->kind == kind && w->outcome == Waiter::kPending;
    }));
}

FrameSource Bus::frame_source(const Slot& slot) const {
    const tagKZSimCamera& c = slot.camera;
    const tagKZSimDeviceState& s = slot.state;
    FrameSource source;
    source.sensorWidth = c.sensorWidth;
    source.sensorHeight = c.sensorHeight;
    source.color = c.color;
    source.bayerPhase = c.bayerPhase;
    source.scene = c.scene;
    source.noise = c.noise;
    source.seed = c.seed;
    source.originX = slot.originX;
    source.originY = slot.originY;
    source.step = (s.subsampleMode >= 2 && s.subsampleMode <= 8) ? s.subsampleMode : 1;
    set_brightness(source, c.referenceExposure, c.unityGain, s.exposure, s.globalGain, s.rgbGain);
    source.defects = slot.defects;
    return source;
}

int Bus::count_calls(Fn fn, int index) const {
    const int* row = m_counts[static_cast<int>(fn)];
    if (index == KZSIM_ANY_INDEX) {
        int total = 0;
        for (int i = 0; i <= KZUSB_MAX_CAMERAS; ++i) {
            total += row[i];
        }
        return total;
    }
    return on_bus(index) ? row[index] : 0;
}

void Bus::clear_log() {
    m_log.clear();
    m_logFront = m_clearSeq = m_nextSeq;
    std::memset(m_counts, 0, sizeof m_counts);
}

}  // namespace kz::usblink
