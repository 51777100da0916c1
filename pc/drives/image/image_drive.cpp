/*
 * Builds one drive from a list of image paths. The fault options are folded into a single
 * MediumFaults first, then every image is mounted with it through one set of mounted images. The
 * drive is made only after all mounts succeed; any failure returns null.
 */
#include "pc/drives/image/image_drive.h"

#include <unistd.h>

#include <climits>

#include "pc/drives/image/fat_drive.h"

namespace pc {

namespace {

constexpr const char* kFaultReadOnly = "readonly";
constexpr const char* kFaultNotReady = "notready";
constexpr const char* kFaultBadSector = "badsector";
constexpr const char* kFaultKill = "kill";

std::string current_directory() {
  char buf[PATH_MAX];
  // getcwd() fails when the directory was removed or its path exceeds the buffer; the root then
  // stands in.
  return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string("/");
}

}  // namespace

std::shared_ptr<Drive> make_image_drive(const std::vector<std::string>& images,
                                        const std::vector<FaultOption>& faults, std::string& error,
                                        std::shared_ptr<MountedImages> mounted) {
  if (images.empty()) {
    error = "no disk image given";
    return nullptr;
  }
  MediumFaults mf;
  for (const FaultOption& f : faults) {
    if (f.kind == kFaultReadOnly) {
      mf.read_only = true;
    } else if (f.kind == kFaultNotReady) {
      mf.not_ready = true;
    } else if (f.kind == kFaultBadSector) {
      // Equal ends pass: 7-7 is accepted, 7-6 ends the call before any image is mounted.
      if (f.first > f.last) {
        error = "badsector=" + std::to_string(f.first) + "-" + std::to_string(f.last) +
                ": the first sector lies after the last";
        return nullptr;
      }
      mf.bad_sectors.emplace_back(f.first, f.last);
    } else if (f.kind == kFaultKill) {
      // A repeated kill replaces the earlier number, while bad-sector ranges add up.
      mf.kill_at_write = f.first;
    }
  }
  if (!mounted) mounted = std::make_shared<MountedImages>();
  std::shared_ptr<FatVolume> first;
  for (const std::string& path : images) {
    auto vol = mounted->mount(path, mf, error);
    if (!vol) return nullptr;
    // Only the first volume is held on here; the drive gets the others as paths, with the set.
    if (!first) first = vol;
  }
  return std::make_shared<FatDrive>(first, images, mf, current_directory(), mounted);
}

}  // namespace pc
