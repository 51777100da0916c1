// Erase in a started TVN, where a test can put keys in the keyboard buffer before the command
// runs and change the disk under it: type-ahead never starts the erasing, a file gone from the
// disk ends the command with its message. (Find's erase of a found file is its engine's: see
// tests/unit/tvn/find/find_engine_test.cpp.)
#include <gtest/gtest.h>

#include <string>

#include "screen/dialogs.h"
#include "support/dialog_test_support.h"
#include "support/started_tvn.h"
#include "tvn/app/program.h"
#include "tvn/ops/erase_command.h"
#include "tvn/tag/tagging.h"
#include "tvn/window/file_list.h"

namespace {

using dialog_test::ascii_key;
using dialog_test::extended_key;
constexpr uint16_t kAltE = extended_key(0x12);

class Erase : public ::testing::Test {
 protected:
  void start() {
    started_ = test::start_tvn_with_keys(dir_.path());
    ASSERT_EQ(started_.exit_code, -1);
    p_ = started_.p.get();
    feed_ = started_.feed;
  }
  std::string message_line() { return dialog_test::text_at(p_->scr, 4, 2, 79); }

  test::TempDir dir_;
  test::StartedTvn started_;
  dialog_test::KeyFeed* feed_ = nullptr;
  tvn::Program* p_ = nullptr;
};

TEST_F(Erase, KeysTypedBeforeThePromptNeverStartTheErasing) {
  dir_.write("A.TXT", "a");
  start();
  started_.m->keyboard().push(kAltE);
  feed_->keys = {dialog_test::kEsc};
  tvn::erase_command(*p_);
  EXPECT_TRUE(dir_.exists("A.TXT"));
  EXPECT_TRUE(feed_->keys.empty());
  // Typed at the prompt, it does.
  feed_->keys = {kAltE};
  tvn::erase_command(*p_);
  EXPECT_FALSE(dir_.exists("A.TXT"));
}

TEST_F(Erase, AFileGoneFromTheDiskEndsTheCommandWithItsMessage) {
  dir_.write("A.TXT", "a");
  dir_.write("B.TXT", "b");
  start();
  for (int i = 0; i < 2; ++i) tvn::tag_key(*p_);
  std::filesystem::remove(dir_ / "A.TXT");
  std::string shown;
  int waits = 0;
  feed_->on_wait = [&](pc::Machine&) {
    if (++waits == 3) shown = message_line();
  };
  feed_->keys = {ascii_key('T'), kAltE, ascii_key('x')};
  tvn::erase_command(*p_);
  EXPECT_EQ(shown.substr(0, 57), "Disk has been changed -- press any key to go to main menu");
  EXPECT_EQ(p_->dos_error.state, tvn::kDosFailed);
  EXPECT_TRUE(dir_.exists("B.TXT"));  // the command ended before it
}

}  // namespace
