// The raw-file camera: replays a raw frame file through the double buffer.
#pragma once

#include "kzcamera.h"
#include "kzexport.h"
#include "kzimage.h"
#include "kzplatform_mfc.h"

class CVFEDualBuffer;

// Stands in for a camera when a raw frame file is replayed: loads the file
// into buffer 0 of the double buffer and flags it as a new frame, so that the
// pipeline's next fetch takes it exactly like a captured frame.
//
// Threading: runs in the caller's thread only. It writes the double buffer's
// flag and index without its lock, which is sound only because the raw-file
// manager runs no capture or display thread on that double buffer.
class KZ_CAMCORE_API CBinFile : public CKZXCamera {
public:
    CBinFile();
    CBinFile(const CBinFile&) = default;
    CBinFile& operator=(const CBinFile&) = default;
    ~CBinFile() override;

    // Takes the raw-file ID the manager allocated.
    KZResult Create(int cameraId);
    // Stores the configuration and binds the double buffer, which must have
    // been set up for the camera configuration's width, height and depth.
    KZResult Init(const tagKZUCConfig& config, CVFEDualBuffer* dualBuffer);
    // Remembers the path, loads the file into buffer 0 and flags it for the
    // next fetch. Returns the load's result; KZ_FAILURE without a usable
    // double buffer.
    KZResult Load(const char* path);
    // Loads the remembered path again once the last frame has been fetched;
    // returns 0 while it has not, and otherwise the load's result.
    KZResult Reload();
    CSize GetImageSize() const;

    CString m_strPath;
    tagKZMonoImage m_Image;
    CVFEDualBuffer* m_pDualBuffer;

private:
    KZResult LoadIntoBuffer();
};
