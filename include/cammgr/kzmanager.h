// Camera and raw-file managers: the manager base class, the startup configuration and the raw-file manager.
#pragma once

#include "kzcamera.h"
#include "kzcapturejob.h"
#include "kzconfig.h"
#include "kzdualbuffer.h"
#include "kzexport.h"
#include "kzlivetask.h"
#include "kzpipeline.h"
#include "kzplatform_mfc.h"
#include "kzusbcamera.h"

class CBinFile;

// The base of the managers: ties one image source (a USB camera, or a
// replayed raw file) to one imaging pipeline and one double buffer, both
// held as members, and reports to one event sink. Applications and the
// capture interface drive a manager through the virtual operations below,
// whose order in the virtual table is part of the libraries' interface:
// after CObject's five slots, DestroyObject first and GetXCamera last. Do
// not reorder, insert or remove any of them.
//
// The startup configuration is process-wide: LoadStartupConfig reads
// "startup.cfg" from the configuration-file table into m_StartupConfig, and
// a raw-file manager copies it when it is constructed.
//
// Threading: every operation runs in the caller's thread, and one thread at
// a time may call a manager; the manager takes no lock of its own. Worker
// threads (the camera manager's capture job and the pipeline's display
// thread) run beside the caller only during live display. The startup
// configuration has no lock: load it from the thread that creates the
// managers, before it creates them.
class KZ_CAMMGR_API CORVObjectManager : public CObject {
public:
    enum Status : int {
        STATUS_IDLE = 0,
        STATUS_LIVE = 1,
    };

    // A null sink sends the manager's notifications to DefaultEventSink.
    explicit CORVObjectManager(CKZEvent* sink);
    // Destroys the members only: each derived class stops and releases its
    // source and pipeline first (DestroyObject).
    ~CORVObjectManager() override;

    // Stops whatever runs and releases the source and the pipeline's images.
    virtual void DestroyObject() = 0;
    // The source's stored whole configuration record.
    virtual const tagKZUCConfig& GetConfig() = 0;
    // One frame through the pipeline, in the caller's thread.
    virtual KZResult Ctrl_Snap() = 0;
    virtual void Ctrl_StartLive() = 0;
    virtual void Ctrl_StopLive() = 0;
    // Recording is not offered: both managers ignore the call.
    virtual void Ctrl_Record(bool enable, const char* path, bool option) = 0;
    virtual void Op_ChangeColorMode(KZColorMode mode) = 0;
    virtual void Op_ChangeSnapMode(tagKZU_SnapMode mode) = 0;
    virtual void Op_Enable_Display(bool enable) = 0;
    virtual void Op_Grab_BlackReference() = 0;
    virtual void Op_Enable_BlackReference(bool enable) = 0;
    virtual void Ips_Change_Bayer(KZBayerPhase phase, KZBayerInterpAlgorithm interp) = 0;
    virtual void Ips_Change_Color(const tagKZU_ImagingProfile& profile) = 0;
    virtual void Ips_Activate_Imaging_Profile(int index) = 0;
    virtual void Ips_Detect_DeviantPixel() = 0;
    // Changes nothing and returns true, whatever the path.
    virtual bool Ips_Change_Config_File(CString path) = 0;
    virtual void Ips_Change_WB(KZWhiteBalanceAlgorithm algorithm) = 0;
    // Takes effect at the next pass; nothing is run or refreshed.
    virtual void Ips_Change_SatFactor(float factor) = 0;
    virtual void Ips_Enable_DP_Correction(bool enable) = 0;
    virtual void Ippl_Hold_WBGain(int hold) = 0;
    virtual void Ippl_Enable_Saturation(int enable) = 0;
    virtual void File_Save_Bin(const char* path) = 0;
    // Asks for a path in the save dialog and writes the display bitmap there
    // as a BMP file; a failed write shows "File write error.". Does nothing
    // (shows no dialog) while the pipeline has not displayed a frame.
    virtual void File_Save_Bmp();
    virtual void Cam_Change_Format(tagKZU_CAMIFFormat format) = 0;
    virtual void Cam_Change_ArmTrigger(int arm) = 0;
    // The colour mode the manager last applied.
    virtual KZColorMode Info_ColorMode();
    virtual bool Info_Enable_Record() = 0;
    // The source object, or null when the manager holds none.
    virtual CKZXCamera* GetXCamera() = 0;

    bool Info_Enable_Display() const { return m_bEnableDisplay; }
    Status Info_Status() const { return m_Status; }
    // The configuration file the camera manager read, or empty.
    CString Info_Config_File() const { return m_strConfigFile; }
    // The manager's pipeline; its context holds the display bitmap.
    CKZImagingPipeline* get_ippl() { return &m_ippl; }

    // Reads the startup file (the configuration-file table's entry for model
    // 0) into m_StartupConfig: true when it was read. Otherwise shows "Can't
    // load startup config file: " with the path, leaves the reader's
    // defaults for model 0 in m_StartupConfig and m_strStartupConfigFile as
    // it was, and returns false. May run any number of times.
    static bool LoadStartupConfig();
    static const tagKZUCConfig& GetStartupConfig() { return m_StartupConfig; }

    // All zero until LoadStartupConfig runs; the raw-file manager's colour
    // mode changes write its run status.
    static tagKZUCConfig m_StartupConfig;
    // The startup file last read successfully; empty until then.
    static CString m_strStartupConfigFile;

protected:
    // The body of Ips_Change_SatFactor that both managers share: the
    // source's active profile with the new factor goes to the source, then
    // to the pipeline. Nothing without a source.
    void ChangeSourceSatFactor(float factor);

    int m_nManagerType;  // 1 camera manager, 0 raw-file manager
    Status m_Status;     // only the camera manager changes it
    CKZEvent* m_pEvent;  // never null; not owned
    CKZImagingPipeline m_ippl;
    KZColorMode m_ColorMode;
    CString m_strConfigFile;
    bool m_bEnableDisplay;
    CVFEDualBuffer m_DualBuffer;
};

// Replays a raw frame file in place of a camera: the raw-file camera loads
// the file into the double buffer, and each snap runs the pipeline once in
// the caller's thread. There is no live display, and the manager never
// changes its status from idle.
//
// Use: construct (after LoadStartupConfig), OpenBinFile, then any of
// Ctrl_Snap, Op_ChangeColorMode, the Ips_ operations and File_Save_Bmp,
// then DestroyObject or delete. Until a file has been opened (and after a
// failed open or DestroyObject) nothing is replayed: Ctrl_Snap returns
// KZ_ERR_NO_CAMERA, and the colour-mode, profile and save operations do
// nothing; Cam_Change_Format still notifies. Live display, recording, snap modes, black references,
// deviant pixels, raw saves and triggers are not offered: those operations
// do nothing.
//
// Threading: starts no thread; its pipeline, double buffer and raw-file
// camera are touched only by the caller's thread, notifications included.
class KZ_CAMMGR_API CORVBinFileManager : public CORVObjectManager {
public:
    // Allocates the raw-file camera and copies the startup configuration
    // (without black-reference correction). Takes no ID yet.
    explicit CORVBinFileManager(CKZEvent* sink);
    ~CORVBinFileManager() override;
    CORVBinFileManager(const CORVBinFileManager&) = delete;
    CORVBinFileManager& operator=(const CORVBinFileManager&) = delete;

    // Takes a raw-file ID, configures the raw-file camera from the startup
    // file with the given frame format, loads the file at path into the
    // double buffer and binds the pipeline to it: 0. -1 without a message
    // when no raw-file ID is free, path is null or the raw-file camera could
    // not be allocated; -1 after showing "Cannot
    // load input file <path>" when the file cannot be loaded into a frame of
    // that format (the ID then stays registered until DestroyObject). A
    // second call first gives up the file and ID the manager held.
    KZResult OpenBinFile(const char* path, int width, int height, int bits, KZColorSpace colorSpace);
    // The raw-file camera's active imaging profile.
    const tagKZU_ImagingProfile& GetIPS() const;

    // Releases the pipeline's images, unregisters and deletes the raw-file camera.
    void DestroyObject() override;
    const tagKZUCConfig& GetConfig() override;
    // Reads the file again once the last frame has been fetched, then runs
    // the pipeline: 0 (a failed re-read shows the frame already loaded).
    KZResult Ctrl_Snap() override;
    void Ctrl_StartLive() override;
    void Ctrl_StopLive() override;
    void Ctrl_Record(bool enable, const char* path, bool option) override;
    // Rebinds the pipeline for the new mode and snaps. The mode goes into the
    // startup configuration's run status (2 for colour, 1 for anything
    // else), while Info_ColorMode reports the value as given.
    void Op_ChangeColorMode(KZColorMode mode) override;
    void Op_ChangeSnapMode(tagKZU_SnapMode mode) override;
    void Op_Enable_Display(bool enable) override;
    void Op_Grab_BlackReference() override;
    void Op_Enable_BlackReference(bool enable) override;
    // The profile operations change the raw-file camera's active profile,
    // then the pipeline's, and snap.
    void Ips_Change_Bayer(KZBayerPhase phase, KZBayerInterpAlgorithm interp) override;
    void Ips_Change_Color(const tagKZU_ImagingProfile& profile) override;
    void Ips_Activate_Imaging_Profile(int index) override;
    void Ips_Detect_DeviantPixel() override;
    bool Ips_Change_Config_File(CString path) override;
    void Ips_Change_WB(KZWhiteBalanceAlgorithm algorithm) override;
    void Ips_Change_SatFactor(float factor) override;
    void Ips_Enable_DP_Correction(bool enable) override;
    void Ippl_Hold_WBGain(int hold) override;
    void Ippl_Enable_Saturation(int enable) override;
    void File_Save_Bin(const char* path) override;
    // Ignores the format and notifies KZ_NOTIFY_FORMAT_CHANGED.
    void Cam_Change_Format(tagKZU_CAMIFFormat format) override;
    void Cam_Change_ArmTrigger(int arm) override;
    bool Info_Enable_Record() override;
    CKZXCamera* GetXCamera() override;

protected:
    // Owned; null when its allocation failed and after DestroyObject.
    CBinFile* m_pBinFile;
    // The startup configuration as it stood at construction, with
    // black-reference correction off; OpenBinFile binds the pipeline with
    // its run status.
    tagKZUCConfig m_Config;

private:
    // A file has been loaded and the pipeline bound to it.
    bool IsReplaying() const { return m_pBinFile != nullptr && m_bReplaying; }
    // Binds the pipeline to the raw-file camera and the double buffer.
    void BindPipeline(const tagKZU_RunStatus& runStatus);
    // Gives up the file: the pipeline's images and the raw-file ID.
    void CloseFile();
    // The profile operations' common end: the profile to the raw-file
    // camera, then to the pipeline, then a snap.
    void ApplyProfile(const tagKZU_ImagingProfile& profile);

    bool m_bReplaying;
};

// Drives one USB camera: creates it through the model factory, configures
// it, and binds it through its capture job to the double buffer and the
// pipeline. Snaps run the pipeline once in the caller's thread; live display
// runs the capture job's threads and the pipeline's display thread. Changes of
// colour mode, snap mode, format and trigger stop or pause what runs, apply
// the change and restart what ran, with the notifications 18 (live off), 11
// (format changed) and 17 (live on) in that order, from the caller's thread;
// 19 follows a display switch.
//
// Use: construct, CreateCamera, then snaps, or Ctrl_StartLive ...
// Ctrl_StopLive with changes in between, then DestroyObject or delete.
// Stopping keeps the camera's trigger setting: a live display that was
// triggered restarts triggered. A start whose capture job cannot be bound
// (a format its buffers cannot hold) starts nothing and notifies nothing.
// Without a camera (before CreateCamera succeeds, after DestroyObject) every
// operation does nothing: Ctrl_Snap returns KZ_ERR_NO_CAMERA, GetConfig a
// zeroed record and GetXCamera null.
//
// Frames. The double buffer and the pipeline's images always take the size
// of the frames the capture path delivers: the snap size (the window divided
// by the subsample factor) for snaps and the snap loops, the configured
// window for the transport's stream. The 12-bit rearranging fetch is used
// exactly when frames are streamed at more than 8 bits.
//
// Threading: one thread at a time calls a manager, notifications included.
// Beside it run, during live display, the capture job's threads and the
// pipeline's display thread; everything the manager changes while they run
// goes through the pipeline's parking setters, its atomic switches or the
// camera-profile lock, or waits until they are stopped. Operations that
// stop the display thread (Ctrl_StopLive, Op_ChangeColorMode,
// Cam_Change_Format, DestroyObject) wait for a frame-ready notification in
// progress to return.
class KZ_CAMMGR_API CORVCamManager : public CORVObjectManager {
public:
    explicit CORVCamManager(CKZEvent* sink = nullptr);
    ~CORVCamManager() override;
    CORVCamManager(const CORVCamManager&) = delete;
    CORVCamManager& operator=(const CORVCamManager&) = delete;

    // Detects, creates, opens, registers, configures and initialises the
    // camera at the lowest free camera ID: the ID, or -1 when 16 cameras are
    // registered, the factory gives no object, the camera does not open (the
    // object is deleted and nothing stays registered), or the manager holds a
    // camera already. config, when given, replaces reading the model's
    // configuration file. The first argument is not used.
    int CreateCamera(bool unused, CKZEvent* sink, const tagKZUCConfig* config);

    void DestroyObject() override;
    const tagKZUCConfig& GetConfig() override;
    // One frame through the pipeline: 0; KZ_ERR_NO_CAMERA; the snap's failure
    // (then nothing runs and no frame is notified); KZ_FAILURE during live
    // capture or display, which owns the double buffer, and when the colour
    // mode builds no display stage.
    KZResult Ctrl_Snap() override;
    void Ctrl_StartLive() override;
    void Ctrl_StopLive() override;
    void Ctrl_Record(bool enable, const char* path, bool option) override;
    void Op_ChangeColorMode(KZColorMode mode) override;
    void Op_ChangeSnapMode(tagKZU_SnapMode mode) override;
    // Starts or stops the display thread and notifies 19; while the capture
    // job is stopped there is nothing to display, so switching on only
    // records the setting.
    void Op_Enable_Display(bool enable) override;
    // Stores the next frame the camera delivers, as delivered (before black
    // reference and deviant-pixel correction), as the pipeline's black
    // reference: during live capture the next frame of the running capture,
    // otherwise one frame snapped for it without running the chain. Nothing
    // else changes; a frame that does not come leaves the reference as it was.
    void Op_Grab_BlackReference() override;
    void Op_Enable_BlackReference(bool enable) override;
    // The profile changes go to the camera and to the pipeline; on an idle
    // manager Ips_Change_Bayer, Ips_Change_Color and Ips_Change_WB then run
    // the chain once over the frame fetched last (without fetching one), or
    // not at all before the first frame.
    void Ips_Change_Bayer(KZBayerPhase phase, KZBayerInterpAlgorithm interp) override;
    void Ips_Change_Color(const tagKZU_ImagingProfile& profile) override;
    void Ips_Activate_Imaging_Profile(int index) override;
    void Ips_Detect_DeviantPixel() override;
    bool Ips_Change_Config_File(CString path) override;
    void Ips_Change_WB(KZWhiteBalanceAlgorithm algorithm) override;
    void Ips_Change_SatFactor(float factor) override;
    void Ips_Enable_DP_Correction(bool enable) override;
    void Ippl_Hold_WBGain(int hold) override;
    void Ippl_Enable_Saturation(int enable) override;
    // The current raw frame as a .bin file; a failure is not reported.
    void File_Save_Bin(const char* path) override;
    // Asks for a path in the save dialog and saves the pipeline's current
    // image there as a BMP file; a failed write shows "File write error.".
    void File_Save_Bmp() override;
    void Cam_Change_Format(tagKZU_CAMIFFormat format) override;
    // Stores the trigger setting; a running capture job is stopped first and
    // restarted afterwards as its snap mode binds it, and disarming releases
    // a trigger wait.
    void Cam_Change_ArmTrigger(int arm) override;
    bool Info_Enable_Record() override;
    CKZXCamera* GetXCamera() override;

    void Cam_Change_DualBufferSnap(int value);

protected:
    // The pause and resume steps around colour-mode and format changes:
    // stop what runs (notify 18), and restart it (notify 17) when the
    // capture job had run.
    void Self_Pause(int& captureRan, int& displayRan);
    void Self_Resume(int captureRan, int displayRan);

    // Owned; null without a camera.
    CKZUSB0000* m_pCamera;
    CKZUSBCaptureJob m_CaptureJob;

private:
    // The capture path live display takes: the transport's stream for snap
    // mode 1 without an armed trigger, else the snap loops.
    bool StreamsLive() const;
    // Sets the double buffer up for the frames of the given path and the
    // 12-bit flag for it. Only while neither the capture job nor the display
    // thread runs (the display runs only while the job does).
    void BindFrames(bool streaming);
    // Initialises the pipeline again when its images no longer match the
    // double buffer's frames.
    void MatchPipelineToFrames();
    // Binds the capture job to the camera and the double buffer, streaming
    // for snap mode 1.
    void BindJob();
    // Stops the capture job, keeping the camera's trigger setting.
    void StopCapture();
    // The pipeline's init with the camera's configuration, profile, imaging
    // configuration and run status.
    void InitPipeline();
    // Runs the colour stages again over the frame fetched last when the
    // manager is idle and a frame has been fetched.
    void Refresh();
    // Replaces the camera's active profile under the camera-profile lock.
    void StoreCameraProfile(const tagKZU_ImagingProfile& profile);
    // The camera's active profile, read under the camera-profile lock.
    tagKZU_ImagingProfile CameraProfile() const;

    // The capture job is bound to the camera and to the double buffer as
    // they stand, and the frames are of the snap size, so a snap needs no
    // new set-up. Setting them up again would hand the buffer that holds the
    // pipeline's last frame back to the capture side, where a snap that then
    // fails would leave its bytes under the frame shown.
    bool m_bSnapBound;
};
