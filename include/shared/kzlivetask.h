// Live task base and the application's event sink.
#pragma once

#include "kzexport.h"
#include "kzplatform_mfc.h"

#include <atomic>

// Notification codes of CKZEvent::OnNotify; no other code is sent.
enum : int {
    KZ_NOTIFY_FRAME_READY = 10,       // value: the pipeline's context record
    KZ_NOTIFY_FORMAT_CHANGED = 11,    // value: null
    KZ_NOTIFY_LIVE_ON = 17,           // value: the camera object
    KZ_NOTIFY_LIVE_OFF = 18,          // value: null
    KZ_NOTIFY_DISPLAY_SWITCHED = 19,  // param: 1 switched on, 0 off; value: null
};

// The event sink an application implements and hands to a camera manager.
// The SDK never deletes a sink, so it has no virtual destructor; the
// application's sink must outlive every object that holds it.
//
// Threading: a sink is called from the application's thread, the capture
// threads, the trigger-disarm thread and the display thread, possibly at the
// same time, and must accept that. The frame-ready notification may wait for
// another thread that pauses the pipeline or changes its settings meanwhile,
// but an operation that stops the display thread (stopping live display,
// changing the colour mode or the format, destroying the manager) cannot
// finish until the notification has returned.
class KZ_CAMCORE_API CKZEvent {
public:
    virtual void OnNotify(int code, int param, void* value) = 0;
    // The text is the sink's own copy.
    virtual void OnMessage(CString text, int result) = 0;
    virtual void OnCameraMessage(int cameraId, CString text, int result) = 0;

protected:
    constexpr CKZEvent() = default;
    CKZEvent(const CKZEvent&) = default;
    CKZEvent& operator=(const CKZEvent&) = default;
    ~CKZEvent() = default;
};

// Base of the objects that run worker threads for live operation (the capture
// job and the imaging pipeline). Live tasks are destroyed through their own
// class, never through this base, so it has no virtual destructor.
//
// Threading: the owner's thread calls the four operations, never two at once;
// the worker threads of the subclass read m_nStop (and may read m_nState),
// which is why both are atomic. Copying copies the current values.
class KZ_CAMCORE_API CKZLiveTask {
public:
    enum : int {
        LIVE_STOPPED = 0,
        LIVE_RUNNING = 1,
        LIVE_PAUSED = 2,
    };

    // Stopped: create the worker thread(s) suspended, set m_nState to 1 and
    // m_nStop to 0, resume them. Running: nothing. Paused: Resume_Live.
    virtual void Start_Live() = 0;
    // Running or paused: m_nStop = 1, resume a paused thread, release what the
    // threads block on, join them; then m_nState = 0.
    virtual void Stop_Live() = 0;
    // Running: suspend the main worker thread, m_nState = 2.
    virtual void Pause_Live() = 0;
    // Paused: resume the main worker thread, m_nState = 1.
    virtual void Resume_Live() = 0;

    // 0 stopped, 1 running, 2 paused.
    std::atomic<int> m_nState;
    // The worker threads end their loops when it equals 1.
    std::atomic<int> m_nStop;
    // Not called by the live task itself; see the subclasses.
    CKZEvent* m_pEvent;

protected:
    CKZLiveTask() : m_nState(LIVE_STOPPED), m_nStop(0), m_pEvent(nullptr) {}
    CKZLiveTask(const CKZLiveTask& other)
        : m_nState(other.m_nState.load()), m_nStop(other.m_nStop.load()), m_pEvent(other.m_pEvent) {}
    CKZLiveTask& operator=(const CKZLiveTask& other) {
        m_nState = other.m_nState.load();
        m_nStop = other.m_nStop.load();
        m_pEvent = other.m_pEvent;
        return *this;
    }
    ~CKZLiveTask() = default;
};
