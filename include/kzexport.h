// Export macros: the SDK's libraries are built with hidden visibility and
// publish only what carries the macro of their module.
#pragma once

#define KZ_EXPORT_DEFAULT __attribute__((visibility("default")))

#define KZ_PLATFORM_API KZ_EXPORT_DEFAULT
#define KZ_PRIMKIT_API KZ_EXPORT_DEFAULT
#define KZ_PIXKIT_API KZ_EXPORT_DEFAULT
#define KZ_USBLINK_API KZ_EXPORT_DEFAULT
#define KZ_CAMCORE_API KZ_EXPORT_DEFAULT
#define KZ_PIPECORE_API KZ_EXPORT_DEFAULT
#define KZ_CAMMGR_API KZ_EXPORT_DEFAULT
#define KZ_CAPAPI_API KZ_EXPORT_DEFAULT
