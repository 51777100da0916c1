# Wrong-way includes of every form, each added to a scratch copy of the source tree in turn: the
# layer check must refuse each with the fault it names, and pass the tree as it is. Then scratch
# files compiled with one library's include roots: the compiler must refuse a header of a layer
# above and accept one of its own.
cmake_minimum_required(VERSION 3.20)

file(REMOVE_RECURSE ${SCRATCH})
foreach(folder pc config screen help tvn tvcolor tvstart tools dist)
  file(COPY ${SOURCE_DIR}/${folder} DESTINATION ${SCRATCH})
endforeach()

function(check_tree expect_fault)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SCRATCH}
                          -P ${SOURCE_DIR}/cmake/layers.cmake
                  RESULT_VARIABLE status ERROR_VARIABLE output OUTPUT_QUIET)
  set(check_status ${status} PARENT_SCOPE)
  set(check_output "${output}" PARENT_SCOPE)
endfunction()

set(failures "")
check_tree(x)
if(NOT check_status EQUAL 0)
  list(APPEND failures "the tree as it is fails the check:\n${check_output}")
endif()

# file | line added | a part of the fault expected
set(cases
  "pc/base/bytes.h|#include \"pc/dos/dos.h\"|pc/dos/dos.h of the dos layer above it"
  "pc/base/bytes.h|#include <pc/dos/dos.h>|pc/dos/dos.h of the dos layer above it"
  "pc/base/bytes.h|#  include \"pc/dos/dos.h\"|pc/dos/dos.h of the dos layer above it"
  "pc/base/bytes.h|#include \"pc/base/../dos/dos.h\"|pc/dos/dos.h of the dos layer above it"
  "pc/bios/video.h|#include \"../dos/dos.h\"|pc/dos/dos.h of the dos layer above it"
  "pc/drives/drive.h|#include \"host/host_drive.h\"|pc/drives/host/host_drive.h of the host layer above it"
  "pc/drives/host/host_file.h|#include \"pc/drives/image/fat_file.h\"|of the image layer beside it"
  "pc/dos/dos.h|#include \"screen/display.h\"|not part of pc/"
  "tools/tvnflag.cpp|#include \"tvn/app/core.h\"|tools/ includes tvn/app/core.h of tvn/"
  "screen/display.h|#include \"tvn/app/core.h\"|screen/ includes tvn/app/core.h of tvn/"
  "config/config_block.h|#include \"screen/display.h\"|config/ includes screen/display.h"
  "tvstart/main.cpp|#include \"tvn/app/core.h\"|tvstart/ includes tvn/app/core.h of tvn/"
  "screen/edit_buffer.h|#include \"tvstart/program.h\"|screen/ includes tvstart/program.h of tvstart/"
  "tvcolor/run.cpp|#include \"tvstart/screen.h\"|tvcolor/ includes tvstart/screen.h of tvstart/"
  "tvn/listing/reader.cpp|#include \"screen/display.h\"|an engine, but tvn/listing/reader.cpp includes screen/display.h"
  "tvn/listing/reader.h|#include \"tvn/tree/map_window.h\"|an engine, but tvn/tree/map_window.h includes screen/"
  "tvn/window/moves.cpp|auto& d = m->dos()|calls the machine's DOS itself"
  "tvn/window/moves.cpp|auto& d = m . dos ()|calls the machine's DOS itself")
foreach(entry ${cases})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 file)
  list(GET parts 1 line)
  list(GET parts 2 expected)
  file(READ ${SCRATCH}/${file} original)
  file(APPEND ${SCRATCH}/${file} "\n${line}\n")
  check_tree(x)
  file(WRITE ${SCRATCH}/${file} "${original}")
  string(FIND "${check_output}" "${expected}" at)
  if(check_status EQUAL 0 OR at EQUAL -1)
    list(APPEND failures "${file} with `${line}`: expected a fault with '${expected}', got:\n${check_output}")
  endif()
endforeach()

# A listed engine that does not exist.
file(RENAME ${SCRATCH}/tvn/tree/scan.cpp ${SCRATCH}/tvn/tree/scan_drive.cpp)
check_tree(x)
file(RENAME ${SCRATCH}/tvn/tree/scan_drive.cpp ${SCRATCH}/tvn/tree/scan.cpp)
string(FIND "${check_output}" "the engine tvn/tree/scan.cpp does not exist" at)
if(check_status EQUAL 0 OR at EQUAL -1)
  list(APPEND failures "a renamed engine is not seen:\n${check_output}")
endif()

# The compiler: a scratch file with the include roots a library sees, in a folder of its own (a
# quoted include would find the scratch tree's copy beside it).
# roots | include | compiles?
set(compiles
  "pc_base|pc/base/bytes.h|yes"
  "pc_base|pc/dos/dos.h|no"
  "pc_base|pc/bios/video.h|no"
  "pc_base pc_bios pc_drive pc_host_drive|pc/drives/host/host_drive.h|yes"
  "pc_base pc_bios pc_drive pc_host_drive|pc/drives/image/fat_file.h|no"
  "pc_base pc_bios pc_drive|pc/drives/mount.h|no"
  "pc_base pc_bios pc_drive pc_host_drive pc_image_drive pc_drives pc_dos pc_frontend pc config_headers|tvn/app/core.h|no"
  "pc_base pc_bios pc_drive pc_host_drive pc_image_drive pc_drives pc_dos pc_frontend pc config_headers screen|tvstart/screen.h|no")
foreach(entry ${compiles})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 roots)
  list(GET parts 1 header)
  list(GET parts 2 expected)
  string(REPLACE " " ";" roots "${roots}")
  set(flags "")
  foreach(root ${roots})
    list(APPEND flags -I${INCLUDE_ROOTS}/${root})
  endforeach()
  foreach(form "\"${header}\"" "<${header}>")
    file(WRITE ${SCRATCH}/compile/scratch.cpp "#include ${form}\n")
    execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only ${flags} ${SCRATCH}/compile/scratch.cpp
                    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if((expected STREQUAL "yes") AND NOT status EQUAL 0)
      list(APPEND failures "#include ${form} does not compile with the roots ${roots}")
    elseif((expected STREQUAL "no") AND status EQUAL 0)
      list(APPEND failures "#include ${form} compiles with the roots ${roots}")
    endif()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
