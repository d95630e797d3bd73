// The active manager: one process-wide pointer under its own lock.
#include "kzhandles.h"

#include "kzplatform_sync.h"

namespace {

// Guards g_pActiveManager, and only that: no other lock is taken while it is
// held, and it does not keep the manager alive.
CCriticalSection g_ActiveManagerLock;
CORVObjectManager* g_pActiveManager = nullptr;

}  // namespace

void ORV_SetActiveObjectManager(CORVObjectManager* manager) {
    CScopedLock lock(g_ActiveManagerLock);
    g_pActiveManager = manager;
}

void ORV_UnsetActiveObjectManager() {
    CScopedLock lock(g_ActiveManagerLock);
    g_pActiveManager = nullptr;
}

CORVObjectManager* ORV_GetActiveObjectManager() {
    CScopedLock lock(g_ActiveManagerLock);
    return g_pActiveManager;
}
