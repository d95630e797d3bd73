// The camera manager: camera creation, snaps, live display and the changes that stop and restart it.
#include "kzmanager.h"

#include "handle_table_internal.h"

#include "kzconfig.h"
#include "kzconfigdump.h"
#include "kzhandles.h"
#include "kzlogstream.h"
#include "kzreader.h"
#include "log_line.h"

#include <cstdio>

using kz::cammgr::g_HandleTable;

namespace {

// What GetConfig returns for a manager without a camera.
const tagKZUCConfig kNoConfig{};

}  // namespace

CORVCamManager::CORVCamManager(CKZEvent* sink) : CORVObjectManager(sink), m_pCamera(nullptr), m_bSnapBound(false) {
    m_ColorMode = KZ_COLOR_MODE_MONO;
    m_nManagerType = 1;
}

CORVCamManager::~CORVCamManager() { CORVCamManager::DestroyObject(); }

int CORVCamManager::CreateCamera(bool /*unused*/, CKZEvent* sink, const tagKZUCConfig* config) {
    // One camera per manager: a second one would leave the first registered
    // and running with no owner.
    if (m_pCamera != nullptr) return -1;
    const int id = g_HandleTable.AllocateID(CORVHandleTable::KIND_CAMERA);
    if (id < 0) return -1;

    // Detection writes 16 bytes of each text; the factory copies all 32.
    BYTE serial[32] = {};
    BYTE firmware[32] = {};
    KZCameraModel model = KZ_MODEL_NONE;
    CKZUSB0000::DetectModel(id, model, serial, firmware);
    CKZUSB0000* camera = CKZUSB0000::CreateCamera(id, model, serial, firmware);
    if (camera == nullptr) return -1;
    camera->SetEventHandle(sink);
    if (camera->Open() != KZ_SUCCESS) {
        delete camera;
        return -1;
    }
    g_HandleTable.RegisterHandle(id, camera);

    tagKZUCConfig record{};
    if (config != nullptr) {
        record = *config;
        m_strConfigFile = "";
    } else {
        const CString path = KZUCM_GetConfigFile(model);
        KZU_ReadConfig(path, &record, model);
        m_strConfigFile = path;
    }
    if (record.runStatus.colorMode == 0) {
        record.runStatus.colorMode = model % 2 == 1 ? KZ_COLOR_MODE_MONO : KZ_COLOR_MODE_COLOR;
    }
    camera->SetConfig(record);
    kz::log_line("Initial camera config (camera ID = %d)\n", id);
    KZU_PrintCameraConfig(camera->GetCameraConfig(), KZU_GetLogFileHandle());
    camera->InitCamera();

    m_pCamera = camera;
    BindFrames(false);
    InitPipeline();
    Op_ChangeColorMode(record.runStatus.colorMode);
    return id;
}

void CORVCamManager::DestroyObject() {
    m_ippl.Stop_Live();
    m_ippl.exit();
    m_CaptureJob.Stop_Live();
    if (m_pCamera == nullptr) return;
    m_pCamera->Close();
    // Only while the ID still names this camera, so that a stale ID never
    // clears another object's entry.
    if (g_HandleTable.GetHandle(m_pCamera->m_nCameraID) == m_pCamera) {
        g_HandleTable.UnregisterHandle(m_pCamera->m_nCameraID);
    }
    delete m_pCamera;
    m_pCamera = nullptr;
}

const tagKZUCConfig& CORVCamManager::GetConfig() { return m_pCamera != nullptr ? m_pCamera->GetConfig() : kNoConfig; }

bool CORVCamManager::StreamsLive() const {
    return m_pCamera->GetRunStatus().snapMode == KZ_SNAP_MODE_STREAM &&
           m_pCamera->SnapshotCameraConfig().armTrigger == 0;
}

void CORVCamManager::BindFrames(bool streaming) {
    const tagKZU_CameraConfig config = m_pCamera->SnapshotCameraConfig();
    const tagKZSize snap = m_pCamera->GetSnapSize();
    m_DualBuffer.setup(streaming ? config.width : snap.cx, streaming ? config.height : snap.cy, config.bitDepth);
    m_DualBuffer.m_bDescramble12b = streaming && config.bitDepth > 8 ? 1 : 0;
    m_bSnapBound = false;
}

void CORVCamManager::MatchPipelineToFrames() {
    const tagKZMonoImage& raw = m_ippl.get_ippl_context()->imgRaw;
    if (raw.width != m_DualBuffer.m_nWidth || raw.height != m_DualBuffer.m_nHeight ||
        raw.bitDepth != m_pCamera->GetCameraConfig().bitDepth) {
        InitPipeline();
    }
}

void CORVCamManager::BindJob() {
    const KZResult bound = m_CaptureJob.init(
        m_pCamera, &m_DualBuffer, m_pCamera->GetRunStatus().snapMode == KZ_SNAP_MODE_STREAM ? 1 : 0, m_pEvent);
    const tagKZSize snap = m_pCamera->GetSnapSize();
    m_bSnapBound = bound == KZ_SUCCESS && m_DualBuffer.m_nWidth == snap.cx && m_DualBuffer.m_nHeight == snap.cy;
}

void CORVCamManager::InitPipeline() {
    m_ippl.init(m_pCamera->GetCameraConfig(), m_pCamera->GetImagingProfile(), m_pCamera->GetImagingConfig(),
                m_pCamera->GetRunStatus(), m_pEvent, &m_DualBuffer, &m_pCamera->m_ImagingProfile,
                &m_pCamera->m_ImagingConfig);
}

KZResult CORVCamManager::Ctrl_Snap() {
    if (m_pCamera == nullptr) return KZ_ERR_NO_CAMERA;
    // Live, the double buffer belongs to the running threads: a snap would
    // bind the job anew under them and run the chain beside the display.
    if (m_CaptureJob.m_nState.load() != CKZLiveTask::LIVE_STOPPED ||
        m_ippl.m_nState.load() != CKZLiveTask::LIVE_STOPPED) {
        return KZ_FAILURE;
    }
    const KZColorMode mode = m_ippl.get_ippl_context()->runStatus.colorMode;
    m_DualBuffer.m_bDescramble12b = 0;
    if (!m_bSnapBound) {
        BindFrames(false);
        MatchPipelineToFrames();
        m_bSnapBound = m_CaptureJob.init(m_pCamera, &m_DualBuffer, 0, m_pEvent) == KZ_SUCCESS;
    }
    m_ippl.setup_ippl(mode, 1);
    const KZResult snapped = m_CaptureJob.snap_one_frame();
    if (snapped != KZ_SUCCESS) return snapped;
    m_ippl.ippl_run();
    m_ippl.setup_ippl(mode, 0);
    // A colour mode without a display stage shows nothing.
    return mode == KZ_COLOR_MODE_MONO || mode == KZ_COLOR_MODE_COLOR ? KZ_SUCCESS : KZ_FAILURE;
}

void CORVCamManager::Ctrl_StartLive() {
    if (m_pCamera == nullptr || m_CaptureJob.m_nState.load() != CKZLiveTask::LIVE_STOPPED) return;
    BindFrames(StreamsLive());
    MatchPipelineToFrames();
    BindJob();
    // A job that refused its binding (a format its buffers cannot hold) does
    // not start: nothing is live, and nothing says so.
    m_CaptureJob.Start_Live();
    if (m_CaptureJob.m_nState.load() != CKZLiveTask::LIVE_RUNNING) return;
    m_ippl.Start_Live();
    m_Status = STATUS_LIVE;
    m_pEvent->OnNotify(KZ_NOTIFY_LIVE_ON, 0, m_pCamera);
}

// The job's stop disarms an armed trigger to release its thread; the
// camera's setting is the owner's and stays as it was for the next start.
void CORVCamManager::StopCapture() {
    const int armed = m_pCamera->SnapshotCameraConfig().armTrigger;
    m_CaptureJob.Stop_Live();
    if (armed == 0) return;
    tagKZU_CameraConfig config = m_pCamera->SnapshotCameraConfig();
    config.armTrigger = armed;
    m_pCamera->SetCameraConfig(config);
}

void CORVCamManager::Ctrl_StopLive() {
    if (m_pCamera == nullptr) return;
    StopCapture();
    m_ippl.Stop_Live();
    m_Status = STATUS_IDLE;
    m_pEvent->OnNotify(KZ_NOTIFY_LIVE_OFF, 0, nullptr);
}

void CORVCamManager::Ctrl_Record(bool /*enable*/, const char* /*path*/, bool /*option*/) {}

void CORVCamManager::Self_Pause(int& captureRan, int& displayRan) {
    displayRan = m_ippl.m_nState.load() != CKZLiveTask::LIVE_STOPPED ? 1 : 0;
    if (displayRan) m_ippl.Stop_Live();
    captureRan = m_CaptureJob.m_nState.load() != CKZLiveTask::LIVE_STOPPED ? 1 : 0;
    if (captureRan) StopCapture();
    m_pEvent->OnNotify(KZ_NOTIFY_LIVE_OFF, 0, nullptr);
    m_Status = STATUS_IDLE;
}

void CORVCamManager::Self_Resume(int captureRan, int displayRan) {
    if (!captureRan) return;
    m_CaptureJob.Start_Live();
    if (m_CaptureJob.m_nState.load() != CKZLiveTask::LIVE_RUNNING) return;
    m_pEvent->OnNotify(KZ_NOTIFY_LIVE_ON, 0, m_pCamera);
    if (displayRan) m_ippl.Start_Live();
    m_Status = STATUS_LIVE;
}

void CORVCamManager::Op_ChangeColorMode(KZColorMode mode) {
    if (m_pCamera == nullptr || mode == m_ColorMode) return;
    m_ColorMode = mode;
    int captureRan = 0;
    int displayRan = 0;
    Self_Pause(captureRan, displayRan);
    tagKZU_RunStatus status = m_pCamera->GetRunStatus();
    status.colorMode = mode;
    m_pCamera->SetRunStatus(status);
    InitPipeline();
    Self_Resume(captureRan, displayRan);
}

void CORVCamManager::Op_ChangeSnapMode(tagKZU_SnapMode mode) {
    if (m_pCamera == nullptr || m_Status == STATUS_LIVE || m_pCamera->GetRunStatus().snapMode == mode) return;
    tagKZU_RunStatus status = m_pCamera->GetRunStatus();
    status.snapMode = mode;
    m_pCamera->SetRunStatus(status);
    m_DualBuffer.m_bDescramble12b = StreamsLive() && m_pCamera->GetCameraConfig().bitDepth > 8 ? 1 : 0;
    InitPipeline();
}

void CORVCamManager::Op_Enable_Display(bool enable) {
    if (m_pCamera == nullptr) return;
    if (!enable) {
        m_ippl.Stop_Live();
    } else if (m_CaptureJob.m_nState.load() != CKZLiveTask::LIVE_STOPPED) {
        m_ippl.Start_Live();
    }
    m_bEnableDisplay = enable;
    m_pEvent->OnNotify(KZ_NOTIFY_DISPLAY_SWITCHED, enable ? 1 : 0, nullptr);
}

void CORVCamManager::Cam_Change_Format(tagKZU_CAMIFFormat format) {
    if (m_pCamera == nullptr) return;
    int captureRan = 0;
    int displayRan = 0;
    Self_Pause(captureRan, displayRan);
    // A disarm thread of the stop may still be clearing armTrigger.
    tagKZU_CameraConfig config = m_pCamera->SnapshotCameraConfig();
    config.width = format.width;
    config.height = format.height;
    config.bitDepth = format.bitDepth;
    config.subsample = format.subsample;
    config.windowMode = format.windowMode;
    config.startColumn = format.startColumn;
    config.startRow = format.startRow;
    config.colorSpace = format.colorSpace;
    m_pCamera->SetCameraConfig(config);
    m_pCamera->Format();
    BindFrames(StreamsLive());
    BindJob();
    InitPipeline();
    m_pEvent->OnNotify(KZ_NOTIFY_FORMAT_CHANGED, 0, nullptr);
    Self_Resume(captureRan, displayRan);
}

// The trigger setting decides which loop the capture thread runs, so a
// running job is stopped before it changes (a disarm would otherwise join a
// thread still blocked in its wait, and the job's own stop would undo an
// arm) and then started again as its snap mode binds it.
void CORVCamManager::Cam_Change_ArmTrigger(int arm) {
    if (m_pCamera == nullptr) return;
    const bool captureRan = m_CaptureJob.m_nState.load() != CKZLiveTask::LIVE_STOPPED;
    const bool displayRan = m_ippl.m_nState.load() != CKZLiveTask::LIVE_STOPPED;
    if (captureRan) {
        m_CaptureJob.Stop_Live();
        // The fetch stage follows the capture path; the display restarts
        // with the chain for the new one.
        m_ippl.Stop_Live();
    }
    tagKZU_CameraConfig config = m_pCamera->SnapshotCameraConfig();
    config.armTrigger = arm;
    m_pCamera->SetCameraConfig(config);
    if (arm == 0) m_pCamera->DisarmTrigger();
    if (!captureRan) return;
    BindFrames(StreamsLive());
    MatchPipelineToFrames();
    BindJob();
    m_CaptureJob.Start_Live();
    if (displayRan) m_ippl.Start_Live();
}

bool CORVCamManager::Info_Enable_Record() {
    int status = 0;
    unsigned long value = 0;
    m_CaptureJob.GetRecordStatus(status, value);
    return status == 1;
}

CKZXCamera* CORVCamManager::GetXCamera() { return m_pCamera; }

void CORVCamManager::Cam_Change_DualBufferSnap(int /*value*/) {}
