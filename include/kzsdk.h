// The whole SDK: every public header, grouped by owner.
// Compiles as C (C99 and later) and as C++: C sees the records, pixkit's image operations and the capture interface.
#pragma once

// Shared by the libraries: records, image records and result codes, the double buffer, the event sink, the live task.
#include "kzconfig.h"
#include "kzexport.h"
#include "kzimage.h"
#ifdef __cplusplus
#include "kzdualbuffer.h"
#include "kzlivetask.h"
#endif

// libkzplatform: host-system value types, strings, locks, events, threads, files and dialogs.
#include "kzplatform_types.h"
#ifdef __cplusplus
#include "kzplatform.h"
#endif

#ifdef __cplusplus
// libprimkit: image primitives.
#include "primkit.h"

// libusblink: the USB transport and its simulated bus.
#include "usblink.h"
#include "usblink_families.h"
#include "usblink_sim.h"
#endif

// libpixkit: image operations, files, demosaic, colour, deviant pixels, levels and the synchronous display path.
#include "kzimageops.h"
#ifdef __cplusplus
#include "kzbayer.h"
#include "kzbitreduction.h"
#include "kzblackreference.h"
#include "kzcolor.h"
#include "kzdeviant.h"
#include "kzfiles.h"
#include "kzpixconv.h"
#include "kzvfe.h"

// libcamcore: cameras, models, the capture job, the raw-file camera, the log stream and the dumps.
#include "kzbinfile.h"
#include "kzcamera.h"
#include "kzcapturejob.h"
#include "kzconfigdump.h"
#include "kzdefaultconfig.h"
#include "kzlogstream.h"
#include "kzusbcamera.h"
#include "kzusbmodels.h"

// libpipecore: the imaging pipeline.
#include "kzpipeline.h"

// libcammgr: managers, the configuration reader, handle tables and event sinks.
#include "kzhandles.h"
#include "kzmanager.h"
#include "kzreader.h"
#include "kzsinks.h"
#endif

// libcapapi: the capture interface.
#include "kzcapture.h"
