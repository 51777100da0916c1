// Helpers of the FAT interoperability tests: temporary directories, the dosfstools and mtools
// commands, files through our driver, and listings to compare.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pc/drives/image/fat_drive.h"
#include "support/test_machine.h"

namespace fattest {

// A fresh directory under the system's temporary directory, removed at the end.
struct TempDir : test::TempDir {
  std::string file(const std::string& name) const { return *this / name; }
  const std::string path = test::TempDir::path();
};

std::string quote(const std::string& s);
// Runs a shell command; returns its exit status, with stdout and stderr in *out.
int run(const std::string& command, std::string* out = nullptr);
// A dosfstools program (mkfs.fat, fsck.fat) by its path.
std::string tool(const std::string& name);
// mtools with the image given and its odd-image checks off.
std::string mtools(const std::string& command, const std::string& image);

std::string read_host(const std::string& path);
void write_host(const std::string& path, const std::string& data);
// Bytes that tell a file apart: a pattern from the seed.
std::string pattern(size_t n, uint32_t seed);

pc::DosPath dos_path(const std::string& slash_path);  // "DOS/UTIL/X.TXT"
std::shared_ptr<pc::FatDrive> mount(const std::string& image, const pc::MediumFaults& f = {});

// Through the drive. write_file creates (truncating) and writes in pieces of `chunk` bytes.
pc::Status write_file(pc::Drive& d, const std::string& path, const std::string& data,
                      uint32_t chunk = 4096, uint32_t* written = nullptr);
pc::Status read_file(pc::Drive& d, const std::string& path, std::string& out);

struct Listed {
  bool dir = false;
  uint32_t size = 0;
  bool operator==(const Listed&) const = default;
};
// Every file and directory below the root: "DOS/", "DOS/X.TXT" -> entry (no ".", "..", label).
std::map<std::string, Listed> our_listing(pc::Drive& d);
// The same from mdir (short names, upper case).
std::map<std::string, Listed> mdir_listing(const std::string& image);

// fsck.fat -n: true when it finds nothing to repair; its report in *report.
bool fsck_clean(const std::string& image, std::string* report = nullptr);
// Used and total clusters as fsck.fat counts them.
bool fsck_clusters(const std::string& image, uint32_t& used, uint32_t& total);

}  // namespace fattest
