#include "pc/frontend/screen_dump.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pc/base/cp437.h"

namespace pc {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

uint8_t cell_byte(const ScreenView& view, int row, int col, int which) {
  if (!view.cells) return which == 0 ? ' ' : 0x07;
  return view.cells[(row * kScreenCols + col) * 2 + which];
}

// Writes the data over the file and cuts it to the new length. The file is not truncated first:
// freeing its old blocks and taking new ones costs more than the write itself on some file
// systems, and a dump is rewritten at the end of every run.
bool write_file(const std::string& path, const std::string& data, std::string& error) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot write " + path + ": " + strerror(errno);
    return false;
  }
  errno = 0;
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  struct stat st {};
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  bool ok = done == data.size() && (!regular || ftruncate(fd, off_t(data.size())) == 0);
  const int saved = errno;
  if (close(fd) != 0) ok = false;
  if (!ok) {
    error = "cannot write " + path + ": " + strerror(saved ? saved : errno);
    return false;
  }
  return true;
}

}  // namespace

std::string screen_text(const ScreenView& view) {
  std::string out;
  out.reserve(kScreenRows * (kScreenCols * 3 + 1));
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenCols; ++c) out += cp437_utf8(cell_byte(view, r, c, 0));
    out.push_back('\n');
  }
  return out;
}

std::string screen_attributes(const ScreenView& view) {
  std::string out;
  out.reserve(kScreenRows * (kScreenCols * 2 + 1));
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenCols; ++c) {
      const uint8_t a = cell_byte(view, r, c, 1);
      out.push_back(kHexDigits[a >> 4]);
      out.push_back(kHexDigits[a & 0x0F]);
    }
    out.push_back('\n');
  }
  return out;
}

bool write_screen_dumps(const ScreenView& view, const std::optional<std::string>& text_file,
                        const std::optional<std::string>& attr_file, std::string& error) {
  if (text_file && !write_file(*text_file, screen_text(view), error)) return false;
  if (attr_file && !write_file(*attr_file, screen_attributes(view), error)) return false;
  return true;
}

}  // namespace pc
