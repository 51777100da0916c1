// Files a program keeps in the root of a drive for its own use (a map of the drive's
// directories, say), kept by the machine apart from the drive: in the user's state directory,
// one host file per name and mounted root, so that browsing a directory or a disk image writes
// nothing into it.
//
// A drive wrapped here answers DOS calls that name one of those files in its root (open,
// create, delete, rename, get and set attributes, what it stands for) from the kept file, as
// long as the root holds no file or directory of that name itself: one that came with the
// drive (an image made on a PC) is used where it is. Listings show only what the drive holds,
// so a kept file is never listed. Everything else goes to the drive as it is.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pc/drives/drive.h"

namespace pc {

// `names`: the dotted DOS names ("TARVO.LOG"). `folder`: the host folder that holds the kept
// files, made when the first one is created; empty keeps none (opening such a file finds
// nothing, creating one is refused with error 5).
std::shared_ptr<Drive> keep_root_files_apart(std::shared_ptr<Drive> drive,
                                             std::vector<std::string> names, std::string folder);

// The host file that keeps `name` for the drive whose root is `root_key` (Drive::root_key).
std::string kept_file_path(const std::string& folder, const std::string& root_key,
                           const std::string& name);

}  // namespace pc
