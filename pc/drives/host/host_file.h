// An open file of a host drive: reads and writes at its position through its descriptor, a
// time set through DOS kept until it is closed, and a written file marked for backup.
#pragma once

#include <memory>

#include "pc/base/unique_fd.h"
#include "pc/drives/drive.h"

namespace pc {

std::unique_ptr<File> make_host_file(UniqueFd fd);

}  // namespace pc
