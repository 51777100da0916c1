// DOS: file handles (3Ch-42h, 57h), delete, rename and attributes.
//
// Handles 0 to 4 are the standard devices (input, output, error, auxiliary, printer) and stay
// reserved: writing to 0-2 goes to the screen through the teletype, writing to 3-4 is taken and
// dropped, reading gives 0 bytes, and closing them does nothing. Files get handles from 5 up to
// kMaxHandles - 1; error 4 when none is free, 6 for a handle that is not open.
//
// DOS stamps a file that was created or written with its own clock when the handle is closed,
// unless the program set the date and time (5701h): that date survives the close.
//
// A read that gets at least kDeferredRead bytes of a host file into conventional memory is left
// to later (pc/bios/memory.h): the bytes are read in when anything touches them. A write of bytes
// that are still to be read in goes to the file as a copy of the source's bytes on the host
// (File::write_host_bytes), so that a copy of a host file to a host drive or into a disk image
// never passes through memory.
// Whatever hands memory to a drive otherwise (a read into it, a write from it) has the fills
// read in first; so does a write through any handle and a create of a file a fill reads from,
// which may change the bytes the program was told it read. A create has every handle send
// what it holds back first (a copy, the end of a long write): the create may cut that file.
//
// The names of DOS's character devices (CON, NUL.TXT, ...) are refused with error 5 as the name
// a file is created or renamed to: DOS keeps them in every directory. Files that another system
// stored under such a name on an image can still be opened, renamed and erased.
//
// A copy keeps its source's long name: when a file is created under the DOS name of a file
// that is open (or was the last one opened), the drive is offered that file's long name (its
// host name, or the long name of its entry on a disk image), so long and mixed-case names
// survive copying between host drives and disk images, and a copy of a file the host may run
// can be run too.
#include <cstring>

#include "pc/dos/dos.h"
#include "pc/dos/dos_machine.h"
#include "pc/dos/internal.h"
#include "pc/dos/path.h"

namespace pc {

namespace {

constexpr uint16_t kStdErr = 2;  // 0 input, 1 output, 2 error, 3 auxiliary, 4 printer
constexpr uint16_t kFirstFileHandle = 5;
constexpr uint8_t kAccessMask = 0x07;
constexpr uint8_t kReadAccess = 0, kWriteAccess = 1, kReadWriteAccess = 2;
constexpr uint8_t kSeekStart = 0, kSeekCurrent = 1, kSeekEnd = 2;
constexpr uint8_t kUncreatable = attr::kVolume | attr::kDirectory;
// DOS renames directories from version 3 on.
constexpr uint8_t kFirstVersionRenamingDirectories = 3;
constexpr uint32_t kLargestPosition = 0xFFFFFFFF;
constexpr uint16_t kDeferredRead = 0x8000;  // 32 KB

bool is_device(uint16_t handle) {
  return handle < kFirstFileHandle;
}

}  // namespace

std::string base_name(const std::string& host_path) {
  const size_t slash = host_path.rfind('/');
  return slash == std::string::npos ? host_path : host_path.substr(slash + 1);
}

Dos::OpenFile* Dos::handle_file(uint16_t handle) {
  if (handle < kFirstFileHandle || handle >= handles_.size()) return nullptr;
  return handles_[handle].get();
}

CreateHint Dos::name_hint_for(const ResolvedPath& p) const {
  if (p.path.empty()) return CreateHint();
  const std::string& name = p.path.back();
  const OpenFile* best = nullptr;
  for (const auto& of : handles_) {
    if (of && !of->path.empty() && of->path.back() == name && !of->long_name.empty() &&
        (!best || of->serial > best->serial)) {
      best = of.get();
    }
  }
  if (best) {
    CreateHint hint(best->long_name);
    hint.permissions = best->permissions;
    return hint;
  }
  return name == last_source_name_ ? last_source_hint_ : CreateHint();
}

uint16_t Dos::free_handle() const {
  for (uint16_t h = kFirstFileHandle; h < handles_.size(); ++h)
    if (!handles_[h]) return h;
  return 0;
}

std::unique_ptr<Dos::OpenFile> Dos::take_spare_file() {
  if (spare_files_.empty()) return std::make_unique<OpenFile>();
  std::unique_ptr<OpenFile> of = std::move(spare_files_.back());
  spare_files_.pop_back();
  return of;
}

Dos::OpenFile& Dos::keep_open_file(uint16_t h, std::unique_ptr<OpenFile> of,
                                   std::unique_ptr<File> file, std::shared_ptr<Drive> drive,
                                   ResolvedPath&& r, uint8_t access) {
  of->file = std::move(file);
  of->drive = std::move(drive);
  of->letter = r.drive;
  of->access = access;
  of->path = std::move(r.path);
  of->serial = ++open_serial_;
  handles_[h] = std::move(of);
  return *handles_[h];
}

// Both resolve into the record the handle is to have, so a path reuses the buffer
// capacity a closed handle's path had.
uint16_t Dos::create(const char* path, uint8_t attributes, uint16_t& handle) {
  if (attributes & kUncreatable) return err::kAccessDenied;
  std::unique_ptr<OpenFile> of = take_spare_file();
  ResolvedPath r;
  r.path.swap(of->path);
  const uint16_t e = resolve(path, r);
  if (e) return e;
  if (r.path.empty() || is_device_name(r.path.back())) return err::kAccessDenied;
  const uint16_t h = free_handle();
  if (!h) return err::kTooManyOpenFiles;
  const std::shared_ptr<Drive> drive = drives_[slot_index(r.drive)].drive;
  const CreateHint hint = name_hint_for(r);
  if (const uint16_t sent = settle_before_create(r)) return sent;
  std::unique_ptr<File> file;
  const uint16_t result =
      run(r.drive, [&] { return drive->create_file(r.path, attributes, hint, file); });
  if (result) return result;
  keep_open_file(h, std::move(of), std::move(file), drive, std::move(r), kReadWriteAccess).written =
      true;
  handle = h;
  return err::kNone;
}

uint16_t Dos::open(const char* path, uint8_t mode, uint16_t& handle) {
  const uint8_t access = mode & kAccessMask;
  if (access > kReadWriteAccess) return err::kInvalidAccess;
  std::unique_ptr<OpenFile> record = take_spare_file();
  ResolvedPath r;
  r.path.swap(record->path);
  const uint16_t e = resolve(path, r);
  if (e) return e;
  if (r.path.empty()) return err::kAccessDenied;
  const uint16_t h = free_handle();
  if (!h) return err::kTooManyOpenFiles;
  const std::shared_ptr<Drive> drive = drives_[slot_index(r.drive)].drive;
  std::unique_ptr<File> file;
  const uint16_t result = run(r.drive, [&] { return drive->open_file(r.path, access, file); });
  if (result) return result;
  OpenFile& of = keep_open_file(h, std::move(record), std::move(file), drive, std::move(r), access);
  of.long_name = of.file->long_name();
  if (of.long_name.empty()) {
    if (const std::optional<std::string> host = drive->host_path(of.path)) {
      of.long_name = base_name(*host);
    }
  }
  of.permissions = of.file->host_permissions();
  last_source_name_ = of.path.back();
  last_source_hint_ = CreateHint(of.long_name);
  last_source_hint_.permissions = of.permissions;
  handle = h;
  return err::kNone;
}

uint16_t Dos::close(uint16_t handle) {
  if (is_device(handle)) return err::kNone;
  OpenFile* of = handle_file(handle);
  if (!of) return err::kInvalidHandle;
  std::unique_ptr<OpenFile> owned = std::move(handles_[handle]);
  if (owned->written && !owned->time_set) {
    const DosDateTime now = date_time();
    owned->file->set_time(dos_time(now), dos_date(now));
  }
  const uint16_t e = run(owned->letter, [&] { return owned->file->close(); });
  owned->clear_keeping_capacity();
  if (spare_files_.size() < size_t(kMaxHandles)) spare_files_.push_back(std::move(owned));
  return e;
}

uint16_t Dos::settle_before_create(const ResolvedPath& r) {
  Memory& mem = m_.memory();
  if (mem.has_fills()) {
    FileIdentity there;
    Drive* d = drive_at(r.drive);
    if (d && d->identify(r.path, there).ok() && mem.fills_from(there.volume, there.object)) {
      mem.materialize();
    }
  }
  // Any handle may hold bytes back for the file the create cuts (a copy, the end of a long
  // write): they go first, so none lands in the new file afterwards.
  for (const std::unique_ptr<OpenFile>& of : handles_) {
    if (!of) continue;
    File* file = of->file.get();
    if (const uint16_t e = run(of->letter, [file] { return file->send_held(); })) return e;
  }
  return err::kNone;
}

uint16_t Dos::read(uint16_t handle, uint8_t* buf, uint16_t count, uint16_t& done) {
  done = 0;
  if (is_device(handle)) return err::kNone;
  OpenFile* of = handle_file(handle);
  if (!of) return err::kInvalidHandle;
  if (of->access == kWriteAccess) return err::kAccessDenied;
  Memory& mem = m_.memory();
  uint32_t at = 0;
  const bool in_memory = mem.linear_of(buf, count, at);
  return run(of->letter, [&] {
    OpenFile* f = handle_file(handle);  // the critical-error handler may have closed it
    if (!f) return Status::fail(err::kInvalidHandle);
    uint32_t n = 0;
    Status s;
    // A handle whose last deferred read was read in anyway (the bytes went somewhere
    // else than to a file that takes them from the host) reads at once from then on: it would
    // only pay twice.
    if (f->deferred_last && !mem.fills_with_key(f->serial)) f->defers = false;
    // After a read that met the end, the next one most likely gets nothing: it is not worth
    // asking the file where its bytes lie.
    if (in_memory && count >= kDeferredRead && at + count <= kConventionalEnd && f->defers &&
        !f->met_end) {
      HostBytes from;
      if (f->file->host_bytes(count, kDeferredRead, from, n, s)) {
        if (!s.ok()) return s;
        from.key = f->serial;
        if (mem.defer_fill(at, n, from)) {
          f->file->set_position(f->file->position() + n);
          f->deferred_last = true;
          done = uint16_t(n);
          return s;
        }
      }
    }
    f->deferred_last = false;
    if (in_memory && mem.overlaps_fill(at, count)) mem.materialize();
    s = f->file->read(buf, count, n);
    f->met_end = s.ok() && n < count;
    done = uint16_t(n);
    return s;
  });
}

uint16_t Dos::write(uint16_t handle, const uint8_t* buf, uint16_t count, uint16_t& done) {
  done = 0;
  if (is_device(handle)) {
    if (handle <= kStdErr) {
      for (uint16_t i = 0; i < count; ++i) character_output(buf[i]);
    }
    done = count;
    return err::kNone;
  }
  OpenFile* of = handle_file(handle);
  if (!of) return err::kInvalidHandle;
  if (of->access == kReadAccess) return err::kAccessDenied;
  Memory& mem = m_.memory();
  uint32_t at = 0;
  const bool in_memory = mem.linear_of(buf, count, at);
  return run(of->letter, [&] {
    OpenFile* f = handle_file(handle);
    if (!f) return Status::fail(err::kInvalidHandle);
    f->written = true;
    uint32_t n = 0;
    Status s;
    // A fill that reads from this file takes its bytes before they change.
    const auto read_in_fills_of_this_file = [&] {
      if (!mem.has_fills()) return;
      if (!f->identity) {
        FileIdentity id;
        if (f->file->identify(id) || f->drive->identify(f->path, id).ok()) f->identity = id;
      }
      if (!f->identity || mem.fills_from(f->identity->volume, f->identity->object)) {
        mem.materialize();
      }
    };
    HostBytes from;
    if (in_memory && count > 0 && mem.deferred(at, count, from)) {
      read_in_fills_of_this_file();
      if (mem.deferred(at, count, from) && f->file->write_host_bytes(from, count, n, s)) {
        done = uint16_t(n);
        return s;
      }
    }
    // Bytes the drive reads from memory are read in first.
    if (count > 0) {
      mem.materialize();
    } else {
      read_in_fills_of_this_file();
    }
    s = f->file->write(buf, count, n);
    done = uint16_t(n);
    return s;
  });
}

uint16_t Dos::seek(uint16_t handle, uint8_t method, int32_t offset, uint32_t& position) {
  position = 0;
  if (is_device(handle)) return method <= kSeekEnd ? err::kNone : err::kInvalidFunction;
  OpenFile* of = handle_file(handle);
  if (!of) return err::kInvalidHandle;
  uint64_t pos;
  switch (method) {
    case kSeekStart:
      pos = uint32_t(offset);
      break;
    case kSeekCurrent:
    case kSeekEnd: {
      const uint64_t from = method == kSeekCurrent ? of->file->position() : of->file->size();
      const int64_t to = int64_t(from) + offset;
      // DOS counts in 32 bits: a position before the start wraps around to a huge one.
      pos = to < 0 ? uint64_t(uint32_t(to)) : uint64_t(to);
      break;
    }
    default:
      return err::kInvalidFunction;
  }
  of->file->set_position(pos);
  position = pos > kLargestPosition ? kLargestPosition : uint32_t(pos);
  return err::kNone;
}

uint16_t Dos::get_file_time(uint16_t handle, uint16_t& time, uint16_t& date) {
  OpenFile* of = handle_file(handle);
  if (!of) return err::kInvalidHandle;
  return run(of->letter, [&] {
    OpenFile* f = handle_file(handle);
    return f ? f->file->get_time(time, date) : Status::fail(err::kInvalidHandle);
  });
}

uint16_t Dos::set_file_time(uint16_t handle, uint16_t time, uint16_t date) {
  OpenFile* of = handle_file(handle);
  if (!of) return err::kInvalidHandle;
  return run(of->letter, [&] {
    OpenFile* f = handle_file(handle);
    if (!f) return Status::fail(err::kInvalidHandle);
    const Status s = f->file->set_time(time, date);
    if (s.ok()) f->time_set = true;
    return s;
  });
}

uint16_t Dos::remove(const char* path) {
  BorrowedPath borrowed(path_buffer_);
  ResolvedPath& r = borrowed.r;
  const uint16_t e = resolve(path, r);
  if (e) return e;
  if (r.path.empty()) return err::kAccessDenied;
  Drive* d = drive_at(r.drive);
  return run(r.drive, [&] { return d->remove_file(r.path); });
}

uint16_t Dos::rename(const char* from, const char* to) {
  ResolvedPath a, b;
  uint16_t e = resolve(from, a);
  if (e) return e;
  e = resolve(to, b);
  if (e) return e == err::kFileNotFound ? err::kAccessDenied : e;
  if (a.drive != b.drive) return err::kNotSameDevice;
  if (a.path.empty() || b.path.empty() || is_device_name(b.path.back())) {
    return err::kAccessDenied;
  }
  if (holds_current_directory(a, true)) return err::kCurrentDirectory;
  Drive* d = drive_at(a.drive);
  if ((version_ & 0xFF) < kFirstVersionRenamingDirectories) {
    DirEntry info;
    const uint16_t e2 = run(a.drive, [&] { return d->stat(a.path, info); });
    if (e2) return e2;
    if (info.attr & attr::kDirectory) return err::kAccessDenied;
  }
  return run(a.drive, [&] { return d->rename(a.path, b.path); });
}

bool Dos::same_file(const char* a, const char* b) {
  // What a path names on its drive, resolved in the buffer the Dos object lends.
  auto identity = [this](const char* path, FileIdentity& out) {
    BorrowedPath borrowed(path_buffer_);
    ResolvedPath& r = borrowed.r;
    if (resolve(path, r)) return false;
    Drive* d = drive_at(r.drive);
    return d && d->identify(r.path, out).ok();
  };
  // The second first: a copy's destination is mostly not there yet, and then the source need
  // not even be resolved.
  FileIdentity ia, ib;
  return identity(b, ib) && identity(a, ia) && ia == ib;
}

uint16_t Dos::get_attributes(const char* path, uint8_t& attributes) {
  BorrowedPath borrowed(path_buffer_);
  ResolvedPath& r = borrowed.r;
  const uint16_t e = resolve(path, r);
  if (e) return e;
  if (r.path.empty()) return err::kFileNotFound;
  Drive* d = drive_at(r.drive);
  DirEntry info;
  const uint16_t result = run(r.drive, [&] { return d->stat(r.path, info); });
  if (!result) attributes = info.attr;
  return result;
}

uint16_t Dos::set_attributes(const char* path, uint8_t attributes) {
  if (attributes & kUncreatable) return err::kAccessDenied;
  BorrowedPath borrowed(path_buffer_);
  ResolvedPath& r = borrowed.r;
  const uint16_t e = resolve(path, r);
  if (e) return e;
  if (r.path.empty()) return err::kFileNotFound;
  Drive* d = drive_at(r.drive);
  DirEntry info;
  const uint16_t e2 = run(r.drive, [&] { return d->stat(r.path, info); });
  if (e2) return e2;
  // A directory's attributes are not DOS's to change.
  if (info.attr & attr::kDirectory) return err::kAccessDenied;
  return run(r.drive, [&] { return d->set_attributes(r.path, attributes); });
}

}  // namespace pc
