// The product drive: the installed programs' product folder as T:, beside the drives given.
#include "pc/drives/mount.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "support/test_machine.h"

namespace {

TEST(ProductDrive, IsTUnlessGivenAndKeepsCOnTheCurrentDirectory) {
  const test::TempDir scratch;
  const std::string& folder = scratch.path();
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);

  pc::Options none;  // no --drive: C: stays the current directory, T: joins it
  const std::string name = folder.substr(folder.rfind('/') + 1);
  pc::add_product_drive(none, folder + "/../" + name);  // as bin/../share/tvn/dist
  ASSERT_EQ(none.drives.size(), 2u);
  EXPECT_EQ(none.drives[0].letter, 'C');
  EXPECT_EQ(none.drives[0].paths[0], cwd);
  EXPECT_EQ(none.drives[1].letter, 'T');
  EXPECT_EQ(none.drives[1].paths[0], folder);
  EXPECT_TRUE(none.drives[1].product);

  pc::Options given;  // T: given by the user keeps its meaning
  given.drives.push_back(pc::DriveOption{'T', {cwd}});
  pc::add_product_drive(given, folder);
  ASSERT_EQ(given.drives.size(), 1u);
  EXPECT_EQ(given.drives[0].paths[0], cwd);

  pc::Options missing;  // a build that is not installed has no product folder
  pc::add_product_drive(missing, folder + "/none");
  EXPECT_TRUE(missing.drives.empty());

  // The current drive is never the product drive while another drive is there.
  pc::Options other;
  other.drives.push_back(pc::DriveOption{'D', {folder}});
  pc::add_product_drive(other, folder);
  ASSERT_EQ(other.drives.size(), 2u);
  pc::MountedDrives mounted;
  std::string error;
  ASSERT_TRUE(pc::make_drives(other, mounted, error)) << error;
  EXPECT_EQ(mounted.current_drive, 'D' - 'A');
}

}  // namespace
