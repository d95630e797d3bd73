// The silent default sink and the console sink.
#include "kzsinks.h"

#include <cstdio>

namespace {

// Constant-initialised (the constructors are constexpr), so they exist before
// any load-time code of a library that links this one.
DefaultEventSink g_defaultSink;
CKZConsoleEvent g_consoleSink;

}  // namespace

void DefaultEventSink::OnNotify(int /*code*/, int /*param*/, void* /*value*/) {}
void DefaultEventSink::OnMessage(CString /*text*/, int /*result*/) {}
void DefaultEventSink::OnCameraMessage(int /*cameraId*/, CString /*text*/, int /*result*/) {}
DefaultEventSink* DefaultEventSink::Instance() { return &g_defaultSink; }

void CKZConsoleEvent::OnNotify(int /*code*/, int /*param*/, void* /*value*/) {}

void CKZConsoleEvent::OnMessage(CString text, int /*result*/) {
    std::printf("%s\n", static_cast<const char*>(text));
    std::fflush(stdout);
}

void CKZConsoleEvent::OnCameraMessage(int cameraId, CString text, int /*result*/) {
    std::printf("CAM[%d]: %s\n", cameraId, static_cast<const char*>(text));
    std::fflush(stdout);
}

CKZConsoleEvent* CKZConsoleEvent::Instance() { return &g_consoleSink; }
