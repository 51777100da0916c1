#include "pc/drives/mount.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>

#include "pc/machine.h"

namespace pc {

namespace {
constexpr int kDriveA = 0, kDriveB = 1, kDriveC = 2;

std::string host_cwd() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

bool is_directory(const std::string& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

bool mount_drives(Machine& m, const Options& o, std::string& error) {
  Dos& dos = m.dos();
  std::vector<DriveOption> drives = o.drives;
  if (drives.empty()) drives.push_back(DriveOption{'C', {host_cwd()}});
  for (const FaultOption& f : o.faults) {
    if (f.target == "LPT1") continue;
    bool found = false;
    for (const DriveOption& d : drives) {
      if (d.letter != f.target[0]) continue;
      found = true;
      if (d.paths.size() == 1 && is_directory(d.paths[0])) {
        error = "--fault " + f.target + ": faults are made on disk-image drives only";
        return false;
      }
    }
    if (!found) {
      error = "--fault " + f.target + ": no such drive";
      return false;
    }
  }
  auto mounted = std::make_shared<MountedImages>();
  for (const DriveOption& d : drives) {
    std::shared_ptr<Drive> drive;
    if (d.paths.size() == 1 && is_directory(d.paths[0])) {
      drive = make_host_drive(d.paths[0]);
    } else {
      std::vector<FaultOption> faults;
      for (const FaultOption& f : o.faults)
        if (f.target.size() == 1 && f.target[0] == d.letter) faults.push_back(f);
      std::string why;
      drive = make_image_drive(d.paths, faults, why, mounted);
      if (!drive) {
        error = std::string("drive ") + d.letter + ": " + why;
        return false;
      }
    }
    dos.mount(d.letter - 'A', std::move(drive));
  }

  // Diskette drives: the equipment list counts A: and B:, or says what --floppies says. With one
  // drive, B: is A: as on a PC.
  const bool has_a = dos.slot(kDriveA).drive != nullptr;
  const bool has_b = dos.slot(kDriveB).drive != nullptr;
  const int floppies = o.floppies ? *o.floppies : int(has_a) + int(has_b);
  m.set_floppy_count(floppies);
  if (floppies == 1) {
    if (!has_a && has_b) dos.mount(kDriveA, dos.slot(kDriveB).drive);
    dos.set_single_floppy(true);
    m.memory().write8(addr::kSingleFloppyDrive, 0);
  }

  // The current drive and directory: where --start says; else the host's current directory
  // when a host drive holds it, else the root of the first of C: to Z:, else A:.
  if (o.start) {
    const uint8_t drive = uint8_t(std::toupper(static_cast<unsigned char>((*o.start)[0])) - 'A');
    if (!dos.slot(drive).drive) {
      error = "--start " + *o.start + ": no such drive";
      return false;
    }
    if (o.start->size() > 2 && dos.change_directory(o.start->c_str()) != err::kNone) {
      error = "--start " + *o.start + ": no such directory";
      return false;
    }
    dos.select_disk(drive);
    return true;
  }
  const std::string cwd = host_cwd();
  for (int d = kDriveC; d < kDriveCount; ++d) {
    Drive* drive = dos.slot(d).drive.get();
    if (!drive) continue;
    if (std::optional<DosPath> p = drive->dos_path_of_host(cwd)) {
      std::string cur;
      for (const std::string& c : *p) cur += (cur.empty() ? "" : "\\") + c;
      dos.slot(d).current = cur;
      dos.select_disk(uint8_t(d));
      return true;
    }
  }
  for (int d = kDriveC; d < kDriveCount; ++d) {
    if (dos.slot(d).drive) {
      dos.select_disk(uint8_t(d));
      return true;
    }
  }
  dos.select_disk(kDriveA);
  return true;
}

}  // namespace pc
