// A mounted FAT12/FAT16 volume: its sectors (with the medium's faults), a sector cache, the FAT
// and directory slots. The drive (fat_drive.h) builds DOS's services on top of it.
//
// Consistency rule: operations change cached sectors and then commit(); a commit writes the
// dirty FAT sectors to every FAT copy, first copy first, then the other dirty sectors, each
// group in ascending order with neighbouring sectors in one write. A FAT sector that links a
// chain already on the medium to clusters taken since the last commit goes after the other FAT
// sectors (every copy), so that the medium never holds such a link before the entries of the
// clusters it leads to. A commit checks every sector it is to write against the medium's
// faults before it writes the first, so that a sector that refuses writes (a bad sector in the
// second FAT) fails it with nothing written. An operation commits at each point where the
// image must be consistent, in an order that never lets a directory entry point at clusters
// whose data or FAT links are not yet on the medium.
//
// Calls: a DOS call that changes the volume runs inside a Call. Before any of its writes
// overwrites a sector that holds something of the volume as it was when the call began (any
// sector but the data of clusters the call took), the sector's old bytes go into the undo
// journal (undo_journal.h), taken from what the volume knows the medium holds there when it
// does (Cached::medium), else read; the outermost Call's end drops them. A failing write aborts:
// the journal writes every sector the call changed back (so a call that fails leaves the medium as
// it found it, both FATs equal), and the cache drops what it holds. A kill leaves the journal
// for the next mount, which writes it back before it reads the boot sector. A commit, flush or
// abort outside any Call is a call of its own.
//
// Nothing is held back between calls but a held run and a held entry: each write of a file (its
// data, the clusters it took, its FAT links, its entry's size and start) and its close reach the
// medium before the call returns, so that an entry's size and chain are in step after every
// call: a kill between two writes leaves a shorter file, never a chain longer than its size.
// Held entry: the new entry of a create (into a free slot, with no long name) and a date set
// change only the file's entry; that is held in the cache for the file's next call (a write
// into a file that holds nothing yet, a date set, the close), which commits it with its own
// changes as one call, the entry written once. Any other call commits it first, as a call of
// its own, and so does a flush. A kill meanwhile leaves the volume without it (no entry yet,
// the date before); a write that fails takes a held create with it, and the create is then
// written again on its own (fat_file.cpp).
//
// Held run: writes of host bytes (hold_copy()) that go on from a committed one at the end of
// one file (the same source, the bytes that follow in it, no other call between them), into
// clusters taken for them, are held back together, their data as the pending copy and their
// FAT links and entry in the cache, up to kLargestPendingCopy bytes. The next call on the
// volume of any other kind, a flush (a key wait, a program run) and the run's limit commit
// them as one call of their own, first of all. On the medium the file meanwhile is what the
// last commit left, the run's data in clusters that are free there: a kill leaves the file as
// the run found it (a shorter file, its entry and chain in step), as DOS loses what its
// buffers held. A write of the run that fails is undone with the run, and the run is then
// written again on its own (fat_file.cpp), so that the file keeps what the writes before the
// failing one took; an error in sending the run (its source cannot be read) is the critical
// error of the call that commits it, and the run goes.
//
// Pending copy: the data of a write of host bytes (hold_copy()) is held back within its call
// (or its held run) as one copy on the host while the writes go on from each other in both files
// (the same source, the bytes that follow in it, the bytes that follow on the image), and sent as
// one call: at every write-back, first of all (so it is on the medium before anything that points
// at it), and before anything reads or writes a sector it covers (a read through any handle, the
// cache loading the sector, a search or an absolute read, which begin with a commit anyway), before
// a write that does not go on from it, and before its source changes on the host
// (pending_copies.h). A copy that fails to be sent is the critical error of the call that sends
// it; a commit drops it with the call's other changes.
//
// Cache rule: the cache is a claim about the medium, and anything that can change the image
// behind the volume's back ends it. After a program ran (suspect_change()), and after a key wait
// when the image file changed on the host since the volume's own last write (note_key_wait(),
// ImageStore::changed_on_host()), the
// next operation begins by dropping every cached sector and chain and reading the boot sector
// again (begin()), after rolling back what the journals of dead processes left. Open files
// stay open when their entry still holds their name; the others answer error 6. Between
// operations the cache holds nothing that is not on the medium, but a held run.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pc/base/unique_fd.h"
#include "pc/drives/drive.h"
#include "pc/drives/image/fat_layout.h"
#include "pc/drives/image/image_store.h"
#include "pc/drives/image/undo_journal.h"
#include "pc/drives/pending_copies.h"

namespace pc {

// The error a damaged volume gives (a cluster chain that loops, leaves the volume or runs into a
// free or bad cluster; an entry whose start cluster or size is impossible).
constexpr uint16_t kDamagedVolumeError = err::kInvalidData;
inline Status damaged_volume() {
  return Status::fail(kDamagedVolumeError);
}

// Critical errors of the medium:
//   not ready (2)         --fault X:notready: every access
//   write protect (0)     --fault X:readonly or a read-only image file: every write
//   CRC error (4)         reading a sector of --fault X:badsector=FIRST-LAST
//   write fault (0Ah)     writing such a sector, or the host refusing a write
//   sector not found (8)  a sector past the volume or missing from a truncated image file, and
//                         reading a file whose cluster chain is damaged
//   general failure (0Ch) the host failing a read
// Sector numbers of faults are the volume's logical sectors, as interrupt 25h counts them.
// --fault X:kill=N kills the process (SIGKILL) at its Nth write to the image, before the write
// (the kill tests).

// Faults of a test medium.
struct MediumFaults {
  bool read_only = false;
  bool not_ready = false;
  std::vector<std::pair<uint32_t, uint32_t>> bad_sectors;  // inclusive ranges
  uint32_t kill_at_write = 0;                              // 0: never
  bool operator==(const MediumFaults&) const = default;
};

// A directory: its first cluster, 0 for the root.
using DirKey = uint16_t;
constexpr DirKey kRootDir = 0;

// Where a directory entry lies.
struct DirSlot {
  uint32_t sector = 0;
  uint16_t offset = 0;
  uint32_t index = 0;
  bool operator<(const DirSlot& o) const {
    return sector != o.sector ? sector < o.sector : offset < o.offset;
  }
};

// The names of a directory as a lookup finds them, so that a lookup need not walk it (the drive
// builds it in one walk and keeps it up to date through every change of the directory's
// entries; the volume drops it whenever its cache goes or an operation aborts).
struct DirIndex {
  // Each shown name upper-cased (11 bytes), with the first slot that holds it; files,
  // directories, not long names, labels or deleted entries.
  std::unordered_map<std::string, uint32_t> names;
  bool duplicates = false;  // some name is held by two slots
  uint32_t end = 0;         // the end mark's slot, or the directory's slot count without one
  // The first deleted or unused slot, when known; else none lies before free_from.
  std::optional<uint32_t> first_free;
  bool free_known = false;
  uint32_t free_from = 0;
};

// What several handles of one open file share.
struct OpenNode {
  DirSlot slot;
  uint8_t name[11] = {};  // the stored short name, to know the file again on a changed medium
  bool gone = false;      // the medium changed and the entry no longer holds the file
  uint16_t start = 0;
  uint32_t size = 0;
  std::vector<uint16_t> chain;  // the file's clusters, once read
  bool chain_valid = false;
};

class FatVolume : public PendingCopyHolder {
 public:
  FatVolume(std::unique_ptr<ImageStore> store, const FatLayout& layout, MediumFaults faults);
  ~FatVolume();
  FatVolume(const FatVolume&) = delete;
  FatVolume& operator=(const FatVolume&) = delete;

  const FatLayout& layout() const { return l_; }
  // The image file's device and inode; nullopt for an image in memory.
  std::optional<std::pair<uint64_t, uint64_t>> image_identity() const { return store_->identity(); }

  // The medium may have changed (a program ran): the next begin() reads it afresh.
  void suspect_change() { suspect_ = true; }
  // A key wait ended: the next begin() checks the image file on the host first.
  void note_key_wait() { check_host_ = true; }
  // Starts an operation: takes in a suspected change (see the cache rule above), tries again
  // to roll back a call whose rollback failed, and commits what is held back (a run of writes,
  // or what a failed flush left dirty) as a call of its own. With `run_goes_on` (the write
  // goes on with the held run: goes_on_with_run()) the run stays held. The critical error
  // "unknown media" while the image holds no FAT volume; the error of that commit when it
  // fails.
  Status begin(bool run_goes_on = false);
  // Whether a write of n host bytes `from` at byte `pos` of the file of `node` goes on with
  // the run of writes of the file (see the held run above): the write of host bytes before it,
  // to the file's end, was the last call on the volume; this one takes the bytes that follow
  // it in the same source, at the file's end; and the run stays no longer than a pending copy
  // may be.
  bool goes_on_with_run(const OpenNode* node, const HostBytes& from, uint64_t pos,
                        uint32_t n) const {
    const RunNext& r = run_next_;
    return node && r.node == node && pos == node->size && r.key == from.key &&
           r.device == from.device && r.inode == from.inode && r.from == from.offset &&
           run_bytes_ + n <= kLargestPendingCopy;
  }
  // A write of n host bytes `from` to the end of the file of `node` is made: the next may go on
  // with it.
  void note_run(const OpenNode* node, const HostBytes& from, uint32_t n) {
    run_next_ = {node, from.key, from.device, from.inode, from.offset + n};
  }
  // The write that goes on with the run, just made (n bytes into clusters taken since the last
  // commit, its data the pending copy, its FAT links and entry in the cache), is held back with
  // the run instead of committed. False when it cannot be (the cache holds other changes, the
  // call kept old bytes, the copy went already): commit then.
  bool hold_run(const OpenNode* node, uint32_t n);
  // Whether a run of writes is held back (an abort drops it).
  bool holds_run() const { return run_node_ != nullptr; }
  // The call just made on the file of `node` (its create, a date set), its entry in the cache,
  // is held back until the next call, which commits it first unless it is the file's own and
  // goes on with it (holds_for()). False when it cannot be (the cache holds other changes, the
  // call kept old bytes, a copy is pending).
  bool hold_for(const OpenNode* node);
  bool holds_for(const OpenNode* node) const { return node && run_node_ == node; }
  // A DOS call that may change the volume (see Calls above): its writes are rolled back when it
  // fails, and by the next mount when the process is killed before its end. Calls nest: the
  // outermost one's end drops the undo journal's records. Null volume: no call.
  class Call {
   public:
    explicit Call(FatVolume* v) : v_(v) {
      if (v_) v_->enter_call();
    }
    ~Call() {
      if (v_) v_->leave_call();
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

   private:
    FatVolume* v_;
  };
  // Writes back whatever the cache holds that is not yet on the medium (a call of its own, not
  // for use inside a Call that has committed before). On failure the medium gets back what the
  // flush wrote, and the changes stay dirty, for the next operation to write and report.
  Status flush();
  uint32_t cluster_bytes() const { return uint32_t(l_.sectors_per_cluster) * l_.bytes_per_sector; }
  uint32_t cluster_sector(uint32_t cluster) const {
    return l_.first_data_sector + (cluster - 2) * l_.sectors_per_cluster;
  }
  bool valid_cluster(uint32_t c) const { return c >= 2 && c < l_.cluster_count + 2; }

  // The medium. Sector numbers are the volume's logical sectors.
  Status read_sectors(uint32_t first, uint32_t count, uint8_t* buf);
  Status write_sectors(uint32_t first, uint32_t count, const uint8_t* buf);
  // Writes `count` sectors from `first` out of pieces that follow each other (whole sectors, a
  // piece may be a cached sector that sector() gave), in one transfer. A cached sector written
  // this way is clean afterwards, unless it lies in the FAT. With `keep`, every sector keeps its
  // old bytes first (keep_old()); without, the caller kept what matters.
  Status write_pieces(uint32_t first, uint32_t count, const WritePiece* pieces, size_t n,
                      bool keep = true);
  // Keeps the old bytes of the sectors [first, first + count) in the undo journal before they
  // are overwritten (`after`: the bytes about to be written, null when not known), apart from
  // the data of clusters the call took (free before it) and sectors kept already. The critical
  // error write fault when the old bytes cannot be read.
  Status keep_old(uint32_t first, uint32_t count, const uint8_t* after);
  // Whether hold_copy() takes bytes of this host file on the host: the image is a host file,
  // and another one.
  bool copies_from(const HostBytes& from) const;
  // Writes n bytes of the host file `from` (from its byte `offset`, zeros past its end) at byte
  // `in_sector` of sector `first` and on through the sectors after it, copied on the host and
  // held back (see the pending copy above). The medium's faults are those of a write of these
  // sectors now. With `ends_file` the rest of the last sector lies past the end of its file:
  // it gets zeros, as a write from memory gives it.
  Status hold_copy(uint32_t first, uint32_t in_sector, uint32_t n, const HostBytes& from,
                   uint64_t offset, bool ends_file);
  bool holds_copy() const { return copy_.has_value(); }
  // Sends the pending copy: the critical error read fault when the source cannot be read, write
  // fault when the image cannot be written; the copy then stays held.
  Status send_copy();
  Status send_copy_from(uint64_t device, uint64_t inode) override;
  // Success, or the critical error that a write would get now (write-protected, not ready).
  Status check_writable() const;
  Status check_ready() const;

  // The sector cache. The pointer stays valid until the next commit() or abort().
  Status sector(uint32_t s, uint8_t*& p);
  // A sector whose bytes on the medium do not matter (all of it lies past the end of a file):
  // the cached one, else zeros, without reading it.
  Status fresh_sector(uint32_t s, uint8_t*& p);
  // Only for a sector that sector() or fresh_sector() has just given.
  void mark_dirty(uint32_t s);
  // Writes back what the cache holds, and on failure abort()s.
  Status commit();
  // commit() as the last write of the call: when nothing of the call needed keeping before and
  // it is one write that lies in one page of the image file (which a kill leaves whole or not
  // there), it goes without the undo journal.
  Status commit_last();
  // The call fails: what it wrote goes back (the undo journal), its changes in the cache go,
  // and the cache is read afresh where the medium changed under it.
  void abort();
  // Drops clean sectors when the cache has grown past its limit (a long walk through a large or
  // damaged directory). Only where no sector pointer is held.
  void trim();

  // The FAT.
  bool is_end(uint32_t v) const {
    return v >= (l_.fat16 ? fat::kEndOfChain16 : fat::kEndOfChain12);
  }
  uint32_t end_mark() const { return l_.fat16 ? 0xFFFFu : 0xFFFu; }
  Status fat_get(uint32_t n, uint32_t& v);
  Status fat_set(uint32_t n, uint32_t v);
  // Follows the chain from `start` (a valid cluster) to its end; an error when it loops, leaves
  // the volume or runs into a free or bad cluster.
  Status chain(uint16_t start, std::vector<uint16_t>& out);
  // Takes a free cluster and marks it as the end of a chain; with `link`, `prev` (when not 0)
  // is linked to it. Tries the cluster after `prev` first, then scans from the last one taken,
  // wrapping around. out = 0 when the disk is full.
  Status allocate(uint16_t prev, uint16_t& out, bool link = true);
  // Takes up to `want` free clusters for a chain that ends in `prev` (0: a new chain): the
  // clusters after `prev` when free, else from the last one taken on, wrapping around. They are
  // chained among themselves and appended to `out`, their chain ended; `prev` is not linked to
  // the first (link() does that). Fewer when the disk fills.
  Status allocate_chain(uint16_t prev, uint32_t want, std::vector<uint16_t>& out);
  // Links cluster `prev` to `next` (taken since the last commit); when `prev` lies on the
  // medium already, its FAT sector goes last at the commit (see the consistency rule).
  Status link(uint16_t prev, uint16_t next);
  // Frees the chain from `start`, stopping where it is damaged.
  Status free_chain(uint16_t start);
  Status free_clusters(uint32_t& n);

  // Directory slots. past_end when `index` lies beyond the directory's clusters (or the root's
  // fixed size).
  Status dir_slot(DirKey dir, uint32_t index, DirSlot& out, bool& past_end);
  // Appends a zeroed cluster to a subdirectory; added = false when the disk is full.
  Status grow_directory(DirKey dir, bool& added);
  // Writes zeros over a cluster (through the cache, so that later reads see them).
  Status zero_cluster(uint16_t cluster);

  // The name index of a directory: null when there is none.
  DirIndex* dir_index(DirKey dir) {
    auto it = dir_indexes_.find(dir);
    return it == dir_indexes_.end() ? nullptr : &it->second;
  }
  DirIndex& new_dir_index(DirKey dir) { return dir_indexes_[dir] = DirIndex{}; }
  void drop_dir_index(DirKey dir) { dir_indexes_.erase(dir); }

  // Open files, shared by their handles.
  std::shared_ptr<OpenNode> open_node(const DirSlot& slot, const uint8_t* name, uint16_t start,
                                      uint32_t size);
  std::shared_ptr<OpenNode> find_node(const DirSlot& slot);
  // A renamed or moved file keeps its handles.
  void move_node(const DirSlot& from, const DirSlot& to, const uint8_t* name);

 private:
  // A cached sector (the first bytes_per_sector bytes of `data`), and what the medium holds
  // there when the volume knows it (`known`: the bytes that follow), as it read the sector or
  // wrote it since, so that a call keeps the sector's old bytes in the undo journal without
  // reading them again. Only what the medium holds, never a change of a call under way; it
  // goes with the cache, and whenever the medium changes otherwise (a copy from the host, a
  // rollback). copies_known: a FAT sector that a commit wrote to every copy of the FAT, which
  // all hold those bytes then.
  struct Cached {
    std::vector<uint8_t> data;
    bool dirty = false;
    bool known = false;
    bool copies_known = false;
    // The sector's bytes are what the medium holds.
    void on_medium(uint32_t bps) {
      std::memcpy(data.data() + bps, data.data(), bps);
      known = true;
    }
  };
  bool is_bad(uint32_t first, uint32_t count) const;
  Status io_check(uint32_t first, uint32_t count, bool write) const;
  Status count_free();
  void cache_fat();
  // Whatever points into the cache goes (an entry of it was dropped).
  void forget_pointers();
  bool in_fat(uint32_t s) const {
    return s >= l_.first_fat_sector && s < l_.first_fat_sector + l_.sectors_per_fat;
  }
  // The groups of a commit, in their order.
  enum class Group { kFat, kFatLinks, kOther };
  Group group_of(uint32_t s) const;
  // One write of a commit: `count` sectors from `target`, their bytes at `data` (in the cache,
  // or in `run` for several).
  struct PlannedWrite {
    uint32_t target = 0, count = 0;
    const uint8_t* data = nullptr;
    std::vector<uint8_t> run;
  };
  void plan_group(Group group, uint32_t copy, std::vector<PlannedWrite>& out);
  // Writes every dirty sector (see the consistency rule); leaves the cache as it is. `last`: see
  // commit_last().
  Status write_back(bool last = false);
  Status commit_with(bool last);
  void mark_clean();
  // No run is held any more (committed, or dropped with the cache's changes).
  void end_run() {
    run_node_ = nullptr;
    run_bytes_ = 0;
  }
  // Whether a cluster was taken since the last commit.
  bool fresh(uint32_t c) const { return c < taken_at_.size() && taken_at_[c] == generation_; }
  // The clusters the present call took while they were free (their data needs no old bytes),
  // and those it freed (which stay kept when it takes them again).
  void note_taken(uint32_t c);
  void note_freed(uint32_t c);
  bool taken_by_call(uint32_t sector) const;
  // The start of a Call, and the end of the outermost one (or of a commit, flush or abort
  // outside any).
  void enter_call() {
    if (call_depth_++ == 0) held_from_before_ = !dirty_.empty() || copy_;
  }
  void leave_call();
  void end_call();
  // Drops the cache, or its dirty sectors, and what points into it.
  void clear_cache();
  // Drops the cached copies of sectors [first, end), which the medium holds newer now.
  void drop_cached(uint32_t first, uint32_t end);
  // What the medium holds at sector s, when the volume knows it (see Cached); null otherwise.
  const uint8_t* known_on_medium(uint32_t s) const;
  // The sectors [first, end) are about to hold what the volume does not know.
  void forget_on_medium(uint32_t first, uint32_t end);
  // Copies `length` bytes of the host file `fd` from `from` to the image at byte `at` of the
  // volume, now, with zeros after them to the end of a last sector past the file's end.
  Status put_copy(int fd, uint64_t from, uint64_t at, uint64_t length, bool ends_file);
  // The pending copy: the sectors it covers, [first, end); its send before an access to the
  // sectors [first, first + count); dropping it unsent.
  void copy_sectors(uint32_t& first, uint32_t& end) const;
  Status send_copy_before(uint32_t first, uint32_t count);
  void drop_copy();
  void drop_dirty();
  void revalidate();

  // A copy of `length` bytes of a host file from `from` to the volume's byte `at`, held back.
  struct PendingCopy {
    UniqueFd source;  // a descriptor of its own
    uint64_t key, device, inode;
    uint64_t from, at, length;
    bool ends_file;  // the rest of its last sector gets zeros
  };

  std::unique_ptr<ImageStore> store_;
  UndoJournal journal_;
  FatLayout l_;
  MediumFaults faults_;
  std::map<uint32_t, Cached> cache_;
  std::vector<uint32_t> dirty_;         // the dirty sectors, in the order they became dirty
  std::vector<uint32_t> link_sectors_;  // FAT sectors linking chains on the medium to fresh ones
  // The commit generation in which each cluster was taken (fresh() above).
  std::vector<uint32_t> taken_at_;
  uint32_t generation_ = 1;
  // The present call, and for each cluster the call that took it while free (kFreedInCall
  // added: freed it).
  static constexpr uint32_t kFreedInCall = 0x80000000u;
  uint32_t call_ = 1;
  std::vector<uint32_t> call_marks_;
  int call_depth_ = 0;
  // The sector sector() gave last (a walk through the FAT or a directory asks for one sector
  // many times in a row); null when there is none.
  uint32_t last_sector_ = 0;
  Cached* last_ = nullptr;
  // The cached sectors of the (first) FAT by their place in it; null where not cached (or
  // not yet looked up). Entries of cache_ stay put until erased, and every erase clears this.
  std::vector<Cached*> fat_slots_;
  std::unordered_map<DirKey, std::vector<uint16_t>> dir_chains_;
  std::unordered_map<DirKey, DirIndex> dir_indexes_;
  uint32_t free_count_ = 0;
  bool free_known_ = false;
  uint16_t hint_ = 2;
  std::map<DirSlot, std::weak_ptr<OpenNode>> nodes_;
  bool suspect_ = false;
  bool check_host_ = false;
  bool unknown_media_ = false;  // the boot sector read last is no FAT volume
  std::optional<PendingCopy> copy_;
  // The held run: the file it writes (null when none) and its bytes so far; and where the next
  // write goes on with the run (its file null when it cannot).
  const OpenNode* run_node_ = nullptr;
  uint64_t run_bytes_ = 0;
  struct RunNext {
    const OpenNode* node = nullptr;
    uint64_t key = 0, device = 0, inode = 0, from = 0;
  } run_next_;
  // The outermost Call began with changes held from before it (which its begin() commits as a
  // call of their own).
  bool held_from_before_ = false;
};

// The image files one machine has mounted. One file mounted as two drives (or as a medium of
// two) is one volume, so that both letters share one cache and one set of open files.
class MountedImages {
 public:
  // mount_image(), or the volume already mounted from the same host file (whatever path names
  // it). Null with a message when that one was mounted with other faults.
  std::shared_ptr<FatVolume> mount(const std::string& path, const MediumFaults& faults,
                                   std::string& error);

 private:
  struct Mounted {
    std::pair<uint64_t, uint64_t> id;
    MediumFaults faults;
    std::weak_ptr<FatVolume> volume;
  };
  std::vector<Mounted> mounted_;
};

// Mounts an image file: opens it, finds and checks its volume. Null with a message otherwise;
// nothing is written.
std::shared_ptr<FatVolume> mount_image(const std::string& path, const MediumFaults& faults,
                                       std::string& error);
// The same for an image in memory (tests and the fuzz target).
std::shared_ptr<FatVolume> mount_store(std::unique_ptr<ImageStore> store,
                                       const MediumFaults& faults, std::string& error);

}  // namespace pc
