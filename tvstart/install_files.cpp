/*
 * Does the installation's disk work through DOS calls and reports failures by return value,
 * leaving the screens to the caller. The destination is made first, level by level; only then can
 * it be compared with the source, since both the name check and the test file need existing
 * directories. Product files are then copied one per call through a buffer the caller owns.
 * Nothing is kept between calls except the current directories that DOS itself holds.
 */
#include "tvstart/install_files.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace tvstart {

namespace {

constexpr uint8_t kReadOnlyAccess = 0;
constexpr uint8_t kNormalFile = 0;
constexpr uint8_t kFromStart = 0, kFromEnd = 2;
constexpr int kTestNames = 10;

// A directory path without its closing "\" (the root keeps it), as change directory takes it.
std::string directory_of(const char* path) {
  std::string s = path;
  // "C:\TV\" becomes "C:\TV", but "C:\" stays whole: a bare "C:" would mean the drive's current
  // directory, not its root.
  if (s.size() > 3 && s.back() == '\\') s.pop_back();
  return s;
}

// What DOS makes of a directory's name: "X:\" and the current directory it becomes. The
// drive's own current directory is put back.
bool resolved_name(pc::Dos& dos, const char* path, std::string& out) {
  if (!path[0] || path[1] != ':') return false;
  // DOS numbers drives from 1 here, 0 being the current one, so 'C' gives 3. The letter must be
  // upper case.
  const uint8_t drive = uint8_t(path[0] - 'A' + 1);
  char kept[65] = {}, now[65] = {};
  if (dos.current_directory(drive, kept) != pc::err::kNone) return false;
  const bool changed = dos.change_directory(directory_of(path).c_str()) == pc::err::kNone &&
                       dos.current_directory(drive, now) == pc::err::kNone;
  const std::string back = std::string(1, path[0]) + ":\\" + kept;
  dos.change_directory(back.c_str());
  if (!changed) return false;
  out = std::string(1, path[0]) + ":\\" + now;
  return true;
}

bool exists(pc::Dos& dos, const std::string& path) {
  uint8_t attributes = 0;
  return dos.get_attributes(path.c_str(), attributes) == pc::err::kNone;
}

}  // namespace

bool make_destination_path(pc::Dos& dos, const char* path, bool& existed) {
  const std::string root = std::string(path, 3);
  if (dos.change_directory(root.c_str()) != pc::err::kNone) return false;
  existed = true;
  const size_t length = std::strlen(path);
  for (size_t i = 3; i < length; ++i) {
    if (path[i] != '\\') continue;
    // For "D:\TV\SUB\" the parts are "D:\TV" at i = 5 and "D:\TV\SUB" at i = 9.
    const std::string part(path, i);
    if (dos.change_directory(part.c_str()) == pc::err::kNone) continue;
    existed = false;
    if (dos.make_directory(part.c_str()) != pc::err::kNone ||
        dos.change_directory(part.c_str()) != pc::err::kNone) {
      return false;
    }
  }
  return true;
}

bool same_directory(pc::Dos& dos, const char* first, const char* second, bool& unsure) {
  unsure = false;
  std::string a, b;
  if (resolved_name(dos, first, a) && resolved_name(dos, second, b) && a == b) return true;
  // Another drive letter can stand for the same directory: a file made in one shows in the
  // other.
  for (int n = 0; n < kTestNames; ++n) {
    char name[13];
    std::snprintf(name, sizeof name, "TVSTART.$%d$", n);
    const std::string in_first = std::string(first) + name, in_second = std::string(second) + name;
    // A name taken in either directory is passed over, so no existing file is overwritten and a
    // hit in the first can only be the new file.
    if (exists(dos, in_first) || exists(dos, in_second)) continue;
    uint16_t handle = 0;
    if (dos.create(in_second.c_str(), kNormalFile, handle) != pc::err::kNone) break;
    dos.close(handle);
    const bool same = exists(dos, in_first);
    dos.remove(in_second.c_str());
    return same;
  }
  unsure = true;
  return false;
}

CopyResult copy_product_file(pc::Dos& dos, const char* source, const char* destination,
                             std::vector<uint8_t>& buffer) {
  uint16_t in = 0, out = 0;
  if (dos.open(source, kReadOnlyAccess, in) != pc::err::kNone) return CopyResult::kSourceMissing;
  uint32_t size = 0, position = 0;
  // The seek to the end yields the size; without the second one the first read would find nothing.
  bool ok = dos.seek(in, kFromEnd, 0, size) == pc::err::kNone &&
            dos.seek(in, kFromStart, 0, position) == pc::err::kNone;
  if (dos.create(destination, kNormalFile, out) != pc::err::kNone) {
    dos.close(in);
    return CopyResult::kCannotCreate;
  }
  // DOS takes a 16-bit count, so a 65536-byte buffer is used in chunks of 65535.
  const uint16_t chunk = uint16_t(std::min<size_t>(buffer.size(), 0xFFFF));
  uint32_t copied = 0;
  while (ok) {
    uint16_t got = 0, put = 0;
    if (dos.read(in, buffer.data(), chunk, got) != pc::err::kNone) {
      ok = false;
    } else if (got == 0) {
      // On a full disk DOS can write fewer bytes without an error, so the counts are compared too.
      break;
    } else if (dos.write(out, buffer.data(), got, put) != pc::err::kNone || put != got) {
      ok = false;
    }
    copied += got;
  }
  // A read that ends before the size the file had is a failure too.
  ok = ok && copied == size;
  uint16_t time = 0, date = 0;
  // The time is set after the last write, which would otherwise stamp the file anew.
  ok = ok && dos.get_file_time(in, time, date) == pc::err::kNone &&
       dos.set_file_time(out, time, date) == pc::err::kNone;
  dos.close(in);
  // The close stands first so that it runs even after a failure.
  ok = dos.close(out) == pc::err::kNone && ok;
  if (ok) return CopyResult::kCopied;
  dos.remove(destination);
  return CopyResult::kFailed;
}

}  // namespace tvstart
