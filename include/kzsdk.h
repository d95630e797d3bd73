// The whole SDK: every public header.
// Compiles as C (C99 and later) and as C++: C sees the shared records and the capture interface.
#pragma once

#include "kzplatform_types.h"
#include "kzimage.h"
#include "kzimageops.h"
#include "kzconfig.h"
#include "kzcapture.h"

#ifdef __cplusplus
#include "kzplatform.h"
#include "primkit.h"
#include "usblink.h"
#include "usblink_families.h"
#include "usblink_sim.h"

#include "kzfiles.h"
#include "kzbayer.h"
#include "kzcolor.h"
#include "kzdeviant.h"
#include "kzbitreduction.h"
#include "kzblackreference.h"
#include "kzpixconv.h"
#include "kzvfe.h"

#include "kzlivetask.h"
#include "kzdualbuffer.h"
#include "kzdefaultconfig.h"
#include "kzlogstream.h"
#include "kzconfigdump.h"
#include "kzcamera.h"
#include "kzbinfile.h"
#include "kzusbcamera.h"
#include "kzusbmodels.h"
#include "kzcapturejob.h"

#include "kzpipeline.h"

#include "kzsinks.h"
#include "kzreader.h"
#include "kzhandles.h"
#include "kzmanager.h"
#endif
