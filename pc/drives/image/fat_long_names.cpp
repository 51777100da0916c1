/*
 * Translates between a host's UTF-8 file name and the ways a FAT directory can carry it: the plain
 * short name, two case flags in its entry, or a row of long-name entries holding UTF-16. For
 * writing, long_name_form() tries these in that order and LongNameForm::entries() lays the units
 * out on disk. For reading, read_long_name() checks and joins the entries, and carried_name()
 * turns the result, or failing that the case flags, back into UTF-8. A checksum of the short name
 * ties the long entries to it in both directions.
 */
#include "pc/drives/image/fat_long_names.h"

#include <cstring>
#include <string_view>

#include "pc/base/bytes.h"
#include "pc/base/cp437.h"

namespace pc {

namespace {

constexpr char16_t kNul = 0;
constexpr char32_t kFirstPrintable = 0x20;
constexpr char32_t kLastBmp = 0xFFFF;
constexpr char32_t kSurrogateBase = 0x10000;
constexpr char16_t kHighSurrogate = 0xD800, kLowSurrogate = 0xDC00;
constexpr char16_t kSurrogateEnd = 0xE000;
constexpr char32_t kSurrogateBits = 0x3FF;
constexpr int kSurrogateShift = 10;
constexpr char kRefused[] = "\\/:*?\"<>|";
constexpr int kBaseSize = 8;
constexpr uint8_t kBlank = ' ';

// Where the 13 characters of a long-name entry lie: 5, 6 and 2 words.
constexpr int kPieceStart[] = {long_entry::kFirst, long_entry::kSecond, long_entry::kThird};
constexpr int kPieceUnits[] = {5, 6, 2};

// Folds ASCII letters only; any other letter must match exactly.
char16_t fold(char16_t c) {
  return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}

// The name in UTF-16, or false when a long name cannot hold it.
bool to_units(const std::string& name, std::u16string& out) {
  out.clear();
  std::string_view rest(name);
  while (!rest.empty()) {
    char32_t c = 0;
    const int n = decode_utf8(rest, c);
    // Refusing a length of zero or less also keeps the loop moving forward.
    if (n <= 0 || c < kFirstPrintable || c == 0x7F) return false;
    // The test above has already refused zero, which strchr would find as the terminator of
    // kRefused.
    if (c < 0x80 && std::strchr(kRefused, int(c)) != nullptr) return false;
    if (c > kLastBmp) {
      // U+1F600 gives v = F600h, so the pair is D800h + 3Dh = D83Dh and DC00h + 200h = DE00h.
      const char32_t v = c - kSurrogateBase;
      out.push_back(char16_t(kHighSurrogate + (v >> kSurrogateShift)));
      out.push_back(char16_t(kLowSurrogate + (v & kSurrogateBits)));
    } else {
      if (c >= kHighSurrogate && c < kSurrogateEnd) return false;
      out.push_back(char16_t(c));
    }
    rest.remove_prefix(size_t(n));
  }
  // The limit counts UTF-16 units, so a character stored as a pair counts twice.
  if (out.empty() || out.size() > size_t(long_entry::kMaxUnits)) return false;
  if (out.back() == u' ' || out.back() == u'.') return false;
  return out != u"." && out != u"..";
}

// The short name in dotted form, each byte as it is stored ("README.TXT").
std::string dotted(const uint8_t* name) {
  std::string s;
  int base = kBaseSize;
  while (base > 0 && name[base - 1] == kBlank) --base;
  int ext = kFcbNameSize;
  while (ext > kBaseSize && name[ext - 1] == kBlank) --ext;
  s.assign(reinterpret_cast<const char*>(name), size_t(base));
  // A first byte equal to the deleted mark would free the entry, so the disk holds another value
  // for it, turned back here.
  if (!s.empty() && uint8_t(s[0]) == dirent::kE5Stand) s[0] = char(dirent::kDeleted);
  if (ext > kBaseSize) {
    s.push_back('.');
    s.append(reinterpret_cast<const char*>(name) + kBaseSize, size_t(ext - kBaseSize));
  }
  return s;
}

// The case flag of one part of a plain ASCII name that is the short name's part apart from
// case: 0 when the part has no small letters, `flag` when it has no capitals; false when it has
// both, or is not that part.
bool part_case(std::string_view part, std::string_view short_part, uint8_t flag, uint8_t& out) {
  if (part.size() != short_part.size()) return false;
  bool small = false, capital = false;
  for (size_t i = 0; i < part.size(); ++i) {
    const uint8_t c = uint8_t(part[i]);
    if (c >= 0x80 || ascii_upper(c) != uint8_t(short_part[i])) return false;
    small |= c >= 'a' && c <= 'z';
    capital |= c >= 'A' && c <= 'Z';
  }
  if (small && capital) return false;
  // The flag is added to what out holds, so that the calls for base and extension gather in one
  // byte.
  out = uint8_t(out | (small ? flag : 0));
  return true;
}

}  // namespace

uint8_t short_name_checksum(const uint8_t* name) {
  uint8_t sum = 0;
  // The sum is rotated right by one bit before each byte is added, modulo 256: after 41h, the byte
  // 42h gives A0h + 42h = E2h.
  for (int i = 0; i < kFcbNameSize; ++i) sum = uint8_t(((sum & 1) << 7) + (sum >> 1) + name[i]);
  return sum;
}

// For README.TXT, "readme.TXT" needs only the base flag, while "ReadMe.txt" mixes case within a
// part and needs entries. The kind keeps its initial value both for an exact match and for a name
// that to_units() refuses.
LongNameForm long_name_form(const std::string& name, const uint8_t short_name[kFcbNameSize]) {
  LongNameForm f;
  const std::string shown = dotted(short_name);
  std::string shown_utf8;
  for (const char c : shown) shown_utf8 += cp437_utf8(uint8_t(c));
  if (name == shown_utf8) return f;
  const size_t dot = name.find('.'), short_dot = shown.find('.');
  const std::string_view n(name), s(shown);
  uint8_t flags = 0;
  if ((dot == std::string::npos) == (short_dot == std::string::npos) &&
      part_case(n.substr(0, dot), s.substr(0, short_dot), dirent::kLowerBase, flags) &&
      (dot == std::string::npos ||
       part_case(n.substr(dot + 1), s.substr(short_dot + 1), dirent::kLowerExtension, flags))) {
    f.kind = LongNameForm::kCaseFlags;
    f.case_flags = flags;
    return f;
  }
  if (to_units(name, f.units)) f.kind = LongNameForm::kEntries;
  return f;
}

std::vector<LongEntry> LongNameForm::entries(const uint8_t* short_name) const {
  const size_t count = (units.size() + long_entry::kCharacters - 1) / long_entry::kCharacters;
  const uint8_t sum = short_name_checksum(short_name);
  std::vector<LongEntry> out(count);
  for (size_t part = 0; part < count; ++part) {
    // The entries lie in reverse, the name's first part last, next to the short entry. A name of
    // 20 units takes two: out[0] has ordinal 2 with the last mark, units 13 to 19, a terminator
    // and five pads.
    LongEntry& e = out[count - 1 - part];
    e.fill(0);
    e[0] = uint8_t((part + 1) | (part + 1 == count ? dirent::kLongLast : 0));
    e[dirent::kAttr] = dirent::kLongName;
    e[long_entry::kType] = 0;
    e[dirent::kLongChecksum] = sum;
    store16(e.data() + long_entry::kCluster, 0);
    size_t at = part * long_entry::kCharacters;
    for (int piece = 0; piece < 3; ++piece) {
      for (int k = 0; k < kPieceUnits[piece]; ++k, ++at) {
        // A name that fills its last entry exactly, such as one of 13 units, has no terminator.
        const uint16_t u = at < units.size()    ? uint16_t(units[at])
                           : at == units.size() ? uint16_t(kNul)
                                                : long_entry::kPad;
        store16(e.data() + kPieceStart[piece] + 2 * k, u);
      }
    }
  }
  return out;
}

// Walks back from the part nearest the short entry, expecting ordinals 1, 2, 3 and so on up to the
// one marked last. A gap, a deleted part or a checksum of another short name gives an empty
// result, never a partial name.
std::u16string read_long_name(const std::vector<LongEntry>& parts, const uint8_t* entry) {
  const uint8_t sum = short_name_checksum(entry + dirent::kName);
  std::u16string units;
  for (size_t k = 0; k < parts.size() && k < size_t(long_entry::kMaxParts); ++k) {
    const LongEntry& e = parts[parts.size() - 1 - k];
    if ((e[dirent::kAttr] & dirent::kLongNameMask) != dirent::kLongName ||
        e[0] == dirent::kDeleted || e[dirent::kLongChecksum] != sum ||
        (e[0] & dirent::kLongOrdinalMask) != k + 1) {
      return {};
    }
    bool ended = false;
    for (int piece = 0; piece < 3 && !ended; ++piece) {
      for (int i = 0; i < kPieceUnits[piece]; ++i) {
        const char16_t u = char16_t(load16(e.data() + kPieceStart[piece] + 2 * i));
        if (u == kNul) {
          ended = true;
          break;
        }
        units.push_back(u);
      }
    }
    if (e[0] & dirent::kLongLast) return units;
    // A terminator is valid only in the part marked last.
    if (ended) return {};
  }
  return {};
}

// Empty when the entry carries nothing beyond its short name, or when the units hold an unpaired
// surrogate.
std::string carried_name(const std::u16string& units, const uint8_t* entry) {
  std::string out;
  if (!units.empty()) {
    for (size_t i = 0; i < units.size(); ++i) {
      char32_t c = units[i];
      if (c >= kHighSurrogate && c < kLowSurrogate && i + 1 < units.size() &&
          units[i + 1] >= kLowSurrogate && units[i + 1] < kSurrogateEnd) {
        c = kSurrogateBase + ((c - kHighSurrogate) << kSurrogateShift) +
            (units[++i] - kLowSurrogate);
      } else if (c >= kHighSurrogate && c < kSurrogateEnd) {
        return {};  // half a pair: no name a host could take
      }
      append_utf8(out, c);
    }
    return out;
  }
  const uint8_t flags = entry[dirent::kCase] & (dirent::kLowerBase | dirent::kLowerExtension);
  if (flags == 0) return out;
  const std::string shown = dotted(entry + dirent::kName);
  const size_t dot = shown.find('.');
  for (size_t i = 0; i < shown.size(); ++i) {
    uint8_t c = uint8_t(shown[i]);
    // Without a dot, find() gave npos, so the whole name counts as base.
    const bool lower = i < dot ? (flags & dirent::kLowerBase) : (flags & dirent::kLowerExtension);
    if (lower && c >= 'A' && c <= 'Z') c = uint8_t(c - 'A' + 'a');
    out += cp437_utf8(c);
  }
  return out;
}

bool same_long_name(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

// Each stored byte becomes one unit, in the form same_long_name() compares.
std::u16string short_name_units(const uint8_t* entry) {
  std::u16string out;
  for (const char c : dotted(entry + dirent::kName)) {
    out.push_back(char16_t(cp437_to_unicode(uint8_t(c))));
  }
  return out;
}

}  // namespace pc
