// The template screens, the whole-screen save area, the saved pictures of the list area and the
// file list's highlight bar.
#include <cstring>

#include "screen/display.h"
#include "screen/texts.h"

namespace screen {

// Converts the template straight into video memory, overwriting the whole screen, so the bar is
// drawn afterwards: by the callback if one is given, otherwise on list row 0.
void Screen::paint_main_screen(const std::function<void()>& put_highlight) {
  // Once a screen has been saved the template's storage holds that screen; painting again then
  // starts from the template as the program stores it.
  const Template& source = save_area_holds_screen_ ? main_screen_template() : main_template_;
  convert_template(source, state_.colour_class, video_memory());
  if (put_highlight) {
    put_highlight();
  } else {
    draw_list_bar(0);
  }
}

// Converts the template in place, once. The flag matters because a second pass would read the
// finished character and attribute pairs as characters and class digits.
void Screen::prepare_status_screen() {
  if (status_prepared_) return;
  convert_template(status_template_, state_.colour_class, status_template_.data());
  status_prepared_ = true;
}

void Screen::set_status_startup_drive(char letter) {
  using namespace status_screen;
  // The cell lives in different places before and after conversion. Row 8, column 62 is index 621:
  // bytes 1242 and 1243 once converted, bytes 621 and 2621 (4000-byte template, digits from 2000)
  // before.
  const int index = template_index(kSelectionFieldRow, kStartupDriveColumn);
  if (status_prepared_) {
    status_template_[size_t(2 * index)] = uint8_t(letter);
    status_template_[size_t(2 * index + 1)] = attribute_of(ColourClass::kHighlight);
  } else {
    status_template_[size_t(index)] = uint8_t(letter);
    status_template_[size_t(kCells + index)] = class_digit(ColourClass::kHighlight);
  }
}

void Screen::show_status_screen() {
  prepare_status_screen();
  blank_display();
  // The current screen must be saved before the status screen overwrites it. The copy replaces the
  // template held in main_template_, which is why the flag is set with it.
  block_copy(kScreenBytes, video_memory(), main_template_.data());
  save_area_holds_screen_ = true;
  block_copy(kScreenBytes, status_template_.data(), video_memory());
  unblank_display();
}

void Screen::save_screen() {
  blank_display();
  block_copy(kScreenBytes, video_memory(), main_template_.data());
  save_area_holds_screen_ = true;
  unblank_display();
}

void Screen::restore_screen() {
  blank_display();
  // The flag stays set after a restore, so the same saved screen can be put back again.
  if (save_area_holds_screen_) {
    block_copy(kScreenBytes, main_template_.data(), video_memory());
  } else {
    // Nothing saved yet: a clean screen in the normal class.
    uint8_t* cells = video_memory();
    for (int i = 0; i < kCells; ++i) {
      cells[2 * i] = glyph::kBlank;
      cells[2 * i + 1] = attribute_of(ColourClass::kNormal);
    }
  }
  unblank_display();
}

// Copies rows 4 to 24, 21 * 160 = 3360 bytes from offset 480, into the window's own picture;
// restore_list_area is the exact reverse.
void Screen::save_list_area(int window, bool blank_around) {
  if (blank_around) blank_display();
  block_copy(main_screen::kListAreaBytes, video_memory(main_screen::kListAreaOffset),
             saved_picture(window).data());
  if (blank_around) unblank_display();
}

void Screen::restore_list_area(int window, bool blank_around) {
  if (blank_around) blank_display();
  block_copy(main_screen::kListAreaBytes, saved_picture(window).data(),
             video_memory(main_screen::kListAreaOffset));
  if (blank_around) unblank_display();
}

void Screen::draw_list_bar(int list_row) {
  using namespace main_screen;
  if (list_row < 0 || list_row >= kListRows) return;
  const int row = kListFirstRow + list_row;
  // The attribute run covers columns 32 to 79, including the separators at 46, 60 and 71, whose
  // glyphs are then blanked so that the bar looks unbroken.
  fill_cells(attribute_offset(row, kBarColumn), attribute_of(ColourClass::kHighlight), kBarWidth);
  for (int column : kListInnerSeparators) fill_cells(cell_offset(row, column), glyph::kBlank, 1);
}

void Screen::remove_list_bar(int list_row) {
  using namespace main_screen;
  if (list_row < 0 || list_row >= kListRows) return;
  const int row = kListFirstRow + list_row;
  // The normal class goes over all 48 cells first; the separators must follow, since this run
  // would otherwise wipe their frame class.
  fill_cells(attribute_offset(row, kBarColumn), attribute_of(ColourClass::kNormal), kBarWidth);
  for (int column : kListInnerSeparators) {
    fill_cells(attribute_offset(row, column), attribute_of(ColourClass::kFrame), 1);
    fill_cells(cell_offset(row, column), glyph::kDoubleVertical, 1);
  }
}

}  // namespace screen
