// Camera handle table, configuration-file table and the active manager.
#pragma once

#include "kzconfig.h"
#include "kzexport.h"

class CKZXCamera;
class CORVObjectManager;

// The two ranges of camera IDs. A USB camera's ID is also its index on the
// USB transport; a replayed raw file takes an ID of its own range.
enum : int {
    KZ_CAMERA_ID_COUNT = 16,      // USB cameras: IDs 0 to 15
    KZ_BIN_FILE_ID_FIRST = 1024,  // replayed raw files: IDs 1024 to 1279
    KZ_BIN_FILE_ID_COUNT = 256,
};

// Lookups in the process-wide handle table. The managers register the
// objects they create and unregister them before deleting them; the table
// never owns an object.
//
// Threading: the table has no lock. Cameras and raw files are created and
// destroyed from one application thread; a lookup from another thread while
// that thread registers or unregisters is not supported.

// The lowest camera ID from 0 to 15 under which no camera is registered, or
// -1 when all 16 are. Reserves nothing: the ID is taken only when a camera
// is registered under it.
KZ_CAMMGR_API int KZUCM_GetNextAvailableCameraID();

// The object registered under a camera ID (0 to 15) or a raw-file ID (1024
// to 1279); null for an ID under which nothing is registered and for any
// other ID.
KZ_CAMMGR_API CKZXCamera* KZUCM_GetCameraHandle(int id);

// The configuration file of a camera model: "<folder>/Settings/<file>",
// where <folder> is the process's current directory when the library was
// loaded; model 0 names the startup file "startup.cfg". An empty string for
// a model outside 0 to 16. The text belongs to the library and stays valid
// and unchanged until the library is unloaded; any thread may call this.
KZ_CAMMGR_API const char* KZUCM_GetConfigFile(KZCameraModel model);

// The active manager: one process-wide pointer that an application sets to
// mark one of its managers. The pointer does not keep the manager alive and
// nothing in the SDK reads it. Any thread may call these three functions;
// each reads or writes the pointer under one process-wide lock.
KZ_CAMMGR_API void ORV_SetActiveObjectManager(CORVObjectManager* manager);
// The pointer becomes null.
KZ_CAMMGR_API void ORV_UnsetActiveObjectManager();
// Null until a manager is set and after ORV_UnsetActiveObjectManager.
KZ_CAMMGR_API CORVObjectManager* ORV_GetActiveObjectManager();
