// F7 in a started TVN: what accepting the attribute set resets besides reading the directory
// again, and what ESC in the attribute editor leaves alone.
#include "tvn/window/search_specification.h"

#include <gtest/gtest.h>

#include "config/config_block.h"
#include "support/dialog_test_support.h"
#include "support/started_tvn.h"
#include "tvn/app/program.h"
#include "tvn/tag/tagging.h"
#include "tvn/window/file_list.h"

namespace {

using dialog_test::kEnter;
using dialog_test::kEsc;

// RETURN on the specification and on the attribute set: the selection stays, the directory is
// read again. The configuration F7 writes is put back for the other tests.
TEST(SearchSpecification, AcceptedAttributesDropTheDirectoryCopysTotalAndTheTags) {
  struct Restore {
    config::ConfigBlock saved = tvn_configuration;
    ~Restore() { tvn_configuration = saved; }
  } restore;
  test::TempDir dir;
  dir.write("A.TXT", "a");
  test::StartedTvn s = test::start_tvn_with_keys(dir.path());
  ASSERT_EQ(s.exit_code, -1);
  tvn::Program& p = *s.p;
  const auto tag_first = [&p] {
    tvn::tag_entry(p, *tvn::current_entry(p.windows));
    p.map.tagged_size = 1234;
  };
  tag_first();
  s.feed->keys = {kEnter, kEsc};
  tvn::set_search_specification(p);
  EXPECT_EQ(p.map.tagged_size, 1234u);
  EXPECT_EQ(p.windows.window().tagged_count, 1);
  s.feed->keys = {kEnter, kEnter};
  tvn::set_search_specification(p);
  EXPECT_EQ(p.map.tagged_size, 0u);
  EXPECT_EQ(p.windows.window().tagged_count, 0);
}

}  // namespace
