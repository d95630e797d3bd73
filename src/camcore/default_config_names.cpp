// Names of the camera models.
#include "kzdefaultconfig.h"

CString KZU_GetCameraModelDescription(KZCameraModel model) {
    static const char* const kNames[] = {
        "KZLynxM", "KZLynxC", "KZKuduM", "KZKuduC", "KZIbexM", "KZIbexC", "KZVoleM", "KZVoleC",
        "KZMinkM", "KZMinkC", "KZOryxM", "KZOryxC", "KZZebuM", "KZZebuC", "KZTahrM", "KZTahrC",
    };
    const int number = static_cast<int>(model);
    if (number < 1 || number > static_cast<int>(sizeof kNames / sizeof kNames[0])) {
        return CString("KZGeneric");
    }
    return CString(kNames[number - 1]);
}
