// The state directory: where the XDG variables put it, and making it.
#include "pc/base/state_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "support/test_machine.h"

namespace {

// Sets (or, with nullopt, unsets) an environment variable for the scope.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(StateDirectory, FollowsXdgStateHomeElseHome) {
  struct Case {
    std::optional<std::string> state, home;
    std::string expected;
  };
  const Case cases[] = {
      {"/s/state", "/h", "/s/state/tvn"},
      {"", "/h", "/h/.local/state/tvn"},           // empty: passed over
      {"rel/state", "/h", "/h/.local/state/tvn"},  // relative: passed over
      {std::nullopt, "/h", "/h/.local/state/tvn"},
      {std::nullopt, std::nullopt, ""},
      {std::nullopt, "relative", ""},
  };
  for (const Case& c : cases) {
    ScopedVariable state("XDG_STATE_HOME", c.state);
    ScopedVariable home("HOME", c.home);
    EXPECT_EQ(pc::state_directory(), c.expected)
        << c.state.value_or("(unset)") << " " << c.home.value_or("(unset)");
  }
}

TEST(StateDirectory, IsMadeWithItsParentsAndIsPrivate) {
  test::TempDir dir;
  ScopedVariable state("XDG_STATE_HOME", dir / "a/b");
  std::string path, error;
  ASSERT_TRUE(pc::make_state_directory(path, error)) << error;
  EXPECT_EQ(path, dir / "a/b/tvn");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(pc::make_state_directory(path, error)) << "an existing one is fine";
  // A file where a parent should be is an error with a message.
  dir.write("plain", "");
  ScopedVariable plain("XDG_STATE_HOME", dir / "plain");
  EXPECT_FALSE(pc::make_state_directory(path, error));
  EXPECT_NE(error.find("plain"), std::string::npos) << error;
}

}  // namespace
