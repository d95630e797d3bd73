# Script mode: install BUILD_DIR into WORK_DIR/prefix, then build the consumer
# programs with nothing but the compiler and `pkg-config --cflags --libs`
# against the installed .pc files, and run them: the C program against
# kzsdk-capapi alone, the C++ one against every library.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
set(libdir ${prefix}/${LIBDIR})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}")
  endif()
endfunction()

# The flags pkg-config gives for the packages, as a list.
function(pkg_flags out)
  execute_process(COMMAND ${PKG_CONFIG} --cflags --libs ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pkg-config --cflags --libs ${ARGN} failed (${rc})")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
set(ENV{PKG_CONFIG_PATH} ${libdir}/pkgconfig)
set(ENV{PKG_CONFIG_LIBDIR} ${libdir}/pkgconfig)

# kzsdk-capapi brings the libraries below it through its Requires.
pkg_flags(capapi_flags kzsdk-capapi)
foreach(library IN ITEMS capapi cammgr camcore pipecore pixkit primkit usblink kzplatform)
  if(NOT "-l${library}" IN_LIST capapi_flags)
    message(FATAL_ERROR "pkg-config --libs kzsdk-capapi lacks -l${library}: ${capapi_flags}")
  endif()
endforeach()
separate_arguments(c_flags UNIX_COMMAND "${C_FLAGS}")
run(${C_COMPILER} ${c_flags} -std=c99 -Wall -Wextra -Werror -pedantic ${CONSUMER_SOURCE}/capture.c
    ${capapi_flags} -Wl,-rpath,${libdir} -o ${WORK_DIR}/consumer_c)
run(${WORK_DIR}/consumer_c)

pkg_flags(all_flags kzsdk-kzplatform kzsdk-primkit kzsdk-pixkit kzsdk-usblink kzsdk-camcore kzsdk-pipecore
  kzsdk-cammgr kzsdk-capapi)
separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
run(${CXX_COMPILER} ${cxx_flags} -std=c++17 ${CONSUMER_SOURCE}/main.cpp ${all_flags} -Wl,-rpath,${libdir}
    -o ${WORK_DIR}/consumer)
run(${WORK_DIR}/consumer)
