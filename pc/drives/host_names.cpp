/*
 * Folds host file names into DOS base-and-extension names and checks the reverse, whether a host
 * name could stand behind a given DOS name. Folding records in `fits` whether anything was lost,
 * and that flag steers the rest: a name that fits may keep its folded form, while a lossy or
 * already taken one gets a numbered alias. The caller's `taken` set carries the names in use
 * through the assignment and comes back enlarged.
 */
#include "pc/drives/host_names.h"

#include <algorithm>

#include "pc/dos_path.h"

namespace pc {

namespace {

constexpr char kReplacement = '_';
constexpr char kAliasMark = '~';
constexpr size_t kMaxHostName = 255;

// The length of a well-formed UTF-8 sequence starting at s[i] (2 to 4), or 0.
size_t utf8_sequence(const std::string& s, size_t i) {
  const uint8_t lead = uint8_t(s[i]);
  size_t len = 0;
  if (lead >= 0xC2 && lead <= 0xDF)
    len = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    len = 3;
  else if (lead >= 0xF0 && lead <= 0xF4)
    len = 4;
  // The length check comes first, so that the loop below cannot read past the end of a sequence
  // cut short.
  if (len == 0 || i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((uint8_t(s[i + k]) & 0xC0) != 0x80) return 0;
  }
  return len;
}

// Folds one part of a host name into DOS characters; clears `fits` when anything was lost.
std::string fold_part(const std::string& part, bool& fits) {
  std::string out;
  for (size_t i = 0; i < part.size(); ++i) {
    const uint8_t c = uint8_t(part[i]);
    if (c >= 0x80) {
      // A character of the host's UTF-8 has no DOS form here; a byte that is no UTF-8 is taken
      // as the PC character it is (DOS itself writes such names).
      if (const size_t len = utf8_sequence(part, i)) {
        out.push_back(kReplacement);
        fits = false;
        // The loop's own step adds the last one, so a two-byte character becomes a single '_', not
        // two.
        i += len - 1;
      } else {
        out.push_back(char(c));
      }
    } else if (c >= 'a' && c <= 'z') {
      // A change of case does not count as a loss: "readme.txt" still fits, as README.TXT.
      out.push_back(char(c - 'a' + 'A'));
    } else if (is_dos_name_char(c)) {
      out.push_back(char(c));
    } else {
      out.push_back(kReplacement);
      fits = false;
    }
  }
  return out;
}

bool all_digits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// The base is cut only here, as folding leaves it at full length; the extension was already cut.
std::string FoldedName::dos() const {
  const std::string b = base.substr(0, kBaseNameSize);
  return ext.empty() ? b : b + "." + ext;
}

FoldedName fold_host_name(const std::string& host) {
  FoldedName f;
  f.fits = true;
  size_t start = 0;
  while (start < host.size() && host[start] == '.') ++start;
  if (start > 0) f.fits = false;  // a hidden host name: its dot is no part of a DOS name
  const std::string rest = host.substr(start);
  // The last dot divides the name: "archive.tar.gz" gives the base "archive.tar", folded to
  // ARCHIVE_TAR, and the extension GZ.
  const size_t dot = rest.rfind('.');
  std::string base = rest.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : rest.substr(dot + 1);
  if (dot != std::string::npos && ext.empty()) f.fits = false;  // "NAME." is no host name of DOS
  if (base.find('.') != std::string::npos) {
    std::replace(base.begin(), base.end(), '.', kReplacement);
    f.fits = false;
  }
  f.base = fold_part(base, f.fits);
  f.ext = fold_part(ext, f.fits);
  // Reached by an empty name or one made of dots alone.
  if (f.base.empty()) {
    f.base = std::string(1, kReplacement);
    f.fits = false;
  }
  // Must come before the extension is cut, or its excess length would go unnoticed.
  if (f.base.size() > size_t(kBaseNameSize) || f.ext.size() > size_t(kExtensionSize)) {
    f.fits = false;
  }
  if (f.ext.size() > size_t(kExtensionSize)) f.ext.resize(kExtensionSize);
  return f;
}

std::string make_alias(const FoldedName& f, const std::set<std::string>& taken) {
  for (unsigned n = 1;; ++n) {
    const std::string suffix = kAliasMark + std::to_string(n);
    // The number eats into the base: LONGFILENAME becomes LONGFI~1, and at ~10 only LONGF is kept.
    const size_t keep = suffix.size() < size_t(kBaseNameSize) ? kBaseNameSize - suffix.size() : 1;
    std::string name = f.base.substr(0, keep) + suffix;
    if (!f.ext.empty()) name += "." + f.ext;
    if (!taken.count(name)) return name;
  }
}

std::map<std::string, std::string> assign_dos_names(std::vector<std::string> host_names,
                                                    std::set<std::string>& taken) {
  // Sorted so that the aliases do not depend on the order in which the names were handed in.
  std::sort(host_names.begin(), host_names.end());
  std::map<std::string, std::string> out;
  std::vector<std::pair<std::string, FoldedName>> pending;
  for (const std::string& h : host_names) {
    FoldedName f = fold_host_name(h);
    // A name that does not fit never reaches the insert, so it reserves nothing. Of "README" and
    // "readme" the first in byte order gets README, the other waits for README~1.
    if (f.fits && taken.insert(f.dos()).second) {
      out[h] = f.dos();
    } else {
      pending.emplace_back(h, std::move(f));
    }
  }
  // Aliases come after every fitting name is placed, so none can take a name that a later host
  // file fits exactly.
  for (const auto& [h, f] : pending) {
    std::string alias = make_alias(f, taken);
    taken.insert(alias);
    out[h] = std::move(alias);
  }
  return out;
}

std::string host_name_for(const std::string& dos_name) {
  std::string s = dos_name;
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return s;
}

bool host_name_suits(const std::string& host, const std::string& dos_name) {
  if (host.empty() || host.size() > kMaxHostName || host == "." || host == "..") return false;
  // A '/' would make it a path of several parts, and a NUL would end it early in system calls.
  if (host.find('/') != std::string::npos || host.find('\0') != std::string::npos) return false;
  const FoldedName f = fold_host_name(host);
  if (f.fits) return f.dos() == dos_name;
  const size_t dot = dos_name.find('.');
  const std::string base = dos_name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : dos_name.substr(dot + 1);
  if (ext != f.ext) return false;
  if (base == f.base.substr(0, kBaseNameSize)) return true;
  const size_t mark = base.rfind(kAliasMark);
  // Any number is accepted, since it depended on the names taken at the time: LONGFI~3 suits
  // "longfilename" because the six characters before the mark agree.
  return mark != std::string::npos && all_digits(base.substr(mark + 1)) &&
         base.substr(0, mark) == f.base.substr(0, mark);
}

}  // namespace pc
