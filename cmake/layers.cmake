# The checks of the source tree's direction that the compiler cannot make by itself. Each library
# sees only its own include root and those of the layers below it (CMakeLists.txt), so an
# include the wrong way does not compile; these checks add what the include roots cannot see:
#
# - every include of a project header is written from the source folder, in quotes, without
#   "." or ".." (so that it names the same file however it is looked up);
# - in pc/, from the bottom up: base, bios, the drive interface, the two kinds of drive (host/ and
#   image/, which do not include each other), mounting, DOS, the front ends, the machine; a file
#   includes nothing of a layer above its own and nothing outside pc/ (a header of a lower layer
#   that includes upwards compiles where a higher library includes it, but fails here);
# - the programs' folders include only the folders below them (the table FOLDERS_BELOW);
# - TVN's engines (ENGINES, and every file named *engine*) include nothing of screen/, directly
#   or through the headers they include, and no file of tvn/ but the DOS call convention calls
#   the machine's DOS itself.
#
# Run by the build before anything is compiled, and by a test on scratch trees:
#   cmake -DSOURCE_DIR=... -P cmake/layers.cmake
cmake_minimum_required(VERSION 3.20)

if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

set(PROJECT_FOLDERS pc config screen help tvn tvcolor tvstart tools dist docs)
# What each program folder may include besides itself.
set(FOLDERS_BELOW_config pc)
set(FOLDERS_BELOW_screen pc config)
set(FOLDERS_BELOW_help pc config)
set(FOLDERS_BELOW_tvn pc config screen help)
set(FOLDERS_BELOW_tvcolor pc config screen)
set(FOLDERS_BELOW_tvstart pc config screen)
set(FOLDERS_BELOW_tools pc config)
set(FOLDERS_BELOW_dist pc config)
set(FOLDERS_BELOW_docs pc)

# The layers of pc/ by rank; two layers of one rank do not include each other.
set(PC_RANK_base 0)
set(PC_RANK_bios 1)
set(PC_RANK_drive 2)
set(PC_RANK_host 3)
set(PC_RANK_image 3)
set(PC_RANK_mount 4)
set(PC_RANK_dos 5)
set(PC_RANK_frontend 6)
set(PC_RANK_machine 7)

# TVN's engine files besides those named *engine*: the engines' part of the program, the DOS
# calls, the listing, the tags, the map with its log file, its scan and the scan's record walk,
# the viewer's file reading and the help file's reader. A listed file that does not exist fails the check, so that a
# renamed engine cannot leave the list unseen.
set(ENGINES
  tvn/app/core.h
  tvn/dos/dos_calls.h tvn/dos/dos_calls.cpp
  tvn/tag/tagging.h tvn/tag/tagging.cpp
  tvn/tree/map.h tvn/tree/map.cpp tvn/tree/node_name.cpp tvn/tree/log_file.h
  tvn/tree/log_file.cpp tvn/tree/log_file_io.cpp tvn/tree/scan.h tvn/tree/scan.cpp
  tvn/tree/directory_records.h tvn/tree/directory_records.cpp
  tvn/viewer/file_view.h tvn/viewer/file_view.cpp
  tvn/help/help_file.h tvn/help/help_file.cpp)
set(ENGINE_FOLDERS tvn/listing)

# The layer of a path of pc/.
function(pc_layer_of path out)
  if(path MATCHES "^pc/drives/(host|image)/")
    set(layer ${CMAKE_MATCH_1})
  elseif(path STREQUAL "pc/drives/mount.h" OR path STREQUAL "pc/drives/mount.cpp")
    set(layer mount)
  elseif(path MATCHES "^pc/drives/[^/]+$")
    set(layer drive)
  elseif(path MATCHES "^pc/(base|bios|dos|frontend)/[^/]+$")
    set(layer ${CMAKE_MATCH_1})
  elseif(path MATCHES "^pc/[^/]+$")
    set(layer machine)
  else()
    set(layer "")
  endif()
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

# The project headers that `file` includes, each as "written|normalised", in every form of the
# directive (spaces after '#', angle brackets); headers of the system and of libraries are left
# out. A path that names no file from the source folder is looked up from the file's own folder,
# as the compiler does for quotes.
function(project_includes file out)
  set(result "")
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include")
  get_filename_component(folder ${file} DIRECTORY)
  foreach(line ${lines})
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^\">]+)[\">]")
      continue()
    endif()
    set(written "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
    set(path "${CMAKE_MATCH_2}")
    if(NOT EXISTS ${SOURCE_DIR}/${path} AND EXISTS ${SOURCE_DIR}/${folder}/${path})
      set(path "${folder}/${path}")
    endif()
    cmake_path(NORMAL_PATH path)
    string(REGEX MATCH "^[^/]+" top "${path}")
    if(top IN_LIST PROJECT_FOLDERS AND EXISTS ${SOURCE_DIR}/${path})
      list(APPEND result "${written}|${path}")
    endif()
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

set(faults "")
set(sources "")
foreach(folder ${PROJECT_FOLDERS})
  file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h
       ${SOURCE_DIR}/${folder}/*.cpp)
  list(APPEND sources ${found})
endforeach()

foreach(file ${sources})
  string(REGEX MATCH "^[^/]+" top "${file}")
  if(top STREQUAL "pc")
    pc_layer_of(${file} layer)
  endif()
  project_includes(${file} includes)
  foreach(entry ${includes})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 written)
    list(GET parts 1 header)
    if(NOT written STREQUAL "\"${header}")
      list(APPEND faults "${file}: includes ${written}, which is to be written \"${header}\"")
    endif()
    string(REGEX MATCH "^[^/]+" header_top "${header}")
    if(top STREQUAL "pc")
      if(NOT header_top STREQUAL "pc")
        list(APPEND faults "${file}: includes ${header}, which is not part of pc/")
        continue()
      endif()
      pc_layer_of(${header} header_layer)
      if(NOT layer OR NOT header_layer)
        continue()
      endif()
      if(PC_RANK_${header_layer} GREATER PC_RANK_${layer})
        list(APPEND faults "${file} (${layer}): includes ${header} of the ${header_layer} layer above it")
      elseif(PC_RANK_${header_layer} EQUAL PC_RANK_${layer} AND NOT header_layer STREQUAL layer)
        list(APPEND faults "${file}: a ${layer} file includes ${header} of the ${header_layer} layer beside it")
      endif()
    elseif(NOT header_top STREQUAL top AND NOT header_top IN_LIST FOLDERS_BELOW_${top})
      list(APPEND faults "${file}: ${top}/ includes ${header} of ${header_top}/, which is not below it")
    endif()
  endforeach()
endforeach()

# The engines.
set(engines "")
foreach(engine ${ENGINES})
  if(EXISTS ${SOURCE_DIR}/${engine})
    list(APPEND engines ${engine})
  else()
    list(APPEND faults "cmake/layers.cmake: the engine ${engine} does not exist")
  endif()
endforeach()
foreach(folder ${ENGINE_FOLDERS})
  file(GLOB found RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  list(APPEND engines ${found})
endforeach()
file(GLOB named RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/tvn/*/*engine*.h ${SOURCE_DIR}/tvn/*/*engine*.cpp)
list(APPEND engines ${named})
list(REMOVE_DUPLICATES engines)
foreach(engine ${engines})
  # Every file the engine includes in turn.
  set(queue ${engine})
  set(seen ${engine})
  while(queue)
    list(POP_FRONT queue file)
    project_includes(${file} includes)
    foreach(entry ${includes})
      string(REGEX REPLACE "^.*\\|" "" header "${entry}")
      if(header MATCHES "^screen/")
        list(APPEND faults "${engine}: an engine, but ${file} includes ${header}")
      elseif(NOT header IN_LIST seen)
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
  file(STRINGS ${SOURCE_DIR}/${file} calls REGEX "(\\.|->)[ \t]*dos[ \t]*\\(")
  if(calls)
    list(APPEND faults "${file}: calls the machine's DOS itself, not through tvn/dos/dos_calls.h")
  endif()
endforeach()

if(faults)
  list(REMOVE_DUPLICATES faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "The source tree's layers run the wrong way:\n  ${text}")
endif()
