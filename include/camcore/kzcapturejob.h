// The capture job: frames from a USB camera into the double buffer, by single snaps, snap loops or streaming.
#pragma once

#include "kzdualbuffer.h"
#include "kzexport.h"
#include "kzimage.h"
#include "kzlivetask.h"
#include "kzplatform_mfc.h"
#include "kzplatform_sync.h"
#include "kzplatform_types.h"
#include "kzusbcamera.h"

namespace kz::camcore {
struct CaptureJobAccess;
}

// The capture job's two frame buffers, carved from one 30 MiB block, and the
// three events the transport's stream sets. Their pointers trade places with
// the double buffer's during capture, so either may point into the double
// buffer's block; only m_pBlock is ever freed here.
//
// Threading: owned by one capture job; set up only while none of its threads
// runs. The transport and the job's threads use the buffers and events while
// it captures.
class KZ_CAMCORE_API CKZSnapBufferSet {
public:
    // The size of the block that holds both snap buffers.
    static constexpr int kBlockBytes = 31457280;

    CKZSnapBufferSet();
    // Frees the block and closes the events; never frees what the buffer
    // pointers point at.
    ~CKZSnapBufferSet();
    CKZSnapBufferSet(const CKZSnapBufferSet&) = delete;
    CKZSnapBufferSet& operator=(const CKZSnapBufferSet&) = delete;

    // Sizes both buffers for frames of width x height samples (one byte each
    // at bitDepth 8, two otherwise), rounded up to whole 512-byte blocks, and
    // puts both pointers back into the set's own block. A format whose two
    // buffers do not fit the block, a width or height below 1, or a block that
    // could not be allocated leaves m_nBufferSize 0 and both pointers null.
    void setup(int width, int height, int bitDepth);

    BYTE* m_pSnapBuffer[2];
    // Auto-reset: event k (0 or 1) is set when a streamed frame is whole in
    // snap buffer k; event 2 carries no frame.
    HANDLE m_hEvent[3];
    // Bytes of one snap buffer; 0 when there are no usable buffers.
    int m_nBufferSize;
    // What the transport reported for the last synchronous snap.
    int m_nBytesReceived;
    // Null when the block could not be allocated.
    BYTE* m_pBlock;
};

// Moves frames from a camera into a double buffer: one frame at a time in the
// caller's thread (snap_one_frame), or live in threads of its own. Live, a
// capture thread runs one of three loops, chosen at Start_Live: the triggered
// loop when the camera's trigger is armed, else the synchronous snap loop
// (mode 0) or the transport's streaming call (mode 4) with a buffering thread
// that copies each streamed frame into the double buffer. The snap paths hand
// a frame over by exchanging pointers, so they never copy it.
//
// Binding. init binds the job to a camera and a double buffer and sizes the
// snap buffers from the camera's configured window. It refuses (and leaves the
// job unbound, so that Start_Live and snap_one_frame do nothing) a format whose
// snap buffers do not fit, a double buffer without usable buffers or with
// frames larger than a snap buffer, a streamed frame larger than the double
// buffer's buffers, and a double buffer that still holds one of this job's
// buffers from an earlier capture: set the double buffer up before each bind.
// Every snap is checked against the buffers before it is taken, so no frame is
// ever written or read past a buffer.
//
// Stopping never hangs: a trigger disarm or stream stop that lands before the
// capture thread has entered its blocking call would otherwise be lost, so
// Stop_Live releases again until the thread has ended, and it returns only
// once the camera's disarm thread has ended too.
//
// Threading: the owner's thread (the camera manager, or the application)
// constructs and destroys the job and calls init, snap_one_frame and the four
// live operations, never two at once. The capture thread runs the chosen loop
// at raised priority and touches the camera, the snap buffers and, inside the
// double buffer's lock, the double buffer's pointers and flag. The buffering
// thread waits for the stream's events and copies frames into the double
// buffer inside its lock. m_nStop and m_nState are atomic; everything else is
// written only by the owner while no thread of the job runs. Pausing is
// cooperative: the capture thread parks between frames, never inside the
// double buffer's lock or a transport call, and a thread blocked in a
// transport call parks when the call returns.
class KZ_CAMCORE_API CKZUSBCaptureJob : public CKZLiveTask {
public:
    enum : int {
        MODE_SYNC_SNAP = 0,
        MODE_STREAMING = 4,
    };

    CKZUSBCaptureJob();
    // Stops a job still running (its owner should have) before it frees the
    // snap buffers.
    ~CKZUSBCaptureJob();
    CKZUSBCaptureJob(const CKZUSBCaptureJob&) = delete;
    CKZUSBCaptureJob& operator=(const CKZUSBCaptureJob&) = delete;

    // Binds the job (see Binding): mode 4 for a nonzero flag, else 0. 0, or
    // KZ_FAILURE with one line on the log stream when it refuses; a running or
    // paused job refuses and stays as it is.
    KZResult init(CKZUSB0000* pCamera, CVFEDualBuffer* pDualBuffer, int nFlag, CKZEvent* pEvent);
    // Opens the camera when it is closed, snaps one frame into snap buffer 0
    // and hands it over: 0, or the open's or the snap's failure with the
    // double buffer untouched. KZ_FAILURE on an unbound or live job.
    KZResult snap_one_frame();

    void Start_Live() override;
    void Stop_Live() override;
    void Pause_Live() override;
    void Resume_Live() override;

    // Recording is not wired: nothing in the SDK sets these. The value is
    // kept in 32 bits.
    void GetRecordStatus(int& nStatus, unsigned long& nValue) const;
    void SetRecordStatus(int nStatus, unsigned long nValue);
    void SetRecordDir(const char* pszDir);

    int m_nMode;
    int m_nRecordStatus;
    DWORD m_nRecordValue;
    HANDLE m_hCaptureThread;
    // Non-null only while a streaming start's buffering thread exists.
    HANDLE m_hBufferingThread;
    CString m_strRecordDir;
    CKZUSB0000* m_pCamera;
    CKZSnapBufferSet* m_pSnapBuffers;
    // Null while the job is unbound.
    CVFEDualBuffer* m_pDualBuffer;

protected:
    // Hands snap buffer k over by exchange; it then holds the double buffer's
    // former back buffer, to be filled by a later snap.
    void update_vfe_dual_buffer(int k);
    // Saves one frame of the configured window as m_strRecordDir/nnnnnnnn.bin.
    void RecordFrame(int nFrame, BYTE* pFrame);

private:
    friend struct kz::camcore::CaptureJobAccess;

    // The capture and buffering threads' procedures; the argument is the job.
    static DWORD thread_func_sync_loop(void* pJob);
    static DWORD thread_func_trigger_snap_loop(void* pJob);
    static DWORD thread_func_live_driver(void* pJob);
    static DWORD thread_func_vfe_buffering(void* pJob);
    // Two capture procedures that nothing in the SDK starts.
    static DWORD LiveThreadFuncDelay(void* pJob);
    static DWORD LiveThreadFunc_DoubleBuffer(void* pJob);

    bool bound() const;
    // Bytes that every buffer of the job and of the double buffer can hold.
    int buffer_capacity() const;
    // One snap into snap buffer k: the camera's snap result, or KZ_FAILURE
    // without snapping when the frame would not fit the buffers.
    KZResult snap_into(int k);
    // Joins the capture thread, releasing again whatever blocking call it may
    // have entered after the first release.
    void join_capture_thread(bool streaming);

    // Woken by Stop_Live, so that LiveThreadFunc_DoubleBuffer ends with the job.
    CEvent m_DoubleBufferWake;
};
