// Installations by TVSTART run headless: onto host directories and FAT16 images made by
// mkfs.fat (then checked with fsck.fat -n and mtools), the free-space limit, the source
// directory under other spellings, directories that cannot be made, an existing destination,
// and copies that fail half way.
#include <gtest/gtest.h>

#include <algorithm>

#include "program/tvstart/tvstart_support.h"

namespace {

using namespace tvstart_test;
using listing::quote;
using listing::shell;
using testing_support::join;
using testing_support::make_temp_dir;

// Opening keys shared by most scripts: they choose drive D: and stop with the destination path
// still open for editing, so a script adds its own path keys, or just Enter to take D:\TARVO.
const std::string kIntoD = "Enter\n\"d\"\n";

// The -n option makes fsck.fat check without writing, so the check cannot repair the image it is
// judging.
bool fsck_clean(const std::string& image) {
  return shell("fsck.fat -n " + quote(image));
}

// The files of a directory of an image, copied out with their times.
std::string copy_out(const std::string& image, const std::string& dos_dir, const std::string& to) {
  // mcopy needs an existing directory as the target when it copies several files.
  std::filesystem::create_directories(to);
  shell(listing::mtools(image, "mcopy",
                        "-n -m -s " + quote("::" + dos_dir + "/*") + " " + quote(to)));
  return to;
}

// The attribute letters mattrib shows for a file of an image.
std::string attributes_of(const std::string& image, const std::string& dos_path) {
  FILE* f = popen(listing::mtools(image, "mattrib", quote("::" + dos_path)).c_str(), "r");
  std::string out;
  char buf[256];
  while (f && fgets(buf, sizeof buf, f)) out += buf;
  if (f) pclose(f);
  // Keeps what stands before the first colon, so letters in the path are not taken for attributes.
  // With no output, find returns npos and the result is an empty string.
  return out.substr(0, out.find(':'));
}

// A file of a host directory by its name in either case.
std::string either_case(const std::string& dir, const std::string& name) {
  std::string lower = name;
  // The cast matters because std::tolower is undefined for negative char values.
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  // Only the last name is tried in both cases; dir must already be spelled as on the host. The
  // lower-case path is returned without a check that it exists, so callers can pass the result to
  // exists() to prove a file is absent.
  return std::filesystem::exists(dir + "/" + name) ? dir + "/" + name : dir + "/" + lower;
}

void expect_installed(const std::string& source, const std::string& installed) {
  for (const std::string& name : product_names()) {
    SCOPED_TRACE(name);
    const std::string from = either_case(source, name), to = either_case(installed, name);
    EXPECT_TRUE(same_bytes(from, to));
    // FAT stores seconds in steps of two, so a file stamped 03:04:07 may come back as 03:04:06.
    // One second of difference is therefore allowed.
    EXPECT_LE(std::labs(mtime_of(from) - mtime_of(to)), 1);
  }
}

TEST(TvstartInstall, OntoAHostDirectoryThreeLevelsDown) {
  const std::string root = make_temp_dir("install");
  const std::string source = root + "/src", dest = root + "/dst";
  make_products(source);
  std::filesystem::create_directories(dest);
  // Makes one source file read-only, so the check at the end can tell whether the copy took over
  // that mode.
  chmod((source + "/README.TXT").c_str(), 0444);
  const std::vector<std::string> args = {"--drive", "C=" + source, "--drive", "D=" + dest};
  // The path becomes D:\TARVO\SUB\DEEP; no colour setup; the closing screen; the end.
  const RunResult r = run_tvstart(
      args, kIntoD + "End\n\"\\\\sub\\\\deep\"\nEnter\nEnter\n\"n\"\nEsc\nEnter\n", source);
  EXPECT_EQ(r.status, 0) << r.err;
  // The directories the program makes on a host drive are expected in lower case, although the
  // path is D:\TARVO\SUB\DEEP on the DOS side.
  const std::string installed = dest + "/tarvo/sub/deep";
  expect_installed(source, installed);
  struct stat st {};
  ASSERT_EQ(stat((installed + "/README.TXT").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IWUSR) << "the copy is not read-only";
}

TEST(TvstartInstall, FromADisketteImageOntoAFat16Image) {
  const std::string root = make_temp_dir("install");
  const std::string products = root + "/products";
  make_products(products, true);
  const std::string floppy = listing::make_image(root + "/a", "-F 12", 1440);
  std::vector<std::string> hosts;
  for (const std::string& n : product_names()) hosts.push_back(products + "/" + n);
  // The real TVN.EXE may not fit on a diskette: the diskette holds a stand-in of it.
  const std::string small_tvn = root + "/small/TVN.EXE";
  std::filesystem::create_directories(root + "/small");
  std::string bytes;
  // 31 * 512 is 15872, or 62 * 256, so i * 31 alone would repeat the same bytes in each 512-byte
  // block. Adding i >> 9 shifts each block by one, so neighbouring sectors differ and a swapped or
  // repeated sector shows up in same_bytes.
  for (int i = 0; i < 150000; ++i) bytes.push_back(char(i * 31 + (i >> 9)));
  write_file(small_tvn, bytes);
  // An even second fits the FAT time format exactly, and a date well in the past cannot be
  // confused with the time of the copy.
  shell("touch -d '2022-01-02 03:04:06' " + quote(small_tvn));
  // Relies on TVN.EXE being the second entry of product_names(). The small file has the same base
  // name, so it lands on the diskette as TVN.EXE.
  hosts[1] = small_tvn;
  ASSERT_TRUE(listing::mcopy(floppy, hosts, "/"));
  // Set on the source so that the loop at the end proves the installed copy drops them.
  ASSERT_TRUE(listing::mattrib(floppy, "+r +h", "/README.TXT"));
  const std::string hard = listing::make_image(root + "/d", "-F 16", 32768);
  const std::vector<std::string> args = {"--drive", "C=" + floppy, "--drive", "D=" + hard};
  const RunResult r = run_tvstart(args, kIntoD + "Enter\nEnter\n\"n\"\nEsc\nEnter\n");
  EXPECT_EQ(r.status, 0) << r.err << join(r.screen);
  EXPECT_TRUE(fsck_clean(hard));
  EXPECT_TRUE(fsck_clean(floppy));
  const std::string out = copy_out(hard, "/TARVO", root + "/out");
  // The source is read back through mcopy too, so both sides have gone through the same FAT time
  // conversion before they are compared.
  const std::string in = copy_out(floppy, "", root + "/in");
  expect_installed(in, out);
  for (const std::string& n : product_names()) {
    const std::string a = attributes_of(hard, "/TARVO/" + n);
    // The archive letter is allowed; only read-only, hidden and system must be missing.
    EXPECT_EQ(a.find_first_of("RHS"), std::string::npos) << n << ": " << a;
  }
}

TEST(TvstartInstall, ExistingDestinationWithYReplacesTheProductFilesOnly) {
  const std::string root = make_temp_dir("install");
  make_products(root + "/src");
  std::filesystem::create_directories(root + "/dst/TARVO");
  // Filled with bytes of its own, so old content left in place, including a tail beyond the new
  // length, makes same_bytes fail.
  write_file(root + "/dst/TARVO/TVN.EXE", std::string(300000, 'o'));
  write_file(root + "/dst/TARVO/MINE.TXT", "mine");
  const RunResult r =
      run_tvstart({"--drive", "C=" + root + "/src", "--drive", "D=" + root + "/dst"},
                  kIntoD + "Enter\n\"y\"\nEnter\n\"n\"\n", root + "/src");
  EXPECT_TRUE(shows(r, 1, 23, "      TARVO II Startup Menu      ")) << join(r.screen);
  expect_installed(root + "/src", root + "/dst/TARVO");
  EXPECT_EQ(read_file(root + "/dst/TARVO/MINE.TXT"), "mine");
}

TEST(TvstartInstall, FreeSpaceOf256000BytesIsEnoughAndOneClusterLessIsNot) {
  // With -s 1 a cluster is one 512-byte sector: 256000 bytes are 500 clusters, and 255488 is the
  // nearest smaller amount the volume can have free.
  for (const long free_bytes : {256000L, 256000L - 512}) {
    SCOPED_TRACE(free_bytes);
    const std::string root = make_temp_dir("space");
    make_products(root + "/src");
    const std::string image = image_with_free_space(root + "/d", "-F 16 -s 1", 8192, free_bytes);
    // The keys end before the path is accepted, so the screen shows that the space check comes as
    // soon as the drive is chosen.
    const RunResult r = run_tvstart({"--drive", "C=" + root + "/src", "--drive", "D=" + image},
                                    kIntoD, root + "/src");
    const bool enough = free_bytes >= 256000;
    EXPECT_EQ(shows(r, 14, 14, "D:\\TARVO"), enough) << join(r.screen);
    EXPECT_EQ(shows(r, 4, 6, "*** ERROR:  Insufficient disk space."), !enough);
  }
}

TEST(TvstartInstall, SourceDirectoryUnderAnotherSpellingIsRefusedAndKeptWhole) {
  struct Case {
    const char* name;
    std::string keys;
    // Mounts the same host directory as E: as well, so the two paths differ in drive letter but
    // name one directory.
    bool second_letter;
  } cases[] = {
      {"trailing dot", "Enter\n\"c\"\nBackspace*5\n\"TARVO~LM.\"\n", false},
      {"through another directory", "Enter\n\"c\"\nBackspace*5\n\"X\\\\..\\\\TARVO~LM\"\n", false},
      {"the short alias", "Enter\n\"c\"\nBackspace*5\n\"tarvo~lm\"\n", false},
      {"another drive letter", "Enter\n\"e\"\nBackspace*5\n\"TARVO~LM\"\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string root = make_temp_dir("same");
    // Too long for an 8.3 name, so DOS paths reach it by the alias TARVO~LM. In the scripts
    // Backspace*5 wipes the five letters of the proposed TARVO before the other spelling is typed.
    const std::string source = root + "/TarvoFiles";
    make_products(source);
    std::vector<std::string> args = {"--drive", "C=" + root};
    if (c.second_letter) args.insert(args.end(), {"--drive", "E=" + root});
    const RunResult r = run_tvstart(args, c.keys + "Enter\n", source);
    EXPECT_TRUE(shows(r, 4, 6, "*** ERROR:  Source path same as destination path."))
        << join(r.screen);
    // A second set from make_products serves as the reference, which works as long as it writes
    // the same bytes on each call.
    const std::string fresh = make_temp_dir("fresh");
    make_products(fresh);
    for (const std::string& n : product_names()) {
      EXPECT_TRUE(same_bytes(source + "/" + n, fresh + "/" + n)) << n;
    }
    // Counting the entries catches a stray file that the comparison by name would miss.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(source),
                            std::filesystem::directory_iterator()),
              7);
  }
  // A parent or a child of the source directory is another directory.
  const std::string root = make_temp_dir("same");
  make_products(root + "/TARVO");
  const RunResult child =
      run_tvstart({"--drive", "C=" + root}, "Enter\n\"c\"\nEnd\n\"\\\\NEW\"\nEnter\nEnter\n\"n\"\n",
                  root + "/TARVO");
  EXPECT_TRUE(shows(child, 1, 23, "      TARVO II Startup Menu      ")) << join(child.screen);
  expect_installed(root + "/TARVO", root + "/TARVO/new");
}

TEST(TvstartInstall, FullRootDirectoryCannotTakeTheDestination) {
  const std::string root = make_temp_dir("root");
  make_products(root + "/src");
  // A FAT16 root directory has a fixed size and cannot grow. Once its slots are taken, a new
  // directory is refused although plenty of clusters are free, so the run gets past the space
  // check and fails at creating the path.
  const std::string image = listing::make_image(root + "/d", "-F 16 -r 16", 16384);
  std::vector<std::string> fill;
  // mkfs.fat gives the root at least 64 slots.
  for (int i = 0; i < 64; ++i)
    fill.push_back(listing::host_file(root + "/fill", "F" + std::to_string(i), 10));
  ASSERT_TRUE(listing::mcopy(image, fill, "/"));
  const RunResult r = run_tvstart({"--drive", "C=" + root + "/src", "--drive", "D=" + image},
                                  kIntoD + "Enter\n", root + "/src");
  EXPECT_TRUE(shows(r, 4, 6, "*** ERROR:  Unable to create destination path.")) << join(r.screen);
  EXPECT_TRUE(fsck_clean(image));
}

TEST(TvstartInstall, DiskFullHalfWayLeavesNoTruncatedFile) {
  const std::string root = make_temp_dir("full");
  make_products(root + "/src");
  // 300000 bytes need 586 clusters of 512 bytes but only 500 are free. The volume passes the
  // 256000-byte check and then fills up in the middle of this file.
  write_file(root + "/src/TVN.EXE", std::string(300000, 't'));
  const std::string image = image_with_free_space(root + "/d", "-F 16 -s 1", 8192, 256000);
  const RunResult r = run_tvstart({"--drive", "C=" + root + "/src", "--drive", "D=" + image},
                                  kIntoD + "Enter\n", root + "/src");
  EXPECT_TRUE(shows(r, 4, 6, "*** ERROR:  Unable to create destination file TVN     .EXE"))
      << join(r.screen);
  EXPECT_TRUE(fsck_clean(image));
  const std::string out = copy_out(image, "/TARVO", root + "/out");
  // Files finished before the failure stay; only the one being written is removed.
  EXPECT_TRUE(std::filesystem::exists(either_case(out, "TVCOLOR.COM")));
  EXPECT_FALSE(std::filesystem::exists(either_case(out, "TVN.EXE")));
  // The image still holds the TARVO directory from the first run. Only the exit status is checked
  // here: 1, where a completed installation gives 0.
  const RunResult end = run_tvstart({"--drive", "C=" + root + "/src", "--drive", "D=" + image},
                                    kIntoD + "Enter\n\"y\"\nEnter\n", root + "/src");
  EXPECT_EQ(end.status, 1);
}

TEST(TvstartInstall, ReadErrorAbortedInTheBoxLeavesNoTruncatedFile) {
  const std::string root = make_temp_dir("bad");
  make_products(root + "/products");
  const std::string floppy = listing::make_image(root + "/a", "-F 12", 1440);
  std::vector<std::string> hosts;
  for (const std::string& n : product_names()) hosts.push_back(root + "/products/" + n);
  // The order of hosts matters: on an empty diskette the files are laid out one after another, and
  // the bad sector below is chosen from that layout.
  ASSERT_TRUE(listing::mcopy(floppy, hosts, "/"));
  // TVN.EXE's 100000 bytes lie in the data area's sectors after TVCOLOR.COM's one: a bad
  // sector in the middle of them (data begins at sector 33 on a 1.44 MB diskette).
  const std::string hard = listing::make_image(root + "/d", "-F 16", 32768);
  // TVCOLOR.COM takes sector 33, so TVN.EXE starts at 34 and its 100000 bytes fill 196 sectors, up
  // to 229. Sector 150 is 116 sectors into it, so part of the file is already read when the error
  // comes.
  const std::vector<std::string> args = {"--drive", "C=" + floppy, "--fault", "C:badsector=150-150",
                                         "--drive", "D=" + hard};
  // The error box is answered twice: "r" tries the sector again, which is still bad, and "a" then
  // gives up.
  const RunResult r = run_tvstart(args, kIntoD + "Enter\n\"r\"\n\"a\"\n");
  EXPECT_TRUE(shows(r, 4, 6, "*** ERROR:  Unable to create destination file TVN     .EXE"))
      << join(r.screen);
  EXPECT_TRUE(fsck_clean(hard));
  const std::string out = copy_out(hard, "/TARVO", root + "/out");
  EXPECT_TRUE(std::filesystem::exists(either_case(out, "TVCOLOR.COM")));
  EXPECT_FALSE(std::filesystem::exists(either_case(out, "TVN.EXE")));
}

}  // namespace

TEST(TvstartInstall, ColourProgramRunsFromTheLongestDestinationPath) {
  // 48 characters after "D:\": the program's path is 63 characters long.
  const std::string part = "ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABC";
  ASSERT_EQ(part.size(), 48u);
  std::string typed;
  // Backslash is the escape character inside quoted keys, so each one has to be doubled to be
  // typed once.
  for (char c : part) typed += c == '\\' ? std::string("\\\\") : std::string(1, c);
  for (const int code : {0, 3}) {
    SCOPED_TRACE(code);
    const std::string root = make_temp_dir("colour");
    make_products(root + "/src");
    // A shell script stands in for the colour program. It writes ran.txt to its current directory,
    // so finding the file in host_dir proves that the program was started from the destination.
    write_file(root + "/src/TVCOLOR.COM",
               "#!/bin/sh\necho ran > ran.txt\nexit " + std::to_string(code) + "\n");
    // The destination is there already with a runnable TVCOLOR.COM, which the copy rewrites.
    std::string host_dir = root + "/dst/" + part;
    std::replace(host_dir.begin(), host_dir.end(), '\\', '/');
    std::filesystem::create_directories(host_dir);
    write_file(host_dir + "/TVCOLOR.COM", "");
    // The copy has to keep this mode when it rewrites the file, or the host could not run the
    // script.
    chmod((host_dir + "/TVCOLOR.COM").c_str(), 0755);
    const RunResult r =
        run_tvstart({"--drive", "C=" + root + "/src", "--drive", "D=" + root + "/dst"},
                    kIntoD + "Backspace*5\n\"" + typed + "\"\nEnter\n\"y\"\nEnter\n\"y\"\nEnter\n",
                    root + "/src");
    EXPECT_EQ(read_file(host_dir + "/ran.txt"), "ran\n");
    if (code == 0) {
      EXPECT_TRUE(shows(r, 1, 23, "      TARVO II Startup Menu      ")) << join(r.screen);
      EXPECT_TRUE(attributes_are(r, 11, 30, 20, "70"));
    } else {
      // A non-zero exit code is reported with the same message as a failed start, although ran.txt
      // shows the program did run.
      EXPECT_TRUE(shows(r, 4, 6, "*** ERROR:  Unable to execute TVCOLOR.COM")) << join(r.screen);
    }
  }
}

TEST(TvstartInstall, FromTheDistributionDisketteThenConfigureTheInstalledTvn) {
  const std::string dist = DIST_DIR;
  const std::string root = make_temp_dir("dist");
  const std::string diskette = root + "/TARVO.IMG";
  // Works on a copy, so the mode change and the run never touch the image in DIST_DIR.
  std::filesystem::copy_file(dist + "/TARVO.IMG", diskette);
  chmod(diskette.c_str(), 0444);  // a write-protected diskette
  std::filesystem::create_directories(root + "/dst");
  // TVSTART starts on the diskette in A:; the destination is D:; then Configure: sort by size.
  const RunResult r = run_tvstart(
      {"--drive", "A=" + diskette, "--start", "A:\\", "--drive", "D=" + root + "/dst"},
      kIntoD +
          "Enter\nEnter\n\"n\"\nDown\nEnter\nDown*2\nSpace\nSpace\nSpace\nEnter\nEnter\nEnter\n");
  EXPECT_TRUE(shows(r, 13, 31, "Configure TARVO II")) << join(r.screen);
  const std::string out = copy_out(diskette, "", root + "/out");
  for (const std::string& n : product_names()) {
    // Configure writes its settings into the installed TVN.EXE, so that file is compared byte by
    // byte below.
    if (n == "TVN.EXE") continue;
    EXPECT_TRUE(same_bytes(either_case(out, n), either_case(root + "/dst/tarvo", n))) << n;
  }
  const std::string installed = read_file(either_case(root + "/dst/tarvo", "TVN.EXE"));
  const std::string original = read_file(either_case(out, "TVN.EXE"));
  // Must stop the test on a mismatch, because the loop uses one index for both strings.
  ASSERT_EQ(installed.size(), original.size());
  size_t differing = 0;
  for (size_t i = 0; i < installed.size(); ++i) differing += installed[i] != original[i];
  EXPECT_EQ(differing, 1u);  // the sort method's byte
}
