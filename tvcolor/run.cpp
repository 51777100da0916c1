/*
 * Loads both colour tables from TVN.EXE, then reads keys and repaints until ESC or ENTER ends the
 * loop. Changes stay in one ColourChoice in memory until ENTER writes it back. The result of the
 * read is held until the display is set up, because a failure is reported on the screen.
 */
#include <string>

#include "config/colour_tables.h"
#include "pc/base/dos_layout.h"
#include "screen/display.h"
#include "tvcolor/colour_screen.h"
#include "tvcolor/tvcolor.h"

namespace tvcolor {

namespace {

constexpr char kTvnExe[] = "TVN.EXE";
constexpr uint8_t kEnter = 0x0D, kEsc = 0x1B;
constexpr uint32_t kMaxEnvironment = 0x8000;

// TVN.EXE in the program's own directory, which DOS names after the environment (DOS 3 and
// later); else TVN.EXE in the current directory.
std::string tvn_exe_path(pc::Machine& m) {
  const pc::Memory& mem = m.memory();
  const uint32_t base = uint32_t(mem.read16(m.psp_segment(), pc::psp::kEnvironment)) << 4;
  // Past the strings, up to the empty one.
  uint32_t i = 0;
  // Each pass skips one string and its zero byte, so i ends on the zero of the empty string. With
  // "A=1" alone, i stops at 4.
  while (i < kMaxEnvironment && mem.read8(base + i) != 0) {
    while (i < kMaxEnvironment && mem.read8(base + i) != 0) ++i;
    ++i;
  }
  // A word counting the strings that follow comes after the empty one, then the program's path: at
  // 5 and 7 in that example.
  if (i >= kMaxEnvironment || mem.read16(base + i + 1) == 0) return kTvnExe;
  std::string program;
  for (uint32_t at = base + i + 3; program.size() < kMaxEnvironment; ++at) {
    const char c = char(mem.read8(at));
    if (c == 0) break;
    program.push_back(c);
  }
  // Keeps the backslash: C:\TARVO\TVCOLOR.COM becomes C:\TARVO\TVN.EXE.
  const size_t slash = program.rfind('\\');
  if (slash == std::string::npos) return kTvnExe;
  return program.substr(0, slash + 1) + kTvnExe;
}

// Waits for the key before resetting the screen, so that the message can be read.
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
  const std::string tvn_exe = tvn_exe_path(m);
  const config::ColourFileError read =
      config::read_colour_tables(m.dos(), tvn_exe.c_str(), choice.tables);
  scr.set_up_display(choice.tables.mono, choice.tables.colour);
  // Until here mono is false and edited() means the colour table, so nothing may use edited()
  // earlier.
  choice.mono = scr.state().entry_mode == screen::adapter::kMonoMode;
  scr.set_text_window(screen::kFullScreen);
  scr.cursor_shape(screen::CursorShape::kHidden);
  if (read != config::ColourFileError::kNone) {
    // After a failed read the tables are not relied on; the default colours serve as background
    // for the message.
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
          config::write_colour_tables(m.dos(), tvn_exe.c_str(), choice.tables);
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
