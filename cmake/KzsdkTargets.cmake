# Helpers that give every SDK library and test the same shape.

# The libraries' index and size arithmetic is where a narrowing conversion
# would corrupt a frame, so they are held to -Wconversion as well; tests and
# benchmarks convert counts to floating point for reports and are not.
add_library(kz_library_warnings INTERFACE)
target_compile_options(kz_library_warnings INTERFACE -Wconversion)

add_library(kz_warnings INTERFACE)
target_compile_options(kz_warnings INTERFACE
  -Wall -Wextra
  $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
  $<$<BOOL:${KZSDK_WERROR}>:-Werror>)

# kz_add_library(<name> [OUTPUT <file stem>] [PUBLIC <deps>...] [PRIVATE <deps>...])
#
# Builds every .cpp below the calling directory into an object library
# <name>_objects and a shared library <name> made from it. The shared library
# exports only what carries the module's export macro; tests that need a
# module's internal functions link <name>_objects instead. A folder without
# sources is an error, so that a library cannot drop out of the package
# unnoticed.
function(kz_add_library name)
  cmake_parse_arguments(ARG "" "OUTPUT" "PUBLIC;PRIVATE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    message(FATAL_ERROR "kz_add_library(${name}): no .cpp file below ${CMAKE_CURRENT_SOURCE_DIR}")
  endif()

  add_library(${name}_objects OBJECT ${sources})
  target_include_directories(${name}_objects PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
    $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}>)
  target_include_directories(${name}_objects PRIVATE ${PROJECT_SOURCE_DIR}/src/common)
  target_link_libraries(${name}_objects PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE} kz_warnings kz_library_warnings)

  add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objects>)
  add_library(kzsdk::${name} ALIAS ${name})
  if(ARG_OUTPUT)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT})
  endif()
  set_target_properties(${name} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    EXPORT_NAME ${name})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/kzsdk>)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  # The public link list again, for the library's pkg-config file.
  set_target_properties(${name} PROPERTIES KZSDK_PUBLIC_LINKS "${ARG_PUBLIC}")
  set_property(GLOBAL APPEND PROPERTY KZSDK_LIBRARIES ${name})
endfunction()
