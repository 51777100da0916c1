// TVSTART's screens run headless: the frame and the startup menu, every error screen with its
// exit code and tones, the drive, path, warning, copy, colour and closing screens, in colour and
// on a monochrome display.
#include <gtest/gtest.h>

#include <functional>

#include "program/tvstart/tvstart_support.h"

namespace {

using namespace tvstart_test;
using testing_support::join;
using testing_support::make_temp_dir;

// A source directory C:\TARVO of product files, and a destination drive D: (a host directory).
struct Products {
  // The members initialise in the order they are declared, so root has to stay first: source and
  // destination are both built from it.
  std::string root = make_temp_dir("tvstart");
  std::string source = root + "/src/TARVO";
  std::string destination = root + "/dst";
  // Only the root of the destination drive is made, not a TARVO directory in it. An install to D:
  // therefore starts without the question about an existing directory unless a test creates that
  // directory itself.
  Products() {
    make_products(source);
    std::filesystem::create_directories(destination);
  }
  // C: is mounted one level above the product files, which makes them C:\TARVO to the program. The
  // list is returned by value, so each test can append its own arguments.
  std::vector<std::string> drives() const {
    return {"--drive", "C=" + root + "/src", "--drive", "D=" + destination};
  }
};

// The script holds one key per line, special keys by name and typed characters in quotes. It stops
// at the path screen, before the path is accepted. Callers that add more keys wrap it in
// std::string first, because two character arrays cannot be joined with +.
constexpr char kInstallTo[] = "Enter\n\"d\"\n";  // Install, then destination drive D

TEST(TvstartMenu, FrameMenuAndItsKeys) {
  for (const bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "mono" : "colour");
    std::vector<std::string> args;
    if (mono) args.push_back("--mono");
    const RunResult r = run_tvstart(args, "");
    // Status 3 is what a run gives when the key script is used up while a screen still waits for a
    // key. Here the script is empty, so the dumped screen is the untouched menu.
    EXPECT_EQ(r.status, 3);
    // The whole 80-cell row is compared: a corner, 77 line characters, a corner and one blank, so
    // the frame ends at column 78. The loop is needed because the line character takes several
    // bytes in UTF-8 and std::string's fill constructor repeats a single char.
    EXPECT_EQ(
        r.screen[0], "╔" + std::string() + [] {
          std::string s;
          for (int i = 0; i < 77; ++i) s += "═";
          return s;
        }() + "╗ ");
    EXPECT_TRUE(shows(r, 2, 0, "╠")) << join(r.screen);
    EXPECT_TRUE(shows(r, 2, 78, "╣"));
    EXPECT_TRUE(shows(r, 24, 0, "╚"));
    EXPECT_TRUE(shows(r, 24, 78, "╝"));
    EXPECT_TRUE(shows(r, 1, 23, "      TARVO II Startup Menu      "));
    EXPECT_TRUE(
        shows(r, 4, 5, "TVSTART will allow you to install TARVO II onto your hard disk drive,"));
    EXPECT_TRUE(shows(r, 6, 5, "management needs.  You may select either option at any time."));
    EXPECT_TRUE(shows(r, 8, 1, "─────"));
    EXPECT_TRUE(shows(r, 18, 73, "────"));
    EXPECT_TRUE(shows(r, 11, 31, " Install TARVO II"));
    EXPECT_TRUE(shows(r, 13, 31, "Configure TARVO II"));
    EXPECT_TRUE(shows(r, 15, 31, "   Exit to DOS"));
    EXPECT_TRUE(shows(r, 22, 5, "To exit to DOS, select the exit option, or press the ESC key."));
    // The bar covers columns 30 to 49. The cells on both sides, 29 and 50, must keep the normal
    // attribute 07, which pins its width; 70 is reverse video.
    EXPECT_TRUE(attributes_are(r, 11, 30, 20, "70"));
    EXPECT_EQ(attribute_at(r, 11, 29), "07");
    EXPECT_EQ(attribute_at(r, 11, 50), "07");
  }
  // Up from the first item wraps to the last, Down from the last to the first; Ctrl-M and the
  // keypad digits are no Enter and no arrows.
  struct Case {
    const char* keys;
    // Screen row where the bar must end up. The items lie on rows 11, 13 and 15, so three times
    // Down goes 11, 13, 15 and back to 11.
    int row;
  } cases[] = {{"Up\n", 15},
               {"Up\nDown\n", 11},
               {"Down\nDown\nDown\n", 11},
               {"Down\nCtrl-M\n\"8\"\n\"2\"\n", 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const RunResult r = run_tvstart({}, c.keys);
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(attributes_are(r, c.row, 30, 20, "70"));
    // The title shows that the menu was not left: had Ctrl-M counted as Enter in the last case,
    // the Configure item on row 13 would have been chosen.
    EXPECT_TRUE(shows(r, 1, 23, "      TARVO II Startup Menu      "));
  }
}

TEST(TvstartMenu, EscAndExitEndWithExitTonesAndAClearScreen) {
  // Two ways out: Esc directly, or Up, which wraps from Install to the exit item, and then Enter.
  for (const char* keys : {"Esc\n", "Up\nEnter\n"}) {
    std::vector<Tone> tones;
    const RunResult r = run_tvstart({}, keys, "", &tones);
    EXPECT_EQ(r.status, 0) << keys;
    for (const std::string& line : r.screen) EXPECT_EQ(line, std::string(80, ' '));
    ASSERT_EQ(tones.size(), 2u);
    // 1193182 Hz is the input clock of the PC's timer chip and 400 the divisor. Integer division
    // gives 2982 Hz here and 2386 Hz for the divisor 500, so the second tone is the lower one.
    EXPECT_EQ(tones[0].hz, 1193182u / 400);
    EXPECT_EQ(tones[1].hz, 1193182u / 500);
    // Lengths are compared in timer ticks of about 55 ms, rounded to the nearest, so anything from
    // 28 to 82 ms counts as one tick.
    EXPECT_EQ(ticks_of(tones[0].ms), 1);
    EXPECT_EQ(ticks_of(tones[1].ms), 1);
  }
}

TEST(TvstartMenu, FortyColumnStartDrawsTheWholeFrame) {
  // BIOS video mode 1 has only 40 text columns. A frame corner at column 78 can appear only if the
  // program has switched to an 80-column mode.
  const RunResult r = run_tvstart({"--video-mode", "1"}, "");
  EXPECT_TRUE(shows(r, 0, 78, "╗")) << join(r.screen);
  EXPECT_TRUE(shows(r, 15, 31, "   Exit to DOS"));
}

TEST(TvstartMenu, NotEnoughMemoryEndsWithTwo) {
  const RunResult r = run_tvstart({"--memory", "80"}, "");
  // Status 2 belongs to this failure alone in these tests; the error screens end with 1. The
  // message starts in the top left cell, where the frame's corner would otherwise be.
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(shows(r, 0, 0, "not enough memory")) << join(r.screen);
}

// --- The error screens
// ----------------------------------------------------------------------------

struct ErrorCase {
  const char* name;
  // Brings about the error by changing the product files or adding drive arguments; null when the
  // keys alone are enough. It runs twice per case, each time on a new Products, so it must not
  // rely on anything left by an earlier call.
  std::function<void(Products&, std::vector<std::string>&)> prepare;
  // Leads up to the error screen and stops there. The loop adds the Enter that leaves the screen,
  // so a key too many here would end the first run with 1 instead of 3.
  std::string keys;
  std::string title;
  // An empty list leaves the text unchecked; the title, tone and exit codes are still compared.
  std::vector<std::string> body;  // rows from 6 on
};

// One sector per cluster lets the free space be set in steps of 512 bytes, fine enough to test the
// space limit closely.
std::string fat16_with_free(Products& s, long free_bytes) {
  return image_with_free_space(s.root + "/d16", "-F 16 -s 1", 8192, free_bytes);
}

TEST(TvstartErrors, EveryErrorScreenWithItsTextToneAndExitCode) {
  const std::vector<ErrorCase> cases = {
      {"floppy A",
       [](Products& s, std::vector<std::string>& a) {
         // A: is a real 1440 KB FAT12 image, while the next case types B with no such drive
         // mounted and expects the same title. The refusal therefore cannot depend on a disk being
         // present.
         a.insert(a.end(), {"--drive", "A=" + listing::make_image(s.root + "/a", "-F 12", 1440)});
       },
       "Enter\n\"a\"\n",
       "*** ERROR:  Attempt to install TARVO II onto a floppy drive.",
       {"The purpose of TVSTART is to install TARVO II and its support files",
        "onto a hard disk drive.  If you wish to make a back up copy of your",
        "original TARVO II diskette on another floppy diskette, we recommend",
        "that you use DOS to do it.  Since none of the TARVO II files are copy",
        "protected, you may use either DISKCOPY or COPY *.* to make a backup",
        "copy of all the files on your TARVO II diskette."}},
      {"floppy B, not mounted",
       nullptr,
       "Enter\n\"b\"\n",
       "*** ERROR:  Attempt to install TARVO II onto a floppy drive.",
       {}},
      {"disk space",
       [](Products& s, std::vector<std::string>& a) {
         // 256000 bytes are 500 clusters of 512, so this drive has 499 clusters free, or 255488
         // bytes. The keys end with the drive letter: the space is checked before the path is
         // asked for.
         a.insert(a.end(), {"--drive", "E=" + fat16_with_free(s, 256000 - 512)});
       },
       "Enter\n\"e\"\n",
       "*** ERROR:  Insufficient disk space.",
       {"There is not enough disk space available on drive E: to install",
        "TARVO II and its support files.  You may either delete some files",
        "that you no longer need, or you may select a different destination",
        "drive.  After you have made sure that you have about 256K bytes",
        "of disk space available, run TVSTART again."}},
      {"same path",
       nullptr,
       "Enter\n\"c\"\nEnter\n",
       "*** ERROR:  Source path same as destination path.",
       {"TVSTART will not allow the TARVO II files to be installed onto",
        "themselves.  This would corrupt the files and render them unusable.",
        "Please select either a different destination drive, or a directory",
        "which is different from the source directory."}},
      {"destination path",
       nullptr,
       std::string(kInstallTo) + "End\n\"\\\\BAD?NAME\"\nEnter\n",
       "*** ERROR:  Unable to create destination path.",
       {"TVSTART was not able to create the specified destination path.",
        "Either the root directory is full, or the path name is invalid.",
        "Please make sure that the destination path you selected is valid,",
        "and that the root directory is not full.  Then, you may execute", "TVSTART again."}},
      {"source file",
       [](Products& s, std::vector<std::string>&) {
         std::filesystem::remove(s.source + "/TVE.EXE");
       },
       std::string(kInstallTo) + "Enter\n",
       "*** ERROR:  Unable to open source file TVE     .EXE",
       {"In order to successfully install TARVO II onto your system, all of",
        "the TARVO II files must be in the current directory of the current",
        "drive.  Please make sure that you change to the drive and directory",
        "where the TARVO II files are located before executing TVSTART."}},
      {"destination file",
       [](Products& s, std::vector<std::string>& a) {
         const std::string image = fat16_with_free(s, 4000000);
         // The order matters: the directory must exist before the copy, and the file before it can
         // be marked read-only. Because \TARVO is already there, the program asks whether to
         // continue, hence the "y" in the keys.
         listing::mmd(image, "/TARVO");
         listing::mcopy(image, {s.source + "/TVN.HLP"}, "/TARVO");
         listing::mattrib(image, "+r", "/TARVO/TVN.HLP");
         a.insert(a.end(), {"--drive", "E=" + image});
       },
       "Enter\n\"e\"\nEnter\n\"y\"\n",
       "*** ERROR:  Unable to create destination file TVN     .HLP",
       {"TVSTART was unable to create the destination file.  Please make sure",
        "that the destination path is correct, and that there is enough disk",
        "space available for all of the TARVO II files.  Then, you may execute", "TVSTART again."}},
      {"colour program",
       [](Products& s, std::vector<std::string>&) {
         // A script that ends with 1 stands for a failing colour program; a non-zero exit code is
         // enough for this error screen. The keys accept the path, leave the copy screen, answer
         // yes to colour and leave the introduction.
         write_file(s.source + "/TVCOLOR.COM", colour_program(1));
       },
       std::string(kInstallTo) + "Enter\nEnter\n\"y\"\nEnter\n",
       "*** ERROR:  Unable to execute TVCOLOR.COM",
       {"Either TVCOLOR.COM is missing from the current directory, or has",
        "somehow become corrupted during the installation process.  Please",
        "check the files in your current directory and on your original",
        "TARVO II floppy diskette.  If the TVCOLOR file on the original",
        "diskette is not runnable, call Branmor Systems' toll free customer",
        " support line at 1-800-555-0148.  (In New York, call 1-845-555-0172.)"}},
      {"read TVN.EXE",
       [](Products& s, std::vector<std::string>&) {
         std::filesystem::remove(s.source + "/TVN.EXE");
       },
       "Down\nEnter\n",
       "*** ERROR:  Unable to open file TVN.EXE",
       {"TVSTART cannot read and display the current TARVO II configuration",
        "unless the TVN.EXE file is in the current directory.  Please change",
        "to the directory which contains the TVN.EXE file, and then execute", "TVSTART again."}},
      {"update TVN.EXE",
       [](Products& s, std::vector<std::string>&) {
         // The filler bytes of make_products will not do here: the configuration must first be
         // read and shown, so that only the update on the second Enter fails. The content is
         // written before chmod takes the write permission away.
         write_file(s.source + "/TVN.EXE", read_file(TVN_BIN));
         chmod((s.source + "/TVN.EXE").c_str(), 0444);
       },
       "Down\nEnter\nEnter\n",
       "*** ERROR:  Unable to open file TVN.EXE",
       {"TVSTART cannot update the configuration of the TVN.EXE file in the",
        "current directory.  Please check to see if the TVN.EXE file has been",
        "marked read-only.  If so, you will need to change the file attribute",
        "from read-only to normal, and then execute TVSTART again."}},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own directories, so a file removed or marked read-only for one case
    // cannot affect the next.
    Products s;
    std::vector<std::string> args = s.drives();
    if (c.prepare) c.prepare(s, args);
    std::vector<Tone> tones;
    const RunResult r = run_tvstart(args, c.keys, s.source, &tones);
    ASSERT_EQ(r.status, 3) << r.err;
    // body_row starts at column 1, so the five blanks put the title at column 6, the same column
    // as the body text below.
    EXPECT_EQ(body_row(r, 4), "     " + c.title) << join(r.screen);
    for (size_t i = 0; i < c.body.size(); ++i) {
      EXPECT_EQ(text_at(r, 6 + int(i), 6, int(cells(c.body[i]).size())), c.body[i]);
    }
    EXPECT_TRUE(shows(r, 22, 6, "Press any key to return to DOS..."));
    ASSERT_FALSE(tones.empty());
    // The last tone is taken because earlier screens may have sounded too: the destination file
    // case passes the existing directory warning first. The divisor 28000 gives a low 42 Hz.
    EXPECT_EQ(tones.back().hz, 1193182u / 28000);
    EXPECT_EQ(ticks_of(tones.back().ms), 8);
    // A key ends the program with the exit tones and an error code.
    Products again;
    // The second run needs new directories as well. In the colour program case the first run has
    // already installed to D:\TARVO, and a repeat there would meet the existing directory
    // question, which would take the next key of the script.
    args = again.drives();
    if (c.prepare) c.prepare(again, args);
    const RunResult end = run_tvstart(args, c.keys + "Enter\n", again.source, &tones);
    EXPECT_EQ(end.status, 1);
    ASSERT_GE(tones.size(), 2u);
    // The error tone comes earlier in the list, so the exit pair is looked up from the end.
    EXPECT_EQ(tones[tones.size() - 2].hz, 1193182u / 400);
    EXPECT_EQ(tones.back().hz, 1193182u / 500);
  }
}

// --- The installation's screens -----------------------------------------------------------------

TEST(TvstartInstallScreens, DriveScreenRefusesNonLettersAndAsksAgainForANonDrive) {
  Products s;
  std::vector<Tone> tones;
  // The two keys fail differently: "7" is no letter and is refused at once, while "q" is a letter
  // with no drive behind it and is answered with a message and a pause.
  const RunResult r = run_tvstart(s.drives(), "Enter\n\"7\"\n\"q\"\n", s.source, &tones);
  EXPECT_TRUE(shows(r, 1, 23, "TARVO II Installation Subprogram"));
  EXPECT_TRUE(
      shows(r, 4, 6, "* * * *  You may exit at any time by pressing the ESC key.  * * * *"));
  EXPECT_TRUE(attributes_are(r, 4, 14, 51, "70"));
  EXPECT_EQ(attribute_at(r, 4, 13), "07");
  EXPECT_TRUE(shows(r, 7, 6, "TARVO II may be installed onto any physical or logical hard disk"));
  EXPECT_TRUE(shows(r, 8, 6, "drive.  Simply enter the letter of the destination drive."));
  EXPECT_TRUE(shows(r, 10, 14, "Source drive:  C:           Destination drive:"));
  // Each field is four cells wide, a blank on either side of letter and colon. The source field
  // spans columns 28 to 31 with C: at 29, the destination field 61 to 64 with its letter at 62.
  EXPECT_TRUE(attributes_are(r, 10, 28, 4, "70"));
  EXPECT_TRUE(attributes_are(r, 10, 61, 4, "70"));
  // The invalid drive's message has gone again after its pause; the screen asks anew.
  EXPECT_EQ(body_row(r, 12), "");
  EXPECT_TRUE(shows(r, 10, 62, "  "));
  // Refusal for the digit; for Q the alert after its pause.
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_EQ(tones[0].hz, 1193182u / 500);
  EXPECT_EQ(ticks_of(tones[0].ms), 2);
  EXPECT_EQ(tones[1].hz, 1193182u / 1600);
  EXPECT_EQ(ticks_of(tones[1].ms), 4);
  // ESC goes back to the menu.
  const RunResult esc = run_tvstart(s.drives(), "Enter\nEsc\n", s.source);
  EXPECT_TRUE(shows(esc, 1, 23, "      TARVO II Startup Menu      "));
  EXPECT_TRUE(attributes_are(esc, 11, 30, 20, "70"));
}

TEST(TvstartInstallScreens, PathScreenAndTheExistingDestinationQuestion) {
  Products s;
  const RunResult path = run_tvstart(s.drives(), kInstallTo, s.source);
  EXPECT_TRUE(
      shows(path, 7, 6, "Below is the default path where a working copy of TARVO II and its"));
  EXPECT_TRUE(shows(path, 11, 6, "editing the path, press the ENTER key."));
  // The blank after the name makes sure that nothing follows the default path in the 51-cell edit
  // field.
  EXPECT_TRUE(shows(path, 14, 14, "D:\\TARVO "));
  EXPECT_TRUE(attributes_are(path, 14, 14, 51, "70"));

  // Made only after the first run, which stopped at the path screen; this directory is what brings
  // up the warning in the runs below.
  std::filesystem::create_directories(s.destination + "/TARVO");
  std::vector<Tone> tones;
  const RunResult warn =
      run_tvstart(s.drives(), std::string(kInstallTo) + "Enter\n\"x\"\n", s.source, &tones);
  EXPECT_TRUE(shows(warn, 17, 14, "*** WARNING:  Destination directory already exists."))
      << join(warn.screen);
  EXPECT_TRUE(shows(warn, 19, 14, "Continue? (Y/N) "));
  // Exactly four tones means that "x", which is neither yes nor no, adds no sound of its own and
  // leaves the question standing.
  ASSERT_EQ(tones.size(), 4u);
  // These are timer divisors, not frequencies: as they fall the pitch rises, from 1835 over 2386
  // and 2982 to 4261 Hz.
  const unsigned rising[] = {650, 500, 400, 280};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(tones[size_t(i)].hz, 1193182u / rising[i]);
    EXPECT_EQ(ticks_of(tones[size_t(i)].ms), 1);
  }
  // Both answers decline, and neither may copy a file, so the same directories can serve for both
  // runs.
  for (const char* answer : {"\"n\"\n", "Esc\n"}) {
    const RunResult back =
        run_tvstart(s.drives(), std::string(kInstallTo) + "Enter\n" + answer, s.source);
    EXPECT_TRUE(shows(back, 1, 23, "      TARVO II Startup Menu      ")) << answer;
    EXPECT_FALSE(std::filesystem::exists(s.destination + "/TARVO/TVN.EXE"));
  }
}

TEST(TvstartInstallScreens, CopyColourAndClosingScreens) {
  Products s;
  const std::string copied = std::string(kInstallTo) + "Enter\n";
  // Gives each script its own products and empty destination. On s, where the first run has
  // installed, the existing directory question would come up and shift the meaning of the keys
  // that follow.
  const auto fresh = [](const std::string& keys) {
    Products f;
    return run_tvstart(f.drives(), keys, f.source);
  };
  const RunResult copy = run_tvstart(s.drives(), copied, s.source);
  EXPECT_TRUE(shows(copy, 4, 6, "Installing from drive C: to drive D:")) << join(copy.screen);
  EXPECT_TRUE(attributes_are(copy, 4, 28, 2, "70"));
  EXPECT_TRUE(attributes_are(copy, 4, 40, 2, "70"));
  EXPECT_TRUE(shows(copy, 7, 6, "     Source path: C:\\TARVO\\"));
  EXPECT_TRUE(shows(copy, 8, 6, "Destination path: D:\\TARVO\\"));
  EXPECT_TRUE(attributes_are(copy, 7, 24, 52, "70"));
  EXPECT_TRUE(attributes_are(copy, 8, 24, 52, "70"));
  // Names as the screen pads them, eight places before the dot, in the order in which they appear
  // on rows 11 to 17.
  const char* names[] = {"TVCOLOR .COM", "TVN     .EXE", "TVN     .HLP", "TVSTART .EXE",
                         "TVE     .EXE", "README  .TXT", "BRANMOR .TXT"};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(body_row(copy, 11 + i), std::string(32, ' ') + names[i] + "  (File installed)");
    // The 14 cells are the 12-character name with a blank on either side. By the end of the copy
    // they must all have the normal attribute.
    EXPECT_TRUE(attributes_are(copy, 11 + i, 32, 14, "07"));
  }
  EXPECT_TRUE(shows(copy, 19, 6, "TARVO II file installation completed."));
  EXPECT_TRUE(shows(copy, 22, 6, "Press any key to continue..."));

  const RunResult question = fresh(copied + "Enter\n");
  EXPECT_TRUE(
      shows(question, 7, 6, "TARVO II may be set up to run in either black and white or color,"));
  EXPECT_TRUE(shows(question, 8, 6, "the default color configuration being black and white."));
  EXPECT_TRUE(shows(question, 10, 6, "Would you like TARVO II to run in color? (Y/N)"));
  EXPECT_TRUE(attributes_are(question, 4, 14, 51, "70"));
  const RunResult no = fresh(copied + "Enter\n\"n\"\n");
  EXPECT_TRUE(shows(no, 1, 23, "      TARVO II Startup Menu      ")) << join(no.screen);
  EXPECT_TRUE(attributes_are(no, 11, 30, 20, "70"));

  const RunResult intro = fresh(copied + "Enter\n\"y\"\n");
  EXPECT_TRUE(
      shows(intro, 7, 6, "The program TVCOLOR.COM will automatically be executed next, and"));
  EXPECT_TRUE(shows(intro, 11, 6, "the TVCOLOR program."));
  EXPECT_TRUE(
      shows(intro, 13, 6, "When you press a key, a screen will be displayed which is almost"));
  EXPECT_TRUE(shows(intro, 20, 6, "the ENTER key to save your selections."));
  EXPECT_TRUE(shows(intro, 22, 6, "Press any key to continue..."));

  // ESC at the end of the copy skips the colour question; leaving shows the closing screen.
  const RunResult closing = fresh(copied + "Esc\nEsc\n");
  // The closing screen keeps the menu's title, so only the text from row 4 on tells the two apart.
  EXPECT_TRUE(shows(closing, 1, 23, "      TARVO II Startup Menu      ")) << join(closing.screen);
  EXPECT_TRUE(
      shows(closing, 4, 6, "You are now ready to enjoy the benefits of an organized hard disk."));
  EXPECT_TRUE(shows(closing, 7, 6, "with the many powerful features that TARVO II has to offer."));
  EXPECT_TRUE(shows(closing, 11, 6,
                    "would like information about any of Branmor Systems' other products,"));
  EXPECT_TRUE(
      shows(closing, 12, 6, "please call our toll free customer support line at 1-800-555-0148."));
  EXPECT_TRUE(
      shows(closing, 15, 6, "Thank you for choosing the blazingly fast hard disk organizer!"));
  EXPECT_TRUE(shows(closing, 18, 40, "-- Branmor Systems"));
  EXPECT_TRUE(shows(closing, 22, 6, "Press any key to continue..."));
  const RunResult end = fresh(copied + "Esc\nEsc\nEsc\n");
  EXPECT_EQ(end.status, 0);
}

TEST(TvstartInstallScreens, MonochromeAsksNoColourQuestion) {
  Products s;
  std::vector<std::string> args = s.drives();
  args.push_back("--mono");
  // The same keys bring up the colour question on a colour display; here the last Enter must lead
  // straight back to the menu.
  const RunResult r = run_tvstart(args, std::string(kInstallTo) + "Enter\nEnter\n", s.source);
  EXPECT_TRUE(shows(r, 1, 23, "      TARVO II Startup Menu      ")) << join(r.screen);
  EXPECT_TRUE(attributes_are(r, 11, 30, 20, "70"));
  // The directory that TVSTART makes itself is expected in lower case on the host, the file name
  // in capitals. Where the host tells case apart, the path must be spelt this way.
  EXPECT_TRUE(std::filesystem::exists(s.destination + "/tarvo/BRANMOR.TXT"));
  EXPECT_TRUE(shows(r, 11, 31, " Install TARVO II"));
}

TEST(TvstartInstallScreens, IoErrorBoxTakesOnlyAbortOrRetry) {
  // The destination's medium is write-protected: making the directory meets a critical error.
  Products s;
  const std::string image = fat16_with_free(s, 4000000);
  std::vector<std::string> args = s.drives();
  args.insert(args.end(), {"--drive", "E=" + image, "--fault", "E:readonly"});
  const std::string to_e = "Enter\n\"e\"\nEnter\n";
  std::vector<Tone> tones;
  // Neither "x" nor F1 is an answer, so the box must still stand when the keys run out.
  const RunResult box = run_tvstart(args, to_e + "\"x\"\nF1\n", s.source, &tones);
  EXPECT_TRUE(shows(box, 14, 22, "╔═════")) << join(box.screen);
  EXPECT_TRUE(shows(box, 14, 56, "╗"));
  EXPECT_TRUE(shows(box, 15, 22, "║  * * * *   I/O ERROR   * * * *  ║"));
  EXPECT_TRUE(shows(box, 16, 22, "╟─────"));
  EXPECT_TRUE(shows(box, 16, 56, "╢"));
  EXPECT_TRUE(shows(box, 17, 22, "║  Abort or Retry?                ║"));
  EXPECT_TRUE(shows(box, 18, 22, "╚"));
  // Columns 25 and 34 hold the A of Abort and the R of Retry, the two keys the box takes. Only the
  // initials are highlighted, as the normal attribute at column 26 shows.
  EXPECT_EQ(attribute_at(box, 17, 25), "70");
  EXPECT_EQ(attribute_at(box, 17, 34), "70");
  EXPECT_EQ(attribute_at(box, 17, 26), "07");
  ASSERT_FALSE(tones.empty());
  EXPECT_EQ(tones.back().hz, 1193182u / 1600);

  // Retry asks again; Abort fails the request, and the path cannot be made. The screen under
  // the box is back.
  const RunResult aborted = run_tvstart(args, to_e + "\"r\"\n\"a\"\n", s.source, &tones);
  EXPECT_TRUE(shows(aborted, 4, 6, "*** ERROR:  Unable to create destination path."))
      << join(aborted.screen);
  // Rows 15 and 17 lay inside the box and have no text on the error screen, so any remains of the
  // box would show here.
  EXPECT_EQ(body_row(aborted, 15), "");
  EXPECT_EQ(body_row(aborted, 17), "");
  int alerts = 0;
  // The comparison adds 1 for each alert of 745 Hz: one for the first box and one after Retry. The
  // error screen's own 42 Hz tone is not counted.
  for (const Tone& t : tones) alerts += t.hz == 1193182u / 1600;
  EXPECT_EQ(alerts, 2);
}

}  // namespace
