// The undo journal of a disk image: what makes each DOS call that changes the image atomic
// against a kill of the process.
//
// Before a call first overwrites a sector (of a FAT, a directory, or a file's data that was
// there before the call), the sector's old bytes are kept; when the call ends they are dropped.
// A call that fails writes them back at once. A kill leaves them in the journal's file, and the
// next mount of the image, in any process, writes them back before it reads the volume. Data
// written into clusters that were free before the call needs no record: the FAT written back
// has those clusters free again.
//
// The file: <state directory>/undo/<device>-<inode>-<process>-<n> (the image file's identity in
// hex, the process id and a count of the process's journals), one for each mounted volume,
// locked (flock) while the volume is mounted, so that a mount rolls back only the journals of
// dead processes (and removes the empty ones it finds, of any image). It holds the records of
// the call under way from its first byte on, each told whole from torn by its checksum:
//   kind (DWORD), length (DWORD), image offset (QWORD), checksum of the bytes written next
//   (DWORD), flags (DWORD), the call's number (DWORD), the old bytes [length], CRC-32 of all
//   the bytes before (DWORD).
// The call's end zeroes the first record's kind (the file is not cut: the next call writes over
// it), so a journal holds records only while a call is under way; what follows the records of
// one call (an earlier, longer call's) has another number, and a torn record (its checksum
// fails) ends them too: its sector was never written, since a record is whole in the file
// before the write it announces. The rollback writes the old bytes back newest first, and only
// when every sector the journal names holds its old bytes or the bytes of a write the journal
// announced: an image changed since by anything else (a repair, a tool) is left as it is, and
// the journal goes.
//
// Power loss is not covered: nothing is synced, so the journal may lose what the image keeps.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "pc/base/unique_fd.h"
#include "pc/drives/image/image_store.h"

namespace pc {

namespace undo_record {
constexpr size_t kKind = 0;           // DWORD: kOldBytes or kNextWrite
constexpr size_t kLength = 4;         // DWORD: the old bytes that follow the header
constexpr size_t kOffset = 8;         // QWORD: the image byte they stand at
constexpr size_t kNextChecksum = 16;  // DWORD: CRC-32 of the bytes about to be written there
constexpr size_t kFlags = 20;         // DWORD: kNextUnknown
constexpr size_t kCall = 24;          // DWORD: the number of the call, the same in all its records
constexpr size_t kHeaderBytes = 28;
constexpr size_t kChecksumBytes = 4;  // DWORD after the old bytes: CRC-32 of the record before it
constexpr uint32_t kOldBytes = 1;     // a sector's old bytes, before its first write in the call
constexpr uint32_t kNextWrite = 2;    // (no old bytes) a later write of a sector kept already
constexpr uint32_t kNextUnknown = 1;  // the bytes written next are not known (a copy on the host)
constexpr uint32_t kMaxLength = 32768;
}  // namespace undo_record

class UndoJournal {
 public:
  // A journal of the writes to `store`; for an image file on the host its records go to a file
  // in the state directory as well (made at the first record). Without a state directory, or
  // when the file cannot be made or written, the records live in memory only: a call that fails
  // is still rolled back, a kill is not.
  explicit UndoJournal(ImageStore& store);
  ~UndoJournal();
  UndoJournal(const UndoJournal&) = delete;
  UndoJournal& operator=(const UndoJournal&) = delete;

  // Keeps the old bytes of `count` sectors of `sector_bytes` each from image byte `offset`,
  // about to be overwritten by `after` (count * sector_bytes; null when not known), as records
  // put_staged() writes. The old bytes are `known` when the caller knows what the image holds
  // there, else they are read. A sector kept already in this call adds the checksum of its next
  // write only. False when the old bytes cannot be read (nothing may be written then).
  bool stage(uint64_t offset, uint32_t sector_bytes, uint32_t count, const uint8_t* after,
             const uint8_t* known = nullptr);
  // Whether the sector at image byte `offset` is kept in this call.
  bool kept(uint64_t offset) const { return last_checksum_.count(offset) != 0; }
  // The staged records go to the file, before the writes they announce.
  void put_staged();
  // The call ended: its records go.
  void end_call();
  // The call failed: every kept sector gets its old bytes back, newest first, and the records
  // go. False when a write fails: the records then stay (stuck()), for the next try or mount.
  bool roll_back();
  bool holds_records() const { return !kept_.empty(); }
  bool stuck() const { return stuck_; }
  // The file's path (empty before the first record or without a file).
  const std::string& path() const { return path_; }

 private:
  struct Kept {
    uint64_t offset;
    std::vector<uint8_t> old;
  };
  // A record of `length` old bytes (none for kNextWrite), with the checksum of the bytes
  // written next when they are known.
  void append_record(uint32_t kind, uint64_t offset, const uint8_t* old, uint32_t length,
                     bool next_known, uint32_t next_checksum);
  bool open_file();
  void drop_file();
  // At exit: the files of journals that hold nothing go.
  static void drop_files_at_exit();

  ImageStore& store_;
  std::vector<Kept> kept_;
  // The kept sectors, each with the checksum of its last write announced.
  std::unordered_map<uint64_t, uint32_t> last_checksum_;
  std::vector<uint8_t> staged_;
  UniqueFd fd_;
  std::string path_;
  uint64_t file_bytes_ = 0;  // of the present call's records
  uint32_t call_ = 1;
  bool no_file_ = false;  // the file cannot be made or written: memory only
  bool stuck_ = false;
};

// The folder of the journal files: "undo" in the state directory (empty when there is none).
std::string undo_directory();

// Rolls back what the journals of dead processes left for the image of `store` (see above) and
// removes them; a journal of a live process (locked) is left alone, and so is everything when
// the image cannot be written. Each write back is a write of the store.
void recover_image(ImageStore& store);

// The records of a journal file's bytes, as recover_image() reads them: up to the first torn or
// impossible one. Exposed for the fuzz target and the tests.
struct UndoRecord {
  uint32_t kind = 0;
  uint64_t offset = 0;
  uint32_t call = 0;
  uint32_t next_checksum = 0;
  bool next_unknown = false;
  const uint8_t* old = nullptr;
  uint32_t length = 0;
};
std::vector<UndoRecord> parse_undo_records(const uint8_t* bytes, size_t n);

}  // namespace pc
