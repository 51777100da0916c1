#include <string>

#include "config/colour_tables.h"
#include "screen/display.h"
#include "tvcolor/colour_screen.h"
#include "tvcolor/tvcolor.h"

namespace tvcolor {

namespace {

constexpr char kTvnExe[] = "TVN.EXE";
constexpr uint8_t kEnter = 0x0D, kEsc = 0x1B;

int fail(pc::Machine& m, screen::Screen& scr, const char* what, config::ColourFileError e) {
  const std::string text = std::string(what) + ": " + config::describe(e) + ".  Press any key.";
  show_message(scr, text.c_str());
  m.read_key();
  scr.reset_at_exit();
  return kExitFailed;
}

}  // namespace

int run(pc::Machine& m) {
  screen::Screen scr(m);
  ColourChoice choice;
  const config::ColourFileError read = config::read_colour_tables(m.dos(), kTvnExe, choice.tables);
  scr.set_up_display(choice.tables.mono, choice.tables.colour);
  choice.mono = scr.state().entry_mode == screen::adapter::kMonoMode;
  scr.set_text_window(screen::kFullScreen);
  scr.cursor_shape(screen::CursorShape::kHidden);
  if (read != config::ColourFileError::kNone) {
    scr.state().colour_class = config::kDefaultColours;
    scr.paint_main_screen([] {});
    return fail(m, scr, "Unable to read the colors of TVN.EXE", read);
  }
  paint_colour_screen(scr, choice);
  for (;;) {
    const uint16_t key = m.read_key();
    const uint8_t ascii = uint8_t(key);
    if (ascii == kEsc) break;
    if (ascii == kEnter) {
      const config::ColourFileError e =
          config::write_colour_tables(m.dos(), kTvnExe, choice.tables);
      if (e != config::ColourFileError::kNone)
        return fail(m, scr, "Unable to save the colors in TVN.EXE", e);
      break;
    }
    if (apply_key(choice, key)) paint_colour_screen(scr, choice);
  }
  scr.reset_at_exit();
  return kExitDone;
}

}  // namespace tvcolor
