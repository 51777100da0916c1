// Making drives from the machine's options.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pc/base/options.h"
#include "pc/drives/drive.h"

namespace pc {

class Machine;

// A host directory as a drive.
std::shared_ptr<Drive> make_host_drive(const std::string& root);
// One or more disk images as a drive (several images are several media). Null with a message
// when an image is not a FAT volume or cannot be opened; nothing is written then.
std::shared_ptr<Drive> make_image_drive(const std::vector<std::string>& images,
                                        const std::vector<FaultOption>& faults, std::string& error);

// Mounts every --drive (or C: on the current directory when there is none), sets up the floppy
// drives of the equipment list and picks the current drive and directory. False with a message
// when a drive cannot be mounted.
bool mount_drives(Machine& m, const Options& o, std::string& error);

}  // namespace pc
