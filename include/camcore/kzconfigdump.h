// Configuration dumps: a camera's configuration records, written to a stream line by line.
#pragma once

#include "kzconfig.h"
#include "kzexport.h"

#include <cstdio>

// One line per member or member group, each written by one formatted write,
// then the stream is flushed. A null stream writes nothing; write errors are
// ignored.
KZ_CAMCORE_API void KZU_PrintTopLevelConfig(const tagKZUCConfig& config, FILE* stream);
KZ_CAMCORE_API void KZU_PrintCameraConfig(const tagKZU_CameraConfig& config, FILE* stream);
KZ_CAMCORE_API void KZU_PrintImagingConfig(const tagKZU_ImagingConfig& config, FILE* stream);
KZ_CAMCORE_API void KZU_PrintRunStatus(const tagKZU_RunStatus& status, FILE* stream);
KZ_CAMCORE_API void KZU_PrintImagingProfile(const tagKZU_ImagingProfile& profile, FILE* stream);
