// An open file of a host drive: reads and writes at its position through its descriptor, a
// time set through DOS kept until it is closed, and a written file marked for backup.
//
// Of a file opened (not created) the drive passes its status at the open: until the file is
// written, its date and time, whether it may be run and where it ends come from there, as DOS
// keeps them for an open file, without asking the host again.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

#include "pc/base/unique_fd.h"
#include "pc/drives/drive.h"

namespace pc {

std::unique_ptr<File> make_host_file(UniqueFd fd, std::string host_name,
                                     const struct stat* at_open = nullptr);

}  // namespace pc
