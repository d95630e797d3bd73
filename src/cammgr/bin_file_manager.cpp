// The raw-file manager: replays a raw frame file through the pipeline.
#include "kzmanager.h"

#include "handle_table_internal.h"
#include "object_manager_internal.h"

#include "kzbinfile.h"
#include "kzhandles.h"
#include "kzreader.h"

#include <new>

using kz::cammgr::g_HandleTable;

namespace {

// What GetConfig and GetIPS return for a manager without a raw-file camera.
const tagKZUCConfig kNoConfig{};
const tagKZU_ImagingProfile kNoProfile{};

}  // namespace

CORVBinFileManager::CORVBinFileManager(CKZEvent* sink)
    : CORVObjectManager(sink), m_pBinFile(new (std::nothrow) CBinFile), m_Config(m_StartupConfig), m_bReplaying(false) {
    m_ColorMode = KZ_COLOR_MODE_MONO;
    m_nManagerType = 0;
    m_Config.imagingConfig.blackCorrection = 0;
}

CORVBinFileManager::~CORVBinFileManager() { CORVBinFileManager::DestroyObject(); }

KZResult CORVBinFileManager::OpenBinFile(const char* path, int width, int height, int bits, KZColorSpace colorSpace) {
    if (path == nullptr || m_pBinFile == nullptr) {
        return KZ_FAILURE;
    }
    // A manager replays one file: a second open gives up the first one's ID
    // rather than leaving it registered to this raw-file camera.
    CloseFile();

    const int id = g_HandleTable.AllocateID(CORVHandleTable::KIND_BIN_FILE);
    if (id < 0 || m_pBinFile->Create(id) != KZ_SUCCESS) {
        return KZ_FAILURE;
    }
    g_HandleTable.RegisterHandle(id, m_pBinFile);

    // The reader leaves its defaults in the record when the file cannot be
    // read, and the replay goes on with them.
    tagKZUCConfig config{};
    KZU_ReadConfig(KZUCM_GetConfigFile(KZ_MODEL_NONE), &config, KZ_MODEL_NONE);
    config.cameraConfig.colorSpace = colorSpace;
    config.cameraConfig.width = width;
    config.cameraConfig.height = height;
    config.cameraConfig.bitDepth = bits;
    m_ColorMode = config.runStatus.colorMode == KZ_COLOR_MODE_MONO ? KZ_COLOR_MODE_MONO : KZ_COLOR_MODE_COLOR;

    m_DualBuffer.setup(width, height, bits);
    m_pBinFile->Init(config, &m_DualBuffer);
    if (m_pBinFile->Load(path) != KZ_SUCCESS) {
        CString text;
        text.Format("Cannot load input file %s", path);
        ShowError(text);
        return KZ_FAILURE;
    }
    // The pipeline's colour mode comes from the startup configuration as it
    // stood at construction, not from the file just read.
    BindPipeline(m_Config.runStatus);
    m_bReplaying = true;
    return KZ_SUCCESS;
}

const tagKZU_ImagingProfile& CORVBinFileManager::GetIPS() const {
    return m_pBinFile != nullptr ? m_pBinFile->m_ImagingProfile : kNoProfile;
}

void CORVBinFileManager::BindPipeline(const tagKZU_RunStatus& runStatus) {
    m_ippl.init(m_pBinFile->m_CameraConfig, m_pBinFile->m_ImagingProfile, m_pBinFile->m_ImagingConfig, runStatus,
                m_pEvent, &m_DualBuffer, &m_pBinFile->m_ImagingProfile, &m_pBinFile->m_ImagingConfig);
}

// Unregisters the ID only while it still names this raw-file camera, so a
// stale ID can never clear another object's entry.
void CORVBinFileManager::CloseFile() {
    m_bReplaying = false;
    m_ippl.exit();
    if (m_pBinFile != nullptr && g_HandleTable.GetHandle(m_pBinFile->m_nCameraID) == m_pBinFile) {
        g_HandleTable.UnregisterHandle(m_pBinFile->m_nCameraID);
    }
}

void CORVBinFileManager::DestroyObject() {
    CloseFile();
    delete m_pBinFile;
    m_pBinFile = nullptr;
}

const tagKZUCConfig& CORVBinFileManager::GetConfig() {
    return m_pBinFile != nullptr ? m_pBinFile->GetConfig() : kNoConfig;
}

// The first snap after a load processes the loaded frame (the reload does
// nothing while it waits to be fetched); every later snap reads the file
// again, so no loaded frame is processed twice.
KZResult CORVBinFileManager::Ctrl_Snap() {
    if (!IsReplaying()) {
        return KZ_ERR_NO_CAMERA;
    }
    m_pBinFile->Reload();
    m_ippl.ippl_run();
    return KZ_SUCCESS;
}

void CORVBinFileManager::Ctrl_StartLive() {}
void CORVBinFileManager::Ctrl_StopLive() {}
void CORVBinFileManager::Ctrl_Record(bool /*enable*/, const char* /*path*/, bool /*option*/) {}

void CORVBinFileManager::Op_ChangeColorMode(KZColorMode mode) {
    if (!IsReplaying() || mode == m_ColorMode) {
        return;
    }
    m_ColorMode = mode;
    m_StartupConfig.runStatus.colorMode = mode == KZ_COLOR_MODE_COLOR ? KZ_COLOR_MODE_COLOR : KZ_COLOR_MODE_MONO;
    BindPipeline(m_StartupConfig.runStatus);
    Ctrl_Snap();
}

void CORVBinFileManager::Op_ChangeSnapMode(tagKZU_SnapMode /*mode*/) {}
void CORVBinFileManager::Op_Enable_Display(bool /*enable*/) {}
void CORVBinFileManager::Op_Grab_BlackReference() {}
void CORVBinFileManager::Op_Enable_BlackReference(bool /*enable*/) {}

void CORVBinFileManager::ApplyProfile(const tagKZU_ImagingProfile& profile) {
    m_pBinFile->SetImagingProfile(profile);
    m_ippl.set_imaging_profile(profile);
    Ctrl_Snap();
}

void CORVBinFileManager::Ips_Change_Bayer(KZBayerPhase phase, KZBayerInterpAlgorithm interp) {
    if (!IsReplaying()) {
        return;
    }
    tagKZU_ImagingProfile profile = m_pBinFile->m_ImagingProfile;
    profile.bayerPhase = phase;
    profile.bayerInterpAlgo = interp;
    ApplyProfile(profile);
}

void CORVBinFileManager::Ips_Change_Color(const tagKZU_ImagingProfile& profile) {
    if (!IsReplaying()) {
        return;
    }
    ApplyProfile(profile);
}

void CORVBinFileManager::Ips_Activate_Imaging_Profile(int index) {
    if (!IsReplaying()) {
        return;
    }
    m_pBinFile->SetActiveImagingProfile(index);
    m_ippl.set_imaging_profile(m_pBinFile->m_ImagingProfile);
    Ctrl_Snap();
}

void CORVBinFileManager::Ips_Detect_DeviantPixel() {}

bool CORVBinFileManager::Ips_Change_Config_File(CString /*path*/) { return true; }

void CORVBinFileManager::Ips_Change_WB(KZWhiteBalanceAlgorithm algorithm) {
    if (!IsReplaying()) {
        return;
    }
    tagKZU_ImagingProfile profile = m_pBinFile->m_ImagingProfile;
    profile.whiteBalanceAlgo = algorithm;
    ApplyProfile(profile);
}

void CORVBinFileManager::Ips_Change_SatFactor(float factor) {
    if (IsReplaying()) {
        ChangeSourceSatFactor(factor);
    }
}

void CORVBinFileManager::Ips_Enable_DP_Correction(bool /*enable*/) {}
void CORVBinFileManager::Ippl_Hold_WBGain(int /*hold*/) {}
void CORVBinFileManager::Ippl_Enable_Saturation(int /*enable*/) {}
void CORVBinFileManager::File_Save_Bin(const char* /*path*/) {}

void CORVBinFileManager::Cam_Change_Format(tagKZU_CAMIFFormat /*format*/) {
    m_pEvent->OnNotify(KZ_NOTIFY_FORMAT_CHANGED, 0, nullptr);
}

void CORVBinFileManager::Cam_Change_ArmTrigger(int /*arm*/) {}

bool CORVBinFileManager::Info_Enable_Record() { return false; }

CKZXCamera* CORVBinFileManager::GetXCamera() { return m_pBinFile; }
