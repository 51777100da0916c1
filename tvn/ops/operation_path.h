// The paths of the commands on files: a directory path, a backslash and a dotted file name.
#pragma once

#include "tvn/listing/file_entry.h"

namespace tvn {

// A source or destination path: a directory path, a backslash and a dotted file name.
constexpr int kOperationPathSize = 80;

// "directory\name": the backslash is left out after a root ("C:\").
void join_path(const char* directory, const FileEntry& e, char out[kOperationPathSize + 1]);
// The same with the entry's dotted name already made.
void join_path(const char* directory, const char (&name)[kDottedNameSize],
               char out[kOperationPathSize + 1]);

}  // namespace tvn
