/*
 * Turns the command line into an Options record, one option at a time, and stops at the first bad
 * one with a message. parse_options splits names from values and hands the structured values to
 * the parse_ helpers, which check form and range before the result is stored. Drives and faults
 * accumulate over repeated options, while for the other options with a value the last one given
 * wins. What follows the machine's options is passed on unread as the program's arguments.
 */
#include "pc/base/options.h"

#include <sys/stat.h>

#include <cctype>
#include <charconv>
#include <cstring>

#include "pc/base/dos_time.h"

namespace pc {

namespace {

constexpr int kMinMemoryKb = 40;   // DOS itself takes the first 36 KB
constexpr int kMaxMemoryKb = 640;  // conventional memory ends at A000h
// The message for --floppies spells this limit out as text, so the two must change together.
constexpr int kMaxFloppies = 4;

// The number must fill the whole text: "12x" stops at the x and is refused, as are an empty text,
// a leading blank or plus sign, and a number too large for an int. out may already hold the 12 by
// then, so it counts only when the result is true.
bool parse_int(std::string_view s, int& out) {
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// As parse_int, but from_chars takes no minus sign for an unsigned type, so "-1" is refused and
// not wrapped to a huge number.
bool parse_u32(std::string_view s, uint32_t& out) {
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// "YYYY-MM-DD HH:MM:SS" (or with a T between) as local seconds since 1970.
bool parse_clock(std::string_view s, int64_t& out) {
  // The exact length is tested first: it keeps the indexing here and every substr below inside the
  // text.
  if (s.size() != 19 || s[4] != '-' || s[7] != '-' || (s[10] != ' ' && s[10] != 'T') ||
      s[13] != ':' || s[16] != ':')
    return false;
  int y, mo, d, h, mi, se;
  if (!parse_int(s.substr(0, 4), y) || !parse_int(s.substr(5, 2), mo) ||
      !parse_int(s.substr(8, 2), d) || !parse_int(s.substr(11, 2), h) ||
      !parse_int(s.substr(14, 2), mi) || !parse_int(s.substr(17, 2), se))
    return false;
  // February has 29 here; the leap test below takes the day away again in common years. 2000-02-29
  // passes (divisible by 400), 2100-02-29 does not.
  static const int kDaysInMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1980 || y > 2107 || mo < 1 || mo > 12 || d < 1 || d > kDaysInMonth[mo - 1] || h > 23 ||
      mi > 59 || se > 59)
    return false;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (mo == 2 && d == 29 && !leap) return false;
  // days_from_civil returns 64 bits, which carries the sum past 2038. 1980-01-01 00:00:00 is 3652
  // days, so 315532800.
  out = days_from_civil(y, unsigned(mo), unsigned(d)) * 86400 + h * 3600 + mi * 60 + se;
  return true;
}

// "M.mm" as major and minor ("3.30", "1.0", "5").
bool parse_dos_version(std::string_view s, uint8_t& major, uint8_t& minor) {
  // Without a dot find gives npos, substr then takes the whole text as the major number, and the
  // minor stays 0.
  const size_t dot = s.find('.');
  int ma = 0, mi = 0;
  if (!parse_int(s.substr(0, dot), ma) || ma < 1 || ma > 9) return false;
  if (dot != std::string_view::npos) {
    std::string_view m = s.substr(dot + 1);
    // Two digits are hundredths as they stand ("3.05" gives 5), while a single digit counts tens.
    if (m.empty() || m.size() > 2 || !parse_int(m, mi)) return false;
    if (m.size() == 1) mi *= 10;  // "3.3" is 3.30
  }
  major = uint8_t(ma);
  minor = uint8_t(mi);
  return true;
}

// Reads "X=PATH[,PATH...]". The drive joins o.drives only after every path has passed, so a
// refused one leaves the list as it was.
bool parse_drive(std::string_view v, Options& o, std::string& error) {
  if (v.size() < 3 || v[1] != '=' || !std::isalpha(static_cast<unsigned char>(v[0]))) {
    error = "--drive wants X=PATH, got '" + std::string(v) + "'";
    return false;
  }
  DriveOption d;
  d.letter = char(std::toupper(static_cast<unsigned char>(v[0])));
  // The letter is already in upper case here, so "c=" after "C=" is caught too.
  for (const DriveOption& other : o.drives) {
    if (other.letter == d.letter) {
      error = std::string("drive ") + d.letter + ": is given twice";
      return false;
    }
  }
  std::string_view rest = v.substr(2);
  // One path per turn, up to the next comma; a path that itself contains a comma therefore cannot
  // be given. An empty piece, as after the comma in "A=ONE.IMG,", is refused.
  while (true) {
    const size_t comma = rest.find(',');
    std::string path(rest.substr(0, comma));
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) {
      error = std::string("drive ") + d.letter + ": '" + path + "' does not exist";
      return false;
    }
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) {
      error = std::string("drive ") + d.letter + ": '" + path +
              "' is neither a directory nor a disk image";
      return false;
    }
    // A directory must stand alone. The comma test catches one followed by more paths
    // ("A=DIR,ONE.IMG"), and the paths already collected catch one that comes later
    // ("A=ONE.IMG,DIR").
    if (S_ISDIR(st.st_mode) && (comma != std::string_view::npos || !d.paths.empty())) {
      error = std::string("drive ") + d.letter + ": only disk images can be given several at once";
      return false;
    }
    d.paths.push_back(path);
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  o.drives.push_back(std::move(d));
  return true;
}

// Reads "X:KIND". Whether the drive is mounted is not checked here, so --fault may come before the
// --drive it concerns.
bool parse_fault(std::string_view v, Options& o, std::string& error) {
  const size_t colon = v.find(':');
  FaultOption f;
  if (colon == std::string_view::npos) {
    error = "--fault wants X:KIND, got '" + std::string(v) + "'";
    return false;
  }
  std::string target(v.substr(0, colon));
  // Only the target is folded to upper case: "lpt1:paper" works, "LPT1:PAPER" is an unknown fault.
  for (char& c : target) c = char(std::toupper(static_cast<unsigned char>(c)));
  std::string_view kind = v.substr(colon + 1);
  const bool is_drive = target.size() == 1 && target[0] >= 'A' && target[0] <= 'Z';
  if (is_drive && (kind == "readonly" || kind == "notready")) {
    f.kind = std::string(kind);
  } else if (is_drive && kind.substr(0, 10) == "badsector=") {
    std::string_view range = kind.substr(10);
    // A single sector is a range of one: "7" gives first = last = 7, "7-9" gives 7 and 9, and
    // "9-7" is refused.
    const size_t dash = range.find('-');
    f.kind = "badsector";
    if (!parse_u32(range.substr(0, dash), f.first)) {
      error = "--fault badsector wants FIRST-LAST, got '" + std::string(range) + "'";
      return false;
    }
    f.last = f.first;
    if (dash != std::string_view::npos &&
        (!parse_u32(range.substr(dash + 1), f.last) || f.last < f.first)) {
      error = "--fault badsector wants FIRST-LAST, got '" + std::string(range) + "'";
      return false;
    }
  } else if (target == "LPT1" && (kind.substr(0, kind.find('=')) == "paper" ||
                                  kind.substr(0, kind.find('=')) == "offline")) {
    // LPT1:paper=N: the paper runs out after N characters.
    const size_t equals = kind.find('=');
    // Without "=N" first stays 0. "paper=" with nothing behind it is an error, since parse_u32
    // refuses an empty text.
    f.kind = std::string(kind.substr(0, equals));
    if (equals != std::string_view::npos && !parse_u32(kind.substr(equals + 1), f.first)) {
      error = "--fault LPT1:" + f.kind + "=N wants a count of characters, got '" +
              std::string(kind.substr(equals + 1)) + "'";
      return false;
    }
  } else {
    error = "unknown fault '" + std::string(v) +
            "' (X:readonly, X:notready, X:badsector=FIRST-LAST, LPT1:paper[=N], LPT1:offline[=N])";
    return false;
  }
  f.target = target;
  o.faults.push_back(f);
  return true;
}

}  // namespace

// When this returns false, o keeps what the options before the bad one set, so only a true result
// makes it complete.
bool parse_options(int argc, char** argv, Options& o, std::string& error) {
  int i = 1;
  for (; i < argc; ++i) {
    std::string_view a = argv[i];
    // The "--" itself is dropped; everything behind it goes to the program, even words that begin
    // with "--".
    if (a == "--") {
      ++i;
      break;
    }
    // The first word without two dashes ends the machine's options, so "-x" already belongs to the
    // program.
    if (a.substr(0, 2) != "--") break;
    std::string name(a.substr(2));
    std::string value;
    bool has_value = false;
    // Only the first "=" splits: "--drive=C=/tmp" gives the name "drive" and the value "C=/tmp".
    // The value must be copied before name is cut short.
    if (const size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      has_value = true;
    }
    // Takes the value from behind the "=" or else from the next argument, stepping i over it so
    // the loop does not read it as an option. That argument is taken whatever it looks like, even
    // with leading dashes, and "--keys=" counts as having a value, an empty one.
    auto need_value = [&]() -> bool {
      if (has_value) return true;
      if (i + 1 >= argc) {
        error = "--" + name + " needs a value";
        return false;
      }
      value = argv[++i];
      return true;
    };
    if (name == "help") {
      o.help = true;
    } else if (name == "version") {
      o.version = true;
    } else if (name == "mono") {
      o.mono = true;
    } else if (name == "drive") {
      if (!need_value() || !parse_drive(value, o, error)) return false;
    } else if (name == "fault") {
      if (!need_value() || !parse_fault(value, o, error)) return false;
    } else if (name == "video-mode") {
      int m;
      if (!need_value()) return false;
      if (!parse_int(value, m) || m < 0 || m > 0x13) {
        error = "--video-mode wants a BIOS video mode 0 to 19, got '" + value + "'";
        return false;
      }
      o.video_mode = m;
    } else if (name == "dos") {
      if (!need_value()) return false;
      if (!parse_dos_version(value, o.dos_major, o.dos_minor)) {
        error = "--dos wants a version such as 3.30, got '" + value + "'";
        return false;
      }
    } else if (name == "memory") {
      if (!need_value()) return false;
      if (!parse_int(value, o.memory_kb) || o.memory_kb < kMinMemoryKb ||
          o.memory_kb > kMaxMemoryKb) {
        error = "--memory wants kilobytes from " + std::to_string(kMinMemoryKb) + " to " +
                std::to_string(kMaxMemoryKb) + ", got '" + value + "'";
        return false;
      }
    } else if (name == "clock") {
      int64_t t;
      if (!need_value()) return false;
      if (!parse_clock(value, t)) {
        error = "--clock wants \"YYYY-MM-DD HH:MM:SS\" between 1980 and 2107, got '" + value + "'";
        return false;
      }
      o.clock = t;
    } else if (name == "floppies") {
      int n;
      if (!need_value()) return false;
      if (!parse_int(value, n) || n < 0 || n > kMaxFloppies) {
        error = "--floppies wants 0 to 4, got '" + value + "'";
        return false;
      }
      o.floppies = n;
    } else if (name == "keys") {
      if (!need_value()) return false;
      o.keys = value;
    } else if (name == "dump") {
      if (!need_value()) return false;
      o.dump = value;
    } else if (name == "dump-attrs") {
      if (!need_value()) return false;
      o.dump_attrs = value;
    } else if (name == "start") {
      if (!need_value()) return false;
      // Only the "X:" in front is checked; the directory behind it is not looked up here.
      const bool letter = value.size() >= 2 && std::isalpha(static_cast<unsigned char>(value[0]));
      if (!letter || value[1] != ':') {
        error = "--start wants a drive and directory such as A:\\, got '" + value + "'";
        return false;
      }
      o.start = value;
    } else if (name == "tones") {
      if (!need_value()) return false;
      o.tones = value;
    } else if (name == "printer") {
      if (!need_value()) return false;
      // A lone "|" announces a command but names none.
      if (value.empty() || value == "|") {
        error = "--printer wants FILE or '|COMMAND'";
        return false;
      }
      o.printer = value;
    } else {
      error = "unknown option --" + name + " (see --help)";
      return false;
    }
    // The flags never call need_value, so a value attached to one ("--mono=1") would go unnoticed
    // without this test.
    if (has_value && (name == "help" || name == "version" || name == "mono")) {
      error = "--" + name + " takes no value";
      return false;
    }
  }
  // i stands on the first argument that is not the machine's, whether the loop ran out, met a
  // plain word or stepped over "--".
  for (; i < argc; ++i) o.program_args.emplace_back(argv[i]);
  return true;
}

// The limits and defaults are written out in the text, not taken from the constants or from
// Options: a change to either needs the same change here.
std::string options_help(const char* program) {
  std::string p = program;
  return "usage: " + p +
         " [MACHINE OPTIONS] [PROGRAM ARGUMENTS]\n"
         "Machine options come first; the program sees only its own arguments.\n"
         "  --drive X=PATH          mount a host directory or a FAT disk image as drive X:\n"
         "                          (repeatable; with none, C: is the current directory)\n"
         "  --drive A=ONE.IMG,TWO.IMG  a removable drive with several media\n"
         "  --fault X:readonly      drive X: is write-protected\n"
         "  --fault X:notready      drive X: has no medium\n"
         "  --fault X:badsector=FIRST-LAST  those sectors of X: cannot be read\n"
         "  --fault LPT1:paper|offline[=N]  the printer is out of paper or off line (after N\n"
         "                          characters); the printer key or PrinterReady puts it right\n"
         "  --mono                  monochrome adapter (video mode 7)\n"
         "  --video-mode N          start in BIOS video mode N (0 to 19)\n"
         "  --dos M.mm              DOS version reported (default 5.00)\n"
         "  --memory KB             conventional memory, 40 to 640 (default 640)\n"
         "  --clock \"YYYY-MM-DD HH:MM:SS\"  start the clock there\n"
         "  --floppies N            diskette drives in the equipment list\n"
         "  --printer FILE|'|CMD'   LPT1 appends to FILE or pipes to CMD\n"
         "  --start X:\\DIR          start with DOS's current drive and directory there\n"
         "  --keys FILE|-           run headless from a key script\n"
         "  --dump FILE             headless: write the final screen as text\n"
         "  --dump-attrs FILE       headless: write the final attributes as hex\n"
         "  --tones FILE            headless: write the speaker's tones, one 'HZ MS' a line\n"
         "  --version               the version of this build\n"
         "  --help                  this text\n";
}

}  // namespace pc
