#include "pc/frontend/screen_dump.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pc/frontend/cp437.h"

namespace pc {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

uint8_t cell_byte(const ScreenView& view, int row, int col, int which) {
  if (!view.cells) return which == 0 ? ' ' : 0x07;
  return view.cells[(row * kScreenCols + col) * 2 + which];
}

bool write_file(const std::string& path, const std::string& data, std::string& error) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) {
    error = "cannot write " + path + ": " + strerror(errno);
    return false;
  }
  const bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
  const int saved = errno;
  if (fclose(f) != 0 || !ok) {
    error = "cannot write " + path + ": " + strerror(ok ? errno : saved);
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
