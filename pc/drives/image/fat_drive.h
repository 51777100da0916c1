// A drive over a FAT12/FAT16 disk image: DOS's file and directory services, its drive
// parameter block's geometry and absolute sector reads, and changes of the medium.
//
// Every operation leaves the image a consistent volume when it returns, and orders its writes
// so that a kill at any moment damages nothing that existed before the call: data and FAT
// links reach the medium before a directory entry points at them, and an entry stops pointing
// at clusters before they are freed.
//
// Choices where DOS leaves room: removing a file that is open fails with error 5 (its handles
// would write into freed clusters); an open file renamed or moved keeps its handles; a create
// with the volume or directory attribute fails with error 5; the root itself has no entry
// (stat gives error 2); after a change to an image that can no longer be mounted, every access
// is the critical error "unknown media" (7); handles of a medium taken out keep working on it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/drives/drive.h"
#include "pc/drives/image/fat_long_names.h"
#include "pc/drives/image/fat_volume.h"

namespace pc {

class FatDrive : public Drive {
 public:
  // `volume` is the medium in the drive; `images` (when more than one) the media that
  // change_medium() goes through, mounted with `faults` through `mounted` (so that an image
  // that is also another drive's medium is that drive's volume); start_dir the host directory
  // for child processes.
  explicit FatDrive(std::shared_ptr<FatVolume> volume, std::vector<std::string> images = {},
                    MediumFaults faults = {}, std::string start_dir = {},
                    std::shared_ptr<MountedImages> mounted = nullptr);

  bool has_sectors() const override { return true; }
  Status open_directory(const DosPath& dir, uint32_t& key) override;
  Status read_directory(uint32_t key, uint32_t& index, DirEntry& out) override;
  Status stat(const DosPath& path, DirEntry& out) override;
  Status open_file(const DosPath& path, uint8_t mode, std::unique_ptr<File>& out) override;
  Status create_file(const DosPath& path, uint8_t attributes, const CreateHint& hint,
                     std::unique_ptr<File>& out) override;
  Status remove_file(const DosPath& path) override;
  Status rename(const DosPath& from, const DosPath& to) override;
  Status make_directory(const DosPath& path) override;
  Status remove_directory(const DosPath& path) override;
  Status set_attributes(const DosPath& path, uint8_t attributes) override;
  Status free_space(FreeSpace& out) override;
  Status identify(const DosPath& path, FileIdentity& out) override;
  Status geometry(DiskGeometry& out) override;
  Status read_sectors(uint32_t first, uint32_t count, uint8_t* buf) override;
  bool change_medium() override;
  Status flush() override;
  void medium_may_have_changed() override;
  void note_key_wait() override;
  std::string host_start_directory() const override { return start_dir_; }
  // "image-DEVICE-INODE-OFFSET" in hex: the image file of the medium in the drive and the byte
  // offset of its volume (a partition's start).
  std::string root_key() override;
  void set_clock(Clock clock) override;

  // The medium in the drive (null when the last change put in an unreadable one).
  std::shared_ptr<FatVolume> volume() const { return vol_; }
  size_t medium_index() const { return medium_; }

 private:
  struct Found {
    DirKey dir = kRootDir;
    DirSlot slot;
    uint8_t entry[fat::kEntryBytes] = {};
  };
  Status medium();
  // With free_seen: set to the first free slot the walk passed (the one free_slot() would give),
  // when it passed one.
  Status lookup(DirKey dir, const uint8_t name[11], Found& f, bool& found,
                std::optional<DirSlot>* free_seen = nullptr);
  Status walk(DirKey dir, const uint8_t name[11], Found& f, bool& found,
              std::optional<DirSlot>* free_seen);
  // The directory's name index (fat_volume.h): built, its free slot found, kept up to date.
  Status build_index(DirKey dir);
  Status find_free(DirKey dir, DirIndex& ix);
  void index_added(DirKey dir, const DirSlot& slot, const uint8_t* entry);
  void index_freed(DirKey dir, uint32_t index, const uint8_t* entry = nullptr);
  Status resolve_dir(const DosPath& path, size_t count, DirKey& out);
  Status locate(const DosPath& path, Found& f);
  Status locate_parent(const DosPath& path, DirKey& parent, uint8_t name[11]);
  Status free_slot(DirKey dir, DirSlot& out);
  // The entry into its slot, committed; `last`: as the call's last write (commit_last()).
  Status put_entry(const DirSlot& slot, const uint8_t entry[fat::kEntryBytes], bool last = false);
  Status free_run(DirKey dir, uint32_t count, DirSlot& first, bool& found);
  Status place_entry(DirKey dir, const uint8_t entry[fat::kEntryBytes],
                     const std::vector<LongEntry>& parts, DirSlot& slot);
  Status long_parts(const Found& f, std::vector<LongEntry>& parts, std::u16string& units);
  Status long_name_taken(DirKey dir, const std::u16string& units, bool& taken);
  Status long_name_for(DirKey dir, const std::string& long_name, uint8_t* entry,
                       std::vector<LongEntry>& parts);
  Status remove_long_names(DirKey dir, const DirSlot& slot, const uint8_t* name);
  Status remove_entry(const Found& f);
  Status set_parent_link(uint16_t dir_cluster, DirKey parent);
  Status truncate_existing(Found& f, uint8_t attributes);
  void now(uint16_t& time, uint16_t& date) const;

  std::shared_ptr<FatVolume> vol_;
  std::vector<std::string> images_;
  MediumFaults faults_;
  std::shared_ptr<MountedImages> mounted_;
  std::string start_dir_;
  size_t medium_ = 0;
  Clock clock_;
};

}  // namespace pc
