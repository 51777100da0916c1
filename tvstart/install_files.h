// The installation's work on the disks, apart from its screens: creating the destination path,
// telling whether two directories are one, copying one product file, running a program.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/dos/dos.h"

namespace tvstart {

// The install file list, in its order: blank-padded 8.3 names of 12 characters.
constexpr int kProductFiles = 7;
constexpr const char* kInstallFiles[kProductFiles] = {
    "TVCOLOR .COM", "TVN     .EXE", "TVN     .HLP", "TVSTART .EXE",
    "TVE     .EXE", "README  .TXT", "BRANMOR .TXT",
};

// Makes `path` ("X:\DIR\SUB\", the destination drive current) the current directory of its
// drive, creating the directories that are missing from the top down. `existed` tells whether
// every one was there already. False when a directory could not be made.
bool make_destination_path(pc::Dos& dos, const char* path, bool& existed);

// Whether two existing directories (paths ending in "\") are one and the same, however they
// are spelt: the same name after DOS has resolved it, or a file made in the second that shows
// in the first (two drive letters on one host directory, an alias). `unsure` is set when that
// test file could not be made, so that nothing can be told.
bool same_directory(pc::Dos& dos, const char* first, const char* second, bool& unsure);

enum class CopyResult {
  kCopied,
  kSourceMissing,  // the source cannot be opened
  kCannotCreate,   // the destination cannot be created
  kFailed,         // a read or write failed or came short: the destination is removed
};
// Copies one file through the buffer with the source's date and time; the copy has normal
// attributes.
CopyResult copy_product_file(pc::Dos& dos, const char* source, const char* destination,
                             std::vector<uint8_t>& buffer);

}  // namespace tvstart
