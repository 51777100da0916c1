// Drives over disk-image files, as `--drive X=IMAGE[,IMAGE...]` mounts them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pc/base/options.h"
#include "pc/drives/drive.h"
#include "pc/drives/image/fat_volume.h"

namespace pc {

// Mounts the images as the media of one drive (the first is in the drive; change_medium()
// puts in the next, as a diskette is changed). Every image is checked first: an image that is
// no FAT12/FAT16 volume, or whose layout is impossible, gives null and a one-line message,
// and nothing is written. `faults` are this drive's: readonly (a write-protected medium),
// notready (a drive without a medium), badsector=FIRST-LAST (unreadable and unwritable logical
// sectors); other kinds are not of a disk and are passed over. A read-only image file is a
// write-protected medium. Images are mounted through `mounted` (when given, else a set of its
// own): an image file that another drive of the set has mounted is that drive's volume, and
// refused when that one has other faults.
std::shared_ptr<Drive> make_image_drive(const std::vector<std::string>& images,
                                        const std::vector<FaultOption>& faults, std::string& error,
                                        std::shared_ptr<MountedImages> mounted = nullptr);

}  // namespace pc
