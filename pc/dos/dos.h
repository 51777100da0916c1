// DOS: the interrupt 21h services, as functions with DOS's arguments, results and error numbers.
//
// Each function returns 0 on success or a DOS error number (pc/base/dos_errors.h), as DOS returns
// with the carry flag set. Paths are NUL-terminated bytes in the PC code page, as a program
// passes them in DS:DX; they may name a drive, hold "." and "..", and use "\" or "/".
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pc/base/dos_layout.h"
#include "pc/bios/memory.h"
#include "pc/bios/timer.h"
#include "pc/drives/drive.h"

namespace pc {

class DosMachine;

constexpr int kMaxHandles = 20;

// Where a program keeps what EXEC reads by address: the parameter block, the command tail
// (length, text, CR) and the two file control blocks.
struct ExecPlaces {
  FarPtr parameter_block, tail, first_fcb, second_fcb;
};

// Parses a file name into a file control block as 29h does with `mode`, the count of characters
// taken in `used`.
using FcbParser =
    std::function<void(const char* text, uint8_t mode, uint8_t fcb[fcb::kSize], int& used)>;

class Dos;
// Builds an EXEC request at `places`: the tail's text (cut at 126 characters), the two file
// control blocks parsed from its first two words (leading separators skipped), and the parameter
// block with the environment segment and their addresses.
void build_exec_request(Memory& mem, const ExecPlaces& places, uint16_t environment,
                        const char* tail, const FcbParser& parse);
// The same, parsing with DOS's 29h.
void build_exec_request(Memory& mem, Dos& dos, const ExecPlaces& places, uint16_t environment,
                        const char* tail);

struct PathEnvironment;

// A mounted drive letter.
struct DriveSlot {
  std::shared_ptr<Drive> drive;  // null when the letter is not mounted
  std::string current;           // current directory, without drive and leading "\" ("DOS\UTIL")
  FarPtr dpb{};                  // the drive parameter block DOS keeps for a local disk
};

// A path resolved against the drives and current directories.
struct ResolvedPath {
  int drive = 0;  // 0 = A
  DosPath path;   // canonical components
};

class Dos {
 public:
  explicit Dos(DosMachine& m);
  ~Dos();

  // Mounting (the machine does it at start from the options).
  void mount(int drive, std::shared_ptr<Drive> d);
  DriveSlot& slot(int drive) { return drives_[drive]; }
  // With one floppy drive, B: is A: (and A: is B:); the byte at 0050:0004 says which it is.
  void set_single_floppy(bool single) { single_floppy_ = single; }
  bool single_floppy() const { return single_floppy_; }

  // 30h: version, major in the low byte, minor in the high byte, as AX.
  uint16_t version() const { return version_; }
  void set_version(uint8_t major, uint8_t minor) { version_ = uint16_t(major | (minor << 8)); }

  // 02h: character output through the BIOS teletype.
  void character_output(uint8_t ch);
  // 0Dh: every drive writes what it holds back (flush_drives()).
  void disk_reset();
  // 0Eh: selects the drive if it exists; returns the number of drive letters (LASTDRIVE).
  uint8_t select_disk(uint8_t drive);
  // 19h
  uint8_t current_disk() const { return current_drive_; }
  // 1Ah / 2Fh: the disk transfer address, a far address in the machine's memory.
  void set_dta(FarPtr p) { dta_ = p; }
  FarPtr dta() const { return dta_; }
  // 25h / 35h
  void set_vector(uint8_t n, FarPtr p);
  FarPtr get_vector(uint8_t n) const;
  // 29h: parse a file name into an FCB (AL=01h form: skip leading separators). Returns AL
  // (0 no wildcards, 1 wildcards, FFh bad drive) and the count of characters used.
  uint8_t parse_file_name(const char* text, uint8_t mode, uint8_t fcb[fcb::kSize], int& used);
  // 2Ah / 2Ch
  DosDateTime date_time();
  // 32h: the drive parameter block of a local disk; 0 for the default drive. Error FFh (as AL)
  // for an invalid drive or a drive without sectors.
  uint16_t drive_parameter_block(uint8_t drive, FarPtr& out);
  // 36h: drive 0 default, 1 = A. Error: AX=FFFFh, returned here as 0xFFFF.
  uint16_t free_space(uint8_t drive, FreeSpace& out);
  // 7303h: the free space of the drive `path` names ("C:\"; without a drive, the default
  // drive) as the record ext_free (pc/base/dos_layout.h) in `buffer` of `room` bytes: 32-bit
  // counts, true however large the drive. Offered at every DOS version the machine reports. Errors:
  // 15 an unknown drive, 24 less room than the record needs.
  uint16_t extended_free_space(const char* path, uint8_t* buffer, uint16_t room);
  // 39h, 3Ah, 3Bh
  uint16_t make_directory(const char* path);
  uint16_t remove_directory(const char* path);
  uint16_t change_directory(const char* path);
  // 3Ch, 3Dh, 3Eh, 3Fh, 40h, 41h, 42h
  uint16_t create(const char* path, uint8_t attributes, uint16_t& handle);
  uint16_t open(const char* path, uint8_t mode, uint16_t& handle);
  uint16_t close(uint16_t handle);
  uint16_t read(uint16_t handle, uint8_t* buf, uint16_t count, uint16_t& done);
  uint16_t write(uint16_t handle, const uint8_t* buf, uint16_t count, uint16_t& done);
  uint16_t remove(const char* path);
  uint16_t seek(uint16_t handle, uint8_t method, int32_t offset, uint32_t& position);
  // 4300h / 4301h
  uint16_t get_attributes(const char* path, uint8_t& attributes);
  uint16_t set_attributes(const char* path, uint8_t attributes);
  // 47h: drive 0 default, 1 = A; out gets up to 64 characters without drive and leading "\".
  uint16_t current_directory(uint8_t drive, char out[65]);
  // 48h, 49h, 4Ah on the memory arena (segments are of the block, not of its header).
  uint16_t allocate(uint16_t paragraphs, uint16_t& segment, uint16_t& largest);
  uint16_t free(uint16_t segment);
  uint16_t resize(uint16_t segment, uint16_t paragraphs, uint16_t& largest);
  // 4Eh / 4Fh on the current DTA.
  uint16_t find_first(const char* pattern, uint8_t attributes);
  uint16_t find_next();
  // 56h
  uint16_t rename(const char* from, const char* to);
  // A service of this machine beyond DOS: whether two paths name one existing file or
  // directory, however they spell it (two drive letters on one host directory, B: standing for
  // A:, an alias and its long name). False when either does not exist or cannot be told.
  bool same_file(const char* a, const char* b);
  // 5700h / 5701h
  uint16_t get_file_time(uint16_t handle, uint16_t& time, uint16_t& date);
  uint16_t set_file_time(uint16_t handle, uint16_t time, uint16_t date);
  // 4Dh: the return code of the last child (high byte: 0 normal end).
  uint16_t child_return_code() const { return child_code_; }
  void set_child_return_code(uint16_t c) { child_code_ = c; }
  // 4B00h: loads and runs a program (pc/dos/exec.cpp for how a host program is started). `path`
  // is a host path when it begins with "/", else a DOS path; `parameter_block` is the execute
  // parameter block (exec_block:: below). Returns 0 when the program ran, its return code then
  // being the 4Dh answer; else the DOS error (2 no such program, 3 path, 5 not runnable,
  // 8 memory, 10 environment, 11 format).
  uint16_t exec(const char* path, FarPtr parameter_block);
  // The host directory that stands for DOS's current drive and directory: the host path of
  // the directory on a host drive, the drive's start directory on a disk image.
  std::string host_current_directory() const;
  // The DOS path ("C:\TARVO\TVCOLOR.COM") of a host file that a mounted host drive holds (C:
  // to Z: first, then A: and B:); empty when none does.
  std::string dos_path_of_host_file(const std::string& host) const;
  // The name the host gives the file or directory `path` names (its last part), for a command
  // line handed to a host program. Only host drives have such names: false elsewhere, and for
  // a path that names nothing.
  bool host_name(const char* path, std::string& out) const;

  // Interrupt 25h, absolute disk read. The classic form (count != FFFFh) reads `count` sectors
  // from `first`; on a volume of more than 65535 sectors it fails with 0207h. The large form
  // reads the packet (dword first sector, word count, far buffer) at `packet`. Returns AX: 0 on
  // success, else the error (critical code in AL).
  uint16_t absolute_read(uint8_t drive, uint16_t count, uint16_t first, FarPtr buffer);
  uint16_t absolute_read_large(uint8_t drive, FarPtr packet);

  // Path resolution, the name normaliser of DOS: the drive, ".", "..", blanks, case.
  // allow_wildcards lets the last component hold "?" and "*" (kept as such, upper-cased).
  uint16_t resolve(const char* path, ResolvedPath& out, bool allow_wildcards = false) const;
  // The drive a letter stands for, following the single-floppy rule; null when absent.
  Drive* drive_at(int drive) const;

  // The keyboard waited for a key: every drive checks its medium on the host before its next
  // access (a disk image changed meanwhile is a changed disk).
  void note_key_wait();
  // Every drive writes what it holds back (an image drive: the changes of a file being
  // written): at a disk reset, before the keyboard waits, at the end of a run. A failure there
  // is reported by the drive's next call.
  void flush_drives();
  // Each mounted drive once (B: standing for A: is A:).
  void for_each_drive(const std::function<void(Drive&)>& f);

  // The memory arena: built by the machine at start.
  void init_arena(uint16_t first_segment, uint16_t end_segment);
  // A program started by EXEC of another program of this machine shares its memory: the arena
  // is the parent's, taken over as it stands.
  void join_arena(uint16_t first_segment) { arena_first_ = first_segment; }
  // The blocks in use, as (segment of the block, owner's PSP), in the chain's order.
  std::vector<std::pair<uint16_t, uint16_t>> blocks_in_use() const;

 private:
  // Runs a drive's operation as DOS does: a critical status asks interrupt 24h, and its answer
  // "retry" runs the operation again. The operation is called where it stands (no copy of it).
  template <class Op>
  uint16_t run(int drive, Op&& op) {
    note_drive_use(drive);
    for (int attempt = 0;; ++attempt) {
      const Status s = op();
      if (s.ok()) return err::kNone;
      if (!s.is_critical()) return s.error;
      if (!retry_after_critical(drive, s, attempt)) return err::kFailOnInt24;
    }
  }
  // Whether the operation is to run again after its critical status s (attempt counts from 0).
  bool retry_after_critical(int drive, Status s, int attempt);
  Status handle_critical(int drive, Status s);
  struct OpenFile;
  OpenFile* handle_file(uint16_t handle);
  // The lowest free file handle; 0 when every one is taken.
  uint16_t free_handle() const;
  // A record for a handle about to be opened: a closed handle's when there is one.
  std::unique_ptr<OpenFile> take_spare_file();
  // Keeps a file just opened on a drive under handle h, in the record `of` (r: its path).
  OpenFile& keep_open_file(uint16_t h, std::unique_ptr<OpenFile> of, std::unique_ptr<File> file,
                           std::shared_ptr<Drive> drive, ResolvedPath&& r, uint8_t access);
  uint16_t search(bool first);
  // The slot that holds a letter's current directory (B: shares A:'s on a single floppy).
  int slot_index(int drive) const;
  void note_drive_use(int drive);
  // resolve() for a path whose last name is a directory: a refused name is error 3.
  uint16_t resolve_directory(const char* path, ResolvedPath& out) const;
  // Is the directory some drive letter's current directory (or, with ancestors, above one)?
  bool holds_current_directory(const ResolvedPath& p, bool ancestors) const;
  // What a copy keeps of an open (or the last opened) file of the same DOS name.
  CreateHint name_hint_for(const ResolvedPath& p) const;
  uint16_t read_absolute(int drive, uint32_t first, uint32_t count, FarPtr buffer);
  // Before a create of `r` (which may cut a file): a deferred read of that file is read in,
  // and every handle sends what it holds back. The error of a send that failed.
  uint16_t settle_before_create(const ResolvedPath& r);
  void build_dpb(int drive, const DiskGeometry& g, FarPtr at);

  bool in_critical_ = false;  // interrupt 24h is running: a second critical error just fails
  uint32_t open_serial_ = 0;
  std::string last_source_name_;
  CreateHint last_source_hint_;

  DosMachine& m_;
  std::array<DriveSlot, kDriveCount> drives_;
  bool single_floppy_ = false;
  uint8_t current_drive_ = 2;
  uint16_t version_ = 5;
  FarPtr dta_{};
  uint16_t child_code_ = 0;
  std::vector<std::unique_ptr<OpenFile>> handles_;
  std::vector<std::unique_ptr<OpenFile>> spare_files_;  // records of closed handles
  DosPath path_buffer_;  // lent to the calls that resolve a path for a moment
  // What resolve tells the name normaliser of the drives, made once.
  std::unique_ptr<PathEnvironment> path_environment_;
  uint16_t arena_first_ = 0;  // segment of the first memory control block
};

}  // namespace pc
