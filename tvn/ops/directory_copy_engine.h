// The directory copy engine: each directory tagged on the map of the source drive, in map order,
// is read into window 0 of the entry pool, its files tagged, its path made on the destination
// drive (parents that were not tagged included) and its files copied there one by one by the copy
// engine. A directory whose files were all copied loses its tag on the map and its size from the
// map's tagged total; whatever ends the copy early leaves the tags of the directories not copied
// for the next directory copy.
//
// The engine draws nothing: it reads the directories through the reader, makes its DOS calls
// through FileCalls, asks and tells through DirectoryCopyTalk, and returns its outcome.
#pragma once

#include <cstdint>

#include "tvn/dos/outcome.h"
#include "tvn/listing/reader.h"
#include "tvn/ops/copy_engine.h"

namespace tvn {

struct Core;
struct DirectoryMap;
struct DirectoryWindows;
struct OperationState;

// The directory copy's side of the conversation with the user.
class DirectoryCopyTalk {
 public:
  virtual ~DirectoryCopyTalk() = default;
  // Window 0 was emptied for the next source directory, whose reading the user does not see.
  virtual void source_emptied() = 0;
  // The reading met a failing medium: what it left untold is told now.
  virtual void disk_error_met() = 0;
  // The source directory holds more entries than the pool: the files read are copied.
  virtual void pool_full() = 0;
  // The next directory is ready: its `count` files tagged in window 0 and its path on the
  // destination drive in the destination directory path (slot 2); the first tagged file is the
  // run's current File entry.
  virtual void directory_ready(int count) = 0;
  // Once, after the first directory is ready: overwrite existing files of the same name on the
  // drive unasked? Y, N or ESC (the copy ends).
  virtual uint8_t overwrite_all(char drive) = 0;
  // The destination path could not be made (a file of a directory's name is in the way).
  virtual void path_not_available() = 0;
  // Before each file: true when the user stops the copy (ESC).
  virtual bool stop_asked() = 0;
  // The run's current File entry moved on to the next tagged file.
  virtual void next_file() = 0;
  // Each file's copy: the talk the copy engine uses for it, then what came of it.
  virtual CopyTalk& file_started() = 0;
  virtual void file_ended(const Outcome& outcome) = 0;
};

// What the directory copy works on.
struct DirectoryCopyJob {
  DirectoryMap& map;          // the source drive's map with the tagged directories and sizes
  DirectoryWindows& windows;  // the pool, window 0 for the sources, slot 2 the destination path
  OperationState& ops;        // the map node copied, the phase, the run's current File entry
  char drive = 0;             // the destination drive
  ListingFilter filter;       // the files of each directory that are copied
  uint8_t* buffer = nullptr;  // kCopyChunk bytes for the copies
  bool retag_marks = false;   // a copied file gets the retag mark
};

// Copies the tagged directories. Done when no tagged directory is left (none was tagged, or
// every one was copied); stopped at ESC (at the overwrite question, between files or inside a
// file); failed when a destination directory could not be made or a file's copy failed;
// critical at a failing medium. On return OperationState says whether a directory was chosen
// (the destination drive's current directory before the copy is in `destination_was` then) and
// holds in `list_was` the directory the list showed.
Outcome copy_tagged_directories(Core& c, DirectoryCopyJob& job, DirectoryCopyTalk& talk);

}  // namespace tvn
