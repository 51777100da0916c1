/*
 * Keeps one list for the process of the holders with a copy held back, and asks each to send
 * before a host file changes.
 */
#include "pc/drives/pending_copies.h"

#include <algorithm>
#include <vector>

namespace pc {

namespace {
// Pointers only, not owned: a holder must be forgotten before it is destroyed.
std::vector<PendingCopyHolder*> holders;
}  // namespace

void note_pending_copy(PendingCopyHolder* holder) {
  if (std::find(holders.begin(), holders.end(), holder) == holders.end()) holders.push_back(holder);
}

void forget_pending_copy(PendingCopyHolder* holder) {
  std::erase(holders, holder);
}

bool copies_pending() {
  return !holders.empty();
}

Status send_copies_from(uint64_t device, uint64_t inode) {
  if (holders.empty()) return Status::success();
  Status result;
  // A send takes its holder off the list.
  const std::vector<PendingCopyHolder*> now = holders;
  for (PendingCopyHolder* h : now) {
    const Status s = h->send_copy_from(device, inode);
    // A failure does not stop the loop: the other holders still send, and the first error is
    // returned.
    if (result.ok()) result = s;
  }
  return result;
}

}  // namespace pc
