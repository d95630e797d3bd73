// The configuration file reader.
#pragma once

#include "kzconfig.h"
#include "kzexport.h"
#include "kzimage.h"

// Reads the sectioned configuration file at path into config for a camera of
// the given model. The whole record is first set to the defaults of that
// model (so it is complete even on failure), then the sections of the file
// are applied in file order and the result is written to the log stream.
// Returns 0; KZ_ERR_FILE (-51) when path is null or empty or the file cannot
// be opened; KZ_ERR_CONFIG_EMPTY (-52) when the file yields no section; and
// KZ_FAILURE when config is null.
KZ_CAMMGR_API KZResult KZU_ReadConfig(const char* path, tagKZUCConfig* config, KZCameraModel model);
