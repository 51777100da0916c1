// Reading and writing a drive's directory-map log file through DOS.
#include <array>
#include <cstring>

#include "tvn/app/core.h"
#include "tvn/tree/log_file.h"

namespace tvn {

namespace {

constexpr uint8_t kOpenForReading = 0;
constexpr uint8_t kNormalFile = 0;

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
  return read && decode_log_file(bytes.data(), done, map);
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
