// Random sequences of file operations on FAT12 and FAT16 images, checked after every step
// against a model and against fsck.fat and mtools. A fixed seed by default; for a longer run:
//   TVN_FAT_RANDOM_STEPS=2000 TVN_FAT_RANDOM_SEED=7 interop_tests --gtest_filter='FatRandom*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>

#include "fat_tools.h"

namespace {

using fattest::dos_path;
using fattest::quote;
using fattest::run;
using pc::Status;

// An unset or empty variable gives the fallback. Text that does not start with a number parses as
// 0, not as the fallback.
uint32_t env_or(const char* name, uint32_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? uint32_t(std::strtoul(v, nullptr, 10)) : fallback;
}

// What the image should hold. A path is the key and its parent is derived from the string, so
// moving a directory means rewriting the keys below it. A path in read_only is also a key of
// files. The root entry "" stays in dirs, which is why callers dereference any(model_.dirs)
// without a null check.
struct Model {
  std::map<std::string, std::string> files;  // "D01/F003.DAT" -> contents
  std::set<std::string> read_only;
  std::set<std::string> dirs = {""};  // "" is the root, "D01/D02" a subdirectory

  // Uses the key form of our_listing and mdir_listing, so that the three maps compare with ==: a
  // directory "D7" becomes "D7/" with size 0, a file keeps its path and its length.
  std::map<std::string, fattest::Listed> listing() const {
    std::map<std::string, fattest::Listed> out;
    for (const auto& d : dirs)
      if (!d.empty()) out[d + "/"] = fattest::Listed{true, 0};
    for (const auto& [p, c] : files) out[p] = fattest::Listed{false, uint32_t(c.size())};
    return out;
  }
  // "D7/F003.DAT" gives "D7" and "F003.DAT" gives "", the root. The root's own parent is also "".
  static std::string parent(const std::string& p) {
    size_t s = p.rfind('/');
    return s == std::string::npos ? "" : p.substr(0, s);
  }
  bool empty_dir(const std::string& d) const {
    for (const auto& [p, c] : files)
      if (parent(p) == d) return false;
    for (const auto& x : dirs)
      if (!x.empty() && x != d && parent(x) == d) return false;
    return true;
  }
  bool exists(const std::string& p) const { return files.count(p) || dirs.count(p); }
};

// Applies one random operation at a time to the drive and, once the result has been judged, to the
// model. The drive stays mounted for the whole sequence while check() runs other programs on the
// same image, so the driver's changes must have reached the host file by the end of a step.
class Sequence {
 public:
  Sequence(const std::string& img, uint32_t seed) : img_(img), rng_(seed) {
    drive_ = fattest::mount(img);
  }

  // Creation holds two of the eleven cases, so files tend to gather faster than remove() takes
  // them away.
  void step() {
    switch (pick(11)) {
      case 0:
      case 1:
        create();
        break;
      case 2:
        grow();
        break;
      case 3:
        overwrite();
        break;
      case 4:
        truncate();
        break;
      case 5:
        rename_file();
        break;
      case 6:
        rename_dir();
        break;
      case 7:
        remove();
        break;
      case 8:
        make_dir();
        break;
      case 9:
        remove_dir();
        break;
      case 10:
        attributes();
        break;
    }
    // About one step in 25 also fills the disk, so that later steps meet the out-of-space paths.
    // fill_disk() replaces last_, and a failure message then names the fill instead of the
    // operation before it.
    if (pick(25) == 0) fill_disk();
  }

  // The structure comes first, then names and sizes, then contents, then the free count, so a
  // failure is reported at the most basic level that shows it.
  void check(const fattest::TempDir& t, uint32_t n) {
    std::string report;
    ASSERT_TRUE(fattest::fsck_clean(img_, &report)) << "step " << n << ": " << last_ << "\n"
                                                    << report;
    auto ours = fattest::our_listing(*drive_);
    ASSERT_EQ(ours, model_.listing()) << "step " << n << ": " << last_;
    ASSERT_EQ(fattest::mdir_listing(img_), ours) << "step " << n << ": " << last_;
    // The previous step's copy has to go first: a file left over from it could stand in for one
    // that mcopy did not write this time.
    const std::string out = t.file("out");
    run("rm -rf " + quote(out));
    ASSERT_EQ(run(fattest::mtools("mcopy -s -n :: " + quote(out), img_)), 0);
    for (const auto& [p, c] : model_.files)
      ASSERT_EQ(fattest::read_host(out + "/" + p), c) << "step " << n << ": " << p << " " << last_;
    // The driver's free count must agree with what fsck.fat derives from the FAT: with 713
    // clusters in total and 200 used, free_space() has to say 513.
    uint32_t used = 0, total = 0;
    ASSERT_TRUE(fattest::fsck_clusters(img_, used, total));
    pc::FreeSpace fs;
    ASSERT_TRUE(drive_->free_space(fs).ok());
    ASSERT_EQ(fs.free_clusters, total - used) << "step " << n;
  }

 private:
  // Gives 0 to n - 1. n must be at least 1, because 0 - 1 wraps to the largest uint32_t. Random
  // choices all draw on rng_, so an added or removed call changes the rest of the sequence for a
  // given seed.
  uint32_t pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }
  // Returns a pointer into the container, or null when it is empty. The pointer dies with its
  // element, so callers that erase or rebuild copy the key first.
  template <typename C>
  const typename C::value_type* any(const C& c) {
    if (c.empty()) return nullptr;
    auto it = c.begin();
    std::advance(it, pick(uint32_t(c.size())));
    return &*it;
  }
  // A new seed for each call gives files different contents, so data that lands in the wrong file
  // or cluster shows up in the comparison.
  std::string bytes(size_t n) { return fattest::pattern(n, uint32_t(rng_())); }
  // Mixes scales evenly: up to 9 bytes (zero included), 1999, 19999 or 119999, from files without
  // a cluster to long chains.
  size_t some_size() {
    switch (pick(4)) {
      case 0:
        return pick(10);
      case 1:
        return pick(2000);
      case 2:
        return pick(20000);
      default:
        return pick(120000);
    }
  }
  static std::string join(const std::string& dir, const std::string& name) {
    return dir.empty() ? name : dir + "/" + name;
  }
  // The longest prefix in use, "FULL", gives names like "FULL042.DAT", which still fit 8.3. With
  // 1000 numbers per prefix, names can repeat, which exercises the paths for existing targets.
  std::string new_name(const char* prefix) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s%03u.DAT", prefix, pick(1000));
    return buf;
  }
  uint32_t free_clusters() {
    pc::FreeSpace fs;
    drive_->free_space(fs);
    return fs.free_clusters;
  }
  // The root of a FAT12 or FAT16 volume has a fixed number of entries and can be full while
  // clusters are free. A subdirectory grows by clusters, so there a refusal needs a full disk.
  bool in_root(const std::string& p) const { return Model::parent(p).empty(); }

  // Writes at `pos` through an open file; a short count is allowed only on a full disk.
  void write_at(const std::string& path, uint64_t pos, const std::string& data) {
    std::unique_ptr<pc::File> f;
    ASSERT_TRUE(drive_->open_file(dos_path(path), 2, f).ok()) << last_;
    f->set_position(pos);
    uint32_t done = 0;
    ASSERT_TRUE(f->write(reinterpret_cast<const uint8_t*>(data.data()), data.size(), done).ok());
    const uint64_t size = f->size();
    ASSERT_TRUE(f->close().ok());
    // For a file of 100 bytes, 50 bytes at 150 should give 200. For one of 1000 bytes, 300 bytes
    // at 200 leave the size at 1000, since the old end lies further on.
    std::string& c = model_.files[path];
    // A write of nothing sets the size to the position.
    const uint64_t expected = data.empty() ? pos : std::max<uint64_t>(c.size(), pos + data.size());
    if (size != expected) {
      ASSERT_EQ(free_clusters(), 0u) << "short write with room left: " << last_;
      ASSERT_LT(size, expected) << last_;
    }
    // After a short write the size reported by the drive decides the model's length. The replace
    // runs only when something was written, because a disk that fills inside the gap can leave the
    // size below pos, where replace would throw.
    c.resize(size, '\0');  // a gap before the position reads as zeros
    if (done) c.replace(pos, done, data.substr(0, done));
  }

  // A name already in use is a valid case: the file is truncated and written anew, unless it is
  // read-only, when the drive must refuse and the old contents stay in the model.
  void create() {
    const std::string dir = *any(model_.dirs), path = join(dir, new_name("F"));
    const std::string data = bytes(some_size());
    last_ = "create " + path + " " + std::to_string(data.size());
    bool existed = model_.files.count(path);
    if (model_.dirs.count(path)) return;
    uint32_t written = 0;
    // The random piece size, 1 to 9000 bytes, makes writes begin and end at arbitrary places
    // within sectors and clusters.
    Status st = fattest::write_file(*drive_, path, data, 1 + pick(9000), &written);
    if (existed && model_.read_only.count(path)) {
      ASSERT_EQ(st.error, pc::err::kAccessDenied) << last_;
      return;
    }
    if (!st.ok()) {
      // Only a full root or a full disk refuses a new entry.
      ASSERT_EQ(st.error, pc::err::kAccessDenied) << last_;
      ASSERT_FALSE(existed) << last_;
      ASSERT_TRUE(in_root(path) || free_clusters() == 0) << last_;
      return;
    }
    // Running out of space is not an error status but a short count; the file then holds the part
    // that fitted.
    if (written < data.size()) {
      ASSERT_EQ(free_clusters(), 0u) << last_;
    }
    model_.files[path] = data.substr(0, written);
  }

  // Starts at the end or up to 5998 bytes beyond it (2 * 2999), so some writes leave a gap. When
  // some_size() gives 0, the write extends the file to the position without data.
  void grow() {
    auto* f = any(model_.files);
    if (!f || model_.read_only.count(f->first)) return;
    last_ = "grow " + f->first;
    write_at(f->first, f->second.size() + pick(3) * pick(3000), bytes(some_size()));
  }

  // The + 1 allows a start exactly at the end and keeps pick() valid for an empty file. A start
  // near the end may run past it and extend the file; an empty write cuts it at the start.
  void overwrite() {
    auto* f = any(model_.files);
    if (!f || model_.read_only.count(f->first)) return;
    last_ = "overwrite " + f->first;
    write_at(f->first, pick(uint32_t(f->second.size() + 1)), bytes(pick(5000)));
  }

  // Writing zero bytes sets the size to the position. As the position is at most the old size,
  // this shortens the file or leaves it alone.
  void truncate() {
    auto* f = any(model_.files);
    if (!f || model_.read_only.count(f->first)) return;
    const std::string path = f->first;
    last_ = "truncate " + path;
    uint32_t at = pick(uint32_t(f->second.size() + 1));
    std::unique_ptr<pc::File> h;
    ASSERT_TRUE(drive_->open_file(dos_path(path), 1, h).ok());
    h->set_position(at);
    uint32_t done = 0;
    ASSERT_TRUE(h->write(nullptr, 0, done).ok()) << last_;
    ASSERT_TRUE(h->close().ok());
    model_.files[path].resize(at);
  }

  // The target may lie in another directory, so this also tests moves. Read-only files are not
  // skipped: the rename must work for them too, and the mark follows the file.
  void rename_file() {
    auto* f = any(model_.files);
    if (!f) return;
    const std::string from = f->first, to = join(*any(model_.dirs), new_name("R"));
    last_ = "rename " + from + " " + to;
    Status st = drive_->rename(dos_path(from), dos_path(to));
    if (model_.exists(to)) {
      ASSERT_EQ(st.error, pc::err::kAccessDenied) << last_;
      return;
    }
    if (!st.ok()) {  // a new entry in a full root or on a full disk
      ASSERT_EQ(st.error, pc::err::kAccessDenied) << last_;
      ASSERT_TRUE(in_root(to) || free_clusters() == 0) << last_;
      return;
    }
    model_.files[to] = model_.files[from];
    model_.files.erase(from);
    // set::erase returns the number removed, so the new path is marked only if the old one was.
    if (model_.read_only.erase(from)) model_.read_only.insert(to);
  }

  // Moves a whole subtree by one rename. The path is copied out of the set because model_ is
  // replaced at the end.
  void rename_dir() {
    const std::string* d = any(model_.dirs);
    if (!d || d->empty()) return;
    const std::string from = *d, parent = *any(model_.dirs);
    const std::string to = join(parent, "M" + std::to_string(pick(100)));
    last_ = "move directory " + from + " " + to;
    Status st = drive_->rename(dos_path(from), dos_path(to));
    // A directory cannot move below itself: "D1" to "D1/M5" must be refused. The slash in the
    // prefix keeps "D12/M5" from counting as inside "D1".
    if (to.rfind(from + "/", 0) == 0 || model_.exists(to)) {
      ASSERT_EQ(st.error, pc::err::kAccessDenied) << last_;
      return;
    }
    if (!st.ok()) {
      ASSERT_EQ(st.error, pc::err::kAccessDenied) << last_;
      ASSERT_TRUE(in_root(to) || free_clusters() == 0) << last_;
      return;
    }
    // With "D1" moved to "M7", "D1/F003.DAT" becomes "M7/F003.DAT", while "D12" and the root pass
    // through unchanged.
    auto moved = [&](const std::string& p) {
      return p == from || p.rfind(from + "/", 0) == 0 ? to + p.substr(from.size()) : p;
    };
    // Keys of a set or map cannot be edited in place, so a second model is built from the
    // rewritten paths and then takes over.
    Model m;
    m.dirs.clear();
    for (const auto& x : model_.dirs) m.dirs.insert(moved(x));
    for (const auto& [p, c] : model_.files) m.files[moved(p)] = c;
    for (const auto& p : model_.read_only) m.read_only.insert(moved(p));
    model_ = m;
  }

  // A read-only file must survive the attempt, on the drive as in the model.
  void remove() {
    auto* f = any(model_.files);
    if (!f) return;
    const std::string path = f->first;
    last_ = "remove " + path;
    Status st = drive_->remove_file(dos_path(path));
    if (model_.read_only.count(path)) {
      ASSERT_EQ(st.error, pc::err::kAccessDenied);
      return;
    }
    ASSERT_TRUE(st.ok()) << last_;
    model_.files.erase(path);
  }

  void make_dir() {
    const std::string path = join(*any(model_.dirs), "D" + std::to_string(pick(100)));
    last_ = "mkdir " + path;
    // Limits new directories to five levels; a deeper choice makes the step do nothing.
    if (std::count(path.begin(), path.end(), '/') > 4) return;
    Status st = drive_->make_directory(dos_path(path));
    if (model_.exists(path)) {
      ASSERT_EQ(st.error, pc::err::kAccessDenied) << last_;
      return;
    }
    // One free cluster may still be too few: the new directory needs one for itself, and a parent
    // without a free entry needs another to grow.
    if (!st.ok()) {
      ASSERT_EQ(st.error, pc::err::kAccessDenied) << last_;
      ASSERT_TRUE(in_root(path) || free_clusters() <= 1) << last_;
      return;
    }
    model_.dirs.insert(path);
  }

  // The model decides which result is right: a directory with a file or subdirectory in it must be
  // refused, an empty one must go.
  void remove_dir() {
    const std::string* d = any(model_.dirs);
    if (!d || d->empty()) return;
    const std::string path = *d;
    last_ = "rmdir " + path;
    Status st = drive_->remove_directory(dos_path(path));
    if (!model_.empty_dir(path)) {
      ASSERT_EQ(st.error, pc::err::kAccessDenied) << last_;
      return;
    }
    ASSERT_TRUE(st.ok()) << last_;
    model_.dirs.erase(path);
  }

  // Flips the read-only mark, so files return to being writable and the refusals elsewhere get
  // tested both ways.
  void attributes() {
    auto* f = any(model_.files);
    if (!f) return;
    const std::string path = f->first;
    bool ro = !model_.read_only.count(path);
    last_ = "attributes " + path;
    ASSERT_TRUE(drive_->set_attributes(dos_path(path), ro ? pc::attr::kReadOnly : 0).ok());
    if (ro)
      model_.read_only.insert(path);
    else
      model_.read_only.erase(path);
  }

  void fill_disk() {
    const std::string dir = *any(model_.dirs), path = join(dir, new_name("FULL"));
    if (model_.exists(path)) return;
    pc::FreeSpace fs;
    drive_->free_space(fs);
    // With 100 free clusters of 2 sectors of 512 bytes, room is 102400 and 107400 bytes are
    // offered, so the write has to come up short.
    const size_t room = size_t(fs.free_clusters) * fs.sectors_per_cluster * fs.bytes_per_sector;
    last_ = "fill the disk with " + path;
    uint32_t written = 0;
    const std::string data = bytes(room + 5000);
    Status st = fattest::write_file(*drive_, path, data, 65535, &written);
    if (!st.ok()) {
      ASSERT_EQ(st.error, pc::err::kAccessDenied) << last_;
      return;
    }
    // Less than room may be written, since the directory itself can take a cluster for the new
    // entry, but no cluster may be left over.
    ASSERT_LE(written, room);
    ASSERT_EQ(free_clusters(), 0u) << last_;
    model_.files[path] = data.substr(0, written);
  }

  std::string img_;
  std::mt19937 rng_;
  std::shared_ptr<pc::FatDrive> drive_;
  Model model_;
  std::string last_;
};

// A failed ASSERT leaves only the function it stands in, so the loop asks HasFatalFailure after
// both calls; otherwise the sequence would go on with a model that no longer matches the image.
void run_sequence(const std::string& options, int kb) {
  fattest::TempDir t;
  const std::string img = t.file("r.img");
  ASSERT_EQ(run(fattest::tool("mkfs.fat") + " -C --invariant " + options + " " + quote(img) + " " +
                std::to_string(kb)),
            0);
  const uint32_t steps = env_or("TVN_FAT_RANDOM_STEPS", 60),
                 seed = env_or("TVN_FAT_RANDOM_SEED", 1234);
  Sequence s(img, seed);
  for (uint32_t n = 0; n < steps; ++n) {
    s.step();
    if (::testing::Test::HasFatalFailure()) return;
    s.check(t, n);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// The small root of 32 entries lets random steps fill it up, which tests refusals with clusters
// still free.
TEST(FatRandom, fat12_floppy_stays_consistent_through_random_operations) {
  run_sequence("-F 12 -r 32", 720);
}

// One sector per cluster divides the 8192 sectors into roughly 8000 clusters, above the 4085 at
// which FAT16 begins.
TEST(FatRandom, fat16_volume_stays_consistent_through_random_operations) {
  run_sequence("-F 16 -s 1", 4096);
}

}  // namespace
