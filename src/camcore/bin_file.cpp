// The raw-file camera.
#include "kzbinfile.h"

#include "dual_buffer_handover.h"
#include "frame_size.h"
#include "kzdualbuffer.h"
#include "kzfiles.h"

// Serves a raw image file as a camera by reading it into the first buffer of a dual buffer that
// Init receives. Init must run before Load, since it sets the frame's size, depth and target
// buffer. Load stores the path and Reload reads it again; both go through LoadIntoBuffer.
CBinFile::CBinFile() : m_Image{}, m_pDualBuffer(nullptr) { m_nCameraID = -1; }

CBinFile::~CBinFile() = default;

KZResult CBinFile::Create(int cameraId) {
    m_nCameraID = cameraId;
    return KZ_SUCCESS;
}

KZResult CBinFile::Init(const tagKZUCConfig& config, CVFEDualBuffer* dualBuffer) {
    SetConfig(config);
    m_pDualBuffer = dualBuffer;
    m_Image.width = config.cameraConfig.width;
    m_Image.height = config.cameraConfig.height;
    m_Image.bitDepth = config.cameraConfig.bitDepth;
    m_Image.data = dualBuffer != nullptr ? dualBuffer->m_pBuffer[0] : nullptr;
    m_SnapSize = {config.cameraConfig.width, config.cameraConfig.height};
    return KZ_SUCCESS;
}

KZResult CBinFile::Load(const char* path) {
    m_strPath = path;
    return LoadIntoBuffer();
}

KZResult CBinFile::Reload() {
    // While the refresh flag is set, the file is not read again and the buffer stays as it is.
    if (m_pDualBuffer != nullptr && m_pDualBuffer->m_bRefresh) {
        return KZ_SUCCESS;
    }
    return LoadIntoBuffer();
}

CSize CBinFile::GetImageSize() const { return CSize(m_Image.width, m_Image.height); }

// The frame is marked loaded whether or not the load succeeded, so that a
// snap after a failed load still runs on whatever the buffer holds.
KZResult CBinFile::LoadIntoBuffer() {
    CVFEDualBuffer* buffer = m_pDualBuffer;
    if (buffer == nullptr || buffer->m_nFrameBytes <= 0 || m_Image.data == nullptr) {
        return KZ_FAILURE;
    }
    // Sizes come from the configuration, so a frame larger than the buffer is refused before the
    // file is read. This return and the one above leave the buffer unmarked.
    if (m_Image.width < 0 || m_Image.height < 0 ||
        kz::frame_bytes(m_Image.width, m_Image.height, m_Image.bitDepth) > buffer->m_nFrameBytes) {
        return KZ_FAILURE;
    }
    const KZResult result = KZ_LoadBinFile(m_strPath, &m_Image);
    kz::handover::mark_loaded_into_first(*buffer);
    return result;
}
