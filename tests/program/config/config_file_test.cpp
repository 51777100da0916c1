// TVSTART's read and write of the configuration inside a copy of the built TVN.EXE, through DOS.
#include "config/config_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "support/headless_run.h"
#include "support/test_machine.h"

namespace {

using testing_support::read_file;
using testing_support::write_file;

// Runs the configuration reader and writer against a throwaway copy of the built executable. Each
// test gets a new temporary directory holding that copy, mounted as drive C: of an emulated
// machine. Calls go in through the machine's DOS, while results are checked on the host side by
// rereading the file and comparing it with the bytes kept from set-up. Tests needing a damaged or
// shifted file overwrite the copy, and the build's own binary is only read.
class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    original_ = read_file(TVN_BIN);
    write_file(dir_ / "TVN.EXE", original_);
    machine_ = test::make_machine({}, {{'C', pc::make_host_drive(dir_.path())}});
  }
  pc::Dos& dos() { return machine_->dos(); }
  // Rereads the host file on each call, so it shows what a write through DOS left there.
  std::string file() const { return read_file(dir_ / "TVN.EXE"); }

  test::TempDir dir_;
  std::string original_;
  // Declared after dir_ and so destroyed before it: the drive goes before the directory it stands
  // on.
  std::unique_ptr<pc::Machine> machine_;
};

TEST_F(ConfigFile, WriteChangesTheFieldAreaAndNothingElse) {
  config::FieldArea image;
  config::BlockLocation where;
  ASSERT_EQ(config::read_configuration(dos(), "TVN.EXE", image, where), config::FileError::kNone);
  EXPECT_EQ(image[config::field::kSearchAttributes], 0x90);
  EXPECT_STREQ(reinterpret_cast<const char*>(image + config::field::kEditorPath),
               "C:\\TARVO\\TVE.EXE");

  // The working copy: sort by size, descending, a shorter editor path.
  uint8_t working[config::kFieldAreaSize];
  config::copy_fields(image, working);
  working[config::field::kSortMethod] = config::kSortSize;
  working[config::field::kSortDirection] = config::kDescending;
  // Writes nine bytes, offsets 0 to 8 with the NUL. Offsets 9 to 16 keep "TVE.EXE" and the old
  // NUL, which the 17-byte comparison at the end relies on.
  std::strcpy(reinterpret_cast<char*>(working + config::field::kEditorPath), "C:\\E.EXE");
  config::copy_fields(working, image);
  ASSERT_EQ(config::write_configuration(dos(), "TVN.EXE", image), config::FileError::kNone);

  const std::string after = file();
  // Must stop the test on a mismatch, since the loop indexes both strings with one counter.
  ASSERT_EQ(after.size(), original_.size());
  for (size_t i = 0; i < after.size(); ++i) {
    if (after[i] == original_[i]) continue;
    EXPECT_GE(i, where.field_offset);
    EXPECT_LT(i, where.field_offset + config::kFieldAreaSize);
  }
  const char* fields = after.data() + where.field_offset;
  EXPECT_EQ(fields[config::field::kSortMethod], config::kSortSize);
  EXPECT_EQ(fields[config::field::kSortDirection], config::kDescending);
  // The tail of the older, longer path stays behind the new terminator.
  EXPECT_EQ(std::string(fields + config::field::kEditorPath, 17),
            std::string("C:\\E.EXE\0TVE.EXE\0", 17));
}

TEST_F(ConfigFile, FilesWithoutOneWholeBlockAreRefusedAndKeptAsTheyAre) {
  uint8_t sig[config::kSignatureSize];
  config::make_signature(sig);
  const std::string signature(reinterpret_cast<char*>(sig), sizeof sig);
  const size_t at = original_.find(signature);
  ASSERT_NE(at, std::string::npos);
  struct Case {
    const char* what;
    std::string content;
    config::FileError error;
  };
  // 70000 bytes span more than two 32768-byte chunks, so the search has to go on past the first.
  // The cut keeps the signature but ends 100 bytes into the block, and the last case appends a
  // second signature.
  const Case cases[] = {
      {"no block", std::string(70000, 'x'), config::FileError::kNoBlock},
      {"cut inside the field area", original_.substr(0, at + 100), config::FileError::kShort},
      {"two blocks", original_ + original_.substr(at, 150), config::FileError::kSeveralBlocks},
  };
  config::FieldArea image = {};
  for (const Case& c : cases) {
    write_file(dir_ / "TVN.EXE", c.content);
    config::BlockLocation where;
    EXPECT_EQ(config::read_configuration(dos(), "TVN.EXE", image, where), c.error) << c.what;
    // Write is given no location, so it has to find and check the block itself and report the same
    // error as read.
    EXPECT_EQ(config::write_configuration(dos(), "TVN.EXE", image), c.error) << c.what;
    EXPECT_TRUE(file() == c.content) << c.what << ": the file was changed";
  }
  std::filesystem::remove(dir_ / "TVN.EXE");
  config::BlockLocation where;
  EXPECT_EQ(config::read_configuration(dos(), "TVN.EXE", image, where),
            config::FileError::kCannotOpen);
}

TEST_F(ConfigFile, ABlockAcrossTheReadersChunksIsFound) {
  uint8_t sig[config::kSignatureSize];
  config::make_signature(sig);
  const size_t at = original_.find(std::string(reinterpret_cast<char*>(sig), sizeof sig));
  ASSERT_NE(at, std::string::npos);
  constexpr size_t kChunk = 32768;  // what the reader reads at a time
  // Counts the signature bytes left in the first chunk: 1 puts the block at 32767, with the rest
  // of the signature in the second chunk. The last value leaves just the final byte there.
  for (size_t before_boundary : {size_t(1), size_t(5), config::kSignatureSize - 1}) {
    const size_t block = kChunk - before_boundary;
    write_file(dir_ / "TVN.EXE", std::string(block, 'x') + original_.substr(at));
    config::FieldArea image;
    config::BlockLocation where;
    ASSERT_EQ(config::read_configuration(dos(), "TVN.EXE", image, where), config::FileError::kNone)
        << before_boundary;
    // The offset counts from the start of the file, not of the chunk.
    EXPECT_EQ(where.field_offset, block + config::kFieldAreaOffset) << before_boundary;
    EXPECT_EQ(image[config::field::kSearchAttributes], 0x90) << before_boundary;
  }
}

TEST_F(ConfigFile, AReadOnlyFileCannotBeUpdated) {
  // Read permission stays, so the read below and file() still work and only the write is refused.
  std::filesystem::permissions(dir_ / "TVN.EXE", std::filesystem::perms::owner_read);
  config::FieldArea image;
  config::BlockLocation where;
  ASSERT_EQ(config::read_configuration(dos(), "TVN.EXE", image, where), config::FileError::kNone);
  EXPECT_EQ(config::write_configuration(dos(), "TVN.EXE", image), config::FileError::kCannotOpen);
  EXPECT_TRUE(file() == original_);
}

}  // namespace
