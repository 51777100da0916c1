/*
 * Holds the machine's command-line options in one table and does everything with them from there.
 * A row gives an option's name, its short letter, whether it takes a value, its help forms, the
 * function that parses it and, where a child machine inherits it, the function that writes it out
 * again. parse_options finds the row for each word and lets its parser fill Options or set the
 * error; options_help, options_man_page and child_arguments walk the same rows. Each writer has to
 * produce text that its parser reads back as the same setting.
 */
#include "pc/base/options.h"

#include <sys/stat.h>

#include <cctype>
#include <charconv>
#include <cstring>

#include "pc/base/dos_time.h"

namespace pc {

namespace {

// The error message of --memory is built from these limits, but the help text in kMemoryForms
// spells them out, so a change has to be made there too.
constexpr int kMinMemoryKb = 40;   // DOS itself takes the first 36 KB
constexpr int kMaxMemoryKb = 640;  // conventional memory ends at A000h
// The limit is also written out in the error message of parse_floppies and in kFloppiesForms.
constexpr int kMaxFloppies = 4;

bool parse_int(std::string_view s, int& out) {
  if (s.empty()) return false;
  // from_chars takes a minus sign but no blank and no "+". It stops at the first character that is
  // no digit, so the end has to be compared: "12x" reads 12 and is still refused.
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

bool parse_u32(std::string_view s, uint32_t& out) {
  if (s.empty()) return false;
  // With an unsigned type from_chars refuses a minus sign as well.
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// "YYYY-MM-DD HH:MM:SS" (or with a T between) as local seconds since 1970.
bool parse_clock(std::string_view s, int64_t& out) {
  // The length comes first: it makes every index and substring below lie inside the text.
  if (s.size() != 19 || s[4] != '-' || s[7] != '-' || (s[10] != ' ' && s[10] != 'T') ||
      s[13] != ':' || s[16] != ':')
    return false;
  int y, mo, d, h, mi, se;
  if (!parse_int(s.substr(0, 4), y) || !parse_int(s.substr(5, 2), mo) ||
      !parse_int(s.substr(8, 2), d) || !parse_int(s.substr(11, 2), h) ||
      !parse_int(s.substr(14, 2), mi) || !parse_int(s.substr(17, 2), se))
    return false;
  // February has 29 days here; the leap year test further down takes the 29th away again in other
  // years.
  static const int kDaysInMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1980 || y > 2107 || mo < 1 || mo > 12 || d < 1 || d > kDaysInMonth[mo - 1] || h > 23 ||
      mi > 59 || se > 59)
    return false;
  // 2100 lies in the accepted range and divides by 100 but not by 400, so 2100-02-29 is refused
  // while 2000-02-29 is taken.
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (mo == 2 && d == 29 && !leap) return false;
  // days_from_civil gives 64 bits, so the product cannot overflow. 1980-01-01 00:00:00 is day
  // 3652, which gives 315532800.
  out = days_from_civil(y, unsigned(mo), unsigned(d)) * 86400 + h * 3600 + mi * 60 + se;
  return true;
}

// "M.mm" as major and minor ("3.30", "1.0", "5").
bool parse_dos_version(std::string_view s, uint8_t& major, uint8_t& minor) {
  const size_t dot = s.find('.');
  // mi stays 0 without a dot, so "5" is 5.00. The digits after the dot count by their number:
  // "3.3" gives 30, "3.03" gives 3. A dot with nothing behind it is refused. The caller's major
  // and minor are written only when the whole text is good.
  int ma = 0, mi = 0;
  if (!parse_int(s.substr(0, dot), ma) || ma < 1 || ma > 9) return false;
  if (dot != std::string_view::npos) {
    std::string_view m = s.substr(dot + 1);
    if (m.empty() || m.size() > 2 || !parse_int(m, mi)) return false;
    if (m.size() == 1) mi *= 10;  // "3.3" is 3.30
  }
  major = uint8_t(ma);
  minor = uint8_t(mi);
  return true;
}

bool parse_drive(std::string_view v, Options& o, std::string& error) {
  // The shortest value is a letter, "=" and one character of path. isalpha and toupper need the
  // cast, because a negative char is outside their domain.
  if (v.size() < 3 || v[1] != '=' || !std::isalpha(static_cast<unsigned char>(v[0]))) {
    error = "--drive wants X=PATH, got '" + std::string(v) + "'";
    return false;
  }
  DriveOption d;
  d.letter = char(std::toupper(static_cast<unsigned char>(v[0])));
  // The letter is compared in upper case, so "c=" after "C=" counts as the same drive.
  for (const DriveOption& other : o.drives) {
    if (other.letter == d.letter) {
      error = std::string("drive ") + d.letter + ": is given twice";
      return false;
    }
  }
  std::string_view rest = v.substr(2);
  while (true) {
    // Each comma ends a path, so a path that contains one cannot be given. A comma at the end
    // leaves an empty path, which the next test refuses.
    const size_t comma = rest.find(',');
    std::string path(rest.substr(0, comma));
    struct stat st {};
    // stat follows symbolic links, so a link to a directory or to an image counts as what it
    // points to.
    if (path.empty() || stat(path.c_str(), &st) != 0) {
      error = std::string("drive ") + d.letter + ": '" + path + "' does not exist";
      return false;
    }
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) {
      error = std::string("drive ") + d.letter + ": '" + path +
              "' is neither a directory nor a disk image";
      return false;
    }
    // The comma catches a directory with more paths after it, the paths collected so far one that
    // comes after an image.
    if (S_ISDIR(st.st_mode) && (comma != std::string_view::npos || !d.paths.empty())) {
      error = std::string("drive ") + d.letter + ": only disk images can be given several at once";
      return false;
    }
    d.paths.push_back(path);
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  // The drive is added only after all its paths have passed; a refused one leaves o.drives as it
  // was. The paths keep the order in which they were given.
  o.drives.push_back(std::move(d));
  return true;
}

bool parse_fault(std::string_view v, Options& o, std::string& error) {
  const size_t colon = v.find(':');
  FaultOption f;
  if (colon == std::string_view::npos) {
    error = "--fault wants X:KIND, got '" + std::string(v) + "'";
    return false;
  }
  std::string target(v.substr(0, colon));
  // Only the target is folded to upper case, so "lpt1:paper" works while "A:READONLY" is an
  // unknown kind.
  for (char& c : target) c = char(std::toupper(static_cast<unsigned char>(c)));
  std::string_view kind = v.substr(colon + 1);
  const bool is_drive = target.size() == 1 && target[0] >= 'A' && target[0] <= 'Z';
  if (is_drive && (kind == "readonly" || kind == "notready")) {
    f.kind = std::string(kind);
  } else if (is_drive && kind.substr(0, 10) == "badsector=") {
    std::string_view range = kind.substr(10);
    const size_t dash = range.find('-');
    f.kind = "badsector";
    if (!parse_u32(range.substr(0, dash), f.first)) {
      error = "--fault badsector wants FIRST-LAST, got '" + std::string(range) + "'";
      return false;
    }
    // A single number stands for a range of one sector: "7" gives 7 to 7, "10-20" gives 10 to 20,
    // and "20-10" is refused.
    f.last = f.first;
    if (dash != std::string_view::npos &&
        (!parse_u32(range.substr(dash + 1), f.last) || f.last < f.first)) {
      error = "--fault badsector wants FIRST-LAST, got '" + std::string(range) + "'";
      return false;
    }
  } else if (is_drive && kind.substr(0, 5) == "kill=") {
    // X:kill=N: the process is killed at its Nth write to the image.
    f.kind = "kill";
    // Writes are counted from 1, so a count of 0 could never be reached and is refused.
    if (!parse_u32(kind.substr(5), f.first) || f.first == 0) {
      error =
          "--fault kill wants a count of writes from 1, got '" + std::string(kind.substr(5)) + "'";
      return false;
    }
  } else if (target == "LPT1" && (kind.substr(0, kind.find('=')) == "paper" ||
                                  kind.substr(0, kind.find('=')) == "offline")) {
    // LPT1:paper=N: the paper runs out after N characters.
    const size_t equals = kind.find('=');
    // The kind is kept without its count: "paper=100" is stored as "paper" with 100 in first.
    // "paper=" with nothing after it is an error, plain "paper" is not.
    f.kind = std::string(kind.substr(0, equals));
    if (equals != std::string_view::npos && !parse_u32(kind.substr(equals + 1), f.first)) {
      error = "--fault LPT1:" + f.kind + "=N wants a count of characters, got '" +
              std::string(kind.substr(equals + 1)) + "'";
      return false;
    }
  } else {
    // Kinds of the other sort of target end up here too, such as "LPT1:readonly" or "A:paper".
    error = "unknown fault '" + std::string(v) +
            "' (X:readonly, X:notready, X:badsector=FIRST-LAST, X:kill=N, LPT1:paper[=N], "
            "LPT1:offline[=N])";
    return false;
  }
  f.target = target;
  // Faults add up in the order given; one drive may have several, and repeats are not looked for.
  o.faults.push_back(f);
  return true;
}

bool parse_video_mode(std::string_view v, Options& o, std::string& error) {
  int m;
  // 13h is the 19 of the message. m is read only after parse_int has set it.
  if (!parse_int(v, m) || m < 0 || m > 0x13) {
    error = "--video-mode wants a BIOS video mode 0 to 19, got '" + std::string(v) + "'";
    return false;
  }
  o.video_mode = m;
  return true;
}

bool parse_dos(std::string_view v, Options& o, std::string& error) {
  if (!parse_dos_version(v, o.dos_major, o.dos_minor)) {
    error = "--dos wants a version such as 3.30, got '" + std::string(v) + "'";
    return false;
  }
  return true;
}

bool parse_memory(std::string_view v, Options& o, std::string& error) {
  if (!parse_int(v, o.memory_kb) || o.memory_kb < kMinMemoryKb || o.memory_kb > kMaxMemoryKb) {
    error = "--memory wants kilobytes from " + std::to_string(kMinMemoryKb) + " to " +
            std::to_string(kMaxMemoryKb) + ", got '" + std::string(v) + "'";
    return false;
  }
  return true;
}

bool parse_clock_option(std::string_view v, Options& o, std::string& error) {
  int64_t t;
  if (!parse_clock(v, t)) {
    error =
        "--clock wants \"YYYY-MM-DD HH:MM:SS\" between 1980 and 2107, got '" + std::string(v) + "'";
    return false;
  }
  o.clock = t;
  return true;
}

bool parse_floppies(std::string_view v, Options& o, std::string& error) {
  int n;
  if (!parse_int(v, n) || n < 0 || n > kMaxFloppies) {
    error = "--floppies wants 0 to 4, got '" + std::string(v) + "'";
    return false;
  }
  // 0 is a choice of its own and differs from no --floppies at all; floppies_for_child hands it
  // on.
  o.floppies = n;
  return true;
}

bool parse_start(std::string_view v, Options& o, std::string& error) {
  // Only the letter and the colon are checked here. A --drive may still follow on the command
  // line, so whether the drive is mounted cannot be known yet.
  const bool letter = v.size() >= 2 && std::isalpha(static_cast<unsigned char>(v[0]));
  if (!letter || v[1] != ':') {
    error = "--start wants a drive and directory such as A:\\, got '" + std::string(v) + "'";
    return false;
  }
  o.start = std::string(v);
  return true;
}

bool parse_printer(std::string_view v, Options& o, std::string& error) {
  // A bar alone would be a pipe to no command. Otherwise the text is kept whole, with its leading
  // bar, which is what tells a command from a file.
  if (v.empty() || v == "|") {
    error = "--printer wants FILE or '|COMMAND'";
    return false;
  }
  o.printer = std::string(v);
  return true;
}

// An option that only names a file keeps it in the member given.
template <std::optional<std::string> Options::*member>
bool parse_file(std::string_view v, Options& o, std::string&) {
  // The member is a template argument, so each row of the table can point at a plain function.
  // When the option is repeated, the last one counts.
  o.*member = std::string(v);
  return true;
}

// Takes the same arguments as the other parsers so that it fits the table; value and error go
// unused. --help and --version only set their flags here, so an error in a later option is still
// reported.
template <bool Options::*member>
bool parse_flag(std::string_view, Options& o, std::string&) {
  o.*member = true;
  return true;
}

// Read in both directions: parse_map_files goes from word to mode, map_files_for_child from mode
// to word.
constexpr struct {
  MapFiles mode;
  const char* name;
} kMapFilesNames[] = {
    {MapFiles::kStateDirectory, "state"}, {MapFiles::kRoot, "root"}, {MapFiles::kOff, "off"}};

bool parse_map_files_option(std::string_view v, Options& o, std::string& error) {
  if (parse_map_files(v, o.map_files)) return true;
  error = "--map-files wants state, root or off, got '" + std::string(v) + "'";
  return false;
}

// A child keeps its map files where its parent does.
std::vector<std::string> map_files_for_child(const Options& o) {
  // The default is written out like the other modes.
  for (const auto& n : kMapFilesNames)
    if (n.mode == o.map_files) return {n.name};
  return {};
}

std::string two_digits(int n) {
  // Takes the last two digits of a number that is not negative: 7 gives "07". The 0 at the end
  // closes the C string that the result is made from.
  const char digits[] = {char('0' + n / 10 % 10), char('0' + n % 10), 0};
  return digits;
}

// Undoes parse_drive: drive A with two images becomes "A=ONE.IMG,TWO.IMG". The paths go out as
// they are stored, so a relative one depends on the child's working directory.
std::vector<std::string> drives_for_child(const Options& o) {
  std::vector<std::string> values;
  for (const DriveOption& d : o.drives) {
    std::string value = std::string(1, d.letter) + "=";
    for (size_t i = 0; i < d.paths.size(); ++i) {
      if (i) value.push_back(',');
      value += d.paths[i];
    }
    values.push_back(value);
  }
  return values;
}

std::vector<std::string> faults_for_child(const Options& o) {
  std::vector<std::string> values;
  for (const FaultOption& f : o.faults) {
    // The kill is the process's own: a child counts no writes towards it.
    if (f.kind == "kill") continue;
    std::string value = f.target + ":" + f.kind;
    // Both ends are always written, so a fault given as "7" goes on as "7-7", which reads back the
    // same.
    if (f.kind == "badsector") {
      value += "=" + std::to_string(f.first) + "-" + std::to_string(f.last);
    } else if (f.first) {
      value += "=" + std::to_string(f.first);  // LPT1:paper=N, LPT1:offline=N
    }
    values.push_back(value);
  }
  return values;
}

std::vector<std::string> dos_for_child(const Options& o) {
  // The minor version needs both digits: 3.03 written as "3.3" would be read back as 3.30.
  return {std::to_string(o.dos_major) + "." + two_digits(o.dos_minor)};
}

std::vector<std::string> floppies_for_child(const Options& o) {
  // An option that was not given yields no value, and so child_arguments leaves it out altogether.
  if (!o.floppies) return {};
  return {std::to_string(*o.floppies)};
}

std::vector<std::string> printer_for_child(const Options& o) {
  if (!o.printer) return {};
  return {*o.printer};
}

std::vector<std::string> clock_for_child(const Options& o) {
  if (!o.clock) return {};
  // Gives the 19 characters that parse_clock insists on: 315532800 becomes "1980-01-01 00:00:00".
  // The year has four digits because parse_clock lets only 1980 to 2107 through.
  const DosDateTime t = split_local(*o.clock);
  return {std::to_string(t.year) + "-" + two_digits(t.month) + "-" + two_digits(t.day) + " " +
          two_digits(t.hour) + ":" + two_digits(t.minute) + ":" + two_digits(t.second)};
}

// Each form becomes an entry of its own in the help and in the man page. The texts serve both, so
// they are plain text without roff escapes and without a full stop at the end, which
// options_man_page adds. A text must not begin with a dot or an apostrophe, because it starts a
// line there and roff would take it for a request.
constexpr OptionForm kDriveForms[] = {
    {"X=PATH",
     "mount a host directory or a FAT12/FAT16 disk image (raw volume or MBR disk) as drive X: "
     "(repeatable; with no --drive, C: is the current directory)"},
    {"A=ONE.IMG,TWO.IMG",
     "a removable drive with several media; the disk-change key moves to "
     "the next"},
};
constexpr OptionForm kFaultForms[] = {
    {"X:readonly", "the disk image of drive X: is write-protected"},
    {"X:notready", "drive X: has no medium"},
    {"X:badsector=FIRST-LAST", "those sectors of drive X: cannot be read"},
    {"X:kill=N",
     "the process is killed (SIGKILL) at its Nth write to the disk image of drive X:, before "
     "the write (for tests of what a kill leaves)"},
    {"LPT1:paper[=N]",
     "the printer is out of paper (after N characters); the printer key or "
     "the key script's PrinterReady puts it right"},
    {"LPT1:offline[=N]", "the printer is off line (after N characters)"},
};
// An empty value makes the label the bare option name.
constexpr OptionForm kMonoForms[] = {{"", "monochrome adapter (video mode 7, screen at B000h)"}};
constexpr OptionForm kVideoModeForms[] = {{"N", "start in BIOS video mode N (0 to 19)"}};
constexpr OptionForm kDosForms[] = {
    {"M.mm", "the DOS version reported (default 5.00; --dos 1.0 for the version check)"}};
constexpr OptionForm kMemoryForms[] = {{"KB", "conventional memory, 40 to 640 KB (default 640)"}};
constexpr OptionForm kClockForms[] = {{"\"YYYY-MM-DD HH:MM:SS\"", "start the clock there"}};
constexpr OptionForm kFloppiesForms[] = {
    {"N",
     "diskette drives in the BIOS equipment list, 0 to 4 (default: those of A: and B: "
     "that are mounted)"}};
constexpr OptionForm kPrinterForms[] = {
    {"FILE", "LPT1 appends to FILE (without --printer, LPT1 has nothing attached)"},
    {"'|COMMAND'", "LPT1 pipes to COMMAND, run by /bin/sh (--printer '|lp')"},
};
constexpr OptionForm kStartForms[] = {
    {"X:\\DIR",
     "start with DOS's current drive and directory there (--start 'A:\\' for the "
     "diskette); a drive that is not mounted or a directory that does not exist is "
     "refused"}};
constexpr OptionForm kMapFilesForms[] = {
    {"state",
     "keep each drive's map file (TVN's TNET.LOG, TARVO.LOG) in the user's state directory, "
     "$XDG_STATE_HOME/tvn/maps (else ~/.local/state/tvn/maps): the default"},
    {"root", "keep the map files in the roots of the drives"},
    {"off", "keep no map files ($TVN_MAP_FILES gives the choice where --map-files does not)"},
};
constexpr OptionForm kKeysForms[] = {
    {"FILE",
     "headless: read a key script from FILE (- for standard input) instead of the "
     "terminal"}};
constexpr OptionForm kDumpForms[] = {
    {"FILE", "headless: write the final screen to FILE as 25 lines of UTF-8 text"}};
constexpr OptionForm kDumpAttrsForms[] = {
    {"FILE", "headless: write the final screen's attributes to FILE as hex"}};
constexpr OptionForm kTonesForms[] = {
    {"FILE", "headless: write the speaker's tones of the run to FILE, one 'HZ MS' line each"}};
constexpr OptionForm kVersionForms[] = {{"", "print the version of this build and exit"}};
constexpr OptionForm kHelpForms[] = {{"", "print this help and exit"}};

constexpr OptionValue kNone = OptionValue::none;
constexpr OptionValue kValue = OptionValue::required;

// A child machine (a program of this machine that another one starts through EXEC) shares its
// parent's memory, screen and key script: it takes the drives, faults, DOS version, diskettes,
// printer, clock and map-file setting, nothing of the screen, the memory size, the headless files
// or the start.
const MachineOption kMachineOptions[] = {
    {"drive", 0, kValue, kDriveForms, parse_drive, drives_for_child},
    {"fault", 0, kValue, kFaultForms, parse_fault, faults_for_child},
    {"mono", 0, kNone, kMonoForms, parse_flag<&Options::mono>, nullptr},
    {"video-mode", 0, kValue, kVideoModeForms, parse_video_mode, nullptr},
    {"dos", 0, kValue, kDosForms, parse_dos, dos_for_child},
    {"memory", 0, kValue, kMemoryForms, parse_memory, nullptr},
    {"clock", 0, kValue, kClockForms, parse_clock_option, clock_for_child},
    {"floppies", 0, kValue, kFloppiesForms, parse_floppies, floppies_for_child},
    {"printer", 0, kValue, kPrinterForms, parse_printer, printer_for_child},
    {"start", 0, kValue, kStartForms, parse_start, nullptr},
    {"map-files", 0, kValue, kMapFilesForms, parse_map_files_option, map_files_for_child},
    {"keys", 0, kValue, kKeysForms, parse_file<&Options::keys>, nullptr},
    {"dump", 0, kValue, kDumpForms, parse_file<&Options::dump>, nullptr},
    {"dump-attrs", 0, kValue, kDumpAttrsForms, parse_file<&Options::dump_attrs>, nullptr},
    {"tones", 0, kValue, kTonesForms, parse_file<&Options::tones>, nullptr},
    {"version", 'V', kNone, kVersionForms, parse_flag<&Options::version>, nullptr},
    {"help", 'h', kNone, kHelpForms, parse_flag<&Options::help>, nullptr},
};

// Names have to match in full, with no abbreviations. The pointer leads into the constant table
// and stays valid for the whole run.
const MachineOption* find_option(std::string_view name) {
  for (const MachineOption& m : kMachineOptions)
    if (m.name == name) return &m;
  return nullptr;
}

// A 0 in the table means that the option has no short letter; testing it first keeps such rows
// from ever matching.
const MachineOption* find_short_option(char c) {
  for (const MachineOption& m : kMachineOptions)
    if (m.short_name && m.short_name == c) return &m;
  return nullptr;
}

// "-h, --help" or "--drive X=PATH".
std::string option_label(const MachineOption& m, const OptionForm& f) {
  // Appended piece by piece: GCC 12 warns wrongly (-Wrestrict) on a sum of short strings.
  std::string s;
  if (m.short_name) {
    s += '-';
    s += m.short_name;
    s += ", ";
  }
  s += "--";
  s += m.name;
  if (!f.value.empty()) {
    s += ' ';
    s += f.value;
  }
  return s;
}

// Text wrapped at blanks into lines of at most `width` characters.
std::vector<std::string> wrap(std::string_view text, size_t width) {
  std::vector<std::string> lines;
  std::string line;
  while (!text.empty()) {
    const size_t blank = text.find(' ');
    const std::string_view word = text.substr(0, blank);
    // The 1 is the blank between the words. At width 10, "print this help" gives "print this",
    // exactly 10 long, and then "help". A word longer than the width gets a line of its own and is
    // not cut.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line.push_back(' ');
    line += word;
    text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Text for roff: a backslash as \e, a minus sign as \- (in running text only the dashes of an
// option name, "--").
std::string roff(std::string_view text, bool minus_signs) {
  std::string s;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Looking at both neighbours marks each dash of a pair, so "--drive" becomes "\-\-drive" while
    // the hyphen of "write-protected" stays as it is.
    const bool dashes = (i + 1 < text.size() && text[i + 1] == '-') || (i && text[i - 1] == '-');
    if (c == '\\') {
      // A bare backslash would start a roff escape; "X:\DIR" has to go out as "X:\eDIR".
      s += "\\e";
    } else if (c == '-' && (minus_signs || dashes)) {
      s += "\\-";
    } else {
      s.push_back(c);
    }
  }
  return s;
}

}  // namespace

bool parse_map_files(std::string_view value, MapFiles& out) {
  for (const auto& m : kMapFilesNames) {
    // The word has to match exactly, case included. out is left alone when nothing matches.
    if (value == m.name) {
      out = m.mode;
      return true;
    }
  }
  return false;
}

std::span<const MachineOption> machine_options() {
  return kMachineOptions;
}

bool parse_options(int argc, char** argv, Options& o, std::string& error) {
  // Declared outside the loop because the last loop goes on from where the options end. argv[0],
  // the program's own name, is skipped.
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view a = argv[i];
    // The "--" itself is dropped, and what follows belongs to the program even when it looks like
    // an option.
    if (a == "--") {
      ++i;
      break;
    }
    const MachineOption* option = nullptr;
    std::string shown;  // the option as the user gave it, for messages
    std::string_view value;
    // Kept apart from value, because "--keys=" does give a value, an empty one, and must not take
    // the next word.
    bool has_value = false;
    if (a.substr(0, 2) == "--") {
      std::string_view name = a.substr(2);
      // Only the first "=" splits: "--drive=C=/dos" is the option "drive" with the value "C=/dos".
      if (const size_t eq = name.find('='); eq != std::string_view::npos) {
        value = name.substr(eq + 1);
        name = name.substr(0, eq);
        has_value = true;
      }
      shown = "--" + std::string(name);
      option = find_option(name);
      // An unknown word with two dashes is an error, unlike an unknown short one such as "-x",
      // which starts the program's arguments.
      if (!option) {
        error = "unknown option " + shown + " (see --help)";
        return false;
      }
    } else if (a.size() == 2 && a[0] == '-' && find_short_option(a[1])) {
      // A short option the machine knows; any other word starts the program's arguments.
      option = find_short_option(a[1]);
      shown = std::string(a);
    } else {
      // Letters cannot be joined: "-hV" is not two characters long and ends up here, as does a
      // lone "-".
      break;
    }
    if (option->value == OptionValue::none && has_value) {
      error = shown + " takes no value";
      return false;
    }
    if (option->value == OptionValue::required && !has_value) {
      if (i + 1 >= argc) {
        error = shown + " needs a value";
        return false;
      }
      // The next word is taken whatever it looks like, which is how "--keys -" gets its dash.
      value = argv[++i];
    }
    // Parsers run in the order of the command line and write into o directly, so after an error o
    // already holds the options before it.
    if (!option->parse(value, o, error)) return false;
  }
  for (; i < argc; ++i) o.program_args.emplace_back(argv[i]);
  return true;
}

std::string options_help() {
  constexpr size_t kHelpColumn = 26;
  constexpr size_t kWidth = 79;
  std::string s;
  for (const MachineOption& m : kMachineOptions) {
    for (const OptionForm& f : m.forms) {
      // A long label puts its help on the lines below.
      std::string line = "  " + option_label(m, f);
      // A label needs two blanks before the help column, so with its indent it may be 24
      // characters long. "--drive X=PATH" takes 16 and shares its line with the help; "--fault
      // X:badsector=FIRST-LAST" takes 32 and stands alone.
      if (line.size() + 2 > kHelpColumn) {
        s += line + "\n";
        line.clear();
      }
      line.resize(kHelpColumn, ' ');
      // The label is written together with the first line of help, so a form with an empty help
      // text would lose a short label.
      for (const std::string& words : wrap(f.help, kWidth - kHelpColumn)) {
        s += line + words + "\n";
        line.assign(kHelpColumn, ' ');
      }
    }
  }
  return s;
}

std::string options_man_page() {
  std::string s;
  for (const MachineOption& m : kMachineOptions) {
    for (const OptionForm& f : m.forms) {
      // .TP takes the next line as the tag and the text after it as the indented paragraph. The
      // whole label therefore has to stay on one line, and the line break comes only after the
      // value.
      s += ".TP\n";
      if (m.short_name) {
        s += "\\fB\\-";
        s += m.short_name;
        s += "\\fR, ";
      }
      s += "\\fB\\-\\-";
      s += roff(m.name, true);
      s += "\\fR";
      if (!f.value.empty()) {
        s += " \\fI";
        s += roff(f.value, true);
        s += "\\fR";
      }
      s += '\n';
      // In the help only double dashes are escaped, in names and values every one.
      s += roff(f.help, false);
      s += ".\n";
    }
  }
  return s;
}

std::vector<std::string> child_arguments(const Options& o) {
  std::vector<std::string> args;
  for (const MachineOption& m : kMachineOptions) {
    // Options without a writer stay with the parent.
    if (!m.for_child) continue;
    for (const std::string& v : m.for_child(o)) {
      // Name and value are separate elements, so the value needs no quoting and may hold blanks.
      // An option that comes several times, such as --drive, repeats its name for each value. The
      // program and its own arguments are not part of the list.
      args.push_back("--" + std::string(m.name));
      if (m.value == OptionValue::required) args.push_back(v);
    }
  }
  return args;
}

}  // namespace pc
