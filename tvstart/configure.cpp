// The configurator: the eight settings of the Configuration block inside TVN.EXE in the current
// directory, each with its editor and its information box; Enter writes them into the file,
// ESC leaves it untouched.
#include <cstring>
#include <string>

#include "tvstart/program.h"
#include "tvstart/texts.h"

namespace tvstart {

namespace {

// Loads the settings into a working copy, lets the user change them one field at a time and writes
// them back only on Enter. configure() moves the label bar and passes the space key to
// edit_field() and F1 to show_information(). The editors store accepted values in
// configure.working, and write_all_values() redraws the screen from there, which is also how a
// cancelled edit disappears from view. Loading copies the fields from file_image to working and
// saving copies them back, so draw_configuration_screen() has to run before any editor.
constexpr char kTvnFile[] = "TVN.EXE";
constexpr int kFields = 8;
constexpr int kFirstFieldRow = 4, kLastFieldRow = 18;
constexpr int kLabelColumn = 6, kValueColumn = 35;
constexpr int kLabelBarColumn = 5, kLabelBarWidth = 28;
constexpr int kHeaderRow = 3, kRuleRow = 19, kRuleWidth = 77;
constexpr int kHelpTop = 20, kHelpBottom = 23, kHelpColumn = 5;
constexpr int kSavedRow = 21, kSavedColumn = 15, kSavedKeyRow = 23, kSavedKeyColumn = 26;
constexpr int kFlagWidth = 7, kFlagCells = 3;
constexpr int kShownPathLength = 40;
constexpr int kSpecLength = 12, kPathLength = 40;
constexpr int kInvalidColumn = 40, kInvalidWidth = 26, kInvalidPause = 20;

// The information box.
constexpr int kBoxWidth = 77, kBoxHeight = 10, kBoxInner = 75;
constexpr int kLowerBoxTop = 14, kUpperBoxTop = 3, kLowerBoxRestoredRows = 8;
constexpr int kBoxTextIndent = 3, kBoxPressKeyIndent = 24;

// The order is the order on the screen and also the index into text::kFieldLabels and
// text::kFields, and show_information() compares against it to place its box. A field that moves
// here must move in those tables too.
enum Field {
  kAttributesField,
  kSpecField,
  kMethodField,
  kDirectionField,
  kLogField,
  kDriveField,
  kEditorField,
  kHelpField,
};

// Screen order of the attribute flags: NORM, DIR, HID, SYS, R/O, ARC.
constexpr uint8_t kFlagBits[6] = {config::search::kNormal,   config::search::kDirectory,
                                  config::search::kHidden,   config::search::kSystem,
                                  config::search::kReadOnly, config::search::kArchive};

// Fields stand on every second row: field 7 gives 4 + 2 * 7 = 18, which is kLastFieldRow.
// configure() does the reverse to get from the bar's row to the field.
int row_of(int field) {
  return kFirstFieldRow + 2 * field;
}

// Returns a reference, so an assignment through it changes the working copy at once, while the
// file sees the change only through save_configuration(). The offset is not checked here and has
// to be one of the field offsets.
uint8_t& byte_at(Program& p, size_t offset) {
  return p.configure.working[offset];
}
char* string_at(Program& p, size_t offset) {
  return reinterpret_cast<char*>(p.configure.working + offset);
}
// A text field as far as its NUL, never beyond the field.
std::string field_text(Program& p, size_t offset, size_t size) {
  return std::string(string_at(p, offset), strnlen(string_at(p, offset), size));
}

uint8_t sort_method(Program& p) {
  return byte_at(p, config::field::kSortMethod);
}
uint8_t log_files(Program& p) {
  return byte_at(p, config::field::kLogFiles);
}

void write_value(Program& p, int field, const std::string& s) {
  p.scr.write_text(row_of(field), kValueColumn, s.c_str());
}

// Spreads the attribute byte into one 0 or 1 for each screen column. edit_attributes() toggles
// these flags and not the byte, so running this again through write_all_values() throws away
// toggles that Enter did not accept.
void take_flags(Program& p) {
  const uint8_t a = byte_at(p, config::field::kSearchAttributes);
  for (int i = 0; i < 6; ++i) p.configure.flags[size_t(i)] = (a & kFlagBits[i]) ? 1 : 0;
}

std::string shown_path(const std::string& path) {
  // A path of exactly 40 characters is shown whole. From 41 on, the first 39 and an asterisk are
  // shown, which again fills 40 cells; only the display is cut, not the stored text.
  if (int(path.size()) <= kShownPathLength) return path;
  return path.substr(0, kShownPathLength - 1) + "*";
}

// A choice's text by its value; values the file should not hold show as the first text.
const char* choice(const char* const* texts, int count, uint8_t value) {
  return texts[value < count ? value : 0];
}

// All values are redrawn together because one setting can change how another is shown: without a
// sort method the direction is not applicable, and the log option decides whether the drive
// appears.
void write_all_values(Program& p) {
  take_flags(p);
  std::string flags;
  // Both texts have to fill kFlagWidth cells, since edit_attributes() expects flag i at column 35
  // + 7 * i.
  for (int i = 0; i < 6; ++i) flags += p.configure.flags[size_t(i)] ? text::kYes : text::kNo;
  write_value(p, kAttributesField, flags);
  write_value(p, kSpecField, field_text(p, config::field::kSearchSpec, config::kSearchSpecSize));
  write_value(p, kMethodField, choice(text::kSortMethods, 5, sort_method(p)));
  if (sort_method(p) == config::kSortNone) {
    write_value(p, kDirectionField, text::kNotApplicable);
  } else {
    write_value(
        p, kDirectionField,
        std::string(choice(text::kSortDirections, 2, byte_at(p, config::field::kSortDirection))) +
            text::kDirectionTail);
  }
  write_value(p, kLogField, choice(text::kLogOptions, 2, log_files(p)));
  if (log_files(p) == 1) {
    write_value(
        p, kDriveField,
        std::string(1, char(byte_at(p, config::field::kFirstLoggedDrive))) + text::kDriveTail);
  } else {
    write_value(p, kDriveField, text::kNotApplicable);
  }
  write_value(p, kEditorField,
              shown_path(field_text(p, config::field::kEditorPath, config::kPathSize)));
  write_value(p, kHelpField,
              shown_path(field_text(p, config::field::kHelpPath, config::kPathSize)));
}

void write_help_lines(Program& p, const char* const* lines) {
  p.scr.clear(kHelpTop, kBodyLeft, kHelpBottom, kBodyRight);
  for (int i = 0; i < 4; ++i) p.scr.write_text(kHelpTop + i, kHelpColumn, lines[i]);
}

void draw_configuration_screen(Program& p) {
  Screen& scr = p.scr;
  scr.clear_body();
  scr.write_title(text::kConfigureTitle);
  scr.write_text(kRuleRow, kBodyLeft,
                 std::string(kRuleWidth, char(glyph::kSingleHorizontal)).c_str());
  scr.write_text(kHeaderRow, kValueColumn, text::kAttributeHeader);
  for (int i = 0; i < kFields; ++i) scr.write_text(row_of(i), kLabelColumn, text::kFieldLabels[i]);
  config::BlockLocation where;
  // A failed read ends the program in the error screen, so the copy into working below sees only
  // an image that was read successfully.
  if (config::read_configuration(p.m.dos(), kTvnFile, p.configure.file_image, where) !=
      config::FileError::kNone) {
    show_error_screen(p, ErrorScreen::kReadTvn);
  }
  config::copy_fields(p.configure.file_image, p.configure.working);
  write_all_values(p);
}

void save_configuration(Program& p) {
  // The edited fields go back into the image before it is written; without this copy the file
  // would be given the values it already had.
  config::copy_fields(p.configure.working, p.configure.file_image);
  if (config::write_configuration(p.m.dos(), kTvnFile, p.configure.file_image) !=
      config::FileError::kNone) {
    show_error_screen(p, ErrorScreen::kUpdateTvn);
  }
}

// --- The field editors --------------------------------------------------------------------------

void edit_attributes(Program& p) {
  Screen& scr = p.scr;
  const int row = row_of(kAttributesField);
  int column = 0;
  for (;;) {
    // Wrapping is done at the head of the loop, so that column lies in 0 to 5 before it is used as
    // an index. Left from the first flag gives -1, which becomes 5, at screen column 35 + 7 * 5 =
    // 70.
    if (column < 0) column = 5;
    if (column > 5) column = 0;
    const int at = kValueColumn + kFlagWidth * column;
    scr.highlight(row, at, kFlagCells);
    const uint16_t k = scr.read_key();
    if (k == key::kLeft || k == key::kRight) {
      scr.unhighlight(row, at, kFlagCells);
      column += k == key::kLeft ? -1 : 1;
      continue;
    }
    const char c = scr.upper_character();
    uint8_t& flag = p.configure.flags[size_t(column)];
    if (c == ' ') {
      flag = uint8_t(1 - flag);
      scr.write_text(row, at, flag ? "Yes" : "No ");
    } else if (c == ascii::kReturn) {
      scr.unhighlight(row, at, kFlagCells);
      // The byte is rebuilt from zero, so it ends up with only the bits listed in kFlagBits. With
      // the second and the last flag on, it is kDirectory | kArchive.
      uint8_t a = 0;
      for (int i = 0; i < 6; ++i)
        a = uint8_t(a | (p.configure.flags[size_t(i)] ? kFlagBits[i] : 0));
      byte_at(p, config::field::kSearchAttributes) = a;
      write_all_values(p);
      return;
    } else if (c == ascii::kEsc) {
      scr.unhighlight(row, at, kFlagCells);
      write_all_values(p);
      return;
    }
  }
}

// Sort method, sort direction and the log-file option.
void edit_choice(Program& p, int field) {
  Screen& scr = p.scr;
  size_t offset = config::field::kSortMethod;
  int cells = 9;
  if (field == kDirectionField) offset = config::field::kSortDirection, cells = 10;
  if (field == kLogField) offset = config::field::kLogFiles, cells = 3;
  // Space changes only this local copy. Enter stores it; ESC leaves the byte alone, and the redraw
  // brings the old text back.
  uint8_t value = byte_at(p, offset);
  const int row = row_of(field);
  for (;;) {
    scr.highlight(row, kValueColumn, cells);
    scr.read_key();
    const char c = scr.upper_character();
    if (c == ' ') {
      if (field == kMethodField) {
        value = uint8_t(value + 1);
        // kSortNone is the last method, and the step after it goes back to 0. A stored value above
        // it also lands on 0 at the first press, which keeps the index into kSortMethods in range.
        if (value > config::kSortNone) value = 0;
        write_value(p, field, text::kSortMethods[value]);
      } else {
        value = uint8_t(value ? 0 : 1);
        write_value(
            p, field,
            field == kDirectionField ? text::kSortDirections[value] : text::kLogOptions[value]);
      }
    } else if (c == ascii::kReturn) {
      byte_at(p, offset) = value;
      write_all_values(p);
      return;
    } else if (c == ascii::kEsc) {
      write_all_values(p);
      return;
    }
  }
}

// Does DOS take the letter as a drive? The current drive stays as it was.
bool drive_exists(Program& p, char letter) {
  pc::Dos& dos = p.m.dos();
  const uint8_t kept = dos.current_disk();
  dos.select_disk(uint8_t(letter - 'A'));
  // Selecting a disk gives no clear failure for a bad letter, so the letter is proved by reading
  // the current drive back: 'E' asks for drive 4 and passes only if 4 is then current.
  const bool ok = dos.current_disk() == letter - 'A';
  dos.select_disk(kept);
  return ok;
}

// The inner loop collects letters until Enter or ESC, the last one typed counting, and the outer
// loop accepts the result only if DOS takes it as a drive. The working byte is written once, after
// both loops.
void edit_drive(Program& p) {
  Screen& scr = p.scr;
  const int row = row_of(kDriveField);
  uint8_t& stored = byte_at(p, config::field::kFirstLoggedDrive);
  char letter = char(stored);
  for (;;) {
    for (;;) {
      scr.highlight(row, kValueColumn, 2);
      scr.normal_cursor();
      scr.put_cursor(row, kValueColumn);
      scr.read_key();
      const char c = scr.upper_character();
      if (c == ascii::kReturn) break;
      if (c == ascii::kEsc) {
        letter = char(stored);
        write_all_values(p);
        break;
      }
      if (c < 'A' || c > 'Z') {
        beep(p, Beep::kRefusal);
        continue;
      }
      const char shown[3] = {c, ':', 0};
      scr.write_text(row, kValueColumn, shown);
      letter = c;
    }
    scr.hide_cursor();
    // The range test has to come first: a stored byte that is no letter would give drive_exists()
    // a meaningless number once 'A' is subtracted.
    if (letter >= 'A' && letter <= 'Z' && drive_exists(p, letter)) break;
    scr.write_text(row, kInvalidColumn, text::kInvalidDrive);
    beep(p, Beep::kAlert);
    pause_ticks(p, kInvalidPause);
    scr.write_text(row, kInvalidColumn, std::string(kInvalidWidth, ' ').c_str());
  }
  scr.unhighlight(row, kValueColumn, 2);
  stored = uint8_t(letter);
}

void edit_text(Program& p, int field, size_t offset, int max_length) {
  Screen& scr = p.scr;
  const int row = row_of(field);
  scr.highlight(row, kValueColumn, max_length);
  // The editor is given a pointer into the working copy itself, not a scratch buffer, so nothing
  // has to be stored after a normal return.
  line_editor(p, string_at(p, offset), row, kValueColumn, max_length);
  scr.unhighlight(row, kValueColumn, max_length);
  if (!p.main.abort) return;
  // The line editor reports a cancelled edit through the program-wide abort flag. Here it concerns
  // this one field, so the flag is lowered; left up, it would make the next text edit look
  // cancelled as well.
  p.main.abort = false;
  // The whole field is blanked first, because a shorter stored text would not cover the end of a
  // longer one that was typed and then dropped.
  scr.write_text(row, kValueColumn, std::string(size_t(max_length), ' ').c_str());
  write_all_values(p);
}

void edit_field(Program& p, int field) {
  // Direction depends on the sort method and the drive on the log option, so each is locked while
  // the other setting switches it off. The refusal comes before the help lines are changed, and
  // the bar's own help stays on the screen.
  const bool refused = (field == kDirectionField && sort_method(p) == config::kSortNone) ||
                       (field == kDriveField && log_files(p) == 0);
  if (refused) {
    beep(p, Beep::kRefusal);
    return;
  }
  write_help_lines(p, text::kFields[field].help);
  switch (field) {
    case kAttributesField:
      edit_attributes(p);
      break;
    case kSpecField:
      edit_text(p, field, config::field::kSearchSpec, kSpecLength);
      break;
    case kMethodField:
    case kDirectionField:
    case kLogField:
      edit_choice(p, field);
      break;
    case kDriveField:
      edit_drive(p);
      break;
    case kEditorField:
      edit_text(p, field, config::field::kEditorPath, kPathLength);
      break;
    // Takes kHelpField, the one field not named above. A field added to the enum needs its own
    // case, or its editor would change the help path.
    default:
      edit_text(p, field, config::field::kHelpPath, kPathLength);
      break;
  }
}

void show_information(Program& p, int field) {
  Screen& scr = p.scr;
  const text::FieldTexts& t = text::kFields[field];
  // The box is placed away from the field it explains. Fields down to kLogField stand on rows 4 to
  // 12 and get the box on rows 14 to 23; the later ones stand on rows 14 to 18 and get it on rows
  // 3 to 12.
  const int top = field <= kLogField ? kLowerBoxTop : kUpperBoxTop;
  const SavedCells under = scr.save(top, kBodyLeft, top + kBoxHeight - 1, kBodyRight);
  scr.clear(top, kBodyLeft, top + kBoxHeight - 1, kBodyRight);
  auto line = [&](int row, uint8_t left, const std::string& inner, uint8_t right) {
    // Each line begins on the frame's left border, which it draws again.
    scr.write_char(top + row, 0, char(glyph::kDoubleVertical));
    scr.write_box_line(top + row, 1, left, inner, kBoxInner, right);
  };
  auto text_line = [&](int row, int indent, const char* s) {
    line(row, glyph::kDoubleVertical, std::string(size_t(indent), ' ') + s, glyph::kDoubleVertical);
  };
  const std::string title = t.title;
  // Half of the spare cells go in front of the title: 21 characters give (75 - 21) / 2 = 27. The
  // subtraction is unsigned, so a title must not be longer than kBoxInner.
  const size_t left_pad = (kBoxInner - title.size()) / 2;
  using namespace glyph;
  line(0, kDoubleTopLeft, std::string(kBoxInner, char(kDoubleHorizontal)), kDoubleTopRight);
  line(1, kDoubleVertical, std::string(left_pad, ' ') + title, kDoubleVertical);
  line(2, kDoubleVertical, std::string(kBoxInner, char(kSingleHorizontal)), kDoubleVertical);
  for (int i = 0; i < 4; ++i) text_line(3 + i, kBoxTextIndent, t.info[i]);
  line(7, kDoubleVertical, "", kDoubleVertical);
  text_line(8, kBoxPressKeyIndent, text::kPressAnyKey);
  line(9, kDoubleBottomLeft, std::string(kBoxInner, char(kDoubleHorizontal)), kDoubleBottomRight);
  scr.read_key();
  // For the lower box the last row passed is 14 + 8 - 1 = 21. The two rows below it can be left
  // out because configure() clears and rewrites rows 20 to 23 on its next pass.
  scr.restore(under, top == kLowerBoxTop ? top + kLowerBoxRestoredRows - 1 : -1);
}

}  // namespace

void configure(Program& p) {
  Screen& scr = p.scr;
  draw_configuration_screen(p);
  int row = kFirstFieldRow;
  for (;;) {
    const int field = (row - kFirstFieldRow) / 2;
    p.main.selection = uint8_t(field);
    // The bottom lines are written anew on each pass, since an editor's help or the information
    // box may have taken their place.
    scr.clear(kHelpTop, kBodyLeft, kHelpBottom, kBodyRight);
    scr.write_text(kHelpTop, kHelpColumn, text::kFields[field].change);
    scr.write_text(kHelpTop + 1, kHelpColumn, text::kFields[field].f1);
    scr.write_text(kHelpTop + 2, kHelpColumn, text::kSaveLine);
    scr.write_text(kHelpTop + 3, kHelpColumn, text::kEscapeLine);
    scr.highlight(row, kLabelBarColumn, kLabelBarWidth);
    const uint16_t k = scr.read_key();
    if (k == key::kUp || k == key::kDown) {
      scr.unhighlight(row, kLabelBarColumn, kLabelBarWidth);
      row += k == key::kUp ? -2 : 2;
      // The bar wraps at both ends: Up from row 4 gives 2 and goes to 18, Down from row 18 gives
      // 20 and goes to 4.
      if (row < kFirstFieldRow) row = kLastFieldRow;
      if (row > kLastFieldRow) row = kFirstFieldRow;
      continue;
    }
    if (k == key::kF1) {
      show_information(p, field);
      continue;
    }
    const char c = scr.upper_character();
    if (c == ' ') {
      edit_field(p, field);
    } else if (c == ascii::kReturn) {
      scr.unhighlight(row, kLabelBarColumn, kLabelBarWidth);
      // A failed write ends the program inside this call, so the saved message below appears only
      // after a successful one.
      save_configuration(p);
      scr.clear(kHelpTop, kBodyLeft, kHelpBottom, kBodyRight);
      scr.write_text(kSavedRow, kSavedColumn, text::kSaved);
      scr.write_text(kSavedKeyRow, kSavedKeyColumn, text::kPressAnyKey);
      scr.read_key();
      return;
    } else if (c == ascii::kEsc) {
      // Nothing has to be undone: the working copy is abandoned as it is, and the next configure()
      // fills it again from the file.
      return;
    }
  }
}

}  // namespace tvstart
