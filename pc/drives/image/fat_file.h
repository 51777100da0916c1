// An open file of a FAT image: reads and writes through the volume's sectors along the file's
// cluster chain, growing and cutting the chain in the order that keeps the volume consistent,
// and stamping the directory entry with the drive's clock when a written file is closed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pc/drives/drive.h"
#include "pc/drives/image/fat_volume.h"

namespace pc {

// mode: the access bits of the open (0 read, 1 write, 2 both); long_name: what the file's
// long_name() gives (the name its entry carries beside the short name, in UTF-8).
std::unique_ptr<File> make_fat_file(std::shared_ptr<FatVolume> volume,
                                    std::shared_ptr<OpenNode> node, uint8_t mode,
                                    Drive::Clock clock, std::string long_name = {});

}  // namespace pc
