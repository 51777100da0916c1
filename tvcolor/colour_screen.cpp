/*
 * Paints the preview of the chosen colours and the selection box over it. paint_colour_screen
 * first puts the edited table into the screen's colour classes, which the main screen, the samples
 * and the list bar then use. The box comes last and keeps its own fixed attributes, except for the
 * sample cell of each class. Characters and attributes are written in separate steps, by text_at
 * and attributes_at.
 */
#include "tvcolor/colour_screen.h"

#include <array>
#include <cstring>
#include <string>

#include "screen/layout.h"
#include "screen/texts.h"

namespace tvcolor {

namespace {

using screen::attribute_offset;
using screen::cell_offset;

// The box keeps fixed black-and-white attributes, so that it stays readable whatever is chosen.
constexpr uint8_t kBoxText = 0x07;
constexpr uint8_t kBoxBright = 0x0F;
constexpr uint8_t kBlinking = 0x80;
constexpr uint8_t kBoxKeys = kBoxBright | kBlinking;  // the colour selection keys flash

constexpr char kTitle[] = "TARVO II Color Selection";
constexpr int kSampleColumn = kBoxLeft + 25;
constexpr int kSampleWidth = 8;
constexpr char kSample[] = " Sample ";

struct ClassLine {
  const char* keys;
  const char* name;
};
// The order is that of the colour table: draw_box takes the attribute of line i from edited()[i],
// and apply_key changes entry i with the i-th key pair. The key texts are padded to six characters
// because six cells flash.
constexpr std::array<ClassLine, 5> kClassLines = {{
    {"F1 F2 ", "Cursor bar"},
    {"F3 F4 ", "Frames"},
    {"F5 F6 ", "Labels"},
    {"F7 F8 ", "Text"},
    {"F9 F10", "Description"},
}};
// Starting at column 47, a line has 33 cells before the right frame at column 80.
constexpr std::array<const char*, 3> kHelpLines = {
    "1st key: text   2nd: background",
    "Shift: back   D: black and white",
    "ENTER: save        ESC: quit",
};

// Sample entries of the file list: name, size, date, time.
constexpr std::array<std::array<const char*, 4>, 7> kSampleFiles = {{
    {"BRANMOR .TXT", "1,204", " 4-12-88", " 10:00a "},
    {"README  .TXT", "3,517", " 4-12-88", " 10:00a "},
    {"TVCOLOR .COM", "6,912", " 4-12-88", " 10:00a "},
    {"TVE     .EXE", "11,840", " 4-12-88", " 10:00a "},
    {"TVN     .EXE", "60,412", " 4-12-88", " 10:00a "},
    {"TVN     .HLP", "38,906", " 4-12-88", " 10:00a "},
    {"TVSTART .EXE", "31,008", " 4-12-88", " 10:00a "},
}};
constexpr char kSamplePath[] = "C:\\TARVO";
constexpr char kSampleDescription[] =
    "Show the directory map of the current drive, and change to a directory";

void text_at(screen::Screen& scr, int row, int column, const char* text) {
  scr.write_text(text, cell_offset(row, column), uint16_t(std::strlen(text)));
}

void attributes_at(screen::Screen& scr, int row, int column, uint8_t attribute, int count) {
  scr.fill_cells(attribute_offset(row, column), attribute, uint16_t(count));
}

void draw_samples(screen::Screen& scr) {
  using namespace screen::main_screen;
  text_at(scr, kDescriptionRow, 1, kSampleDescription);
  attributes_at(scr, kMenuRow, 1, scr.attribute_of(screen::ColourClass::kHighlight), 9);
  text_at(scr, kPathRow, kPathColumn, kSamplePath);
  text_at(scr, 8, 2, "   7");
  text_at(scr, 10, 2, "   0");
  text_at(scr, 12, 2, "   0");
  text_at(scr, 8, 16, "    153,799");
  text_at(scr, 12, 16, "          0");
  for (size_t i = 0; i < kSampleFiles.size(); ++i) {
    const int row = kListFirstRow + int(i);
    const auto& f = kSampleFiles[i];
    text_at(scr, row, kNameColumn, f[0]);
    // Right-aligns the size: "1,204" has 5 characters and starts 5 columns before the end of the
    // field.
    text_at(scr, row, kSizeColumn + kSizeWidth - int(std::strlen(f[1])), f[1]);
    text_at(scr, row, kDateColumn, f[2]);
    text_at(scr, row, kTimeColumn, f[3]);
  }
  scr.draw_list_bar(0);
}

// Needs the choice's colours already in the screen's classes, since it saves and restores them
// around the frame. The inner width is 80 - 45 - 1 = 34 columns, and the attribute fill adds the
// two frame columns.
void draw_box(screen::Screen& scr, const ColourChoice& choice) {
  const int inner = kBoxRight - kBoxLeft - 1;
  for (int row = kBoxTop; row <= kBoxBottom; ++row) {
    std::string line(size_t(inner), ' ');
    text_at(scr, row, kBoxLeft + 1, line.c_str());
    attributes_at(scr, row, kBoxLeft, kBoxText, inner + 2);
  }
  const uint8_t saved = scr.attribute();
  const screen::ColourTable classes = scr.state().colour_class;
  // The frame is drawn in the frame class's colour, so that class is borrowed for the call.
  // Without the restore below, the screen would keep the box's colour instead of the chosen one.
  scr.state().colour_class[size_t(screen::ColourClass::kFrame)] = kBoxText;
  scr.draw_box(kBoxTop, kBoxLeft, kBoxBottom, kBoxRight);
  scr.state().colour_class = classes;
  scr.set_attribute(saved);
  // Centres the title: 24 characters in 34 columns leave 5 on the left, so it starts at column 51.
  text_at(scr, kBoxTop + 1, kBoxLeft + 1 + (inner - int(std::strlen(kTitle))) / 2, kTitle);
  attributes_at(scr, kBoxTop + 1, kBoxLeft + 1, kBoxBright, inner);
  for (size_t i = 0; i < kClassLines.size(); ++i) {
    const int row = kBoxTop + 3 + int(i);
    text_at(scr, row, kBoxLeft + 2, kClassLines[i].keys);
    attributes_at(scr, row, kBoxLeft + 2, kBoxKeys, 6);
    text_at(scr, row, kBoxLeft + 10, kClassLines[i].name);
    text_at(scr, row, kSampleColumn, kSample);
    attributes_at(scr, row, kSampleColumn, choice.edited()[i], kSampleWidth);
  }
  for (size_t i = 0; i < kHelpLines.size(); ++i)
    text_at(scr, kBoxTop + 8 + int(i), kBoxLeft + 2, kHelpLines[i]);
}

}  // namespace

void paint_colour_screen(screen::Screen& scr, const ColourChoice& choice) {
  // Has to come before the painting, which takes its attributes from these classes.
  scr.state().colour_class = choice.edited();
  scr.blank_display();
  scr.paint_main_screen([] {});
  draw_samples(scr);
  draw_box(scr, choice);
  scr.unblank_display();
}

// Blanks the row first so that nothing of the legend remains beside a short text. The text should
// fit in kColumns characters, as it is not shortened here.
void show_message(screen::Screen& scr, const char* text) {
  const int row = screen::kRows;
  std::string line(screen::kColumns, ' ');
  text_at(scr, row, 1, line.c_str());
  text_at(scr, row, 1, text);
  attributes_at(scr, row, 1, kBoxBright, screen::kColumns);
}

}  // namespace tvcolor
