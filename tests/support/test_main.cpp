// The main of every test binary: GoogleTest's, with the user's state directory (where the
// machine keeps its undo journals) moved into a temporary directory of the run, so that no test
// and no program a test starts touches the real one. Removed at the end.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  std::error_code ec;
  std::string dir = (std::filesystem::temp_directory_path(ec) / "tvn-test-state-XXXXXX").string();
  const bool made = ::mkdtemp(dir.data()) != nullptr;
  if (made) ::setenv("XDG_STATE_HOME", dir.c_str(), 1);
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  if (made) std::filesystem::remove_all(dir, ec);
  return result;
}
