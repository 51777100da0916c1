#include "pc/drives/host/host_read_ahead.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "pc/drives/drive.h"
#include "pc/drives/host/host_attributes.h"
#include "pc/drives/host/host_listing.h"

namespace pc {

namespace {

// Workers at most; how far they read ahead of the program at most (the entries of the
// directories read and not yet taken, a directory counting as one more, and the directories);
// the buffer one read of a directory takes.
constexpr unsigned kMostWorkers = 4;
constexpr size_t kMostAhead = 64 * 1024;
constexpr size_t kMostReadings = 1024;
constexpr size_t kDirectoryReadBuffer = 32 * 1024;

bool is_dot_name(const char* n) {
  return n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'));
}

bool same_state(const AheadDirectory& d, dev_t dev, ino_t ino, const timespec& mtime) {
  return d.dev == dev && d.ino == ino && d.mtime.tv_sec == mtime.tv_sec &&
         d.mtime.tv_nsec == mtime.tv_nsec;
}

bool young(std::chrono::steady_clock::time_point at) {
  return std::chrono::steady_clock::now() - at < std::chrono::milliseconds(kFreshForMs);
}

uint64_t hash_of(std::string_view rel) {
  return std::hash<std::string_view>{}(rel);
}

// The workers and what they read. Every directory expected is read once: the workers expect
// the subdirectories of each directory they read, the drive those of each directory it read
// itself.
class Workers {
 public:
  explicit Workers(const HostRoot& root) : root_(root) {}
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // Directories to read, the first of them first.
  void expect(const std::vector<std::string>& rels);
  // The fresh reading of a directory, waiting for a worker that reads it now; null otherwise,
  // and a reading not begun is left to the caller.
  std::unique_ptr<AheadDirectory> take(const std::string& rel);
  void drop();

 private:
  static void* run(void* self) {
    static_cast<Workers*>(self)->work();
    return nullptr;
  }
  void work();
  // Reads one directory; false when a drop came meanwhile or it is too large (nothing kept).
  bool read(uint64_t epoch, AheadDirectory& out, std::vector<std::string>& below);
  // The index of a directory in `v`, or v.size().
  static size_t find(const std::vector<std::string>& v, const std::string& rel) {
    size_t i = 0;
    while (i < v.size() && v[i] != rel) ++i;
    return i;
  }

  const HostRoot& root_;
  pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t wake_ = PTHREAD_COND_INITIALIZER;  // work to do, or the end
  pthread_cond_t done_ = PTHREAD_COND_INITIALIZER;  // a reading ended
  std::vector<pthread_t> workers_;
  bool ending_ = false;
  int idle_ = 0;                      // workers waiting for work
  int taking_ = 0;                    // callers waiting for a reading
  uint64_t epoch_ = 0;                // counts the drops
  size_t ahead_ = 0;                  // the entries of the readings not taken
  std::vector<std::string> waiting_;  // the next to read last
  std::vector<std::string> reading_;
  std::vector<std::unique_ptr<AheadDirectory>> read_;
};

// The mutex held for a scope.
class Locked {
 public:
  explicit Locked(pthread_mutex_t& m) : m_(m) { pthread_mutex_lock(&m_); }
  ~Locked() { pthread_mutex_unlock(&m_); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  pthread_mutex_t& m_;
};

Workers::~Workers() {
  {
    const Locked lock(mutex_);
    ending_ = true;
    pthread_cond_broadcast(&wake_);
  }
  for (const pthread_t t : workers_) pthread_join(t, nullptr);
}

void Workers::expect(const std::vector<std::string>& rels) {
  const Locked lock(mutex_);
  for (size_t i = rels.size(); i-- > 0;) waiting_.push_back(rels[i]);
  if (workers_.empty()) {
    const unsigned cores = unsigned(std::max(2L, sysconf(_SC_NPROCESSORS_ONLN)));
    for (unsigned i = 0; i < std::min(kMostWorkers, cores - 1); ++i) {
      pthread_t t;
      if (pthread_create(&t, nullptr, &Workers::run, this) == 0) workers_.push_back(t);
    }
  }
  if (idle_ > 0) pthread_cond_broadcast(&wake_);
}

std::unique_ptr<AheadDirectory> Workers::take(const std::string& rel) {
  const uint64_t hash = hash_of(rel);
  const Locked lock(mutex_);
  const uint64_t epoch = epoch_;
  while (epoch_ == epoch && find(reading_, rel) < reading_.size()) {
    ++taking_;
    pthread_cond_wait(&done_, &mutex_);
    --taking_;
  }
  if (epoch_ != epoch) return nullptr;
  if (const size_t i = find(waiting_, rel); i < waiting_.size()) {
    waiting_.erase(waiting_.begin() + ptrdiff_t(i));
    return nullptr;
  }
  size_t i = 0;
  while (i < read_.size() && (read_[i]->hash != hash || read_[i]->rel != rel)) ++i;
  if (i == read_.size()) return nullptr;
  std::unique_ptr<AheadDirectory> d = std::move(read_[i]);
  read_[i] = std::move(read_.back());
  read_.pop_back();
  ahead_ -= d->entries.size() + 1;
  if (idle_ > 0 && !waiting_.empty()) pthread_cond_signal(&wake_);  // room for another
  return d->fresh() ? std::move(d) : nullptr;
}

void Workers::drop() {
  const Locked lock(mutex_);
  if (waiting_.empty() && read_.empty() && reading_.empty()) return;
  ++epoch_;
  waiting_.clear();
  read_.clear();
  ahead_ = 0;
  pthread_cond_broadcast(&done_);
}

void Workers::work() {
  const Locked lock(mutex_);
  for (;;) {
    while (!ending_ &&
           (waiting_.empty() || ahead_ >= kMostAhead || read_.size() >= kMostReadings)) {
      ++idle_;
      pthread_cond_wait(&wake_, &mutex_);
      --idle_;
    }
    if (ending_) return;
    reading_.push_back(std::move(waiting_.back()));
    waiting_.pop_back();
    const uint64_t epoch = epoch_;
    auto d = std::make_unique<AheadDirectory>();
    d->rel = reading_.back();
    pthread_mutex_unlock(&mutex_);
    d->hash = hash_of(d->rel);
    std::vector<std::string> below;
    const bool kept = read(epoch, *d, below);
    std::sort(below.begin(), below.end());
    pthread_mutex_lock(&mutex_);
    reading_.erase(reading_.begin() + ptrdiff_t(find(reading_, d->rel)));
    if (kept && epoch == epoch_) {
      // Its subdirectories are read next, before what was waiting.
      for (size_t i = below.size(); i-- > 0;) waiting_.push_back(std::move(below[i]));
      ahead_ += d->entries.size() + 1;
      read_.push_back(std::move(d));
      if (!below.empty() && idle_ > 0) pthread_cond_broadcast(&wake_);
    }
    if (taking_ > 0) pthread_cond_broadcast(&done_);
  }
}

bool Workers::read(uint64_t epoch, AheadDirectory& out, std::vector<std::string>& below) {
  const std::string& rel = out.rel;
  out.changes = medium_changes.load();
  out.read_at = std::chrono::steady_clock::now();
  const UniqueFd fd = root_.open_beneath(rel, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st {};
  if (!fd || fstat(fd.get(), &st) != 0) return false;
  out.dev = st.st_dev;
  out.ino = st.st_ino;
  out.mtime = st.st_mtim;
  alignas(dirent64) char buf[kDirectoryReadBuffer];
  for (;;) {
    const ssize_t n = getdents64(fd.get(), buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const dirent64* de = reinterpret_cast<const dirent64*>(buf + at);
      at += de->d_reclen;
      const char* name = de->d_name;
      if (is_dot_name(name)) continue;
      AheadEntry e;
      e.name_at = uint32_t(out.names.size());
      e.name_size = uint8_t(std::min<size_t>(strlen(name), 255));
      e.type = de->d_type;
      out.names.append(name, e.name_size);
      out.names.push_back('\0');
      if (e.type == DT_REG || e.type == DT_DIR) {
        e.seen = host_stat(fd.get(), name, AT_SYMLINK_NOFOLLOW, e.st);
        if (e.seen) {
          e.stored = read_stored_bits(fd.get(), name, e.present);
          host_time_to_dos(e.st.mtime, e.date, e.time);
        }
        if (e.seen && e.type == DT_DIR && S_ISDIR(e.st.mode)) {
          below.push_back(rel.empty() ? std::string(name) : rel + "/" + name);
        }
      }
      out.entries.push_back(e);
      if (out.entries.size() >= kMostAhead) return false;  // too large: the search reads it
    }
    // A drop meanwhile: the rest is not wanted.
    const Locked lock(mutex_);
    if (epoch != epoch_ || ending_) return false;
  }
  return true;
}

// What a drive keeps of the walk: the mark of the present walk (listings searched during it
// carry it), whether the program walks, and the readings taken for the listings searched last.
class WalkReadAhead final : public ListingReadAhead {
 public:
  explicit WalkReadAhead(const HostRoot& root) : workers_(root) {}

  const AheadDirectory* reading_for_scan(HostListing& l, const struct stat& st) override {
    catch_up();
    if (!walking_) return nullptr;
    Taken& t = taken_for(l);
    t.dir = workers_.take(l.rel);
    t.scanned = true;
    if (t.dir && !same_state(*t.dir, st.st_dev, st.st_ino, st.st_mtim)) t.dir.reset();
    return t.dir.get();
  }

  void search_started(HostListing& l, HostListings& listings) override;

  const AheadDirectory* reading(const HostListing& l) override {
    catch_up();
    const Taken* t = taken_of(l);
    return t && t->dir && t->dir->fresh() ? t->dir.get() : nullptr;
  }

  const AheadEntry* entry(const HostListing& l, size_t index) override {
    catch_up();
    Taken* t = taken_of(l);
    if (!t || !t->dir) return nullptr;
    // The reading has what the listing left out (names DOS cannot see): the entry is looked
    // for a few places on from where the last one was found.
    constexpr size_t kLookFurther = 8;
    const std::string_view name = l.host(index);
    const AheadDirectory& d = *t->dir;
    for (size_t at = index + t->shift;
         at < d.entries.size() && at <= index + t->shift + kLookFurther; ++at) {
      const AheadEntry& e = d.entries[at];
      if (std::string_view(d.names.data() + e.name_at, e.name_size) != name) continue;
      t->shift = at - index;
      return e.seen && d.fresh() ? &e : nullptr;
    }
    return nullptr;
  }

  ModeRule mode_rule(int dir_fd, dev_t dev) override {
    if (walking_ && rule_.applies && rule_.dev == dev && young(rule_at_)) return rule_;
    rule_ = take_mode_rule(dir_fd, dev);
    rule_at_ = std::chrono::steady_clock::now();
    return rule_;
  }

  void forget() override {
    seen_ = medium_changes.load();
    workers_.drop();
    ++walk_;
    walking_ = false;
    for (Taken& t : taken_) t = Taken{};
    rule_ = ModeRule{};
  }

 private:
  // A change began since the drive last asked: it has ended, and what was read meanwhile or
  // before may be wrong.
  void catch_up() {
    if (medium_changes.load() != seen_) forget();
  }

  // The readings of the last listings searched (a walk keeps its directory's and its
  // parent's), by listing key.
  struct Taken {
    uint32_t key = UINT32_MAX;
    std::unique_ptr<AheadDirectory> dir;
    size_t shift = 0;      // how far the reading's entries run ahead of the listing's
    bool scanned = false;  // taken when the listing was read, for the search that follows
  };
  static constexpr size_t kTaken = 8;
  Taken* taken_of(const HostListing& l) {
    for (Taken& t : taken_)
      if (t.key == l.key) return &t;
    return nullptr;
  }
  Taken& taken_for(const HostListing& l) {
    if (Taken* t = taken_of(l)) return *t;
    Taken& t = taken_[next_taken_++ % kTaken];
    t = Taken{};
    t.key = l.key;
    return t;
  }
  // The subdirectories of a listing whose DOS names follow `after`, in the order of their host
  // names (a walk takes them in the order of their DOS names, the same for most).
  static void add_subdirectories(const HostListing& d, std::string_view after,
                                 std::vector<std::string>& out) {
    const size_t first = out.size();
    for (size_t i = 0; i < d.entries.size(); ++i) {
      const HostEntry& e = d.entries[i];
      if (e.alive && e.dir && d.dos(i) > after) out.push_back(d.child_rel(d.host(i)));
    }
    std::sort(out.begin() + ptrdiff_t(first), out.end());
  }

  Workers workers_;
  uint64_t seen_ = medium_changes.load();  // the changes when the drive last asked
  uint32_t walk_ = 1;
  bool walking_ = false;
  Taken taken_[kTaken];
  size_t next_taken_ = 0;
  ModeRule rule_;
  std::chrono::steady_clock::time_point rule_at_;
};

void WalkReadAhead::search_started(HostListing& l, HostListings& listings) {
  catch_up();
  Taken& t = taken_for(l);
  // What the listing was just read from serves the search; else what was read ahead of it.
  if (!t.scanned) {
    t.dir = workers_.take(l.rel);
    if (t.dir && !same_state(*t.dir, l.dev, l.ino, timespec{l.mtime_sec, l.mtime_nsec})) {
      t.dir.reset();
    }
  }
  t.scanned = false;
  t.shift = 0;
  const HostListing* up = l.path.empty() ? nullptr : listings.known(parent_names(l.path));
  const bool descends = up && up->walked == walk_;
  l.walked = walk_;
  if (!descends && !walking_) return;
  // The workers expect the subdirectories of what they read; the rest is expected here: the
  // subdirectories of a directory they did not read, and at the walk's first step those of
  // the parent that follow it.
  std::vector<std::string> next;
  if (!t.dir) add_subdirectories(l, std::string_view(), next);
  if (!walking_ && up) add_subdirectories(*up, l.path.back(), next);
  walking_ = true;
  if (!next.empty()) workers_.expect(next);
}

}  // namespace

bool AheadDirectory::fresh() const {
  return changes == medium_changes.load() && young(read_at);
}

std::unique_ptr<ListingReadAhead> make_walk_read_ahead(const HostRoot& root) {
  return std::make_unique<WalkReadAhead>(root);
}

}  // namespace pc
