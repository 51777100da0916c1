// DOS: find first and find next (4Eh, 4Fh) on the 43-byte record at the disk transfer address.
//
// The state of a search lives in the record's 21 reserved bytes (layout in `state` below), so
// searches on different records go on independently, and a record that never saw a find first
// (or whose search ended) answers find next with 18. Entries come in the drive's own order;
// the DOS layer applies the pattern (FCB form, "?" for any character, "*" filling its field)
// and DOS's attribute rule (search_admits). A name without wildcards is looked up directly.
//
// Errors: 3 when the directory does not exist, 15 for a drive that does not exist, 2 for a name
// DOS refuses, 18 when nothing (more) matches. Find first answers 18, not 2, for a directory
// without a match, as DOS 3.3 and later do, at every DOS version of this machine.
#include <cstring>

#include "pc/dos/dos.h"
#include "pc/dos/dos_machine.h"
#include "pc/dos/internal.h"
#include "pc/dos/path.h"

namespace pc {

namespace {

// The reserved bytes of the record.
namespace state {
constexpr int kDrive = 0;    // drive + 1; 0 = no search
constexpr int kPattern = 1;  // 11 bytes, FCB form
constexpr int kAttribute = 12;
constexpr int kKey = 13;    // dword: the drive's key of the directory
constexpr int kIndex = 17;  // dword: where find next goes on
}  // namespace state
static_assert(state::kIndex + 4 == dta::kAttribute, "the search state fills the reserved bytes");

constexpr uint32_t kSearchDone = 0xFFFFFFFF;
constexpr int kDtaNameSize = 13;

void put_bytes(Memory& mem, FarPtr at, const uint8_t* data, int n) {
  const uint32_t base = at.linear();
  for (int i = 0; i < n; ++i) mem.write8(base + uint32_t(i), data[i]);
}

void get_bytes(const Memory& mem, FarPtr at, uint8_t* data, int n) {
  const uint32_t base = at.linear();
  for (int i = 0; i < n; ++i) data[i] = mem.read8(base + uint32_t(i));
}

// Fills the record with a found entry and the state of the search.
void fill_record(uint8_t rec[kDtaSize], const DirEntry& e) {
  memset(rec + dta::kAttribute, 0, size_t(kDtaSize - dta::kAttribute));
  rec[dta::kAttribute] = e.attr;
  store16(rec + dta::kTime, e.time);
  store16(rec + dta::kDate, e.date);
  store32(rec + dta::kSize, e.size);
  const std::string name = from_fcb_name(e.name);
  memcpy(rec + dta::kName, name.data(), std::min(name.size(), size_t(kDtaNameSize - 1)));
}

}  // namespace

uint16_t Dos::find_first(const char* pattern, uint8_t attributes) {
  const FarPtr at = dta_;
  uint8_t rec[kDtaSize] = {};
  put_bytes(m_.memory(), at, rec, dta::kAttribute);  // no search until this one stands
  BorrowedPath borrowed(path_buffer_);
  ResolvedPath& r = borrowed.r;
  uint16_t e = resolve(pattern, r, true);
  if (e) return e;
  if (r.path.empty()) return err::kNoMoreFiles;
  Drive* d = drive_at(r.drive);
  char fcb[kFcbNameSize];
  to_fcb_name(r.path.back(), fcb);
  // The directory is the path without its last name, which is put back for a search of one
  // name.
  std::string last = std::move(r.path.back());
  r.path.pop_back();
  uint32_t key = 0;
  e = run(r.drive, [&] { return d->open_directory(r.path, key); });
  r.path.push_back(std::move(last));
  if (e) return e == err::kFileNotFound ? err::kPathNotFound : e;

  rec[state::kDrive] = uint8_t(r.drive + 1);
  memcpy(rec + state::kPattern, fcb, kFcbNameSize);
  rec[state::kAttribute] = attributes;
  store32(rec + state::kKey, key);
  store32(rec + state::kIndex, 0);
  if (!has_wildcards(fcb) && attributes != attr::kVolume) {
    // One name: no need to read the directory through.
    DirEntry entry;
    e = run(r.drive, [&] { return d->stat(r.path, entry); });
    if (e == err::kFileNotFound) return err::kNoMoreFiles;
    if (e) return e;
    if (!search_admits(attributes, entry.attr)) return err::kNoMoreFiles;
    store32(rec + state::kIndex, kSearchDone);
    fill_record(rec, entry);
    put_bytes(m_.memory(), at, rec, kDtaSize);
    return err::kNone;
  }
  put_bytes(m_.memory(), at, rec, dta::kAttribute);
  return search(true);
}

uint16_t Dos::find_next() {
  return search(false);
}

uint16_t Dos::search(bool first) {
  (void)first;
  const FarPtr at = dta_;
  uint8_t rec[kDtaSize];
  get_bytes(m_.memory(), at, rec, kDtaSize);
  const int letter = int(rec[state::kDrive]) - 1;
  Drive* d = drive_at(letter);
  if (!d) return err::kNoMoreFiles;
  const uint8_t attributes = rec[state::kAttribute];
  const uint32_t key = load32(rec + state::kKey);
  uint32_t index = load32(rec + state::kIndex);
  if (index == kSearchDone) return err::kNoMoreFiles;
  const char* pattern = reinterpret_cast<const char*>(rec + state::kPattern);
  for (;;) {
    DirEntry entry;
    uint32_t found = index;
    const uint16_t e = run(letter, [&] {
      found = index;
      return d->read_directory_matching(key, found, pattern, entry);
    });
    if (e) {
      if (e == err::kNoMoreFiles) {
        store32(rec + state::kIndex, kSearchDone);
        put_bytes(m_.memory(), at, rec, dta::kAttribute);
      }
      return e;
    }
    index = found >= kSearchDone - 1 ? kSearchDone : found + 1;
    if (search_admits(attributes, entry.attr) && fcb_match(pattern, entry.name)) {
      store32(rec + state::kIndex, index);
      fill_record(rec, entry);
      put_bytes(m_.memory(), at, rec, kDtaSize);
      return err::kNone;
    }
    if (index == kSearchDone) {
      store32(rec + state::kIndex, kSearchDone);
      put_bytes(m_.memory(), at, rec, dta::kAttribute);
      return err::kNoMoreFiles;
    }
  }
}

}  // namespace pc
