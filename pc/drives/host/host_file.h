// An open file of a host drive: reads and writes at its position through its descriptor, a
// time set through DOS kept until it is closed, and a written file marked for backup.
//
// Of a file opened (not created) the drive passes its status at the open: until the file is
// written, its date and time, whether it may be run and where it ends come from there, as DOS
// keeps them for an open file, without asking the host again.
//
// A file may hold back the end of a long write until the next one (see HostFile::write in
// host_file.cpp); the drive's HostFiles has every open file write what it holds.
//
// A handle knows where the file ends as its open and its own writes left it, so that a write
// of no bytes there (which cuts the file at the position) and a read there ask the host
// nothing. It forgets it when another handle changes the file, and at any change it cannot
// name (host_files_changed).
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "pc/base/unique_fd.h"
#include "pc/drives/drive.h"

namespace pc {

class HostFile;

// The open files of one host drive.
class HostFiles {
 public:
  // Every open file writes what it holds back; the first failure.
  Status release_held();
  // Attributes were set through the drive: no open file of any host drive takes its archive
  // bit as set.
  void attributes_changed();

 private:
  friend class HostFile;
  std::vector<HostFile*> open_;
};

// Files were changed where no handle saw it (a file cut by a create, a program run meanwhile):
// no open file trusts what it knew of where its file ends.
void host_files_changed();

// A file opened passes at_open; a file created (empty) passes none, archive_marked when its
// stored attribute already has the archive bit or there is none (it reads as archive), and
// its status right after the create (`created`, for what file it is on the host).
std::unique_ptr<File> make_host_file(UniqueFd fd, std::string host_name,
                                     std::shared_ptr<HostFiles> files,
                                     const struct stat* at_open = nullptr,
                                     bool archive_marked = false,
                                     const struct stat* created = nullptr);

}  // namespace pc
