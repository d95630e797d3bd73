// Ready-made event sinks.
#pragma once

#include "kzexport.h"
#include "kzlivetask.h"

// A sink that ignores every call; managers constructed without a sink use
// Instance(). Threading: stateless, so any thread may call it.
class KZ_CAMMGR_API DefaultEventSink final : public CKZEvent {
public:
    constexpr DefaultEventSink() = default;

    void OnNotify(int code, int param, void* value) override;
    void OnMessage(CString text, int result) override;
    void OnCameraMessage(int cameraId, CString text, int result) override;

    // The library's instance, usable from load time on and never destroyed
    // while the library is loaded.
    static DefaultEventSink* Instance();
};

// A sink that prints each message as one line on standard output and flushes
// it: OnMessage prints the text, OnCameraMessage "CAM[<id>]: " and the text;
// results and notifications are not printed. Threading: each line is one
// write, so lines from several threads never mix.
class KZ_CAMMGR_API CKZConsoleEvent final : public CKZEvent {
public:
    constexpr CKZConsoleEvent() = default;

    void OnNotify(int code, int param, void* value) override;
    void OnMessage(CString text, int result) override;
    void OnCameraMessage(int cameraId, CString text, int result) override;

    // The library's instance, as for DefaultEventSink.
    static CKZConsoleEvent* Instance();
};
