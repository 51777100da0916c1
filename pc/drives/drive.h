// The drive interface: what DOS asks of one mounted drive.
//
// The DOS layer (pc/dos.*) turns program paths into canonical DOS paths (a list of upper-case
// 8.3 names in dotted form without blanks, "README.TXT", "DOS"; the empty list is the root),
// keeps current directories, handles, search state and critical errors, and calls a Drive for
// everything that touches the medium. Two kinds of drive sit behind it: host directories (read
// through DOS services only, like a network drive) and FAT disk images (with a drive parameter
// block and sector reads). Every operation returns a Status: success, a DOS error number, or a
// critical error of the medium that DOS will report through interrupt 24h.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pc/base/dos_errors.h"
#include "pc/base/dos_layout.h"
#include "pc/base/dos_names.h"
#include "pc/base/host_bytes.h"

namespace pc {

// The changes this process makes to its media (host files and directories): each adds one as
// it begins. What a drive reads ahead of the program (pc/drives/host/host_read_ahead.h) is good
// only while the count is what it was when the reading began; the program's changes are made
// on its own thread, so a change that began has ended by the time the program asks again.
inline std::atomic<uint64_t> medium_changes{0};
inline void note_medium_change() {
  ++medium_changes;
}

// One directory entry as a search reports it.
struct DirEntry {
  // FCB form: 8 + 3 characters, blank padded ("README  TXT"); a name's first byte E5h as such
  // (on a disk it is stored as 05h). Upper case, except where a disk image holds a name that
  // another system stored in lower case: a search returns the stored bytes.
  char name[kFcbNameSize] = {};
  uint8_t attr = 0;
  uint16_t time = 0;  // DOS time word
  uint16_t date = 0;  // DOS date word
  uint32_t size = 0;
};

// Geometry of a local disk, from its boot sector; DOS builds the drive parameter block from it.
struct DiskGeometry {
  uint16_t bytes_per_sector = 512;
  uint8_t sectors_per_cluster = 1;
  uint16_t reserved_sectors = 1;
  uint8_t fat_count = 2;
  uint16_t root_entries = 224;
  uint32_t total_sectors = 0;
  uint16_t sectors_per_fat = 0;
  uint8_t media = 0xF0;
  uint32_t first_data_sector = 0;  // first sector of cluster 2
  uint32_t first_root_sector = 0;
  uint32_t cluster_count = 0;  // data clusters; the highest cluster number is this + 1
  bool operator==(const DiskGeometry&) const = default;
};

// 36h: free disk space.
struct FreeSpace {
  uint16_t sectors_per_cluster = 0;
  uint16_t free_clusters = 0;
  uint16_t bytes_per_sector = 0;
  uint16_t total_clusters = 0;
};

// 7303h: free disk space in 32-bit counts, for drives the classic call cannot describe.
struct ExtendedFreeSpace {
  uint32_t sectors_per_cluster = 0;
  uint32_t bytes_per_sector = 0;
  uint32_t free_clusters = 0;
  uint32_t total_clusters = 0;
};

// What a path stands for on its medium, so that two names of one file or directory can be told
// to be one: on a host directory the host's device and inode, on a disk image the volume and the
// directory entry (or, for a directory, its start cluster).
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t object = 0;
  uint64_t slot = 0;
  bool operator==(const FileIdentity&) const = default;
};

// What DOS tells a drive about a file it creates as a copy of an open file.
struct CreateHint {
  CreateHint() = default;
  CreateHint(const char* name) : long_name(name) {}             // NOLINT: a plain name is a hint
  CreateHint(std::string name) : long_name(std::move(name)) {}  // NOLINT
  // The source's long name (File::long_name), or empty.
  std::string long_name;
  // The source's host permission bits (read, write and run for owner, group and others), or
  // kNoPermissions when it is no host file.
  int permissions = kNoPermissions;
  static constexpr int kNoPermissions = -1;
};

// An open file. Positions are 64-bit so that host files past 4 GB copy whole; DOS itself
// reports positions and sizes in 32 bits.
class File {
 public:
  virtual ~File() = default;
  // Reads up to n bytes at the position; done < n only at the end of the file.
  virtual Status read(uint8_t* buf, uint32_t n, uint32_t& done) = 0;
  // Writes n bytes at the position; a full disk writes what fits and returns the shorter count
  // without an error. n == 0 sets the file's size to the position (DOS truncate or extend).
  virtual Status write(const uint8_t* buf, uint32_t n, uint32_t& done) = 0;
  virtual uint64_t position() const = 0;
  virtual void set_position(uint64_t pos) = 0;
  virtual uint64_t size() const = 0;
  virtual Status get_time(uint16_t& time, uint16_t& date) = 0;
  // The date and time stay when the file is closed after this call.
  virtual Status set_time(uint16_t time, uint16_t date) = 0;
  // Flushes and stamps the file (DOS stamps a written file with its clock at close).
  virtual Status close() = 0;
  // A read that the caller does itself, later: where the next bytes of the file lie on the
  // host. True for a file that can tell (a host file) and has at least `least` bytes there;
  // then `s` is the outcome and, on success, `from` gives the file's own descriptor (valid
  // while the file is open), the offset of the position and what the file is, and `n` how many
  // of `count` bytes there are to read (fewer only at the end of the file). The position stays:
  // the caller moves it past what it takes.
  virtual bool host_bytes(uint32_t count, uint32_t least, HostBytes& from, uint32_t& n, Status& s) {
    (void)count, (void)least, (void)from, (void)n, (void)s;
    return false;
  }
  // write() of n bytes that a host file holds at `from`, the host copying them from there. True
  // when the file takes them so; then `s` and `done` are the write's outcome. The file may send
  // the copy later, as it holds back the end of a long write: a failure then is a critical error
  // of the call that sends it. False when it cannot (neither a host file nor a file of a disk
  // image file, no room to reserve on the host, the source is the file itself or its image):
  // the caller writes the bytes from memory.
  virtual bool write_host_bytes(const HostBytes& from, uint32_t n, uint32_t& done, Status& s) {
    (void)from, (void)n, (void)done, (void)s;
    return false;
  }
  // Sends what the file holds back (a copy of host bytes, the end of a long write).
  virtual Status send_held() { return Status::success(); }
  // What the open file is on its medium, in the form Drive::identify gives, where the file can
  // tell by itself (a host file: its device and inode); false where it cannot.
  virtual bool identify(FileIdentity& out) {
    (void)out;
    return false;
  }
  // The file's host permission bits (a host file: its mode's 0777 part), for a copy to take;
  // CreateHint::kNoPermissions for a file of no host drive.
  virtual int host_permissions() const { return CreateHint::kNoPermissions; }
  // The name the file carries beside its DOS name, in UTF-8, for a copy to keep: on a host
  // drive the host's name of the file (its last part), on a disk image the long name stored
  // with its entry (or its short name in the case another system marked for it); else empty.
  virtual std::string long_name() const { return std::string(); }
};

class Drive {
 public:
  virtual ~Drive() = default;

  // A local disk whose sectors can be read (drive parameter block, interrupt 25h).
  virtual bool has_sectors() const { return false; }

  // Directory listing in the drive's own order. open_directory gives a key for the directory
  // (error 3 when the path is not a directory). read_directory returns the first visible entry
  // at `index` or after it, including "." and ".." in subdirectories and the volume label in the
  // root, and sets `index` to that entry's own index; error 18 when there are no more. The DOS
  // layer applies the search pattern and the attribute rules.
  virtual Status open_directory(const DosPath& dir, uint32_t& key) = 0;
  virtual Status read_directory(uint32_t key, uint32_t& index, DirEntry& out) = 0;
  // The same for a search of an FCB pattern: the drive may pass over entries whose names do not
  // match it without looking at them further (what it returns still gets the DOS layer's test).
  virtual Status read_directory_matching(uint32_t key, uint32_t& index,
                                         const char pattern[kFcbNameSize], DirEntry& out) {
    (void)pattern;
    return read_directory(key, index, out);
  }

  virtual Status stat(const DosPath& path, DirEntry& out) = 0;
  // mode: the access bits of 3Dh (0 read, 1 write, 2 both).
  virtual Status open_file(const DosPath& path, uint8_t mode, std::unique_ptr<File>& out) = 0;
  // Creates or truncates. hint: when DOS sees a copy, the source's long name for the new file
  // (its host name on a host drive, long-name entries on a disk image), and whether the copy is
  // to be runnable like its source.
  virtual Status create_file(const DosPath& path, uint8_t attributes, const CreateHint& hint,
                             std::unique_ptr<File>& out) = 0;
  virtual Status remove_file(const DosPath& path) = 0;
  // Renames or moves within the drive (files, and directories where DOS allows it).
  virtual Status rename(const DosPath& from, const DosPath& to) = 0;
  virtual Status make_directory(const DosPath& path) = 0;
  // Error 5 when the directory is not empty or is no directory.
  virtual Status remove_directory(const DosPath& path) = 0;
  virtual Status set_attributes(const DosPath& path, uint8_t attributes) = 0;
  virtual Status free_space(FreeSpace& out) = 0;
  // 7303h: the same in 32-bit counts, true for drives of any size. A drive without counts of
  // its own answers with the classic ones.
  virtual Status extended_free_space(ExtendedFreeSpace& out) {
    FreeSpace classic;
    const Status s = free_space(classic);
    if (s.ok()) {
      out.sectors_per_cluster = classic.sectors_per_cluster;
      out.bytes_per_sector = classic.bytes_per_sector;
      out.free_clusters = classic.free_clusters;
      out.total_clusters = classic.total_clusters;
    }
    return s;
  }
  // What an existing file or directory (the root too) stands for; error 2 or 3 when it is not
  // there. A drive that cannot tell answers error 1, and no two of its names are one.
  virtual Status identify(const DosPath& path, FileIdentity& out) {
    (void)path, (void)out;
    return Status::fail(err::kInvalidFunction);
  }

  // Local disks only.
  virtual Status geometry(DiskGeometry& out) {
    (void)out;
    return Status::fail(err::kInvalidFunction);
  }
  virtual Status read_sectors(uint32_t first, uint32_t count, uint8_t* buf) {
    (void)first, (void)count, (void)buf;
    return Status::medium(crit::kUnknownUnit, false);
  }
  // The clock that stamps what this drive writes (DOS time and date words); the machine passes
  // DOS's clock. Drives that keep the host's own times ignore it.
  using Clock = std::function<void(uint16_t& time, uint16_t& date)>;
  virtual void set_clock(Clock clock) { (void)clock; }

  // Removable media: put in the next medium of the drive (the disk-change key). Returns false
  // when the drive has only one.
  virtual bool change_medium() { return false; }

  // What DOS does around a program that may change the medium behind its back. flush() before
  // it runs writes what the drive holds back; medium_may_have_changed() after it ran makes the
  // drive take its medium as a disk that may have been changed, read afresh at the next access.
  // note_key_wait() after a key wait makes the next access check the medium on the host and
  // treat a change there the same way.
  virtual Status flush() { return Status::success(); }
  virtual void medium_may_have_changed() {}
  virtual void note_key_wait() {}

  // The host file or directory a DOS path stands for, for EXEC and for copies between host
  // drives; nullopt on an image drive or when it does not exist.
  virtual std::optional<std::string> host_path(const DosPath& path) {
    (void)path;
    return std::nullopt;
  }
  // The DOS path of a host file or directory inside this drive (for the current directory at
  // start); nullopt when it lies outside the drive or the drive is no host directory.
  virtual std::optional<DosPath> dos_path_of_host(const std::string& host_path) {
    (void)host_path;
    return std::nullopt;
  }
  // The directory a child process starts in when DOS's current directory is on this drive.
  virtual std::string host_start_directory() const = 0;
  // What the root of the medium is among every drive of every run, for what the machine keeps
  // of a drive outside it (pc/drives/host/kept_files.h): a host directory's device, inode and path;
  // an image file's device and inode and the offset of its volume. A short text a host file
  // name can hold; empty when the drive cannot tell (no medium, an image in memory).
  virtual std::string root_key() { return std::string(); }
};

}  // namespace pc
