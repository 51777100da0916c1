// DOS: drives, current directories, the drive parameter block, absolute disk reads and the
// critical-error path. Handles are in dos_files.cpp, find first and next in dos_search.cpp, the
// memory arena in dos_memory.cpp, the name normaliser in dos_path.cpp.
//
// Choices where DOS leaves room (MS-DOS 3.3 to 5.0 as the model):
// - A critical error calls interrupt 24h with AH = write bit, data area, fail/retry/ignore
//   allowed; AL = drive; DI = the code; BP:SI = a block device header. Retry repeats the
//   operation (up to kMaxRetries times, then it fails); fail, ignore and abort all end the call
//   with error 83 and nothing more of it done (this machine never takes a program away on
//   abort). A critical error while the handler runs fails at once, as DOS's does.
// - Disk reset has nothing to write back: every drive is consistent after each call.
// - The drive parameter blocks live in DOS's data segment (kDosDataSeg), one per letter, each
//   with room for the 95 bytes that programs copy from the DOS 2.x layout.
#include "pc/dos/dos.h"

#include <algorithm>
#include <cstring>

#include "pc/dos/dos_machine.h"
#include "pc/dos/internal.h"
#include "pc/dos/path.h"

namespace pc {

namespace {

constexpr uint16_t kDosDataSeg = 0x0070;
constexpr uint16_t kDpbStride = 0x60;  // 95 bytes and a spare
constexpr uint16_t kDpbArea = 0x0000;
// The device header follows directly after the last parameter block, so a change to the stride or
// the drive count moves it too.
constexpr uint16_t kDeviceHeader = kDpbArea + kDriveCount * kDpbStride;
constexpr int kDeviceHeaderSize = 18;
constexpr uint16_t kDeviceBlock = 0x0000;  // attribute word of a block device
constexpr uint16_t kNoPointer = 0xFFFF;
constexpr int kMaxRetries = 256;
constexpr uint8_t kLastDrive = kDriveCount;

// Interrupt 24h: AH bits, and the handler's answers in AL.
namespace crit24 {
constexpr uint8_t kWriteAccess = 0x01;
constexpr uint8_t kDataArea = 0x06;  // bits 1-2 = 3
constexpr uint8_t kFailAllowed = 0x08;
constexpr uint8_t kRetryAllowed = 0x10;
constexpr uint8_t kIgnoreAllowed = 0x20;
constexpr uint8_t kRetry = 1;
constexpr uint8_t kVector = 0x24;
}  // namespace crit24

// Interrupt 25h: AH gives the disk's own status for each critical code in AL.
struct AbsoluteStatus {
  uint8_t critical;
  uint8_t status;
};
constexpr AbsoluteStatus kAbsoluteStatus[] = {
    {crit::kWriteProtect, 0x03}, {crit::kUnknownUnit, 0x01}, {crit::kNotReady, 0x80},
    {crit::kCrcError, 0x10},     {crit::kSeekError, 0x40},   {crit::kSectorNotFound, 0x04},
};
constexpr uint8_t kAbsoluteOtherStatus = 0x02;
constexpr uint32_t kClassicMaxSectors = 0xFFFF;
constexpr int kPacketFirst = 0, kPacketCount = 4, kPacketOffset = 6, kPacketSegment = 8;

// Packs the disk status into the high byte and the critical code into the low byte, as for AH and
// AL. A code without a row in the table keeps the general status 02h.
uint16_t absolute_error(uint8_t code) {
  uint8_t status = kAbsoluteOtherStatus;
  for (const AbsoluteStatus& a : kAbsoluteStatus) {
    if (a.critical == code) status = a.status;
  }
  return uint16_t((status << 8) | code);
}

// Rounds down and gives 0 for both 0 and 1; 8 is halved three times and gives 3.
uint8_t log2_of(unsigned v) {
  uint8_t n = 0;
  while (v > 1) {
    v >>= 1;
    ++n;
  }
  return n;
}

}  // namespace

Dos::Dos(DosMachine& m) : m_(m) {
  handles_.resize(kMaxHandles);
  spare_files_.reserve(kMaxHandles);
  path_environment_ = std::make_unique<PathEnvironment>();
  // Both callbacks look through slot_index(), so with one diskette drive a path on B: resolves
  // against the diskette and current directory of A:.
  path_environment_->mounted = [this](int d) { return drive_at(d) != nullptr; };
  path_environment_->current_directory = [this](int d) { return drives_[slot_index(d)].current; };
  uint8_t* header = m_.memory().at(kDosDataSeg, kDeviceHeader);
  memset(header, 0, kDeviceHeaderSize);
  // A next pointer of FFFF:FFFF ends the driver chain here. Handlers of interrupt 24h get this
  // header in BP:SI, and each parameter block points to it, so it must be in place before either
  // is used.
  store16(header, kNoPointer);
  store16(header + 2, kNoPointer);
  store16(header + 4, kDeviceBlock);
}

Dos::~Dos() = default;

void Dos::mount(int drive, std::shared_ptr<Drive> d) {
  // A letter out of range is ignored. A null drive empties the slot, and either way the letter
  // starts again in the root, since the old directory may not exist on the new disk.
  if (drive < 0 || drive >= kDriveCount) return;
  // What a drive writes is stamped with DOS's clock.
  if (d) {
    // The callback captures this object, so the drive may ask for the time only while this Dos
    // exists.
    d->set_clock([this](uint16_t& time, uint16_t& date) {
      const DosDateTime now = date_time();
      time = dos_time(now);
      date = dos_date(now);
    });
  }
  drives_[drive].drive = std::move(d);
  drives_[drive].current.clear();
}

void Dos::for_each_drive(const std::function<void(Drive&)>& f) {
  // One Drive can be mounted under several letters. Comparing pointers makes sure that it is
  // visited once, at its first letter.
  std::vector<Drive*> seen;
  for (const DriveSlot& s : drives_) {
    Drive* d = s.drive.get();
    if (!d || std::find(seen.begin(), seen.end(), d) != seen.end()) continue;
    seen.push_back(d);
    f(*d);
  }
}

void Dos::note_key_wait() {
  for_each_drive([](Drive& d) { d.note_key_wait(); });
}

void Dos::flush_drives() {
  for_each_drive([](Drive& d) { d.flush(); });
}

int Dos::slot_index(int drive) const {
  // With one diskette drive, A: and B: share slot 0, and with it both the mounted drive and the
  // current directory. Code that reads these must index through here rather than by the letter.
  return (single_floppy_ && drive == 1) ? 0 : drive;
}

Drive* Dos::drive_at(int drive) const {
  // The range check comes before the array access, so callers may pass a letter computed from a
  // program's drive number, even -1.
  if (drive < 0 || drive >= kDriveCount) return nullptr;
  return drives_[slot_index(drive)].drive.get();
}

// With one diskette drive, the BIOS data area says which letter it stands for at the moment.
void Dos::note_drive_use(int drive) {
  if (single_floppy_ && (drive == 0 || drive == 1)) {
    m_.memory().write8(addr::kSingleFloppyDrive, uint8_t(drive));
  }
}

uint16_t Dos::resolve(const char* path, ResolvedPath& out, bool allow_wildcards) const {
  // The environment is built once, so the current drive has to be copied in before each path is
  // normalised; otherwise a path without a letter would go to the drive selected earlier.
  path_environment_->current_drive = current_drive_;
  return normalise_path(path, *path_environment_, allow_wildcards, out);
}

uint16_t Dos::resolve_directory(const char* path, ResolvedPath& out) const {
  const uint16_t e = resolve(path, out);
  return e == err::kFileNotFound ? err::kPathNotFound : e;
}

// --- The critical-error path ---

bool Dos::retry_after_critical(int drive, Status s, int attempt) {
  // The limit is tested first: once attempt reaches kMaxRetries, the handler is no longer asked
  // and the operation fails, which ends the loop of a handler that answers retry for ever.
  return attempt < kMaxRetries && handle_critical(drive, s).ok();
}

// Asks the program's interrupt 24h handler; success means "retry".
Status Dos::handle_critical(int drive, Status s) {
  if (in_critical_) return Status::fail(err::kFailOnInt24);
  // The guard clears the flag on every way out, including a failed interrupt call. If it stayed
  // set, every later critical error would fail without reaching the handler.
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{in_critical_};
  in_critical_ = true;
  Regs r;
  // A write error gives AH = 3Fh (01h + 06h + 08h + 10h + 20h), a read error 3Eh.
  r.set_ah(uint8_t((s.write ? crit24::kWriteAccess : 0) | crit24::kDataArea | crit24::kFailAllowed |
                   crit24::kRetryAllowed | crit24::kIgnoreAllowed));
  r.set_al(uint8_t(drive));
  r.di = uint16_t(s.critical);
  r.bp = kDosDataSeg;
  r.si = kDeviceHeader;
  if (!m_.call_interrupt(crit24::kVector, r)) return Status::fail(err::kFailOnInt24);
  return r.al() == crit24::kRetry ? Status::success() : Status::fail(err::kFailOnInt24);
}

// --- Small services ---

void Dos::character_output(uint8_t ch) {
  m_.video().teletype(ch);
}

void Dos::disk_reset() {
  flush_drives();
}

uint8_t Dos::select_disk(uint8_t drive) {
  // An unmounted letter is ignored without an error; the return value is the same either way, so a
  // program has to query the current drive to learn whether the change took place.
  if (drive < kDriveCount && drive_at(drive)) {
    current_drive_ = drive;
    note_drive_use(drive);
  }
  return kLastDrive;
}

void Dos::set_vector(uint8_t n, FarPtr p) {
  m_.memory().set_vector(n, p);
}
FarPtr Dos::get_vector(uint8_t n) const {
  return m_.memory().vector(n);
}

uint8_t Dos::parse_file_name(const char* text, uint8_t mode, uint8_t fcb[fcb::kSize], int& used) {
  // The name parser counts drives from 1 for A:, while drive_at() counts from 0, hence the shift
  // by one.
  return parse_fcb_name(
      text, mode, fcb, [this](int d) { return d >= 1 && d <= kDriveCount && drive_at(d - 1); },
      used);
}

DosDateTime Dos::date_time() {
  return m_.timer().now();
}

// --- Directories ---

uint16_t Dos::current_directory(uint8_t drive, char out[65]) {
  // The result is empty from the start, so a caller sees a terminated string even for an invalid
  // drive. An empty string also stands for the root.
  out[0] = '\0';
  // Drive 0 means the current drive and 1 means A:, so the number is shifted down to the 0-based
  // letter.
  const int d = drive == 0 ? current_drive_ : drive - 1;
  if (!drive_at(d)) return err::kInvalidDrive;
  const std::string& cur = drives_[slot_index(d)].current;
  const size_t n = std::min(cur.size(), size_t(kMaxPathAfterRoot));
  memcpy(out, cur.data(), n);
  out[n] = '\0';
  return err::kNone;
}

uint16_t Dos::change_directory(const char* path) {
  ResolvedPath r;
  uint16_t e = resolve_directory(path, r);
  if (e) return e;
  // The root has no directory entry to look up, so it is accepted without a stat.
  if (!r.path.empty()) {
    Drive* d = drive_at(r.drive);
    DirEntry info;
    e = run(r.drive, [&] { return d->stat(r.path, info); });
    // A file of that name counts as a missing path, just like no entry at all. Other errors pass
    // through unchanged, and the old directory stays in force until the check has succeeded.
    if (e == err::kFileNotFound || (!e && !(info.attr & attr::kDirectory))) {
      return err::kPathNotFound;
    }
    if (e) return e;
  }
  drives_[slot_index(r.drive)].current = join_dos_path(r.path);
  return err::kNone;
}

uint16_t Dos::make_directory(const char* path) {
  ResolvedPath r;
  const uint16_t e = resolve_directory(path, r);
  if (e) return e;
  // DOS keeps its device names in every directory.
  if (r.path.empty() || is_device_name(r.path.back())) return err::kAccessDenied;
  Drive* d = drive_at(r.drive);
  return run(r.drive, [&] { return d->make_directory(r.path); });
}

bool Dos::holds_current_directory(const ResolvedPath& p, bool ancestors) const {
  const Drive* d = drive_at(p.drive);
  const std::string dir = join_dos_path(p.path);
  for (int letter = 0; letter < kDriveCount; ++letter) {
    // Compares drives rather than letters, so that a directory in use through another letter of
    // the same drive is found too.
    if (drive_at(letter) != d) continue;
    const std::string& cur = drives_[slot_index(letter)].current;
    if (cur == dir) return true;
    // The backslash test stops a mere common prefix from matching: A holds A\B but not AB. An
    // empty dir is the root, which is above every directory.
    if (ancestors &&
        (dir.empty() || (cur.size() > dir.size() && cur.compare(0, dir.size(), dir) == 0 &&
                         cur[dir.size()] == '\\'))) {
      return true;
    }
  }
  return false;
}

uint16_t Dos::remove_directory(const char* path) {
  ResolvedPath r;
  const uint16_t e = resolve_directory(path, r);
  if (e) return e;
  // This test comes before the one for the root, so a root that is some letter's current directory
  // gives kCurrentDirectory, and otherwise access denied.
  if (holds_current_directory(r, false)) return err::kCurrentDirectory;
  if (r.path.empty()) return err::kAccessDenied;
  Drive* d = drive_at(r.drive);
  return run(r.drive, [&] { return d->remove_directory(r.path); });
}

// --- Drives ---

uint16_t Dos::free_space(uint8_t drive, FreeSpace& out) {
  // Failure of any kind is reported as FFFFh rather than as a DOS error code, and out is then left
  // as it was.
  constexpr uint16_t kInvalid = 0xFFFF;
  const int letter = drive == 0 ? current_drive_ : drive - 1;
  Drive* d = drive_at(letter);
  if (!d) return kInvalid;
  FreeSpace fs;
  if (run(letter, [&] { return d->free_space(fs); }) != err::kNone) return kInvalid;
  out = fs;
  return err::kNone;
}

uint16_t Dos::extended_free_space(const char* path, uint8_t* buffer, uint16_t room) {
  // The program's buffer is touched only after every check and the query have succeeded, so a
  // failed call leaves its contents alone.
  if (room < ext_free::kBytes) return err::kBadLength;
  ResolvedPath r;
  if (const uint16_t e = resolve(path, r)) return e;
  Drive* d = drive_at(r.drive);
  if (!d) return err::kInvalidDrive;
  ExtendedFreeSpace fs;
  if (const uint16_t e = run(r.drive, [&] { return d->extended_free_space(fs); })) return e;
  std::memset(buffer, 0, ext_free::kBytes);
  store16(buffer + ext_free::kSize, ext_free::kBytes);
  store32(buffer + ext_free::kSectorsPerCluster, fs.sectors_per_cluster);
  store32(buffer + ext_free::kBytesPerSector, fs.bytes_per_sector);
  store32(buffer + ext_free::kFreeClusters, fs.free_clusters);
  store32(buffer + ext_free::kTotalClusters, fs.total_clusters);
  // No compression: the physical counts are the same.
  const auto sectors = [&](uint32_t clusters) {
    // Multiplies in 64 bits and clips to the largest dword: 100,000,000 clusters of 64 sectors
    // would be 6.4 thousand million, which would otherwise wrap to a small number.
    return uint32_t(std::min<uint64_t>(uint64_t(clusters) * fs.sectors_per_cluster, UINT32_MAX));
  };
  store32(buffer + ext_free::kFreeSectors, sectors(fs.free_clusters));
  store32(buffer + ext_free::kTotalSectors, sectors(fs.total_clusters));
  store32(buffer + ext_free::kFreeUnits, fs.free_clusters);
  store32(buffer + ext_free::kTotalUnits, fs.total_clusters);
  return err::kNone;
}

void Dos::build_dpb(int drive, const DiskGeometry& g, FarPtr at) {
  // The low byte of version_ selects the layout. From kFirstLayout4Dos on, sectors per FAT takes a
  // word instead of a byte, and the fields after it move up by shift.
  const bool layout4 = uint8_t(version_) >= dpb::kFirstLayout4Dos;
  const int shift = layout4 ? dpb::kLayout4Shift : 0;
  uint8_t* b = m_.memory().at(at);
  memset(b, 0, kDpbStride);
  // A count of 0 would make the mask FFh, so it is taken as 1. With 4 sectors per cluster the mask
  // is 3 and the shift 2.
  const unsigned spc = g.sectors_per_cluster ? g.sectors_per_cluster : 1;
  b[dpb::kDrive] = uint8_t(drive);
  b[dpb::kUnit] = 0;
  store16(b + dpb::kBytesPerSector, g.bytes_per_sector);
  b[dpb::kClusterMask] = uint8_t(spc - 1);
  b[dpb::kClusterShift] = log2_of(spc);
  store16(b + dpb::kReservedSectors, g.reserved_sectors);
  b[dpb::kFatCount] = g.fat_count;
  store16(b + dpb::kRootEntries, g.root_entries);
  store16(b + dpb::kFirstDataSector, uint16_t(std::min<uint32_t>(g.first_data_sector, 0xFFFF)));
  // Cluster numbers begin at 2, so the highest is the count plus one: 354 clusters end at number
  // 355.
  store16(b + dpb::kHighestCluster, uint16_t(std::min<uint32_t>(g.cluster_count + 1, 0xFFFF)));
  if (layout4) {
    store16(b + dpb::kSectorsPerFat, g.sectors_per_fat);
  } else {
    b[dpb::kSectorsPerFat] =
        uint8_t(std::min<uint16_t>(g.sectors_per_fat, dpb::kMaxByteSectorsPerFat));
  }
  store16(b + dpb::kFirstRootSector + shift,
          uint16_t(std::min<uint32_t>(g.first_root_sector, 0xFFFF)));
  store16(b + dpb::kDriverHeader + shift, kDeviceHeader);
  store16(b + dpb::kDriverHeader + shift + 2, kDosDataSeg);
  b[dpb::kMedia + shift] = g.media;
  b[dpb::kAccessed + shift] = 0;
  // Blocks are linked by letter whether or not the next drive is mounted; A: points to 0070:0060,
  // and the last letter ends the chain with FFFF:FFFF.
  if (drive + 1 < kDriveCount) {
    store16(b + dpb::kNext + shift, uint16_t(kDpbArea + (drive + 1) * kDpbStride));
    store16(b + dpb::kNext + shift + 2, kDosDataSeg);
  } else {
    store16(b + dpb::kNext + shift, kNoPointer);
    store16(b + dpb::kNext + shift + 2, kNoPointer);
  }
  store16(b + dpb::kFreeSearchStart + shift, 0);
  store16(b + dpb::kFreeClusters + shift, dpb::kUnknownFree);
}

uint16_t Dos::drive_parameter_block(uint8_t drive, FarPtr& out) {
  constexpr uint16_t kNoBlock = 0xFF;
  const int letter = drive == 0 ? current_drive_ : drive - 1;
  Drive* d = drive_at(letter);
  if (!d || !d->has_sectors()) return kNoBlock;
  DiskGeometry g;
  if (run(letter, [&] { return d->geometry(g); }) != err::kNone) return kNoBlock;
  const FarPtr at{kDosDataSeg, uint16_t(kDpbArea + letter * kDpbStride)};
  // The block is rebuilt on each call, so it follows a change of disk and discards what a program
  // wrote into it. It is placed by letter, not by slot, so A: and B: keep separate blocks even
  // when they share one diskette drive.
  build_dpb(letter, g, at);
  drives_[letter].dpb = at;
  out = at;
  return err::kNone;
}

uint16_t Dos::read_absolute(int drive, uint32_t first, uint32_t count, FarPtr buffer) {
  Drive* d = drive_at(drive);
  DiskGeometry g;
  // Drive calls here bypass run() and handle_critical(): a critical status becomes the returned
  // code instead of an interrupt 24h. The callers must already have checked that the drive exists
  // and has sectors.
  Status s = d->geometry(g);
  if (s.is_critical()) return absolute_error(uint8_t(s.critical));
  if (!s.ok()) return absolute_error(crit::kUnknownUnit);
  if (count == 0) return err::kNone;
  // The sum is made in 64 bits, so a first sector near the top of the dword range cannot wrap
  // round and pass the test.
  if (uint64_t(first) + count > g.total_sectors) return absolute_error(crit::kSectorNotFound);
  const uint64_t bytes = uint64_t(count) * g.bytes_per_sector;
  // The transfer must end within the 1 MiB block, because memcpy does not wrap as the single-byte
  // accessors do. This also bounds the size of the vector below.
  if (!Memory::in_range(buffer.linear(), bytes)) return absolute_error(crit::kGeneralFailure);
  // Reading into a separate buffer leaves the program's memory unchanged on an error. The copy
  // afterwards may also touch pages of a deferred fill, where a system call would get EFAULT.
  std::vector<uint8_t> data(bytes);
  s = d->read_sectors(first, count, data.data());
  if (s.is_critical()) return absolute_error(uint8_t(s.critical));
  if (!s.ok()) return absolute_error(crit::kGeneralFailure);
  memcpy(m_.memory().at(buffer), data.data(), data.size());
  return err::kNone;
}

uint16_t Dos::absolute_read(uint8_t drive, uint16_t count, uint16_t first, FarPtr buffer) {
  Drive* d = drive_at(drive);
  if (!d || !d->has_sectors()) return absolute_error(crit::kUnknownUnit);
  note_drive_use(drive);
  DiskGeometry g;
  const Status s = d->geometry(g);
  if (s.is_critical()) return absolute_error(uint8_t(s.critical));
  // A disk of more than 65535 sectors is refused even when the requested sectors are low; it has
  // to be read through the packet form. A non-critical geometry failure falls through to
  // read_absolute(), which reports it.
  if (s.ok() && g.total_sectors > kClassicMaxSectors) return absolute_error(crit::kUnknownMedia);
  return read_absolute(drive, first, count, buffer);
}

uint16_t Dos::absolute_read_large(uint8_t drive, FarPtr packet) {
  Drive* d = drive_at(drive);
  if (!d || !d->has_sectors()) return absolute_error(crit::kUnknownUnit);
  note_drive_use(drive);
  const Memory& mem = m_.memory();
  const uint32_t p = packet.linear();
  // The packet holds a dword first sector, a word count, then the buffer's offset before its
  // segment. FarPtr takes the segment first, so the last two are read in reverse order.
  const uint32_t first = mem.read32(p + kPacketFirst);
  const uint16_t count = mem.read16(p + kPacketCount);
  const FarPtr buffer{mem.read16(p + kPacketSegment), mem.read16(p + kPacketOffset)};
  return read_absolute(drive, first, count, buffer);
}

}  // namespace pc
