// Making drives from the machine's options.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pc/base/options.h"
#include "pc/drives/drive.h"
#include "pc/drives/image/image_drive.h"

namespace pc {

class Machine;

// A host directory as a drive.
std::shared_ptr<Drive> make_host_drive(const std::string& root);

// Mounts every --drive (or C: on the current directory when there is none), sets up the floppy
// drives of the equipment list and picks the current drive and directory. An image file given
// for two drives is one volume of both. False with a message when a drive cannot be mounted.
bool mount_drives(Machine& m, const Options& o, std::string& error);

}  // namespace pc
