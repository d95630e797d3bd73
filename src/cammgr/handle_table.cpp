// The camera handle table and its exported lookups.
#include "handle_table_internal.h"

// Zero-initialised before any load-time code runs: no entry registered.
CORVHandleTable kz::cammgr::g_HandleTable;

using kz::cammgr::g_HandleTable;

// The two ID ranges are packed end to end, so raw-file ID 1027 gives 1027 - 1024 + 16 = entry 19.
// IDs 16 to 1023 fall in the gap between them and give -1.
int CORVHandleTable::EntryOf(int id) {
    if (id >= 0 && id < KZ_CAMERA_ID_COUNT) {
        return id;
    }
    if (id >= KZ_BIN_FILE_ID_FIRST && id < KZ_BIN_FILE_ID_FIRST + KZ_BIN_FILE_ID_COUNT) {
        return id - KZ_BIN_FILE_ID_FIRST + KZ_CAMERA_ID_COUNT;
    }
    return -1;
}

int CORVHandleTable::AllocateID(int kind) const {
    if (kind == KIND_CAMERA) {
        // A full range is refused on its counter alone, without a scan, so the counter must stay
        // in step with m_Used.
        if (m_nCameraCount >= KZ_CAMERA_ID_COUNT) {
            return -1;
        }
        for (int id = 0; id < KZ_CAMERA_ID_COUNT; ++id) {
            if (m_Used[id] == 0) {
                return id;
            }
        }
    } else if (kind == KIND_BIN_FILE) {
        if (m_nBinFileCount >= KZ_BIN_FILE_ID_COUNT) {
            return -1;
        }
        for (int k = 0; k < KZ_BIN_FILE_ID_COUNT; ++k) {
            if (m_Used[KZ_CAMERA_ID_COUNT + k] == 0) {
                // Inverse of EntryOf: k = 3 is entry 19 and comes back as ID 1027.
                return KZ_BIN_FILE_ID_FIRST + k;
            }
        }
    }
    return -1;
}

bool CORVHandleTable::RegisterHandle(int id, CKZXCamera* object) {
    const int entry = EntryOf(id);
    if (entry < 0 || m_Used[entry] != 0) {
        return false;
    }
    m_Handle[entry] = object;
    m_Used[entry] = 1;
    // The conditional picks the counter itself, not a copy: entry 15 counts as a camera, entry 16
    // as a raw file.
    ++(entry < KZ_CAMERA_ID_COUNT ? m_nCameraCount : m_nBinFileCount);
    return true;
}

void CORVHandleTable::UnregisterHandle(int id) {
    const int entry = EntryOf(id);
    // Stops a repeated call from lowering the counter twice.
    if (entry < 0 || m_Used[entry] == 0) {
        return;
    }
    // Only the pointer is dropped; the object is not deleted here.
    m_Handle[entry] = nullptr;
    m_Used[entry] = 0;
    --(entry < KZ_CAMERA_ID_COUNT ? m_nCameraCount : m_nBinFileCount);
}

CKZXCamera* CORVHandleTable::GetHandle(int id) const {
    const int entry = EntryOf(id);
    // An object registered as null looks the same as an unregistered ID.
    return entry >= 0 && m_Used[entry] != 0 ? m_Handle[entry] : nullptr;
}

int KZUCM_GetNextAvailableCameraID() { return g_HandleTable.AllocateID(CORVHandleTable::KIND_CAMERA); }

CKZXCamera* KZUCM_GetCameraHandle(int id) { return g_HandleTable.GetHandle(id); }
