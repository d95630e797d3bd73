// The whole SDK: every public header.
#pragma once

#include "kzplatform.h"
#include "primkit.h"
#include "usblink.h"
#include "usblink_families.h"
#include "usblink_sim.h"

#include "kzimage.h"
#include "kzfiles.h"
#include "kzbayer.h"
#include "kzcolor.h"
#include "kzdeviant.h"
#include "kzpixconv.h"
#include "kzvfe.h"

#include "kzconfig.h"
#include "kzlivetask.h"
#include "kzdualbuffer.h"
#include "kzdefaultconfig.h"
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
