# Installs every library with its header set, the shared headers and kzsdk.h,
# the kzsdk CMake package and a pkg-config file per library.
include(CMakePackageConfigHelpers)

get_property(kz_libraries GLOBAL PROPERTY KZSDK_LIBRARIES)
if(NOT kz_libraries)
  return()
endif()
set(kz_header_targets kzsdk_shared ${kz_libraries} kzsdk)

# Every header goes into the one folder include/kzsdk/, where programs
# include it by its name alone, as the SDK's own files do: two folders of
# include/ may not hold headers of the same name.
set(kz_header_names)
foreach(target IN LISTS kz_header_targets)
  get_target_property(headers ${target} HEADER_SET)
  foreach(header IN LISTS headers)
    get_filename_component(header_name ${header} NAME)
    if(header_name IN_LIST kz_header_names)
      message(FATAL_ERROR "${header}: another public header is named ${header_name}")
    endif()
    list(APPEND kz_header_names ${header_name})
  endforeach()
endforeach()

install(TARGETS ${kz_header_targets}
  EXPORT kzsdkTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kzsdk)

set(kz_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/kzsdk)
install(EXPORT kzsdkTargets NAMESPACE kzsdk:: DESTINATION ${kz_cmake_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/kzsdkConfig.cmake.in
  ${PROJECT_BINARY_DIR}/kzsdkConfig.cmake
  INSTALL_DESTINATION ${kz_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/kzsdkConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/kzsdkConfig.cmake
  ${PROJECT_BINARY_DIR}/kzsdkConfigVersion.cmake
  DESTINATION ${kz_cmake_dir})

# pkg-config: kzsdk-<library>.pc for every library, in pkgconfig/ beside the
# CMake package's folder. Requires names the libraries the library links
# publicly, as its CMake target does, so `pkg-config --cflags --libs
# kzsdk-capapi` brings the whole chain below libcapapi. The files locate the
# install from their own place (${pcfiledir}), so an install moved to
# another prefix (cmake --install --prefix) still finds itself.
set(kz_pkgconfig_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH kz_pc_to_prefix /kz-prefix/${kz_pkgconfig_dir} /kz-prefix)
string(REGEX REPLACE "/$" "" kz_pc_to_prefix "${kz_pc_to_prefix}")
foreach(kind IN ITEMS LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(kz_pc_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(kz_pc_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()

set(kz_pc_description_kzplatform "threads, events, locks, strings, files and dialogs")
set(kz_pc_description_primkit "image primitives: allocation, copies, colour twist, arithmetic")
set(kz_pc_description_pixkit "image records and the KZ_ image-processing functions")
set(kz_pc_description_usblink "the USB transport: a simulated bus with virtual cameras")
set(kz_pc_description_camcore "camera classes, model detection, capture job, raw-file camera, log stream")
set(kz_pc_description_pipecore "the imaging pipeline")
set(kz_pc_description_cammgr "camera and raw-file managers, configuration reader, handle tables")
set(kz_pc_description_capapi "the plain-function capture interface, usable from C")

foreach(library IN LISTS kz_libraries)
  get_target_property(links ${library} KZSDK_PUBLIC_LINKS)
  set(requires)
  set(extra_libs)
  foreach(link IN LISTS links)
    if(link STREQUAL "Threads::Threads")
      list(APPEND extra_libs -pthread)
    elseif(link IN_LIST kz_libraries)
      list(APPEND requires kzsdk-${link})
    else()
      message(FATAL_ERROR "kzsdk-${library}.pc: no pkg-config name for the link ${link}")
    endif()
  endforeach()
  if(requires)
    list(JOIN requires " " requires)
    set(requires "Requires: ${requires}\n")
  endif()
  list(PREPEND extra_libs "-l$<TARGET_LINKER_FILE_BASE_NAME:${library}>")
  list(JOIN extra_libs " " libs)
  if(NOT DEFINED kz_pc_description_${library})
    message(FATAL_ERROR "kzsdk-${library}.pc: no description; add kz_pc_description_${library}")
  endif()
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/pkgconfig/kzsdk-${library}.pc CONTENT
"prefix=\${pcfiledir}/${kz_pc_to_prefix}
libdir=${kz_pc_LIBDIR}
includedir=${kz_pc_INCLUDEDIR}

Name: kzsdk-${library}
Description: kzsdk camera SDK, lib${library}: ${kz_pc_description_${library}}
Version: ${PROJECT_VERSION}
${requires}Cflags: -I\${includedir}/kzsdk
Libs: -L\${libdir} ${libs}
")
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/kzsdk-${library}.pc DESTINATION ${kz_pkgconfig_dir})
endforeach()
