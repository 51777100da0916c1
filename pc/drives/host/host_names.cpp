#include "pc/drives/host/host_names.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "pc/base/cp437.h"
#include "pc/base/dos_names.h"
#include "pc/base/hash.h"

namespace pc {

namespace {

constexpr char kReplacement = '_';
constexpr char kAliasMark = '~';
constexpr size_t kMaxHostName = 255;
constexpr char kTailLetters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr unsigned kHashedTries = 8;  // hashed aliases tried before a numbered one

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
  std::string rest = host.substr(start);
  // Blanks are dropped, and every dot but the last.
  if (std::erase(rest, ' ') > 0) f.fits = false;
  const size_t dot = rest.rfind('.');
  std::string base = rest.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : rest.substr(dot + 1);
  if (dot != std::string::npos && ext.empty()) f.fits = false;  // "NAME." is no host name of DOS
  if (std::erase(base, '.') > 0) f.fits = false;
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

namespace {

// An alias: the first letters of the folded base, the mark and a tail, then the extension.
std::string alias_with_tail(const FoldedName& f, const std::string& tail) {
  const size_t keep = tail.size() + 1 < size_t(kBaseNameSize) ? kBaseNameSize - tail.size() - 1 : 1;
  std::string name = f.base.substr(0, keep) + kAliasMark + tail;
  if (!f.ext.empty()) name += "." + f.ext;
  return name;
}

// The alias a host name gets of itself: its tail is a hash of the whole host name, two letters
// of kTailLetters; a try after the first hashes the name with the try's number.
std::string hashed_alias(const FoldedName& f, std::string_view host, unsigned attempt) {
  uint64_t h = stable_hash(host);
  if (attempt > 0) h = stable_hash(std::to_string(attempt), h);
  constexpr uint64_t kBase = sizeof kTailLetters - 1;
  const uint64_t v = h % (kBase * kBase);
  return alias_with_tail(f, std::string{kTailLetters[v / kBase], kTailLetters[v % kBase]});
}

// The first numbered alias "PREFIX~N.EXT" from `next` on that `is_free` accepts; `next` then
// names the number after it.
template <class IsFree>
std::string first_free_alias(const FoldedName& f, unsigned& next, const IsFree& is_free) {
  for (unsigned n = std::max(next, 1u);; ++n) {
    std::string name = alias_with_tail(f, std::to_string(n));
    if (is_free(name)) {
      next = n + 1;
      return name;
    }
  }
}

// The alias of a host name that `is_free` accepts: its hashed alias, else one of the next
// tries, and only where all of those are taken (a directory of thousands of names of one
// prefix) a numbered one.
template <class IsFree>
std::string alias_for(const FoldedName& f, std::string_view host, unsigned& next_numbered,
                      const IsFree& is_free) {
  for (unsigned attempt = 0; attempt < kHashedTries; ++attempt) {
    std::string name = hashed_alias(f, host, attempt);
    if (is_free(name)) return name;
  }
  return first_free_alias(f, next_numbered, is_free);
}

// Which ASCII characters a plain host name may hold as they are: DOS name characters, small
// letters too (they are upper-cased).
struct PlainCharacters {
  bool ok[0x80] = {};
  PlainCharacters() {
    for (unsigned c = 0; c < 0x80; ++c) ok[c] = is_dos_name_char(uint8_t(c));
  }
};

// The names whose aliases are the same series "PREFIX~N.EXT": the first six characters of the
// folded base and the extension decide every alias of a name.
std::string alias_family(const FoldedName& f) {
  return f.base.substr(0, kBaseNameSize - 2) + "." + f.ext;
}

}  // namespace

std::string make_alias(const FoldedName& f, std::string_view host,
                       const std::set<std::string>& taken) {
  unsigned next = 1;
  return alias_for(f, host, next, [&](const std::string& name) { return !taken.count(name); });
}

size_t plain_dos_name(std::string_view host, char out[]) {
  static const PlainCharacters plain;
  const size_t n = host.size();
  if (n == 0 || n > kDottedNameSize) return 0;
  size_t dot = std::string_view::npos;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c = uint8_t(host[i]);
    if (c == '.') {
      if (dot != std::string_view::npos) return 0;
      dot = i;
    } else if (c >= 0x80 || !plain.ok[c]) {
      return 0;
    }
    out[i] = char(ascii_upper(c));
  }
  if (dot == std::string_view::npos) return n <= size_t(kBaseNameSize) ? n : 0;
  const size_t ext = n - dot - 1;
  return dot >= 1 && dot <= size_t(kBaseNameSize) && ext >= 1 && ext <= size_t(kExtensionSize) ? n
                                                                                               : 0;
}

void assign_dos_names(const std::vector<uint32_t>& fresh, DosNameTable& table) {
  uint32_t top = 0;
  for (const uint32_t e : fresh) top = std::max(top, e + 1);
  std::vector<bool> is_fresh(top);
  for (const uint32_t e : fresh) is_fresh[e] = true;
  // Names that fit take theirs in any order: where a new name holds it already, the smaller
  // host name keeps it, so that the first in bytewise order has it in the end.
  std::vector<uint32_t> pending;
  char plain[kDottedNameSize];
  for (const uint32_t e : fresh) {
    const std::string_view host = table.host(e);
    std::string folded;
    std::string_view dos(plain, plain_dos_name(host, plain));
    if (dos.empty()) {
      const FoldedName f = fold_host_name(std::string(host));
      if (!f.fits) {
        pending.push_back(e);
        continue;
      }
      folded = f.dos();
      dos = folded;
    }
    const uint32_t h = table.holder(dos);
    if (h == DosNameTable::kFree) {
      table.give(e, dos);
    } else if (h < top && is_fresh[h] && host < table.host(h)) {
      table.give(e, dos);
      pending.push_back(h);
    } else {
      pending.push_back(e);
    }
  }
  std::sort(pending.begin(), pending.end(),
            [&](uint32_t a, uint32_t b) { return table.host(a) < table.host(b); });
  // Each takes its hashed alias, the first in bytewise order where two would share one. Where
  // numbered aliases are needed, names of one family go on from where the last one of the
  // family stopped, so that many of them cost no more than one try each.
  std::map<std::string, unsigned> next_in_family;
  for (const uint32_t e : pending) {
    const std::string host(table.host(e));
    const FoldedName f = fold_host_name(host);
    const std::string alias = alias_for(
        f, host, next_in_family[alias_family(f)],
        [&](const std::string& name) { return table.holder(name) == DosNameTable::kFree; });
    table.give(e, alias);
  }
}

std::map<std::string, std::string> assign_dos_names(std::vector<std::string> host_names,
                                                    std::set<std::string>& taken) {
  // Over the names given: DOS names in `taken` before are held by no new name.
  struct Table final : DosNameTable {
    const std::vector<std::string>& hosts;
    const std::set<std::string>& before;
    std::map<std::string, uint32_t, std::less<>> given;
    std::vector<std::string> dos;
    Table(const std::vector<std::string>& h, const std::set<std::string>& t)
        : hosts(h), before(t), dos(h.size()) {}
    std::string_view host(uint32_t entry) const override { return hosts[entry]; }
    uint32_t holder(std::string_view name) const override {
      if (auto it = given.find(name); it != given.end()) return it->second;
      return before.count(std::string(name)) ? uint32_t(hosts.size()) : kFree;
    }
    void give(uint32_t entry, std::string_view name) override {
      given[std::string(name)] = entry;
      dos[entry] = name;
    }
  } table(host_names, taken);
  std::vector<uint32_t> fresh(host_names.size());
  for (uint32_t i = 0; i < fresh.size(); ++i) fresh[i] = i;
  assign_dos_names(fresh, table);
  std::map<std::string, std::string> out;
  for (uint32_t i = 0; i < fresh.size(); ++i) {
    taken.insert(table.dos[i]);
    out[host_names[i]] = table.dos[i];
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
  // A plain 8.3 host name fits as it stands: it suits its own DOS name only.
  char plain[kDottedNameSize];
  if (const size_t n = plain_dos_name(host, plain); n != 0) {
    return std::string_view(plain, n) == dos_name;
  }
  const FoldedName f = fold_host_name(host);
  if (f.fits) return f.dos() == dos_name;
  const size_t dot = dos_name.find('.');
  const std::string base = dos_name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : dos_name.substr(dot + 1);
  if (ext != f.ext) return false;
  if (base == f.base.substr(0, kBaseNameSize)) return true;
  // Any alias: the one a disk image's entry holds beside its long name follows another
  // system's rule for the letters before the mark.
  const size_t mark = base.rfind(kAliasMark);
  return mark != std::string::npos && mark + 1 < base.size();
}

}  // namespace pc
