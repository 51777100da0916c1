#include "pc/drives/host/host_names.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "pc/base/cp437.h"
#include "pc/base/dos_names.h"

namespace pc {

namespace {

constexpr char kReplacement = '_';
constexpr char kAliasMark = '~';
constexpr size_t kMaxHostName = 255;

// Folds one part of a host name into DOS characters; clears `fits` when anything was lost. The
// host's UTF-8 characters become the code page's characters where it has them.
std::string fold_part(const std::string& part, bool& fits) {
  std::string out;
  size_t i = 0;
  while (i < part.size()) {
    char32_t cp = 0;
    const int len = decode_utf8(std::string_view(part).substr(i), cp);
    if (len <= 0) {  // a byte that is no UTF-8
      out.push_back(kReplacement);
      fits = false;
      ++i;
      continue;
    }
    i += size_t(len);
    uint8_t c = 0;
    if (cp < 0x80) {
      c = uint8_t(cp);
    } else if (const std::optional<uint8_t> code = unicode_to_cp437(cp); code && *code >= 0x80) {
      c = *code;
    }
    if (c == 0 || !is_dos_name_char(c)) {
      out.push_back(kReplacement);
      fits = false;
      continue;
    }
    const uint8_t u = dos_upper(c);
    if (c >= 0x80 && u < 0x80) fits = false;  // an accent that upper case drops
    out.push_back(char(u));
  }
  return out;
}

bool all_digits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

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
  if (f.base.empty()) {
    f.base = std::string(1, kReplacement);
    f.fits = false;
  }
  if (f.base.size() > size_t(kBaseNameSize) || f.ext.size() > size_t(kExtensionSize)) {
    f.fits = false;
  }
  if (f.ext.size() > size_t(kExtensionSize)) f.ext.resize(kExtensionSize);
  return f;
}

std::string make_alias(const FoldedName& f, const std::set<std::string>& taken) {
  unsigned next = 1;
  return make_alias(f, taken, next);
}

std::string make_alias(const FoldedName& f, const std::set<std::string>& taken, unsigned& next) {
  for (unsigned n = std::max(next, 1u);; ++n) {
    const std::string suffix = kAliasMark + std::to_string(n);
    const size_t keep = suffix.size() < size_t(kBaseNameSize) ? kBaseNameSize - suffix.size() : 1;
    std::string name = f.base.substr(0, keep) + suffix;
    if (!f.ext.empty()) name += "." + f.ext;
    if (!taken.count(name)) {
      next = n + 1;
      return name;
    }
  }
}

std::string alias_family(const FoldedName& f) {
  return f.base.substr(0, kBaseNameSize - 2) + "." + f.ext;
}

std::map<std::string, std::string> assign_dos_names(std::vector<std::string> host_names,
                                                    std::set<std::string>& taken) {
  std::sort(host_names.begin(), host_names.end());
  std::map<std::string, std::string> out;
  std::vector<std::pair<std::string, FoldedName>> pending;
  for (const std::string& h : host_names) {
    FoldedName f = fold_host_name(h);
    if (f.fits && taken.insert(f.dos()).second) {
      out[h] = f.dos();
    } else {
      pending.emplace_back(h, std::move(f));
    }
  }
  // Names of one family try the same aliases in the same order: each goes on from where the
  // last one of its family stopped, so that many long names sharing a prefix cost no more than
  // one try each.
  std::map<std::string, unsigned> next_in_family;
  for (const auto& [h, f] : pending) {
    std::string alias = make_alias(f, taken, next_in_family[alias_family(f)]);
    taken.insert(alias);
    out[h] = std::move(alias);
  }
  return out;
}

std::string host_name_for(const std::string& dos_name) {
  std::string s;
  for (const char ch : dos_name) {
    const uint8_t c = dos_lower(uint8_t(ch));
    if (c >= 0x80) {
      s += cp437_utf8(c);
    } else {
      s.push_back(char(c));
    }
  }
  return s;
}

bool host_name_suits(const std::string& host, const std::string& dos_name) {
  if (host.empty() || host.size() > kMaxHostName || host == "." || host == "..") return false;
  if (host.find('/') != std::string::npos || host.find('\0') != std::string::npos) return false;
  const FoldedName f = fold_host_name(host);
  if (f.fits) return f.dos() == dos_name;
  const size_t dot = dos_name.find('.');
  const std::string base = dos_name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : dos_name.substr(dot + 1);
  if (ext != f.ext) return false;
  if (base == f.base.substr(0, kBaseNameSize)) return true;
  const size_t mark = base.rfind(kAliasMark);
  return mark != std::string::npos && all_digits(base.substr(mark + 1)) &&
         base.substr(0, mark) == f.base.substr(0, mark);
}

}  // namespace pc
