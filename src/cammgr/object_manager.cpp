// The manager base class: construction, the startup configuration, the BMP
// save and the error box.
#include "kzmanager.h"

#include "config_file_table_internal.h"
#include "object_manager_internal.h"

#include "kzfiles.h"
#include "kzplatform_ui.h"
#include "kzreader.h"
#include "kzsinks.h"

namespace {

constexpr const char* kBmpFilter = "Bmp Files (*.bmp)|*.bmp|All files (*.*)|*.*||";

}  // namespace

tagKZUCConfig CORVObjectManager::m_StartupConfig{};
CString CORVObjectManager::m_strStartupConfigFile;

void ShowError(const char* text) { KZ_ShowErrorBox(text, "Error"); }

// m_nManagerType and m_ColorMode belong to the derived constructors; they
// start defined so that nothing ever reads them indeterminate.
CORVObjectManager::CORVObjectManager(CKZEvent* sink)
    : m_nManagerType(0),
      m_Status(STATUS_IDLE),
      m_pEvent(sink != nullptr ? sink : DefaultEventSink::Instance()),
      m_ColorMode(KZ_COLOR_MODE_MONO),
      m_bEnableDisplay(true) {}

CORVObjectManager::~CORVObjectManager() = default;

void CORVObjectManager::File_Save_Bmp() {
    // Before the first displayed frame there is no bitmap to write.
    const tagKZPackedDIB& bitmap = m_ippl.get_ippl_context()->dib;
    if (bitmap.pixels == nullptr) {
        return;
    }
    CFileDialog dialog(FALSE, "bmp", nullptr, OFN_OVERWRITEPROMPT, kBmpFilter, nullptr);
    if (dialog.DoModal() != IDOK) {
        return;
    }
    if (KZ_SavePackedDIBAsBmp(&bitmap, dialog.GetPathName()) != KZ_SUCCESS) {
        ShowError("File write error.");
    }
}

KZColorMode CORVObjectManager::Info_ColorMode() { return m_ColorMode; }

bool CORVObjectManager::LoadStartupConfig() {
    const CString path = GetStartupConfigPath();
    if (KZU_ReadConfig(path, &m_StartupConfig, KZ_MODEL_NONE) != KZ_SUCCESS) {
        ShowError("Can't load startup config file: " + path);
        return false;
    }
    m_strStartupConfigFile = path;
    return true;
}

// The display thread writes derived white-balance gains into the source's
// profile under the camera-profile lock, so the copy and the store take it
// too; the pipeline takes it itself.
void CORVObjectManager::ChangeSourceSatFactor(float factor) {
    CKZXCamera* source = GetXCamera();
    if (source == nullptr) {
        return;
    }
    CKZImagingPipeline::lock_camera_profile();
    tagKZU_ImagingProfile profile = source->m_ImagingProfile;
    profile.saturationFactor = factor;
    source->SetImagingProfile(profile);
    CKZImagingPipeline::unlock_camera_profile();
    m_ippl.set_imaging_profile(profile);
}
