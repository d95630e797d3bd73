// Export macros, and the language glue of the headers that C programs include too.
// Compiles as C (C99 and later) and as C++.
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

// The headers that C programs include too (this one, kzplatform_types.h,
// kzimage.h, kzimageops.h, kzconfig.h, kzcapture.h and kzsdk.h) say so in
// their second line, and the header test compiles them as C; whatever is C++
// in them stands behind __cplusplus. Their records are declared once for both
// languages:
//
//   typedef enum KZColorMode KZ_INT_ENUM { ... } KZColorMode;
//
// is an enumeration held in an int in C++ (enum KZColorMode : int) and the
// same enumerators in C, where an enumeration whose values fit an int is
// int-sized. KZ_RECORD_ASSERT checks a record's layout in C++ and C11, and in
// C99 through an array whose size turns negative when the check fails.
#ifdef __cplusplus
#define KZ_INT_ENUM : int
#define KZ_RECORD_ASSERT(condition, message) static_assert(condition, message)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define KZ_INT_ENUM
#define KZ_RECORD_ASSERT(condition, message) _Static_assert(condition, message)
#else
#define KZ_INT_ENUM
#define KZ_RECORD_ASSERT(condition, message) extern char kz_record_assert[(condition) ? 1 : -1]
#endif
