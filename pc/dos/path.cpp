#include "pc/dos/path.h"

#include <cstring>
#include <string_view>

namespace pc {

namespace {

constexpr char kBlank = ' ';
constexpr char kDot = '.';
constexpr size_t kComponentSize = size_t(kBaseNameSize) + 1 + size_t(kExtensionSize);  // "NAME.EXT"
// 29h: what ends a name or an extension, and what is skipped before a name with mode 01h.
constexpr const char* kFcbTerminators = ".\"/\\[]:|<>+=;,";
constexpr const char* kFcbSeparators = ":.;,=+";
constexpr uint8_t kParseNoWildcards = 0x00;
constexpr uint8_t kParseWildcards = 0x01;
constexpr uint8_t kParseBadDrive = 0xFF;

bool is_separator(char c) {
  return c == '\\' || c == '/';
}
char upper(char c) {
  return char(dos_upper(uint8_t(c)));
}
bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string_view without_trailing_blanks(std::string_view s) {
  while (!s.empty() && s.back() == kBlank) s.remove_suffix(1);
  return s;
}

// What each byte becomes in a resolved name: its upper case, or 0 for a byte DOS refuses in a
// name (wildcards aside), worked out once.
struct NameFolding {
  uint8_t to[256] = {};
};
const NameFolding& name_folding() {
  static const NameFolding folding = [] {
    NameFolding f;
    for (int c = 0; c < 256; ++c) {
      if (is_dos_name_char(uint8_t(c))) f.to[c] = dos_upper(uint8_t(c));
    }
    return f;
  }();
  return folding;
}

// One component of a path: "tvn     .exe" -> "TVN.EXE". False when DOS refuses it. Every
// character is judged, also those that the cut to 8 + 3 drops.
bool normalise_component(std::string_view token, bool allow_wildcards, char (&name)[kComponentSize],
                         size_t& size) {
  const size_t dot = token.find(kDot);
  const std::string_view base = without_trailing_blanks(token.substr(0, dot));
  const std::string_view ext = without_trailing_blanks(
      dot == std::string_view::npos ? std::string_view() : token.substr(dot + 1));
  if (ext.find(kDot) != std::string_view::npos) return false;
  if (base.empty()) return false;
  size_t n = 0;
  const NameFolding& folding = name_folding();
  const auto take = [&](std::string_view part, size_t kept) {
    for (size_t i = 0; i < part.size(); ++i) {
      char c = part[i];
      if (c == kAnyChar || c == kAnyRest) {
        if (!allow_wildcards) return false;
      } else if (const uint8_t folded = folding.to[uint8_t(c)]; folded != 0) {
        c = char(folded);
      } else {
        return false;
      }
      if (i < kept) name[n++] = c;
    }
    return true;
  };
  if (!take(base, size_t(kBaseNameSize))) return false;
  if (!ext.empty()) {
    name[n++] = kDot;
    if (!take(ext, size_t(kExtensionSize))) return false;
  }
  size = n;
  return true;
}

// The components of a path being resolved, written over those a resolved path held before so
// that their buffer capacity is used again (a name of 8 + 3 characters needs no heap of its own).
class Components {
 public:
  explicit Components(DosPath& path) : path_(path) {}
  void push(std::string_view name) {
    if (used_ < path_.size()) {
      path_[used_].assign(name);
    } else {
      path_.emplace_back(name);
    }
    ++used_;
  }
  void pop() {
    if (used_ > 0) --used_;
  }
  // The length of the path as DOS writes it, its names joined by separators.
  size_t joined_length() const {
    size_t length = used_ == 0 ? 0 : used_ - 1;
    for (size_t i = 0; i < used_; ++i) length += path_[i].size();
    return length;
  }
  void finish() { path_.resize(used_); }

 private:
  DosPath& path_;
  size_t used_ = 0;
};

void split_current(std::string_view current, Components& out) {
  size_t start = 0;
  while (start < current.size()) {
    size_t end = current.find(kDosSeparator, start);
    if (end == std::string_view::npos) end = current.size();
    if (end > start) out.push(current.substr(start, end - start));
    start = end + 1;
  }
}

bool is_fcb_terminator(char c) {
  return uint8_t(c) <= uint8_t(kBlank) || strchr(kFcbTerminators, c) != nullptr;
}

// 29h: takes a name or extension field from text; true when any character was given.
bool parse_fcb_field(const char*& p, uint8_t* field, int width) {
  if (is_fcb_terminator(*p)) return false;
  memset(field, kBlank, size_t(width));
  int i = 0;
  while (!is_fcb_terminator(*p)) {
    if (*p == kAnyRest) {
      while (i < width) field[i++] = uint8_t(kAnyChar);
    } else if (i < width) {
      field[i++] = uint8_t(upper(*p));
    }
    ++p;
  }
  return true;
}

}  // namespace

uint16_t normalise_path(const char* path, const PathEnvironment& env, bool allow_wildcards,
                        ResolvedPath& out) {
  if (path == nullptr || *path == '\0') return err::kPathNotFound;
  const char* p = path;
  int drive = env.current_drive;
  if (p[0] != '\0' && p[1] == ':') {
    if (!is_letter(p[0])) return err::kInvalidDrive;
    drive = upper(p[0]) - 'A';
    p += 2;
  }
  if (drive < 0 || drive >= kDriveCount || !env.mounted(drive)) return err::kInvalidDrive;

  // Written straight into out.path: a caller that resolves into the same ResolvedPath again
  // needs no new buffer capacity for it. On an error out.path holds nothing of use.
  Components comps(out.path);
  if (is_separator(*p)) {
    ++p;
  } else {
    split_current(env.current_directory(drive), comps);
  }
  // An empty name ("\\" inside a path) is refused before any name is judged.
  for (const char* q = p; *q != '\0'; ++q) {
    if (is_separator(*q) && (q == p || is_separator(q[-1]))) return err::kPathNotFound;
  }
  char name[kComponentSize];
  while (*p != '\0') {
    const char* end = p;
    while (*end != '\0' && !is_separator(*end)) ++end;
    const std::string_view token = without_trailing_blanks(std::string_view(p, size_t(end - p)));
    p = *end == '\0' ? end : end + 1;
    const bool final = *p == '\0';
    if (token == ".") continue;
    if (token == "..") {
      comps.pop();
      continue;
    }
    size_t size = 0;
    if (!normalise_component(token, allow_wildcards && final, name, size)) {
      return final ? err::kFileNotFound : err::kPathNotFound;
    }
    comps.push(std::string_view(name, size));
  }
  if (comps.joined_length() > size_t(kMaxPathAfterRoot)) return err::kPathNotFound;
  comps.finish();
  out.drive = drive;
  return err::kNone;
}

bool search_admits(uint8_t search, uint8_t entry) {
  if (search == attr::kVolume) return (entry & attr::kVolume) != 0;
  if (entry & attr::kVolume) return false;
  constexpr uint8_t kAskedFor = attr::kHidden | attr::kSystem | attr::kDirectory;
  return (entry & kAskedFor & ~search) == 0;
}

uint8_t parse_fcb_name(const char* text, uint8_t mode, uint8_t fcb[fcb::kSize],
                       const std::function<bool(int)>& drive_exists, int& used) {
  const char* p = text;
  auto skip_blanks = [&p] {
    while (*p == kBlank || *p == '\t') ++p;
  };
  skip_blanks();
  if (mode & fcb::kParseSkipSeparators) {
    while (*p != '\0' && strchr(kFcbSeparators, *p) != nullptr) {
      ++p;
      skip_blanks();
    }
  }
  bool bad_drive = false;
  if (is_letter(p[0]) && p[1] == ':') {
    const int drive = upper(p[0]) - 'A' + 1;
    fcb[fcb::kDrive] = uint8_t(drive);
    bad_drive = !drive_exists(drive);
    p += 2;
  } else if (!(mode & fcb::kParseKeepDrive)) {
    fcb[fcb::kDrive] = 0;
  }
  if (!parse_fcb_field(p, fcb + fcb::kName, kBaseNameSize) && !(mode & fcb::kParseKeepName)) {
    memset(fcb + fcb::kName, kBlank, kBaseNameSize);
  }
  if (*p == kDot) {
    ++p;
    memset(fcb + fcb::kExtension, kBlank, kExtensionSize);
    parse_fcb_field(p, fcb + fcb::kExtension, kExtensionSize);
  } else if (!(mode & fcb::kParseKeepExtension)) {
    memset(fcb + fcb::kExtension, kBlank, kExtensionSize);
  }
  used = int(p - text);
  if (bad_drive) return kParseBadDrive;
  return has_wildcards(reinterpret_cast<const char*>(fcb + fcb::kName)) ? kParseWildcards
                                                                        : kParseNoWildcards;
}

}  // namespace pc
