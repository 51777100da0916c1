// Reading and writing a drive's directory-map log file through DOS.
#include <algorithm>
#include <array>
#include <cstring>

#include "tvn/app/core.h"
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
bool aliases_present(Core& c, const DirectoryMap& map) {
  char path[kNodePathSize + 1];
  for (int i = 1; i <= map.last_node; ++i) {
    const DirectoryNode& n = map.nodes[size_t(i)];
    if (std::find(n.name.begin(), n.name.end(), kAliasMark) == n.name.end()) continue;
    if (!node_path(map, i, path) || !dos_find_first(c, path, kAnyDirectory)) return false;
  }
  return true;
}

}  // namespace

bool read_log_file(Core& c, DirectoryMap& map, char drive) {
  char path[kNodePathSize + 1];
  log_file_path(drive, c.reader.dos_mode, path);
  uint16_t handle = 0;
  if (!dos_open(c, path, kOpenForReading, handle)) return false;
  // One byte more than a log file holds: a longer file is no log file either.
  std::array<uint8_t, log_layout::kBytes + 1> bytes;
  uint16_t done = 0;
  const bool read = dos_read(c, handle, bytes.data(), uint16_t(bytes.size()), done);
  const uint8_t state = c.dos_error.state, code = c.dos_error.code;
  dos_close(c, handle);
  if (state != kDosNone) {
    c.dos_error.state = state;
    c.dos_error.code = code;
  }
  if (!read || !decode_log_file(bytes.data(), done, map)) return false;
  return !c.reader.dos_mode || aliases_present(c, map);
}

bool write_log_file(Core& c, const DirectoryMap& map, char drive) {
  char path[kNodePathSize + 1];
  log_file_path(drive, c.reader.dos_mode, path);
  uint16_t handle = 0;
  if (!dos_create(c, path, kNormalFile, handle)) return false;
  std::array<uint8_t, log_layout::kBytes> bytes;
  encode_log_file(map, bytes.data());
  uint16_t done = 0;
  const bool written =
      dos_write(c, handle, bytes.data(), uint16_t(bytes.size()), done) && done == bytes.size();
  const bool closed = dos_close(c, handle);
  if (written && closed) return true;
  // A short file would be taken for a map by nothing, but it would hide the disk's state: no
  // file at all is what a failed write leaves.
  if (c.dos_error.state != kDosCritical) dos_remove(c, path);
  return false;
}

}  // namespace tvn
