# The layers of pc/, from the bottom up. A file may include a header of its own layer or of a
# layer below it, never one above, and nothing of the programs (screen/, tvn/, config/). The two
# kinds of drive, host/ and image/, do not include each other. Run by the build before the
# libraries are compiled: cmake -DSOURCE_DIR=... -P pc/layers.cmake
cmake_minimum_required(VERSION 3.20)
set(LAYERS base bios drives dos frontend machine)

# Includes that still run the wrong way, as "including-file>included-file".
set(KNOWN_WRONG_WAY
  pc/dos/dos.cpp>pc/machine.h
  pc/dos/exec.cpp>pc/machine.h
  pc/dos/exec.cpp>pc/machine_join.h
  pc/dos/files.cpp>pc/machine.h
  pc/dos/memory.cpp>pc/machine.h
  pc/dos/search.cpp>pc/machine.h)

if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

# The layer of a path below pc/, and for drives its kind (host, image or the shared part).
function(layer_of path out_layer out_kind)
  set(kind "")
  if(path MATCHES "^pc/(base|bios|drives|dos|frontend)/")
    set(layer ${CMAKE_MATCH_1})
    if(path MATCHES "^pc/drives/(host|image)/")
      set(kind ${CMAKE_MATCH_1})
    endif()
  elseif(path MATCHES "^pc/[^/]+$")
    set(layer machine)
  else()
    set(layer "")
  endif()
  set(${out_layer} ${layer} PARENT_SCOPE)
  set(${out_kind} ${kind} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/pc/*.h ${SOURCE_DIR}/pc/*.cpp)
set(faults "")
foreach(file ${sources})
  layer_of(${file} layer kind)
  if(layer STREQUAL "")
    list(APPEND faults "${file}: not in a layer folder")
    continue()
  endif()
  list(FIND LAYERS ${layer} rank)
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^#include \"")
  foreach(line ${includes})
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
    if(NOT header MATCHES "^pc/")
      list(APPEND faults "${file}: includes ${header}, which is not part of pc/")
      continue()
    endif()
    set(pair "${file}>${header}")
    if(pair IN_LIST KNOWN_WRONG_WAY)
      continue()
    endif()
    layer_of(${header} header_layer header_kind)
    list(FIND LAYERS "${header_layer}" header_rank)
    if(header_rank GREATER rank)
      list(APPEND faults "${file} (${layer}): includes ${header} of the ${header_layer} layer above it")
    elseif(kind AND header_kind AND NOT kind STREQUAL header_kind)
      list(APPEND faults "${file}: a ${kind} drive file includes ${header} of the ${header_kind} drive")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "pc/ layers run the wrong way:\n  ${text}")
endif()
