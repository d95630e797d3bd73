// The generic USB camera: sensor programming, snaps and the trigger over the USB transport.
#pragma once

#include "kzcamera.h"
#include "kzconfig.h"
#include "kzexport.h"
#include "kzimage.h"
#include "kzlivetask.h"
#include "kzplatform_sync.h"
#include "kzplatform_types.h"

#include <atomic>

// One entry of the camera's clock table: the pixel clock it gives and the
// three bytes that program the clock generator, in the order sent.
struct tagKZCamClock {
    int frequencyMHz;
    BYTE configBytes[3];
};

// A camera on the USB bus, programmed and read through the transport
// (usblink.h) under its camera ID, which is also its bus index. The camera
// models derive from it and replace the virtual operations where their
// sensors differ; the slot order of the virtual operations is part of the
// interface.
//
// While the camera is closed the sensor setters and SetOrigin only store
// their values in m_CameraConfig, to be programmed by the next InitCamera or
// Format. While it is open each setter programs the sensor, stores the value
// only when the transport accepts it and reports one line, ending with the
// transport's result, through the sink's OnMessage. Results are 0, -1 for a
// refused call and -2 for an operation the camera does not support; the
// sink always gets the transport's raw result code.
//
// Threading: the owner's thread (the camera manager, or the application)
// constructs, copies and destroys the object and calls every operation. A
// capture thread calls Open, snap_sync (and through it ArmTriggerWait) and
// SetCameraConfig; a buffering thread counts frames in m_nSnapCount.
// DisarmTrigger starts a short-lived disarm thread that clears armTrigger,
// releases a trigger wait blocked in another thread and reports one line;
// a later DisarmTrigger, a copy assignment and the destructor first wait for
// the previous one to end, so no disarm thread outlives the object or its
// state, and a copy shares no thread with its source (copying waits for the
// source's disarm thread too). armTrigger and m_nSnapCount are the members
// that several threads touch: the camera reads and writes both atomically,
// and SetCameraConfig stores armTrigger atomically. There is no lock; the
// sink receives calls from all of these threads.
class KZ_CAMCORE_API CKZUSB0000 : public CKZXCamera {
public:
    // One entry of a camera model's gain table: the register value that the
    // camera sends for a gain index, the gain it gives and a label to show.
    struct tagGain {
        int registerValue;
        float gain;
        char label[20];
    };

    explicit CKZUSB0000(int nCameraID);
    CKZUSB0000(const CKZUSB0000& other);
    CKZUSB0000& operator=(const CKZUSB0000& other);

    // Waits for the last disarm thread; does not close the camera (Close
    // is the owner's job before deleting it).
    ~CKZUSB0000() override;

    // Opens the transport's hold on the camera; 0 at once when it is open.
    virtual KZResult Open();
    // True when the camera is closed afterwards (or was).
    virtual bool Close();
    // Programs the whole sensor from m_CameraConfig: -1 when closed or when
    // Format fails; later steps' failures show only in their lines.
    virtual KZResult InitCamera();
    // Programs depth and window and sets m_SnapSize; 0 on a closed camera.
    virtual KZResult Format();
    virtual KZResult ModelBasedInit();
    virtual tagKZSize GetMaxSize();
    // Blocks until the trigger fires or a disarm releases it.
    virtual KZResult ArmTriggerWait();
    // Starts the disarm thread and returns 0 at once.
    virtual KZResult DisarmTrigger();
    // Waits until the disarm thread last started has ended, so that its
    // clearing of armTrigger and its release lie behind the caller.
    void JoinDisarmThread();
    virtual KZResult SetExposure(int nTBRange, int nExposure);
    virtual KZResult SetExposureValue(int nExposure);
    virtual KZResult SetBlackOffset(int nOffset);
    // Sends levels[0] for all four black levels; -1 for a null pointer.
    virtual KZResult SetBlackLevels(const int* pLevels);
    virtual bool SetFrameTime(int nFrameTime);
    virtual KZResult SetRollingShutter(int nMode);
    virtual KZResult SetColumnOffset(int nOffset);
    virtual KZResult SetSubSampleMode(int nMode);
    virtual KZResult SetRGGBGain(const int* pGains);
    virtual KZResult SetGainSelection(tagKZGainSelection selection);
    virtual KZResult SetGlobalGain(int nGain);
    virtual KZResult SetOrigin(int nColumn, int nRow);
    virtual KZResult SetVerticalBlanking(int nBlanking);
    virtual KZResult SetHorizontalBlanking(int nBlanking);
    virtual KZResult SetAutoMode(int nMode);
    virtual KZResult SetFastAECThreshold(const int* pThresholds);
    virtual KZResult SetAECBrightnessTarget(int nTarget, int nBracket);
    virtual KZResult SetShutterMode(int nMode);
    virtual KZResult SetZoomMode(tagKZPoint origin, int nCode);
    virtual KZResult SetGammaMode(int nMode);
    virtual void UseSWDefaultCameraConfig();
    // Sends entry nIndex of ClockTable; an open camera refuses an index
    // outside the table (-1, nothing sent).
    virtual KZResult SetClock(int nIndex);
    virtual void DeriveMaxExposureValue();
    virtual void validate_exposure();
    virtual KZResult GetExposureValue();

    void SetEventHandle(CKZEvent* pEvent) { m_pEvent = pEvent; }
    // Replaces m_CameraConfig; armTrigger is stored atomically.
    void SetCameraConfig(const tagKZU_CameraConfig& config);
    // A copy of m_CameraConfig whose armTrigger is read atomically, for the
    // owner while a disarm thread may still run.
    tagKZU_CameraConfig SnapshotCameraConfig() const;
    void SetRunStatus(const tagKZU_RunStatus& status) { m_RunStatus = status; }
    void SetSize(int nWidth, int nHeight);
    // The pixel-depth setter: 8 and -12 are sent as they are, any other
    // depth as 12.
    KZResult SetBpp(int nDepth);

    // One frame of m_SnapSize into pBuffer, after the trigger when armed:
    // 0, -508 (time out), -507 (transfer error, the frame is still there)
    // or -1. nBytesReceived gets what the transport delivered.
    KZResult snap_sync(BYTE* pBuffer, int& nBytesReceived);
    // Waits for the trigger whatever armTrigger says, then one frame: 0 or -1.
    KZResult ArmTriggerSnap(BYTE* pBuffer);
    void SetDualBuffer(BYTE* pBuffer0, BYTE* pBuffer1);

    // Sends the first nCount requests in order, one line each; a device-to-
    // host request receives into its record's data. A request longer than
    // its data is not sent and its line carries the failure code. Always true.
    bool SendInitVendorRequest(tagKZU_VendorRequest* pRequests, int nCount);
    // The three below open a closed camera first and give -1 when it does
    // not open; then 0 when the transport accepts the call, else -1.
    KZResult TransferControlData(int nRequest, int nValue, int nIndex, int nDirection, int nLength, BYTE* pData);
    KZResult UploadFirmware(const char* pszPath);
    // 0 only when the camera answers "DONE".
    KZResult CommitFirmware(int nArgument);

    // The texts as the camera sent them: 32 bytes, terminated only if the
    // camera's text was.
    const char* GetFirmWare() const { return m_Firmware; }
    const char* GetSerial() const { return m_Serial; }
    int GetCurrentClock() const { return m_CameraConfig.clockIndex; }

    // Model detection and the camera factory. The camera ID is the bus index.
    //
    // ReadFirmware and ReadSerial request the camera's 16-byte text into the
    // buffer, as the camera sends it (nothing appended); the camera must be
    // open. 0, or -1 when the request fails (or a buffer is null).
    static KZResult ReadFirmware(int index, BYTE* firmware);
    static KZResult ReadSerial(int index, BYTE* serial);
    // Opens the camera (and leaves it open), reads both texts into the
    // buffers and sets model from the serial's family code and variant
    // letter: 0 when the serial cannot be read or names no model. 0 whenever
    // the camera opened; -1, with model and the buffers untouched, when it
    // did not (or a buffer is null).
    static KZResult DetectModel(int index, KZCameraModel& model, BYTE* serial, BYTE* firmware);
    // A new camera object of the model's class (the generic camera for a
    // model outside 1 to 16), with m_Model set and the 32 bytes of each text
    // copied (a null text leaves it empty); null when it cannot be allocated.
    // The caller deletes it.
    static CKZUSB0000* CreateCamera(int id, KZCameraModel model, const BYTE* serial, const BYTE* firmware);

    // The device name passed to KZ_OpenCamera.
    static constexpr char m_strDriverName[] = "Ezusb-0";
    static const tagKZCamClock ClockTable[28];

    bool m_bOpen;
    int m_nMinExposure;
    int m_nMaxExposure;
    // Frames taken since the camera was opened.
    std::atomic<int> m_nSnapCount;
    char m_Serial[32];
    char m_Firmware[32];
    CKZEvent* m_pEvent;
    // Bytes of one delivered frame, as Format last computed them.
    int m_nFrameBytes;

protected:
    // The disarm thread: clears armTrigger, releases the trigger wait and
    // reports. Touches only members of this class, never a virtual operation,
    // so the destructor may wait for it.
    static DWORD DisarmTriggerThreadFunc(void* pCamera);

    // The thread last started by DisarmTrigger, or null.
    HANDLE m_hDisarmThread;
};
