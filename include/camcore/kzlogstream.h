// The log stream: the process-wide stream that configuration lines go to.
#pragma once

#include "kzexport.h"
#include "kzimage.h"

#include <cstdio>

// The log stream is standard output until KZU_OpenLogFile succeeds and again
// after KZU_CloseLogFile. Open and close it only while nothing is being
// logged.

// The current log stream; never null.
KZ_CAMCORE_API FILE* KZU_GetLogFileHandle();
// Opens path for writing (truncating) as the log stream: 0, or -1 with
// standard output as the log stream. A log file opened before is closed.
KZ_CAMCORE_API KZResult KZU_OpenLogFile(const char* path);
// Closes a log file opened by KZU_OpenLogFile; the log stream is then
// standard output.
KZ_CAMCORE_API void KZU_CloseLogFile();
