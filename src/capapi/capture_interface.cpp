// The capture interface: one camera manager per open capture, kept in a table under the capture's camera ID.
#include "kzcapture.h"

#include "kzhandles.h"
#include "kzimageops.h"
#include "kzmanager.h"
#include "kzpipeline.h"
#include "kzreader.h"
#include "kzusbcamera.h"

#include <memory>
#include <new>

namespace {

// The manager of every open capture, under its camera ID; null where no
// capture is open. No lock: the interface is called from one thread at a
// time.
CORVCamManager* CaptureManagerTable[KZ_CAMERA_ID_COUNT] = {};

// The manager of the block's capture, or null when it is not open.
CORVCamManager* open_capture(const tagKZCaptureBlock* block) {
    if (block == nullptr || block->nCameraID < 0 || block->nCameraID >= KZ_CAMERA_ID_COUNT) return nullptr;
    return CaptureManagerTable[block->nCameraID];
}

// The callers are C programs, which no exception may reach: anything thrown
// below (an allocation that fails) becomes KZ_FAILURE.
template <typename Body>
KZResult guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return KZ_FAILURE;
    }
}

// KZ_CopyMonoImage copies the source's width by the destination's height and
// trusts both to cover it; the block's images are the caller's records, so a
// copy happens only between images of one size that both hold pixels. A
// depth mismatch keeps its own code.
KZResult copy_frame(const tagKZMonoImage& source, tagKZMonoImage& destination) {
    if (source.bitDepth == destination.bitDepth &&
        (source.data == nullptr || destination.data == nullptr || source.width != destination.width ||
         source.height != destination.height)) {
        return KZ_FAILURE;
    }
    return KZ_CopyMonoImage(&source, &destination);
}

// Holds the lock of the camera profiles for a scope: the pipeline's colour
// stage writes its white-balance gains into the camera's active profile.
class CameraProfileLock {
public:
    CameraProfileLock() { CKZImagingPipeline::lock_camera_profile(); }
    ~CameraProfileLock() { CKZImagingPipeline::unlock_camera_profile(); }
    CameraProfileLock(const CameraProfileLock&) = delete;
    CameraProfileLock& operator=(const CameraProfileLock&) = delete;
};

void free_image(tagKZMonoImage& image) {
    if (image.data == nullptr) return;
    KZ_FreeMonoImage(&image);
    image.data = nullptr;
}

}  // namespace

KZResult KZ_BeginCapture(const tagKZUCConfig* config, tagKZCaptureBlock* block) {
    if (block == nullptr) return KZ_FAILURE;
    return guarded([&]() -> KZResult {
        block->nCameraID = KZUCM_GetNextAvailableCameraID();
        if (block->nCameraID < 0) return KZ_ERR_NO_CAMERA_ID;
        const int id = block->nCameraID;
        // A manager still entered under a free ID is released before the new
        // camera opens: its Close would shut the bus index the new camera
        // shares with it.
        delete CaptureManagerTable[id];
        CaptureManagerTable[id] = nullptr;

        // Deleted on every way out until the table holds it.
        std::unique_ptr<CORVCamManager> created(new (std::nothrow) CORVCamManager());
        if (created == nullptr) return KZ_FAILURE;
        // Takes the same lowest free ID, now registered for the camera.
        if (created->CreateCamera(true, nullptr, config) != id) return KZ_FAILURE;
        CORVCamManager* manager = created.release();
        CaptureManagerTable[id] = manager;

        // The pipeline holds frames as the capture path delivers them, at the
        // snap size; the block's images take that size, so that the copies
        // pair every sample with its own.
        const CKZXCamera* camera = manager->GetXCamera();
        const tagKZSize frame = camera->GetSnapSize();
        const int depth = camera->GetCameraConfig().bitDepth;
        block->imgLastBin = tagKZMonoImage{frame.cx, frame.cy, 0, depth, nullptr};
        block->imgBlackReference = block->imgLastBin;
        const KZResult allocated = KZ_AllocMonoImage(&block->imgLastBin);
        if (allocated != KZ_SUCCESS) return allocated;
        return KZ_AllocMonoImage(&block->imgBlackReference);
    });
}

KZResult KZ_EndCapture(tagKZCaptureBlock* block) {
    CORVCamManager* manager = open_capture(block);
    if (manager == nullptr) return KZ_ERR_NO_CAMERA_ID;
    return guarded([&]() -> KZResult {
        CaptureManagerTable[block->nCameraID] = nullptr;
        manager->DestroyObject();
        delete manager;
        free_image(block->imgLastBin);
        free_image(block->imgBlackReference);
        return KZ_SUCCESS;
    });
}

KZResult KZ_CaptureDIB(tagKZCaptureBlock* block) {
    CORVCamManager* manager = open_capture(block);
    if (manager == nullptr) return KZ_ERR_NO_CAMERA_ID;
    return guarded([&]() -> KZResult {
        const KZResult snapped = manager->Ctrl_Snap();
        if (snapped != KZ_SUCCESS) return snapped;
        block->dib = manager->get_ippl()->get_ippl_context()->dib;
        return block->dib.pixels != nullptr ? KZ_SUCCESS : KZ_FAILURE;
    });
}

KZResult KZ_GetImagingProfile(tagKZCaptureBlock* block, tagKZU_ImagingProfile* profile) {
    CORVCamManager* manager = open_capture(block);
    if (manager == nullptr) return KZ_ERR_NO_CAMERA_ID;
    if (profile == nullptr) return KZ_FAILURE;
    const CameraProfileLock lock;
    *profile = manager->GetXCamera()->GetImagingProfile();
    return KZ_SUCCESS;
}

KZResult KZ_SetImagingProfile(tagKZCaptureBlock* block, const tagKZU_ImagingProfile* profile) {
    CORVCamManager* manager = open_capture(block);
    if (manager == nullptr) return KZ_ERR_NO_CAMERA_ID;
    if (profile == nullptr) return KZ_FAILURE;
    return guarded([&]() -> KZResult {
        {
            const CameraProfileLock lock;
            manager->GetXCamera()->SetImagingProfile(*profile);
        }
        // The pipeline takes the same lock itself.
        manager->get_ippl()->set_imaging_profile(*profile);
        return KZ_SUCCESS;
    });
}

KZResult KZ_CaptureBlackReferenceImage(tagKZCaptureBlock* block) {
    CORVCamManager* manager = open_capture(block);
    if (manager == nullptr) return KZ_ERR_NO_CAMERA_ID;
    return guarded([&]() -> KZResult {
        manager->Op_Grab_BlackReference();
        manager->Op_Enable_BlackReference(block->bApplyBlackReference != 0);
        return KZ_SUCCESS;
    });
}

KZResult KZ_GetCapturedBlackReferenceImage(tagKZCaptureBlock* block) {
    CORVCamManager* manager = open_capture(block);
    if (manager == nullptr) return KZ_ERR_NO_CAMERA_ID;
    return copy_frame(manager->get_ippl()->get_ippl_context()->imgBlackReference, block->imgBlackReference);
}

KZResult KZ_LoadBlackReferenceImageFromFile(int /*unused*/) { return KZ_NOT_SUPPORTED; }

KZResult KZ_GetLastCapturedBinImage(tagKZCaptureBlock* block) {
    CORVCamManager* manager = open_capture(block);
    if (manager == nullptr) return KZ_ERR_NO_CAMERA_ID;
    CKZImagingPipeline* pipeline = manager->get_ippl();
    pipeline->Pause_Live();
    const KZResult copied = copy_frame(pipeline->get_ippl_context()->imgRaw, block->imgLastBin);
    pipeline->Resume_Live();
    return copied;
}

KZResult KZ_DetectCameraModel(int index, KZCameraModel* model) {
    if (model == nullptr) return KZ_FAILURE;
    // The texts are not handed out; detection writes 16 bytes of each.
    BYTE serial[32] = {};
    BYTE firmware[32] = {};
    return guarded([&]() { return CKZUSB0000::DetectModel(index, *model, serial, firmware); });
}

KZResult KZ_ReadConfig(const char* path, tagKZUCConfig* config, KZCameraModel model) {
    return guarded([&]() { return KZU_ReadConfig(path, config, model); });
}
