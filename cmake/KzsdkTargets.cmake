# Helpers that give every SDK library and test the same shape.

# The SDK's warnings: kz_warnings carries them to the tests, benchmarks and
# examples; src/ gives them to every target of its folders.
set(kz_warning_options
  -Wall -Wextra
  $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
  $<$<BOOL:${KZSDK_WERROR}>:-Werror>)
add_library(kz_warnings INTERFACE)
target_compile_options(kz_warnings INTERFACE ${kz_warning_options})

# kz_add_library(<name> [OUTPUT <file stem>] [PUBLIC <deps>...] [PRIVATE <deps>...])
#
# Called in src/<folder>: builds every .cpp below that folder into an object
# library <name>_objects and a shared library <name> made from it. The shared
# library exports only what carries the module's export macro; tests that
# need a module's internal functions link <name>_objects instead. The public
# headers of the library are include/<folder>/*.h: its header set, installed
# into include/kzsdk/ beside every other library's, and the include folder of
# whatever links it. Every library links the shared headers (kzsdk::shared).
# A folder without sources or without headers is an error, so that a library
# cannot drop out of the package, or ship without its headers, unnoticed.
function(kz_add_library name)
  cmake_parse_arguments(ARG "" "OUTPUT" "PUBLIC;PRIVATE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    message(FATAL_ERROR "kz_add_library(${name}): no .cpp file below ${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(header_dir ${PROJECT_SOURCE_DIR}/include/${folder})
  file(GLOB headers CONFIGURE_DEPENDS ${header_dir}/*.h)
  if(NOT headers)
    message(FATAL_ERROR "kz_add_library(${name}): no public header in ${header_dir}")
  endif()

  add_library(${name}_objects OBJECT ${sources})
  # The libraries are C++20; their headers promise C++17 (see src/).
  set_target_properties(${name}_objects PROPERTIES CXX_STANDARD 20)
  target_include_directories(${name}_objects PUBLIC
    $<BUILD_INTERFACE:${header_dir}>
    $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}>)
  target_include_directories(${name}_objects PRIVATE ${PROJECT_SOURCE_DIR}/src/common)
  target_link_libraries(${name}_objects PUBLIC kzsdk::shared ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  # The libraries' index and size arithmetic is where a narrowing conversion
  # would corrupt a frame, so they are held to -Wconversion as well; tests and
  # benchmarks convert counts to floating point for their reports and are not.
  target_compile_options(${name}_objects PRIVATE -Wconversion)

  add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objects>)
  add_library(kzsdk::${name} ALIAS ${name})
  if(ARG_OUTPUT)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT})
  endif()
  set_target_properties(${name} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    EXPORT_NAME ${name})
  target_sources(${name} PUBLIC FILE_SET HEADERS BASE_DIRS ${header_dir} FILES ${headers})
  # The header set gives the build tree's include folder and, to CMake 3.23
  # and later, the installed one; older CMake reads this.
  target_include_directories(${name} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/kzsdk>)
  target_link_libraries(${name} PUBLIC kzsdk::shared ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  # The public link list again, for the library's pkg-config file.
  set_target_properties(${name} PROPERTIES KZSDK_PUBLIC_LINKS "${ARG_PUBLIC}")
  set_property(GLOBAL APPEND PROPERTY KZSDK_LIBRARIES ${name})
endfunction()
