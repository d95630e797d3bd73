// The imaging pipeline: context record, stage chain and display thread.
#pragma once

#include "kzconfig.h"
#include "kzdualbuffer.h"
#include "kzexport.h"
#include "kzimage.h"
#include "kzlivetask.h"
#include "kzplatform_sync.h"
#include "kzplatform_thread.h"

enum : int {
    // Room of the deviant-pixel list; a detection never keeps more points.
    KZ_IPPL_MAX_DEVIANT_PIXELS = 50000,
    // Slots of the stage chain; the longest chain uses seven.
    KZ_IPPL_MAX_STAGES = 10,
    // What ippl_run and a stage return when a pass ended before its display
    // stage (no new frame, or a stop was requested while waiting for one).
    KZ_IPPL_PASS_ENDED = 1,
};

// Everything the stages work on. The record is plain data: copying it copies
// every member, pointers included, and shares the images.
struct tagKZImagingPipelineContext {
    // Valid entries of deviantPixels, from the last detection.
    int nDeviantPixels;
    tagKZPoint deviantPixels[KZ_IPPL_MAX_DEVIANT_PIXELS];
    // Copy of the camera configuration given to init; the stages read its bitDepth.
    tagKZU_CameraConfig cameraConfig;
    // Copy of the profile last given to set_imaging_profile.
    tagKZU_ImagingProfile imagingProfile;
    tagKZU_ImagingConfig imagingConfig;
    // Run deviant-pixel detection on the next pass.
    bool bDetectDeviantPixels;
    // Keep the current white-balance gains instead of deriving new ones.
    bool bHoldWBGain;
    // Full colour processing (gains, colour matrix, global gain and offset)
    // instead of the white-balance gains alone.
    bool bEnableSaturation;
    // White-balance gains in use: red, green, blue.
    float wbGains[3];
    // Its colour mode selects the chain and the bitmap format.
    tagKZU_RunStatus runStatus;
    // The raw frame. Its pixels are the double-buffer buffer the last fetch
    // took (null until a frame has been fetched); it owns no pixels.
    tagKZMonoImage imgRaw;
    // Raw size and depth, laid out like imgRaw (rows back to back) so that
    // the sample-by-sample subtraction pairs every pixel with its own
    // reference; zero until a reference is set.
    tagKZMonoImage imgBlackReference;
    // Three planes at raw depth.
    tagKZColorImage imgPlanar;
    // Interleaved at raw depth.
    tagKZColorImage imgColor;
    tagKZMonoImage imgMono8;
    // 8-bit interleaved; at raw depths up to 8 bits a copy of the imgColor
    // record that shares its pixels.
    tagKZColorImage imgColor8;
    // The display bitmap. Its pixel pointer is set by the display stages and
    // stays valid until the next fetch; rows are padded to the bitmap's row length.
    tagKZPackedDIB dib;
    // Receives the frame-ready notification; may be null.
    CKZEvent* pEvent;
    // The images above are allocated.
    bool bBuffersReady;
    // imgColor8 has pixels of its own (raw depth above 8).
    bool bColor8Allocated;
    // The double buffer the fetch stages read.
    CVFEDualBuffer* pDualBuffer;
    // Saturation matrix x colour matrix of the saturation factor, row-major.
    float colorMatrix[3][3];
    // The camera's active imaging profile: the colour stage writes the gains
    // it derives into it (under lock_camera_profile).
    tagKZU_ImagingProfile* pCameraProfile;
    // The camera's imaging configuration; kept for the owner, read by nothing here.
    tagKZU_ImagingConfig* pCameraImagingConfig;
};

// A stage of the chain: works on the context in place; 0, or
// KZ_IPPL_PASS_ENDED to end the pass.
typedef KZResult (*KZIpplStageFunc)(tagKZImagingPipelineContext* ctx);

// Snapshot of the pipeline's switches (get_ippl_config).
struct tagKZIpplConfig {
    tagKZU_ImagingConfig imagingConfig;
    bool bDetectDeviantPixels;
    bool bHoldWBGain;
    bool bEnableSaturation;
    float wbGains[3];
};

// Turns raw frames from the double buffer into the display bitmap: a chain of
// up to seven stages over one context record, run once per ippl_run or
// continuously by the display thread during live display.
//
// Threading: the owner (a camera manager) creates it and calls init, exit and
// the live operations from its own thread. Start_Live starts the display
// thread, which runs the chain back to back; the stages and the frame-ready
// notification run there (or in the caller's thread for a direct ippl_run,
// which must not overlap live display). Pause_Live returns once the display
// thread has parked at a safe point (between passes or while it waits for a
// frame), so the caller may then read the images. set_imaging_profile,
// set_imaging_config, setup_ippl, get_ippl_config, set_black_reference,
// op_detect_dpc and the saves park the display thread around what they touch
// and leave it running or paused as they found it; op_hold_wb_gain and
// op_enable_saturation store their byte atomically. So any thread may call
// them during live display. Called from the display thread itself (from the
// frame-ready notification) they run without parking, and the live
// operations do nothing there. Whatever parks the display thread waits for
// it, so it must not be called while holding a lock the sink's OnNotify takes.
// The colour stage writes the gains it derives into the camera's profile
// under lock_camera_profile, which every other reader or writer of that
// profile takes too (and holds across no pipeline call).
//
// Like every live task it has no virtual destructor: its owner holds it as a
// member and destroys it through its own class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class KZ_PIPECORE_API CKZImagingPipeline : public CKZLiveTask {
public:
    CKZImagingPipeline();
    // Member by member: the copy shares images, double buffer and display
    // thread with the original. Nothing in the SDK copies a pipeline.
    CKZImagingPipeline(const CKZImagingPipeline& other);
    CKZImagingPipeline& operator=(const CKZImagingPipeline& other);
    // Releases nothing: the owner calls exit first.
    ~CKZImagingPipeline();

    // Stopped: build the chain with the fetch stage and start the display
    // thread. Paused: Resume_Live. Running: nothing.
    void Start_Live() override;
    // Ends the display thread (also a paused one, or one waiting for a frame),
    // joins it and rebuilds the chain without the fetch stage.
    void Stop_Live() override;
    void Pause_Live() override;
    void Resume_Live() override;

    // Runs the chain once: 0, or KZ_IPPL_PASS_ENDED at the first stage that
    // ended the pass (the rest of that pass is skipped).
    virtual KZResult ippl_run();
    // Runs the chain once more over the frame fetched last, for a changed
    // colour set-up: without the fetch stage, and without the black-reference
    // and deviant-pixel stages, which corrected that frame in place when it
    // was fetched. KZ_FAILURE before the first frame or during live display;
    // otherwise what ippl_run returns.
    KZResult ippl_rerun();

    // Binds configuration, sink and double buffer (whose setup must have run:
    // the images take its frame size), reallocates the images and builds the
    // chain with the fetch stage. Returns 0; a failed image allocation leaves
    // bBuffersReady false and every pass then does nothing.
    KZResult init(const tagKZU_CameraConfig& cameraConfig, const tagKZU_ImagingProfile& profile,
                  const tagKZU_ImagingConfig& imagingConfig, tagKZU_RunStatus runStatus, CKZEvent* pEvent,
                  CVFEDualBuffer* pDualBuffer, tagKZU_ImagingProfile* pCameraProfile,
                  tagKZU_ImagingConfig* pCameraImagingConfig);
    // Frees the images. Returns 0.
    KZResult exit();

    // Takes the configuration; detection runs on the next pass when its
    // correction is on; releases held gains. Returns 0.
    KZResult set_imaging_config(const tagKZU_ImagingConfig& config);
    // Takes the profile and computes the colour matrix; white-balance
    // algorithm 0 takes the profile's gains, any other resets them to 1 unless
    // they are held.
    void set_imaging_profile(const tagKZU_ImagingProfile& profile);
    // Read-only: changes go through set_imaging_config.
    const tagKZU_ImagingConfig& get_imaging_config() const;
    void get_ippl_config(tagKZIpplConfig& config) const;
    const tagKZImagingPipelineContext* get_ippl_context() const;

    // Rebuilds the chain for a colour mode (1 mono, 2 colour, anything else
    // empty), with the fetch stage in front when withFetch is nonzero. Returns 0.
    KZResult setup_ippl(KZColorMode mode, int withFetch);

    // Detection runs again on the next pass.
    void op_detect_dpc();
    // Only the argument's low byte counts.
    void op_hold_wb_gain(int hold);
    void op_enable_saturation(int enable);

    // Copies a frame whose rows lie back to back (width samples each, one
    // byte at depth 8, two otherwise) into the black-reference image. 0, or
    // -1 without a frame or before the images exist.
    KZResult set_black_reference(const unsigned char* frame);
    // Copies the next frame the double buffer hands over (the one flagged
    // now, or else the next within timeoutMs) into the black-reference image,
    // as delivered: streamed 12-bit words are put in order, and no stage has
    // touched it. The frame stays flagged for the display. 0, or -1 when no
    // frame came in time or the images do not exist.
    KZResult grab_black_reference(DWORD timeoutMs);
    // The current raw frame as a .bin file: 0, or -1 for any failure
    // (including no frame yet).
    KZResult save_bin_file(const char* path);
    // Colour mode 2: the 8-bit colour image; otherwise the raw frame. The BMP
    // writer's result (which refuses a raw frame above 8 bits, or none yet),
    // or -1 for a colour save before the first frame.
    KZResult save_bmp_file(const char* path);

    // Serialise every access to a camera profile that a pipeline was given
    // as pCameraProfile: the colour stage writes derived gains into it from
    // the display thread. One lock for the process; hold it briefly and call
    // no pipeline operation while holding it.
    static void lock_camera_profile();
    static void unlock_camera_profile();

    // The stages (see pipeline_stages.cpp). Each returns 0.
    static KZResult ippl_func_black_reference_correction(tagKZImagingPipelineContext* ctx);
    static KZResult ippl_func_bayer_dpc(tagKZImagingPipelineContext* ctx);
    static KZResult ippl_func_bayer_interp(tagKZImagingPipelineContext* ctx);
    static KZResult ippl_func_color_correction(tagKZImagingPipelineContext* ctx);
    static KZResult ippl_func_white_balance(tagKZImagingPipelineContext* ctx);
    static KZResult ippl_func_bit_reduction_mono(tagKZImagingPipelineContext* ctx);
    static KZResult ippl_func_bit_reduction_color(tagKZImagingPipelineContext* ctx);
    static KZResult ippl_func_mono_display(tagKZImagingPipelineContext* ctx);
    static KZResult ippl_func_color_display(tagKZImagingPipelineContext* ctx);

protected:
    static KZResult init_buffers(tagKZImagingPipelineContext* ctx);
    static KZResult clean_buffers(tagKZImagingPipelineContext* ctx);

    // Take the next frame from the double buffer (see pipeline_fetch.cpp).
    static KZResult fetch_bayer_data(tagKZImagingPipelineContext* ctx);
    static KZResult fetch_bayer_data_scramble_12b(tagKZImagingPipelineContext* ctx);

    // Display-thread procedures; the argument is the pipeline. Streaming uses
    // the first, every other snap mode the second; both run the same loop.
    static DWORD display_thread_func_live_driver(void* pipeline);
    static DWORD live_thread_func(void* pipeline);

    tagKZImagingPipelineContext m_Context;
    // The chain, in running order.
    KZIpplStageFunc m_Stages[KZ_IPPL_MAX_STAGES];
    int m_nStages;
    // The display thread while live, else null.
    HANDLE m_hDisplayThread;

private:
    // Parks the display thread for the lifetime of a scope (pipeline_internal.h).
    class QuietScope;

    static DWORD run_display_loop(CKZImagingPipeline* self);
    bool on_display_thread() const;

    // Guards m_nState and m_hDisplayThread, so that the live operations and
    // the parking of the display thread never interleave. The display thread
    // itself never takes it.
    mutable CCriticalSection m_ControlLock;
};
#pragma GCC diagnostic pop
