/*
 * Keeps one list of holders for all drives; a changing source file is offered to each holder,
 * which decides itself whether to send.
 */
#include "pc/drives/held_copies.h"

#include <algorithm>
#include <vector>

namespace pc {

namespace {
// Not owned: a holder must be forgotten before it is destroyed.
std::vector<HeldCopyHolder*> holders;
}  // namespace

void note_held_copy(HeldCopyHolder* holder) {
  if (std::find(holders.begin(), holders.end(), holder) == holders.end()) holders.push_back(holder);
}

void forget_held_copy(HeldCopyHolder* holder) {
  std::erase(holders, holder);
}

bool copies_held() {
  return !holders.empty();
}

Status send_copies_from(uint64_t device, uint64_t inode) {
  if (holders.empty()) return Status::success();
  Status result;
  // A send takes its holder off the list.
  const std::vector<HeldCopyHolder*> now = holders;
  for (HeldCopyHolder* h : now) {
    const Status s = h->send_copy_from(device, inode);
    // A failure does not stop the loop; later holders still send.
    if (result.ok()) result = s;
  }
  return result;
}

}  // namespace pc
