/*
 * Turns the machine's options into a table of drives by letter, a count of diskette drives and a
 * starting drive and directory. add_product_drive() edits the options and has to run before
 * make_drives() reads them. make_drives() checks the faults, makes each drive as a host folder or
 * a disk image, settles A: and B:, and last picks the current drive from what was really made.
 * When it fails, the output holds the drives made before the failure.
 */
#include "pc/drives/mount.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "pc/base/state_dir.h"

namespace pc {

namespace {
constexpr int kDriveA = 0, kDriveB = 1, kDriveC = 2;
constexpr char kMapFolder[] = "/maps";  // in the state directory

std::string host_cwd() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

bool is_directory(const std::string& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

void add_product_drive(Options& o, const std::string& folder) {
  if (!is_directory(folder)) return;
  for (const DriveOption& d : o.drives)
    if (d.letter == kProductDrive) return;
  // C: has to be added here, before T:, since make_drives() supplies its own C: only for an empty
  // list.
  if (o.drives.empty()) o.drives.push_back(DriveOption{'C', {host_cwd()}});
  o.drives.push_back(DriveOption{
      kProductDrive, {std::filesystem::path(folder).lexically_normal().string()}, true});
}

bool make_drives(const Options& o, MountedDrives& out, std::string& error, KeepFilesApart keep,
                 MakeReadAhead read_ahead) {
  out = MountedDrives{};
  std::vector<DriveOption> drives = o.drives;
  if (drives.empty()) drives.push_back(DriveOption{'C', {host_cwd()}});
  // All faults are checked before the first drive is made, so a wrong one opens no image. LPT1
  // names no drive and is passed over.
  for (const FaultOption& f : o.faults) {
    if (f.target == "LPT1") continue;
    bool found = false;
    for (const DriveOption& d : drives) {
      if (d.letter != f.target[0]) continue;
      found = true;
      // One path that is a directory means a host drive, the same test as in the loop that makes
      // them; anything else is taken as an image.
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
  // Where the program's map files are kept apart from the drives ("" keeps none).
  const bool apart = keep && o.map_files != MapFiles::kRoot && !o.map_file_names.empty();
  std::string folder;
  if (o.map_files == MapFiles::kStateDirectory) {
    folder = state_directory();
    if (!folder.empty()) folder += kMapFolder;
  }
  // Shared by all the make_image_drive() calls of this machine, which lets an image file given for
  // two letters become one volume.
  auto mounted = std::make_shared<MountedImages>();
  for (const DriveOption& d : drives) {
    std::shared_ptr<Drive> drive;
    if (d.paths.size() == 1 && is_directory(d.paths[0])) {
      drive = make_host_drive(d.paths[0], read_ahead);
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
    if (apart) drive = keep(std::move(drive), o.map_file_names, folder);
    const int letter = d.letter - 'A';
    if (letter >= 0 && letter < kDriveCount) out.drives[size_t(letter)] = std::move(drive);
  }

  // Diskette drives: the equipment list counts A: and B:, or says what --floppies says. With one
  // drive, B: is A: as on a PC.
  const bool has_a = out.drives[kDriveA] != nullptr;
  const bool has_b = out.drives[kDriveB] != nullptr;
  out.floppies = o.floppies ? *o.floppies : int(has_a) + int(has_b);
  if (out.floppies == 1) {
    // With only B: given and a count of 1, A: gets the same Drive object, so both letters reach
    // one drive.
    if (!has_a && has_b) out.drives[kDriveA] = out.drives[kDriveB];
    out.single_floppy = true;
  }

  // The current drive and directory.
  int product_letter = -1;
  for (const DriveOption& d : drives)
    if (d.product) product_letter = d.letter - 'A';
  const std::string cwd = host_cwd();
  // The search starts at C:, so a diskette drive never becomes current because it holds the host's
  // directory.
  for (int d = kDriveC; d < kDriveCount; ++d) {
    Drive* drive = out.drives[size_t(d)].get();
    if (!drive) continue;
    if (std::optional<DosPath> p = drive->dos_path_of_host(cwd)) {
      out.current_drive = d;
      out.current_directory = join_dos_path(*p);
      return true;
    }
  }
  for (int d = kDriveC; d < kDriveCount; ++d) {
    // The directory stays "", the root. The product drive is passed over here and left to the last
    // line.
    if (out.drives[size_t(d)] && d != product_letter) {
      out.current_drive = d;
      return true;
    }
  }
  // Reached when C: and up hold at most the product drive. That one is chosen only when A: is
  // empty too; with no drive at all the result is still A:.
  out.current_drive = product_letter >= 0 && !out.drives[kDriveA] ? product_letter : kDriveA;
  return true;
}

}  // namespace pc
