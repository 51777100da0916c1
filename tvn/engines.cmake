# The engines of tvn/ draw nothing and return what happened; the windows do the drawing. An engine
# file, and every header it includes in turn, includes nothing from screen/. And every DOS call of
# TVN goes through its DOS call convention: only tvn/dos/dos_calls.cpp reaches the machine's DOS.
# Run by the build before TVN is compiled: cmake -DSOURCE_DIR=... -P tvn/engines.cmake
cmake_minimum_required(VERSION 3.20)

# The engine files: the engines' part of the program, the DOS calls, the listing (reader,
# pattern, sort), the tags, and every file named as an engine.
set(ENGINE_GLOBS
  tvn/app/core.h
  tvn/dos/dos_calls.h tvn/dos/dos_calls.cpp
  tvn/listing/*.h tvn/listing/*.cpp
  tvn/tag/tagging.h tvn/tag/tagging.cpp
  tvn/tree/map.h tvn/tree/map.cpp tvn/tree/node_name.cpp tvn/tree/log_file.h
  tvn/tree/log_file.cpp tvn/tree/log_file_io.cpp tvn/tree/scan.h tvn/tree/scan.cpp
  tvn/*/*engine*.h tvn/*/*engine*.cpp)

if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

set(faults "")
file(GLOB engines RELATIVE ${SOURCE_DIR} ${ENGINE_GLOBS})
foreach(engine ${engines})
  # Every file the engine includes in turn, with the file that included it.
  set(queue ${engine})
  set(seen ${engine})
  while(queue)
    list(POP_FRONT queue file)
    file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^#include \"")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
      if(header MATCHES "^screen/")
        list(APPEND faults "${engine}: ${file} includes ${header}")
      elseif(EXISTS ${SOURCE_DIR}/${header} AND NOT header IN_LIST seen)
        list(APPEND seen ${header})
        list(APPEND queue ${header})
      endif()
    endforeach()
  endwhile()
endforeach()

file(GLOB_RECURSE tvn_sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/tvn/*.h ${SOURCE_DIR}/tvn/*.cpp)
foreach(file ${tvn_sources})
  if(file STREQUAL "tvn/dos/dos_calls.cpp")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} calls REGEX "\\.dos\\(\\)")
  if(calls)
    list(APPEND faults "${file}: calls the machine's DOS itself, not through tvn/dos/dos_calls.h")
  endif()
endforeach()

if(faults)
  list(REMOVE_DUPLICATES faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "tvn/ engines draw, or DOS calls bypass the convention:\n  ${text}")
endif()
