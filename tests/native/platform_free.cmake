# The platform-free units (no Windows header) and the unit tests that cover
# them. tests/native builds them with the address and undefined-behaviour
# sanitizers, tests/fuzz with libFuzzer.
#
# The list is derived, not kept by hand: a unit (x.h with x.cpp, in a layer's
# folder) is platform-free when its header's opening comment, the lines before
# "#pragma once", says "Platform-free"; its tests are tests/unit/test_x.cpp when
# that file exists. A unit so marked that needs a Windows header fails the
# native build. The skin's scales (generated/controls/skin_scales.h, made from
# controls/skin.table) are generated into this build's own folder.
get_filename_component(DV_ROOT ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)

set(DV_PLATFORM_FREE_SOURCES)
set(DV_PLATFORM_FREE_TESTS)
file(GLOB_RECURSE dv_headers LIST_DIRECTORIES false RELATIVE ${DV_ROOT}
  ${DV_ROOT}/base/*.h ${DV_ROOT}/manifest/*.h ${DV_ROOT}/engine/*.h ${DV_ROOT}/winui/*.h
  ${DV_ROOT}/controls/*.h ${DV_ROOT}/startup/*.h ${DV_ROOT}/wizard/*.h)
list(SORT dv_headers)
foreach(header ${dv_headers})
  string(REGEX REPLACE "\\.h$" "" unit ${header})
  if(NOT EXISTS ${DV_ROOT}/${unit}.cpp)
    continue()
  endif()
  file(READ ${DV_ROOT}/${header} text)
  string(FIND "${text}" "#pragma once" end)
  if(end LESS 0)
    continue()
  endif()
  string(SUBSTRING "${text}" 0 ${end} opening)
  string(TOLOWER "${opening}" opening)
  if(NOT opening MATCHES "platform-free")
    continue()
  endif()
  list(APPEND DV_PLATFORM_FREE_SOURCES ${DV_ROOT}/${unit}.cpp)
  get_filename_component(name ${unit} NAME)
  if(EXISTS ${DV_ROOT}/tests/unit/test_${name}.cpp)
    list(APPEND DV_PLATFORM_FREE_TESTS ${DV_ROOT}/tests/unit/test_${name}.cpp)
  endif()
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${dv_headers})
list(LENGTH DV_PLATFORM_FREE_SOURCES dv_count)
message(STATUS "platform-free units: ${dv_count}")

find_program(DV_PYTHON3 python3 REQUIRED)
execute_process(
  COMMAND ${DV_PYTHON3} ${DV_ROOT}/tools/gen_layout.py ${DV_ROOT}/controls/skin.table -
          ${CMAKE_BINARY_DIR}/generated
  RESULT_VARIABLE dv_generated)
if(NOT dv_generated EQUAL 0)
  message(FATAL_ERROR "tools/gen_layout.py failed on controls/skin.table")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${DV_ROOT}/controls/skin.table ${DV_ROOT}/tools/gen_layout.py ${DV_ROOT}/tools/skin/table.py)
include_directories(${CMAKE_BINARY_DIR})
