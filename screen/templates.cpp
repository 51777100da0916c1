// The main screen and status screen templates, built at compile time from their layouts.
#include "screen/templates.h"

#include <cstring>

#include "screen/texts.h"

namespace screen {

namespace {

// Composes a template cell by cell; every cell starts as a blank in the normal class. A cell
// outside the screen stops the compilation (the builder only runs at compile time).
class TemplateBuilder {
 public:
  // The first kCells bytes hold the characters and the next kCells bytes the class digits, the
  // layout that convert_template reads.
  constexpr TemplateBuilder() : t_{} {
    for (int i = 0; i < kCells; ++i) {
      t_[size_t(i)] = glyph::kBlank;
      t_[size_t(kCells + i)] = class_digit(ColourClass::kNormal);
    }
  }

  // Writes both halves of one cell, so a later call replaces whatever an earlier one left there.
  // The build functions rely on this to lay joints and text over lines.
  constexpr void put(int row, int column, uint8_t ch, ColourClass c) {
    check(row, column);
    t_[size_t(template_index(row, column))] = ch;
    t_[size_t(kCells + template_index(row, column))] = class_digit(c);
  }
  // The text does not wrap: a string that runs past column 80 fails the check in put.
  constexpr void text(int row, int column, const char* s, ColourClass c) {
    for (int i = 0; s[i] != 0; ++i) put(row, column + i, uint8_t(s[i]), c);
  }
  // With an odd number of spare cells the extra blank falls on the right: 21 characters start at
  // (80 - 21) / 2 + 1 = 30 and end at 50, leaving 29 blanks before and 30 after.
  constexpr void centred(int row, const char* s, ColourClass c) {
    text(row, (kColumns - length(s)) / 2 + 1, s, c);
  }
  constexpr void repeat(int row, int column, int count, uint8_t ch, ColourClass c) {
    for (int i = 0; i < count; ++i) put(row, column + i, ch, c);
  }
  // Gives cells a class and leaves their characters alone.
  constexpr void colour(int row, int column, int count, ColourClass c) {
    for (int i = 0; i < count; ++i) {
      check(row, column + i);
      t_[size_t(kCells + template_index(row, column + i))] = class_digit(c);
    }
  }
  // A double-line frame in the frame class.
  constexpr void box(int top, int left, int bottom, int right) {
    // The corners are not counted: left 1 and right 6 give 4 cells, columns 2 to 5. Cells inside
    // the frame are left as they are.
    const int inner = right - left - 1;
    put(top, left, glyph::kDoubleTopLeft, ColourClass::kFrame);
    repeat(top, left + 1, inner, glyph::kDoubleHorizontal, ColourClass::kFrame);
    put(top, right, glyph::kDoubleTopRight, ColourClass::kFrame);
    for (int row = top + 1; row < bottom; ++row) {
      put(row, left, glyph::kDoubleVertical, ColourClass::kFrame);
      put(row, right, glyph::kDoubleVertical, ColourClass::kFrame);
    }
    put(bottom, left, glyph::kDoubleBottomLeft, ColourClass::kFrame);
    repeat(bottom, left + 1, inner, glyph::kDoubleHorizontal, ColourClass::kFrame);
    put(bottom, right, glyph::kDoubleBottomRight, ColourClass::kFrame);
  }
  // A horizontal double line inside a frame: joins at both ends.
  constexpr void join_line(int row, int left, int right) {
    // Call this after box, because the joins have to replace the plain vertical glyphs that box
    // puts on both sides.
    put(row, left, glyph::kDoubleRightJoin, ColourClass::kFrame);
    repeat(row, left + 1, right - left - 1, glyph::kDoubleHorizontal, ColourClass::kFrame);
    put(row, right, glyph::kDoubleLeftJoin, ColourClass::kFrame);
  }

  constexpr const Template& result() const { return t_; }

 private:
  static constexpr int length(const char* s) {
    int n = 0;
    while (s[n] != 0) ++n;
    return n;
  }
  static constexpr void check(int row, int column) {
    if (row < 1 || row > kRows || column < 1 || column > kColumns) {
      // A throw reached during constant evaluation is not a constant expression, so initialising
      // the constexpr template fails to compile.
      throw "template cell outside the screen";
    }
  }
  Template t_;
};

// The order of the calls is part of the layout: full lines are laid first and their joints put
// over them.
constexpr Template build_main_template() {
  using namespace main_screen;
  namespace t = main_text;
  TemplateBuilder b;

  b.text(kMenuRow, 1, t::kMenuBar, ColourClass::kNormal);
  b.repeat(kDescriptionRow, 1, kColumns, glyph::kBlank, ColourClass::kDescription);
  b.repeat(kDoubleLineRow, 1, kColumns, glyph::kDoubleHorizontal, ColourClass::kFrame);
  b.text(kPathRow, 1, t::kPathLabel, ColourClass::kNormal);
  // Only the class shows here: the field is 67 blanks in the highlight class, columns 14 to 80.
  b.repeat(kPathRow, kPathColumn, kPathWidth, glyph::kBlank, ColourClass::kHighlight);

  // The list's frame: top with its joints, the headings, the line under them, the separators
  // of every list row and the bottom.
  // A line of the frame: its glyphs at the outer columns and at the inner separators.
  auto joins = [&b](int row, uint8_t left, uint8_t inner, uint8_t right) {
    // Replaces five cells of a horizontal line that is already drawn; drawing the line after this
    // would erase the joints.
    b.put(row, kListLeftColumn, left, ColourClass::kFrame);
    for (int column : kListInnerSeparators) b.put(row, column, inner, ColourClass::kFrame);
    b.put(row, kListRightColumn, right, ColourClass::kFrame);
  };
  // This line spans the screen rather than just the list, and stops at column 79 because joins
  // puts the corner in column 80.
  b.repeat(kListTopFrameRow, 1, kColumns - 1, glyph::kDoubleHorizontal, ColourClass::kFrame);
  joins(kListTopFrameRow, glyph::kDoubleDownJoin, glyph::kDoubleDownJoin, glyph::kDoubleTopRight);

  b.text(kHeadingRow, 1, t::kCountHeadings, ColourClass::kLabel);
  for (int row = kHeadingRow; row <= kListLastRow; ++row) {
    // Row 7 is the line under the headings, drawn below with its own joints.
    if (row == kListHeadingFrameRow) continue;
    for (int column : kListSeparators) {
      b.put(row, column, glyph::kDoubleVertical, ColourClass::kFrame);
    }
  }
  b.text(kHeadingRow, kFileNameFieldColumn, t::kFileNameHeading, ColourClass::kLabel);
  b.text(kHeadingRow, kSizeFieldColumn, t::kSizeHeading, ColourClass::kLabel);
  b.text(kHeadingRow, kDateFieldColumn, t::kDateHeading, ColourClass::kLabel);
  b.text(kHeadingRow, kTimeFieldColumn, t::kTimeHeading, ColourClass::kLabel);

  // Both outer columns count: 80 - 31 + 1 = 50 cells.
  const int list_width = kListRightColumn - kListLeftColumn + 1;
  b.repeat(kListHeadingFrameRow, kListLeftColumn, list_width, glyph::kDoubleHorizontal,
           ColourClass::kFrame);
  joins(kListHeadingFrameRow, glyph::kDoubleRightJoin, glyph::kDoubleCross, glyph::kDoubleLeftJoin);

  b.repeat(kListBottomFrameRow, kListLeftColumn, list_width, glyph::kDoubleHorizontal,
           ColourClass::kFrame);
  joins(kListBottomFrameRow, glyph::kDoubleBottomLeft, glyph::kDoubleUpJoin,
        glyph::kDoubleBottomRight);

  // The counts panel: three stacked boxes for the counts, two boxes for the sizes.
  b.box(kPanelTopRow, kCountBoxLeft, kPanelBottomRow, kCountBoxRight);
  // Joins at rows 9 and 11 split the box of rows 7 to 13 into three, leaving rows 8, 10 and 12 for
  // the file, directory and tagged counts.
  b.join_line(kCountFirstJoinRow, kCountBoxLeft, kCountBoxRight);
  b.join_line(kCountSecondJoinRow, kCountBoxLeft, kCountBoxRight);
  // Each size box has a single inner row, 8 or 12, level with the file and tagged counts. Its
  // inner columns 16 to 26 are exactly the 11 cells of kTotalSizeWidth.
  b.box(kUpperSizeBoxTop, kSizeBoxLeft, kUpperSizeBoxBottom, kSizeBoxRight);
  b.box(kLowerSizeBoxTop, kSizeBoxLeft, kLowerSizeBoxBottom, kSizeBoxRight);
  b.text(kFileCountRow, kPanelLabelColumn, t::kFilesLabel, ColourClass::kLabel);
  b.text(kDirectoryCountRow, kPanelLabelColumn, t::kDirectoriesLabel, ColourClass::kLabel);
  b.text(kTaggedCountRow, kPanelLabelColumn, t::kTaggedLabel, ColourClass::kLabel);

  b.repeat(kUpperSingleLineRow, 1, kSingleLineWidth, glyph::kSingleHorizontal, ColourClass::kFrame);
  // The legend has rows 15 to 21, seven lines, before the line at row 22, which is drawn
  // afterwards and would overwrite an eighth.
  for (size_t i = 0; i < t::kLegend.size(); ++i) {
    b.text(kLegendFirstRow + int(i), 1, t::kLegend[i], ColourClass::kNormal);
  }
  b.repeat(kLowerSingleLineRow, 1, kSingleLineWidth, glyph::kSingleHorizontal, ColourClass::kFrame);
  // The banner starts at row 23, so at most three lines fit; a fourth would fail the builder's
  // check.
  for (size_t i = 0; i < t::kBanner.size(); ++i) {
    b.text(kBannerFirstRow + int(i), 1, t::kBanner[i], ColourClass::kLabel);
  }
  return b.result();
}

// Fields whose values come later are only coloured here: their characters stay the blanks set by
// the constructor, and the highlight class marks their extent.
constexpr Template build_status_template() {
  using namespace status_screen;
  namespace t = status_text;
  TemplateBuilder b;
  constexpr auto kField = ColourClass::kHighlight;
  constexpr auto kLabel = ColourClass::kLabel;

  b.box(kOuterTop, 1, kOuterBottom, kColumns);

  b.box(kClockBoxTop, kClockBoxLeft, kClockBoxBottom, kClockBoxRight);
  b.colour(kClockRow, kDateFieldColumn, kDateFieldWidth, kField);
  b.colour(kClockRow, kTimeFieldColumn, kTimeFieldWidth, kField);

  b.box(kSelectionBoxTop, kFilesBoxLeft, kSelectionBoxBottom, kFilesBoxRight);
  b.text(kSelectionLabelRow, kFilesLabelColumn, t::kFilesSelected, kLabel);
  b.colour(kSelectionFieldRow, kSpecFieldColumn, kSpecFieldWidth, kField);
  // The fields are 4 cells wide but start 5 columns apart (18 to 21, 23 to 26 and so on), so one
  // uncoloured cell separates neighbours.
  for (int column : kAttributeFieldColumns) {
    b.colour(kSelectionFieldRow, column, kAttributeFieldWidth, kField);
  }
  b.box(kSelectionBoxTop, kDriveBoxLeft, kSelectionBoxBottom, kDriveBoxRight);
  b.text(kSelectionLabelRow, kDriveLabelColumn, t::kStartupDrive, kLabel);
  // Three cells, 61 to 63, with the letter in the middle one; set_status_startup_drive fills
  // column 62.
  b.colour(kSelectionFieldRow, kStartupDriveFieldColumn, kStartupDriveFieldWidth, kField);

  // sizeof counts the terminating zero, hence the subtraction. It needs the text to be an array,
  // not a pointer.
  constexpr int product_length = sizeof(t::kBannerProduct) - 1;
  constexpr int banner_length = 2 * kBannerArrows + product_length;
  // Centres arrows and text as one unit. A 20-character text would make 32 cells starting at
  // column 25: arrows at 25 to 30, text at 31 to 50, arrows at 51 to 56.
  constexpr int banner_column = (kColumns - banner_length) / 2 + 1;
  b.repeat(kBannerProductRow, banner_column, kBannerArrows, glyph::kRightTriangle, kLabel);
  b.text(kBannerProductRow, banner_column + kBannerArrows, t::kBannerProduct, kLabel);
  b.repeat(kBannerProductRow, banner_column + kBannerArrows + product_length, kBannerArrows,
           glyph::kLeftTriangle, kLabel);
  b.centred(kBannerMakerRow, t::kBannerMaker, kLabel);

  b.box(kSortBoxTop, kSortBoxLeft, kSortBoxBottom, kSortBoxRight);
  b.text(kSortLabelRow, kSortLabelColumn, t::kSortSequence, kLabel);
  b.colour(kSortFieldRow, kSortFieldColumn, kSortFieldWidth, kField);
  b.box(kSortBoxTop, kDrivesBoxLeft, kSortBoxBottom, kDrivesBoxRight);
  b.text(kSortLabelRow, kDrivesLabelColumn, t::kDrivesAvailable, kLabel);
  b.colour(kSortFieldRow, kDrivesFieldColumn, kDrivesFieldWidth, kField);

  b.box(kLocksBoxTop, kLocksBoxLeft, kLocksBoxBottom, kLocksBoxRight);
  b.text(kLocksLabelRow, kCapsLabelColumn, t::kCapsLock, kLabel);
  b.text(kLocksLabelRow, kNumLabelColumn, t::kNumLock, kLabel);
  b.text(kLocksLabelRow, kScrollLabelColumn, t::kScrollLock, kLabel);
  b.text(kLocksLabelRow, kMemoryLabelColumn, t::kRamMemory, kLabel);
  b.colour(kLocksFieldRow, kCapsFieldColumn, kLockFieldWidth, kField);
  b.colour(kLocksFieldRow, kNumFieldColumn, kLockFieldWidth, kField);
  b.colour(kLocksFieldRow, kScrollFieldColumn, kLockFieldWidth, kField);
  // Unlike the other fields this one has fixed text. The values go into its gaps at columns 56 and
  // 69, so changing the wording can move the gaps away from those columns.
  b.text(kLocksFieldRow, kMemoryLineColumn, t::kMemoryLine, kField);

  b.centred(kTitleRow, t::kTitle, kLabel);
  b.centred(kReturnHintRow, t::kReturnHint, kLabel);
  return b.result();
}

constexpr Template kMainTemplate = build_main_template();
constexpr Template kStatusTemplate = build_status_template();

// The status screen waits for its key just after its last line of text.
static_assert(status_screen::kWaitColumn ==
              (kColumns - int(sizeof(status_text::kReturnHint) - 1)) / 2 + 1 +
                  int(sizeof(status_text::kReturnHint) - 1));
// The memory values land in the gaps of the memory line.
static_assert(status_screen::kInstalledColumn - status_screen::kMemoryLineColumn == 13);
// These check only the distances between columns (56 - 43 = 13, 69 - 43 = 26), not the text of the
// memory line, which must be kept in step by hand.
static_assert(status_screen::kFreeColumn - status_screen::kMemoryLineColumn == 26);

}  // namespace

// Returns the constant itself, which stays intact when a Screen's own copy is overwritten by a
// saved screen; paint_main_screen falls back on it then.
const Template& main_screen_template() {
  return kMainTemplate;
}
const Template& status_screen_template() {
  return kStatusTemplate;
}

// Turns separate characters and class digits into the character and attribute pairs of video
// memory. `cells` needs room for kScreenBytes and may be the source's own storage, as in
// prepare_status_screen.
void convert_template(const Template& source, const ColourTable& classes, uint8_t* cells) {
  // The scratch buffer makes conversion in place possible: writing cell 0's attribute directly to
  // byte 1 would destroy the character of cell 1 before it is read.
  uint8_t scratch[kScreenBytes];
  for (int i = 0; i < kCells; ++i) {
    const int digit = source[size_t(kCells + i)] - '0';
    // A byte that is not a valid class digit takes the normal class, which keeps the index inside
    // the colour table.
    const int index =
        (digit >= 0 && digit < kColourClasses) ? digit : class_index(ColourClass::kNormal);
    scratch[2 * i] = source[size_t(i)];
    scratch[2 * i + 1] = classes[size_t(index)];
  }
  std::memcpy(cells, scratch, sizeof scratch);
}

}  // namespace screen
