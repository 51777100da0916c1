// The paths of the commands on files.
#include "tvn/ops/operation_path.h"

#include <cstring>

#include "tvn/dos/dos_calls.h"

namespace tvn {

namespace {

constexpr char kSeparator = '\\';

}  // namespace

void join_path(const char* directory, const FileEntry& e, char out[kOperationPathSize + 1]) {
  char name[kDottedNameSize];
  dotted_name(e, name);
  join_path(directory, name, out);
}

// "C:\DOS" and "A.TXT" give "C:\DOS\A.TXT", while "C:\" gives "C:\A.TXT". An empty directory gives
// "\A.TXT"; testing n == 0 first keeps out[n - 1] inside the buffer.
void join_path(const char* directory, const char (&name)[kDottedNameSize],
               char out[kOperationPathSize + 1]) {
  size_t n = strnlen(directory, kPathSize);
  std::memcpy(out, directory, n);
  if (n == 0 || out[n - 1] != kSeparator) out[n++] = kSeparator;
  const size_t length = strnlen(name, kDottedNameSize - 1);
  std::memcpy(out + n, name, length);
  out[n + length] = 0;
}

}  // namespace tvn
