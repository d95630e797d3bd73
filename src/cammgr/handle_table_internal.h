// The camera handle table: hands out camera and raw-file IDs and maps each
// registered ID to its camera object.
#pragma once

#include "kzhandles.h"

// One entry per ID: entries 0 to 15 for camera IDs 0 to 15, entries 16 to
// 271 for raw-file IDs 1024 to 1279. A plain aggregate, so that the
// process-wide instance is all zero before any code of the library runs and
// a test can build an empty table with `CORVHandleTable table{};`.
//
// Threading: no lock (see kzhandles.h); one thread creates and destroys
// cameras and raw files.
class CORVHandleTable {
public:
    enum Kind : int {
        KIND_CAMERA = 1,
        KIND_BIN_FILE = 2,
    };
    static constexpr int kEntries = KZ_CAMERA_ID_COUNT + KZ_BIN_FILE_ID_COUNT;

    // Kind 1: the lowest camera ID whose entry is free, or -1 when all 16
    // are registered. Kind 2: 1024 + the lowest free raw-file entry, or -1
    // when all 256 are registered. Any other kind: -1. Reserves nothing.
    int AllocateID(int kind) const;
    // Stores the object under a free ID of either range and counts it: true.
    // An ID that is registered already, or outside both ranges: false, and
    // nothing changes.
    bool RegisterHandle(int id, CKZXCamera* object);
    // Clears a registered ID of either range; any other ID is ignored.
    void UnregisterHandle(int id);
    // The object registered under the ID, or null.
    CKZXCamera* GetHandle(int id) const;

    // The entry of an ID, or -1 for an ID outside both ranges.
    static int EntryOf(int id);

    int m_nCameraCount;   // registered cameras, 0 to 16
    int m_nBinFileCount;  // registered raw files, 0 to 256
    CKZXCamera* m_Handle[kEntries];
    int m_Used[kEntries];  // nonzero where the entry is registered
};

// The library's one table, used by the managers and the KZUCM_ lookups.
namespace kz::cammgr {

extern CORVHandleTable g_HandleTable;

}  // namespace kz::cammgr
