// The platform layer: stand-ins for the host-system services the SDK uses.
#pragma once

#include "kzplatform_file.h"
#include "kzplatform_mfc.h"
#include "kzplatform_sync.h"
#include "kzplatform_thread.h"
#include "kzplatform_types.h"
#include "kzplatform_ui.h"
