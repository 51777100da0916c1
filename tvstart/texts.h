// The texts TVSTART shows, each with the place it is written (rows 0 to 24, columns 0 to 79).
#pragma once

namespace tvstart::text {

// Telephone numbers of Branmor Systems' customer support.
#define TVSTART_TOLL_FREE "1-800-555-0148"
// These are macros because the compiler joins adjacent string literals, which lets a number stand
// inside a longer line; a constexpr array could not be spliced in that way. Both are undefined
// again at the end, so that they do not leak into files that include this one.
#define TVSTART_HOME_STATE "1-845-555-0172"

// The startup menu.
constexpr char kMenuTitle[] = "      TARVO II Startup Menu      ";
// Every array element is one screen row. A line feed inside a single text would not do instead:
// Screen::write_text continues at column 0 after it, which is the left border of the frame. The
// body is 77 columns wide, and nothing here checks that a line fits from the column where it is
// written.
constexpr const char* kMenuIntro[] = {
    "TVSTART will allow you to install TARVO II onto your hard disk drive,",
    "and to configure TARVO II to perform best with your particular file",
    "management needs.  You may select either option at any time.",
};
// The leading blanks centre the three options on the longest one, kMenuConfigure, with 18
// characters. There are no trailing blanks, so the lengths differ (17, 18 and 14), and a highlight
// bar of equal width cannot take its width from the text.
constexpr char kMenuInstall[] = " Install TARVO II";
constexpr char kMenuConfigure[] = "Configure TARVO II";
constexpr char kMenuExit[] = "   Exit to DOS";
// The keys are named in the wording, so a change to the keys of the menu needs a change here too.
constexpr const char* kMenuHelp[] = {
    "To make your selection, press the up and down arrow keys to highlight",
    "the appropriate option, and then press the ENTER key.",
    "To exit to DOS, select the exit option, or press the ESC key.",
};

// Shared by several screens.
constexpr char kPressAnyKey[] = "Press any key to continue...";
// With 33 characters this is five longer than kPressAnyKey; writing that one over it would leave
// the last five characters standing unless the row is cleared.
constexpr char kPressKeyForDos[] = "Press any key to return to DOS...";
// While this line is on the screen it promises that ESC works, so a new prompt shown with it has
// to honour the abort flag that continue_prompt and line_editor set on ESC.
constexpr char kBanner[] = "* * * *  You may exit at any time by pressing the ESC key.  * * * *";

// The I/O error box.
constexpr char kIoErrorLine[] = "  * * * *   I/O ERROR   * * * *  ";
// Padded to 33 characters, the length of kIoErrorLine, so that both lines of the box cover the
// same columns and nothing of the screen behind shows through at the right.
constexpr char kAbortOrRetry[] = "  Abort or Retry?                ";

// The closing screen.
constexpr const char* kClosing[] = {
    "You are now ready to enjoy the benefits of an organized hard disk.",
    "In order to fully utilize TARVO II, we strongly recommend that you",
    "read the user's manual completely and carefully.  Then, experiment",
    "with the many powerful features that TARVO II has to offer.",
};
// The lines with a telephone number grow with it: the fourth is 51 characters, the 14 of the
// number and a full stop, 66 in all. A longer number has to be checked against the width of the
// frame.
constexpr const char* kClosingQuestions[] = {
    "If you should have a question about TARVO II that cannot be answered",
    "by reading the user's manual or the on-line help screens, or if you",
    "would like information about any of Branmor Systems' other products,",
    "please call our toll free customer support line at " TVSTART_TOLL_FREE ".",
    "Callers from within New York, please call " TVSTART_HOME_STATE ".",
};
constexpr char kClosingThanks[] = "Thank you for choosing the blazingly fast hard disk organizer!";
constexpr char kClosingSignature[] = "-- Branmor Systems";

// The installation.
constexpr char kInstallTitle[] = "TARVO II Installation Subprogram";
constexpr const char* kDriveIntro[] = {
    "TARVO II may be installed onto any physical or logical hard disk",
    "drive.  Simply enter the letter of the destination drive.",
};
// Ends where the source drive letter goes; kDestinationDrive continues the row after that letter.
constexpr char kSourceDrive[] = "Source drive:  ";
// The opening colon belongs to the source drive letter before it, so that letter A reads "Source
// drive:  A:" and the destination prompt follows on the same row. The trailing blanks set the gap
// before the destination letter.
constexpr char kDestinationDrive[] = ":           Destination drive:    ";
constexpr char kInvalidDriveLetter[] = "*** ERROR: Invalid drive letter.  Please try again.";
// The keys listed here are those of the line editor, and the same list is repeated in the help
// lines of kFields for the specification and the two paths; keep them in step.
constexpr const char* kPathIntro[] = {
    "Below is the default path where a working copy of TARVO II and its",
    "support files will be created.  If you wish to modify the path, you",
    "may do so by using the HOME, END, INS, DEL, backspace, and arrow",
    "keys.  To accept the default path, or when you have finished",
    "editing the path, press the ENTER key.",
};
// Only the part after the root, without drive or backslash: on drive D the full path is D:\TARVO.
// It must stay within kDestinationPartLength, 48 characters. The information text for the help
// file path in kFields spells out 'C:\TARVO' as the default and has to change with it.
constexpr char kDefaultDirectory[] = "TARVO";
constexpr char kAlreadyExists[] = "*** WARNING:  Destination directory already exists.";
// The prompt shows capitals; Screen::upper_character turns a typed y or n into the same letters,
// so a comparison needs only the capitals.
constexpr char kContinueYesNo[] = "Continue? (Y/N)";
// Joined with two drive letters and kToDrive into one line: with A and C it reads "Installing from
// drive A: to drive C". The blank at the end of each piece separates the word from the letter.
constexpr char kInstallingFrom[] = "Installing from drive ";
constexpr char kToDrive[] = ": to drive ";
// The five leading blanks bring this label to 18 characters, the length of kDestinationPath, so
// that the colons line up and both paths start in the same column.
constexpr char kSourcePath[] = "     Source path: ";
constexpr char kDestinationPath[] = "Destination path: ";
// Has no trailing blank, unlike the path labels, so the file name has to be placed with its own
// gap.
constexpr char kInstallingThisFile[] = "Installing this file ===>";
constexpr char kFileInstalled[] = "(File installed)";
constexpr char kInstallationCompleted[] = "TARVO II file installation completed.";
constexpr const char* kColourQuestion[] = {
    "TARVO II may be set up to run in either black and white or color,",
    "the default color configuration being black and white.",
};
constexpr char kRunInColour[] = "Would you like TARVO II to run in color? (Y/N)";
// Shown before TVCOLOR.COM runs; the program's name is part of the wording here and in
// kColourProgramError, as well as in kColourProgram, so renaming the file means changing all
// three.
constexpr const char* kColourProgramIntro[] = {
    "The program TVCOLOR.COM will automatically be executed next, and",
    "it will allow you to select the colors that TARVO II will use for",
    "its display screens.  Should you later decide that you would like",
    "to change the colors, you may do so at any time by simply running",
    "the TVCOLOR program.",
};
constexpr const char* kColourProgramKeys[] = {
    "When you press a key, a screen will be displayed which is almost",
    "identical to the main screen of TARVO II.  In the lower right",
    "corner of the screen you will see a color selection box, and the",
    "color selection keys will be flashing.  Pressing any one of the",
    "color selection keys will change the color of some part of the",
    "main screen such as the cursor bar color, background color, etc.",
    "After you have adjusted all of the colors to your taste, press",
    "the ENTER key to save your selections.",
};
// A bare file name of 11 characters, within the 12 that kPathSize allows for a name after the
// directory.
constexpr char kColourProgram[] = "TVCOLOR.COM";

// The configurator.
constexpr char kConfigureTitle[] = "TARVO II Configuration Subprogram";
// The six headings stand 7 columns apart, so heading i starts at column 7 * i: NORM at 0, DIR at
// 7, HID at 14 and ARC at 35. kYes and kNo have the same width, so settings written one after
// another fall under their headings.
constexpr char kAttributeHeader[] = "NORM   DIR    HID    SYS    R/O    ARC";
// The eight labels are in the same order as kFields and are all padded with '=' to 27 characters,
// so that the values to their right start in one column. A field added to one array must be added
// at the same place in the other.
constexpr const char* kFieldLabels[] = {
    "Search Attributes ========>", "Search Specification =====>", "Sort Method ==============>",
    "Sort Direction ===========>", "TARVO II Log File ========>", "First Logged Drive =======>",
    "On-Line Editor Path ======>", "On-Line Help File Path ===>",
};
// Seven characters like kNo, so that toggling a setting overwrites the old word completely;
// without the padding, "No" over "Yes" would leave an "s".
constexpr char kYes[] = "Yes    ";
constexpr char kNo[] = "No     ";
// All are padded to 9 characters, the length of "Extension", so that each choice erases the one
// before it.
constexpr const char* kSortMethods[] = {"Name     ", "Extension", "Size     ", "Date     ",
                                        "Unsorted "};
// Both have 10 characters. With the 4 blanks of kDirectionTail they fill 14 columns, just the
// length of kNotApplicable, so a direction can replace that text without leaving its end behind.
constexpr const char* kSortDirections[] = {"Ascending ", "Descending"};
constexpr char kDirectionTail[] = "    ";
// Stands in for a value in a field that does not apply, such as the sort direction under
// 'Unsorted'. Values written over it must cover its 14 characters.
constexpr char kNotApplicable[] = "Not Applicable";
// "No " is padded to the length of "Yes" for the same reason as the other toggled values.
constexpr const char* kLogOptions[] = {"No ", "Yes"};
// Follows a single drive letter; the blanks after the colon bring letter and tail to 14
// characters, enough to cover kNotApplicable.
constexpr char kDriveTail[] = ":            ";
constexpr char kInvalidDrive[] = "*** ERROR:  Invalid drive.";
// Here ENTER and ESC decide about the whole configuration, whereas in the help lines of kFields
// the same keys end the editing of one field. The two sets of instructions should not be shown
// together.
constexpr char kSaveLine[] = "To save the current configuration and exit, press the ENTER key.";
constexpr char kEscapeLine[] =
    "To exit without saving the current configuration, press the ESC key.";
constexpr char kSaved[] = "The current TARVO II configuration has been saved.";

// The texts of one configurator field. `change` and `f1` use rows 20 and 21, which are also the
// first two rows of `help`, so only one of the two sets can be on the screen, and the rows need
// blanking between them because the lines differ in length.
struct FieldTexts {
  const char* change;   // row 20 of the editor loop
  const char* f1;       // row 21
  const char* help[4];  // rows 20 to 23 while the field is edited
  const char* title;    // of the information box
  // Always four valid strings: an unused line is "", not a null pointer, so all four can be
  // written without a test.
  const char* info[4];  // the information box's four lines
};

// Indexed by field, in the order of kFieldLabels: entry 3 is the sort direction and belongs to the
// label "Sort Direction". The compiler does not check that the two arrays agree, so entries must
// be moved or added in both.
constexpr FieldTexts kFields[] = {
    {"To change the search attribute settings, press the space bar.",
     "For information about the search attributes, press the F1 key.",
     {"Use the left and right arrow keys to highlight the attribute setting",
      "you wish to change, and then press the space bar to toggle the setting",
      "on or off.  Press the ENTER key to save your changes, or press the",
      "ESC key to restore the original settings."},
     "S E A R C H   A T T R I B U T E S",
     {"The search attributes choose the types of files that TARVO II shows",
      "in its file display.  The six DOS file types (normal files,",
      "directories, hidden files, system files, read-only files and archive",
      "files) may be combined in any way you like."}},
    {"To change the search specification, press the space bar.",
     "For information about the search specification, press the F1 key.",
     {"Use the HOME, END, INS, DEL, backspace, and left and right arrow keys",
      "to edit the search specification.  Please be sure the specification is",
      "a valid DOS specification.  Press the enter key to save your changes,",
      "or press the ESC to restore the original specification."},
     "S E A R C H   S P E C I F I C A T I O N",
     {"The search specification selects the files that TARVO II shows in",
      "its file display.  The specification '*.*' shows all of the files,",
      "while '*.EXE' shows only the files with a .EXE extension.  Any valid",
      "DOS file specification may be used."}},
    {"To change the sort method, press the space bar.",
     "For information about the sort method, press the F1 key.",
     {"Press the space bar to select the sort method that TARVO II will use",
      "for its file display.  If the 'Unsorted' method is selected, the 'Sort",
      "Direction' option will be disabled.  Press the ENTER key to save your",
      "selection, or press the ESC key to restore the original sort method."},
     "S O R T   M E T H O D",
     {"TARVO II can sort its file display by file name, by extension, by",
      "file size or by date.  The 'Unsorted' method shows the files in the",
      "standard DOS order, the order in which they are stored in the", "directory."}},
    {"To change the sort direction, press the space bar.",
     "For information about the sort direction, press the F1 key.",
     {"Press the space bar to toggle the sort direction from 'Ascending' to",
      "'Descending' or from 'Descending' to 'Ascending'.  Press the ENTER",
      "key to save your selection, or press the ESC key to restore the",
      "original sort direction."},
     "S O R T   D I R E C T I O N",
     {"A sorted file display is shown in either 'Ascending' or 'Descending'",
      "order.  When the 'Unsorted' sort method is selected, the sort",
      "direction is not applicable, and this option is disabled.", ""}},
    {"To change the TARVO II log file setting, press the space bar.",
     "For information about the TARVO II log file, press the F1 key.",
     {"Press the space bar to toggle the TARVO II log file option from 'Yes'",
      "to 'No' or from 'No' to 'Yes'.  Press the ENTER key to save your",
      "selection, or press the ESC key to restore the original TARVO II log", "file setting."},
     "T A R V O   I I   L O G   F I L E",
     {"This option decides whether TARVO II creates a log file in the root",
      "directory of each drive it logs onto.  The \"TV2N.LOG\" files hold the",
      "drive's directory map, and spare TARVO II from rescanning the drive",
      "each time it is logged."}},
    {"To change the first logged drive specification, press the space bar.",
     "For information about the first logged drive, press the F1 key.",
     {"Enter the letter of the first drive on which TARVO II will create a",
      "log file.  Please make sure that your entry is a valid DOS drive.",
      "Press the ENTER key to save your selection, or press the ESC key to",
      "restore the original drive specification."},
     "F I R S T   L O G G E D   D R I V E",
     {"This is the letter of the first drive that receives a log file.",
      "'C:' means that log files are created on drives C:, D:, E: and so",
      "on, but not on the floppy drives A: and B:.", ""}},
    {"To change the on-line editor path, press the space bar.",
     "For information about the on-line editor path, press the F1 key.",
     {"Use the HOME, END, INS, DEL, backspace, and left and right arrow keys",
      "to edit the on-line editor path.  Please make sure that the path is",
      "valid and that the name of the editor is complete.  Press the ENTER key",
      "to save your changes, or the ESC key to restore the original path."},
     "O N - L I N E   E D I T O R   P A T H",
     {"This is the editor that F9 starts from the TARVO II main screen.",
      "\"TVE\" is the default editor, but any editor may be used: enter its",
      "complete DOS path, including the drive, the directories and the",
      "name of the editor's program file."}},
    {"To change the on-line help file path, press the space bar.",
     "For information about the on-line help file path, press the F1 key.",
     {"Use the HOME, END, INS, DEL, backspace, and left and right arrow keys",
      "to edit the on-line help file path.  Please make sure that the path",
      "is complete and is a valid DOS path.  Press the ENTER key to save",
      "your changes, or press the ESC key to restore the original path."},
     "O N - L I N E   H E L P   F I L E   P A T H",
     {"This is the directory that holds the TARVO II help file.  The",
      "default is 'C:\\TARVO'.  The path must be changed whenever the",
      "TARVO II files are installed in, or moved to, another directory.", ""}},
};

// The error screens.
struct ErrorTexts {
  // May end in a blank, as in the two file errors, where the name of the file follows.
  const char* title;
  // Unused places at the end are null pointers. A loop over the lines must stop at the first null
  // and also after six, because kFloppyError fills all six and has no null to end it.
  const char* body[6];
};

constexpr ErrorTexts kFloppyError{
    "*** ERROR:  Attempt to install TARVO II onto a floppy drive.",
    {"The purpose of TVSTART is to install TARVO II and its support files",
     "onto a hard disk drive.  If you wish to make a back up copy of your",
     "original TARVO II diskette on another floppy diskette, we recommend",
     "that you use DOS to do it.  Since none of the TARVO II files are copy",
     "protected, you may use either DISKCOPY or COPY *.* to make a backup",
     "copy of all the files on your TARVO II diskette."}};
// The first line is completed with the destination letter and kDiskSpaceTail.
constexpr ErrorTexts kDiskSpaceError{
    "*** ERROR:  Insufficient disk space.",
    {"There is not enough disk space available on drive ",
     "TARVO II and its support files.  You may either delete some files",
     "that you no longer need, or you may select a different destination",
     "drive.  After you have made sure that you have about 256K bytes",
     "of disk space available, run TVSTART again.", nullptr}};
// Completes the first body line of kDiskSpaceError after the drive letter. For drive D the row
// reads "There is not enough disk space available on drive D: to install", and the sentence goes
// on in the second body line.
constexpr char kDiskSpaceTail[] = ": to install";
constexpr ErrorTexts kSamePathError{
    "*** ERROR:  Source path same as destination path.",
    {"TVSTART will not allow the TARVO II files to be installed onto",
     "themselves.  This would corrupt the files and render them unusable.",
     "Please select either a different destination drive, or a directory",
     "which is different from the source directory.", nullptr, nullptr}};
constexpr ErrorTexts kDestinationPathError{
    "*** ERROR:  Unable to create destination path.",
    {"TVSTART was not able to create the specified destination path.",
     "Either the root directory is full, or the path name is invalid.",
     "Please make sure that the destination path you selected is valid,",
     "and that the root directory is not full.  Then, you may execute", "TVSTART again.", nullptr}};
// The title is 39 characters with its trailing blank; a file name of 12 characters brings it to
// 51. The name is the one passed to show_error_screen.
constexpr ErrorTexts kSourceFileError{
    "*** ERROR:  Unable to open source file ",
    {"In order to successfully install TARVO II onto your system, all of",
     "the TARVO II files must be in the current directory of the current",
     "drive.  Please make sure that you change to the drive and directory",
     "where the TARVO II files are located before executing TVSTART.", nullptr, nullptr}};
// With 46 characters this is the longer of the two titles that take a file name; a name of 12
// characters makes 58, still inside the 77 columns of the body.
constexpr ErrorTexts kDestinationFileError{
    "*** ERROR:  Unable to create destination file ",
    {"TVSTART was unable to create the destination file.  Please make sure",
     "that the destination path is correct, and that there is enough disk",
     "space available for all of the TARVO II files.  Then, you may execute", "TVSTART again.",
     nullptr, nullptr}};
// The fifth line stops in the middle of a sentence, which kSupportLine finishes on a row of its
// own. If a line is added or removed here, the fixed row of kSupportLine has to move as well.
constexpr ErrorTexts kColourProgramError{
    "*** ERROR:  Unable to execute TVCOLOR.COM",
    {"Either TVCOLOR.COM is missing from the current directory, or has",
     "somehow become corrupted during the installation process.  Please",
     "check the files in your current directory and on your original",
     "TARVO II floppy diskette.  If the TVCOLOR file on the original",
     "diskette is not runnable, call Branmor Systems' toll free customer", nullptr}};
// Row 11, column 7, of the colour-program error screen.
constexpr char kSupportLine[] =
    "support line at " TVSTART_TOLL_FREE ".  (In New York, call " TVSTART_HOME_STATE ".)";
// The title is the same as that of kUpdateTvnError; only the body tells the user whether reading
// or updating the configuration failed.
constexpr ErrorTexts kReadTvnError{
    "*** ERROR:  Unable to open file TVN.EXE",
    {"TVSTART cannot read and display the current TARVO II configuration",
     "unless the TVN.EXE file is in the current directory.  Please change",
     "to the directory which contains the TVN.EXE file, and then execute", "TVSTART again.",
     nullptr, nullptr}};
// Separate from kReadTvnError because the remedy differs: a file that could be read may still
// refuse to be opened for writing when it is marked read-only.
constexpr ErrorTexts kUpdateTvnError{
    "*** ERROR:  Unable to open file TVN.EXE",
    {"TVSTART cannot update the configuration of the TVN.EXE file in the",
     "current directory.  Please check to see if the TVN.EXE file has been",
     "marked read-only.  If so, you will need to change the file attribute",
     "from read-only to normal, and then execute TVSTART again.", nullptr, nullptr}};

// A plain string and not an ErrorTexts, as ErrorScreen has no value for this case.
constexpr char kNotEnoughMemory[] = "not enough memory";

#undef TVSTART_TOLL_FREE
#undef TVSTART_HOME_STATE

}  // namespace tvstart::text
