// Making drives from the machine's options.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "pc/base/options.h"
#include "pc/drives/drive.h"
#include "pc/drives/host/host_drive.h"
#include "pc/drives/host/host_read_ahead.h"
#include "pc/drives/image/image_drive.h"

namespace pc {

// The drives of a machine as its options give them, for DOS to mount.
struct MountedDrives {
  std::array<std::shared_ptr<Drive>, kDriveCount> drives;  // by letter, A: first
  int floppies = 0;               // the diskette drives of the equipment list
  bool single_floppy = false;     // one diskette drive: A: and B: are the same drive
  int current_drive = 0;          // 0 = A
  std::string current_directory;  // on the current drive, "DOS\UTIL", "" for the root
};

// The installed programs find their product files (TVN.HLP, TVE.EXE, ...) on this drive: the
// product folder is mounted there unless the options give the letter to another drive.
constexpr char kProductDrive = 'T';
// Adds the product folder as drive T: when it is a directory and T: is not given (and, as it is
// then no longer the only drive, C: on the current directory when no drive is given).
void add_product_drive(Options& o, const std::string& folder);

// Makes every --drive (or C: on the current directory when there is none) and the diskette
// drives of the equipment list, and picks the current drive and directory: the host's current
// directory when a host drive holds it, else the root of the first of C: to Z: (the product
// drive last), else A: (the
// machine takes --start instead when it is given). An image file given for two drives is one
// volume of both. Each drive keeps the program's map files (o.map_file_names) as o.map_files
// says: in $XDG_STATE_HOME/tvn/maps (pc/drives/host/kept_files.h), in its root, or nowhere.
// False with a message when a drive cannot be made.
//
// `keep` wraps a drive to keep the map files apart (pc::keep_root_files_apart, which a program
// with map files passes, so that the others link none of it); null keeps them in the roots.
using KeepFilesApart = std::shared_ptr<Drive> (*)(std::shared_ptr<Drive> drive,
                                                  std::vector<std::string> names,
                                                  std::string folder);
// `read_ahead` has host drives read ahead of walks (pc::make_walk_read_ahead, which a program
// that walks trees passes); null reads nothing ahead.
bool make_drives(const Options& o, MountedDrives& out, std::string& error,
                 KeepFilesApart keep = nullptr, MakeReadAhead read_ahead = nullptr);

}  // namespace pc
