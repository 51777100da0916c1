// Find's walk and the choices at its matches.
//
// The walk looks at the keyboard at four points of each directory: before its "Searching:" line,
// after it, before the directory's first match and after every match. A stop asked at the first
// or the last of them ends the walk there; one asked at the two others is kept, and ends it at
// the next point that can, so that the directory's heading and its first match still appear.
#include "tvn/find/find_engine.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "tvn/dos/file_calls.h"
#include "tvn/listing/listing.h"
#include "tvn/listing/pattern.h"
#include "tvn/ops/operation_path.h"
#include "tvn/tree/directory_records.h"
#include "tvn/tree/map.h"
#include "tvn/tree/scan.h"

namespace tvn {

namespace {

constexpr char kEveryFile[] = "*.*";
constexpr char kAnyExtension[] = ".*";
constexpr int kMaxNameLength = 8;

// A File entry for a directory record.
FileEntry entry_of_record(const uint8_t* rec) {
  FileEntry e;
  std::memcpy(e.bytes.data() + entry::kName, rec + record::kName, entry::kNameAndExtensionSize);
  e.bytes[entry::kAttribute] = rec[record::kAttribute];
  std::memcpy(e.bytes.data() + entry::kTime, rec + record::kTime, 4);  // time and date
  std::memcpy(e.bytes.data() + entry::kSize, rec + record::kSize, 4);
  return e;
}

class FindWalk : public WalkTalk {
 public:
  FindWalk(Core& c, Listing& where, const FindRequest& request, FindTalk& talk, FindResult& result)
      : c_(c), where_(where), request_(request), talk_(talk), result_(result) {}

  bool stop_asked() const { return stop_; }

  bool entering(const char* path) override {
    const bool go_on = look();
    talk_.searching(path);
    if (!go_on) return false;
    look();
    first_match_ = true;
    return true;
  }

  bool matched(const uint8_t* rec) override {
    result_.found_any = true;
    char name[entry::kNameAndExtensionSize + 2];
    dotted_node_name(rec + record::kName, name);
    if (first_match_) {
      look();
      first_match_ = false;
    }
    talk_.found(name);
    if (!look()) return false;
    return !request_.pause || choose(rec);
  }

 private:
  // A look at the keyboard, unless a stop has been asked already. False once it has.
  bool look() {
    if (!stop_) stop_ = !talk_.keep_going();
    return !stop_;
  }

  // The user's choices at a match, until one lets the walk go on or ends it.
  bool choose(const uint8_t* rec) {
    for (;;) {
      switch (talk_.choose()) {
        case FindChoice::kContinue:
          return true;
        case FindChoice::kStop:
          stop_ = true;
          return false;
        case FindChoice::kJump:
          result_.jump = true;
          result_.erased = false;
          std::memcpy(result_.name, rec + record::kName, sizeof result_.name);
          stop_ = true;
          return false;
        case FindChoice::kView:
          view(rec);
          break;
        case FindChoice::kErase:
          erase(rec);
          return true;
      }
    }
  }

  // The viewer reads files of its own: the walk's reading is set aside and put back, so that the
  // directory being read and the cluster chains it follows are the same as without the View.
  void view(const uint8_t* rec) {
    const FileEntry e = entry_of_record(rec);
    char directory[kPathSize + 1];
    std::memcpy(directory, where_.path, sizeof directory);
    DirectoryRecords records(c_);
    const auto aside = records.set_aside();
    talk_.view(directory, e);
    records.put_back(*aside);
  }

  void erase(const uint8_t* rec) {
    const FileEntry e = entry_of_record(rec);
    char path[kOperationPathSize + 1];
    join_path(where_.path, e, path);
    bool ok = false;
    {
      // Its own DOS calls: a refusal ends with them, and the walk goes on through the directory.
      FileCalls dos(c_);
      ok = dos.remove(path).ok();
    }
    if (ok) result_.erased = true;
    talk_.erased(ok);
  }

  Core& c_;
  Listing& where_;
  const FindRequest& request_;
  FindTalk& talk_;
  FindResult& result_;
  bool stop_ = false;
  bool first_match_ = false;
};

}  // namespace

void normalise_find_pattern(const char* typed, char out[kPatternTextSize]) {
  const size_t length = strnlen(typed, kPatternTextSize - 1);
  if (length == 0) {
    std::memcpy(out, kEveryFile, sizeof kEveryFile);
    return;
  }
  const char* dot = static_cast<const char*>(std::memchr(typed, '.', length));
  const size_t name_length = dot ? size_t(dot - typed) : length;
  const size_t kept = std::min<size_t>(name_length, kMaxNameLength);
  // The name is cut before the extension goes behind it, so the result never outgrows the 12
  // characters typed (or 8 and ".*").
  size_t at = 0;
  std::memcpy(out, typed, kept);
  at = kept;
  if (dot) {
    const size_t extension = length - name_length;
    std::memcpy(out + at, dot, extension);
    at += extension;
  } else {
    std::memcpy(out + at, kAnyExtension, 2);
    at += 2;
  }
  out[at] = 0;
}

FindResult find_files(Core& c, Listing& where, const FindRequest& request, FindTalk& talk) {
  FindResult result;
  std::array<uint8_t, kPatternSize + 1> pattern{};
  compile_pattern(request.pattern, pattern.data());
  // The walk keeps the directories still to be searched in a node array of its own.
  const auto scratch = std::make_unique<DirectoryMap>();
  FindWalk walk(c, where, request, talk, result);
  const ScanOutcome end = walk_drive(c, *scratch, where, pattern.data(), walk);
  result.directories_read = scratch->directories_read;
  std::memcpy(result.directory, where.path, sizeof result.directory);
  if (end.kind == ScanOutcome::kCritical || end.kind == ScanOutcome::kFailed) {
    result.outcome = end.outcome();
  } else if (walk.stop_asked() || end.kind == ScanOutcome::kStopped) {
    result.outcome = Outcome::stopped();
  } else {
    // A directory with more subdirectories than the node array holds is searched without the
    // ones that did not fit.
    result.outcome = Outcome::done();
  }
  return result;
}

}  // namespace tvn
