// Reading and writing a drive's directory-map log file through DOS.
#include <algorithm>
#include <array>
#include <cstring>

#include "tvn/dos/file_calls.h"
#include "tvn/listing/file_entry.h"
#include "tvn/tree/log_file.h"
#include "tvn/tree/map.h"

namespace tvn {

namespace {

constexpr uint8_t kOpenForReading = 0;
constexpr uint8_t kNormalFile = 0;
constexpr char kAliasMark = '~';
// Every directory a search can find: hidden and system ones too.
constexpr uint8_t kAnyDirectory = attribute::kDirectory | attribute::kHidden | attribute::kSystem;

// On a drive read through DOS the machine makes the short names of long host names. A map saved
// when it made them another way names aliases that are no longer there: such a map is no map
// of the drive. True when every directory of the map whose name is an alias is there.
bool aliases_present(FileCalls& dos, const DirectoryMap& map) {
  char path[kNodePathSize + 1];
  for (int i = 1; i <= map.last_node; ++i) {
    const DirectoryNode& n = map.nodes[size_t(i)];
    if (std::find(n.name.begin(), n.name.end(), kAliasMark) == n.name.end()) continue;
    if (!node_path(map, i, path) || !dos.find(path, kAnyDirectory).ok()) return false;
  }
  return true;
}

}  // namespace

bool read_log_file(FileCalls& dos, bool dos_mode, DirectoryMap& map, char drive) {
  char path[kNodePathSize + 1];
  log_file_path(drive, dos_mode, path);
  uint16_t handle = 0;
  if (!dos.open(path, kOpenForReading, handle).ok()) return false;
  // One byte more than a log file holds: a longer file is no log file either.
  std::array<uint8_t, log_layout::kBytes + 1> bytes;
  uint16_t done = 0;
  const bool read = dos.read(handle, bytes.data(), uint16_t(bytes.size()), done).ok();
  dos.close(handle);
  if (!read || !decode_log_file(bytes.data(), done, map)) return false;
  return !dos_mode || aliases_present(dos, map);
}

bool write_log_file(FileCalls& dos, bool dos_mode, const DirectoryMap& map, char drive) {
  char path[kNodePathSize + 1];
  log_file_path(drive, dos_mode, path);
  uint16_t handle = 0;
  if (!dos.create(path, kNormalFile, handle).ok()) return false;
  std::array<uint8_t, log_layout::kBytes> bytes;
  encode_log_file(map, bytes.data());
  uint16_t done = 0;
  const DosResult written = dos.write(handle, bytes.data(), uint16_t(bytes.size()), done);
  const DosResult closed = dos.close(handle);
  if (written.ok() && done == bytes.size() && closed.ok()) return true;
  // A short file would be taken for a map by nothing, but it would hide the disk's state: no
  // file at all is what a failed write leaves. A failing medium is not tried again.
  if (!written.critical && !closed.critical) dos.remove(path);
  return false;
}

}  // namespace tvn
