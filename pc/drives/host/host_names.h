// DOS names for host file names: the 8.3 form of a host name, the NAME~N.EXT alias of a name
// that does not fit, and the host name of a file that DOS creates.
//
// A host name fits when it is an 8.3 name apart from case ("ReadMe.Txt" is README.TXT, "café"
// is CAFÉ in code page 437). Any other name gets an alias that depends on that name alone: its
// characters folded (UTF-8 to code page 437, small letters to capitals, blanks, leading dots
// and every dot but the last dropped, other characters DOS refuses or the code page lacks to
// "_"), the first five letters of the base, "~" and two letters (0-9, A-Z) of a hash of the
// whole host name, and the extension cut to 3: "A long file name.txt" is ALONG~IT.TXT in every
// run and beside any other names. Where two names of a directory would get one alias, the first
// in bytewise order keeps it and the other takes the next of a few further hashes (then, past
// those, a numbered alias NAME~N); an alias is never empty ("..." becomes "_~IX").
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pc/base/dos_names.h"

namespace pc {

// The longest dotted DOS name, "NAME1234.EXT".
constexpr size_t kDottedNameSize = size_t(kBaseNameSize) + 1 + size_t(kExtensionSize);

struct FoldedName {
  std::string base;         // folded, not yet cut to 8 characters
  std::string ext;          // folded and cut to 3 characters
  bool fits = false;        // the host name is this 8.3 name apart from case
  std::string dos() const;  // "BASE.EXT" (base cut to 8)
};

FoldedName fold_host_name(const std::string& host);

// The alias of the host name `host` (folded as `f`) that is not in `taken`.
std::string make_alias(const FoldedName& f, std::string_view host,
                       const std::set<std::string>& taken);

// The DOS name of a plain host name (ASCII, already an 8.3 name apart from case), written to
// `out` upper case; its length, or 0 for any other name (fold_host_name decides those).
size_t plain_dos_name(std::string_view host, char out[]);

// What assign_dos_names works on: host names by entry number, and who holds each DOS name.
class DosNameTable {
 public:
  static constexpr uint32_t kFree = UINT32_MAX;
  virtual std::string_view host(uint32_t entry) const = 0;
  // The entry holding a DOS name: kFree when none does, or a number no new name has.
  virtual uint32_t holder(std::string_view dos) const = 0;
  // Gives an entry a DOS name that is free or held by a new name, which then has none.
  virtual void give(uint32_t entry, std::string_view dos) = 0;

 protected:
  ~DosNameTable() = default;
};

// Gives DOS names to the entries of host names new in a directory (`fresh`). Host names that
// fit take their own name, the first in bytewise order where several fold to one; the others,
// and those that found their name taken, get aliases in the bytewise order of their host names.
// Only those are sorted: a directory of names that fit costs one look at each.
void assign_dos_names(const std::vector<uint32_t>& fresh, DosNameTable& table);
// The same over a list of host names; `taken` holds the DOS names in use there and receives the
// new ones.
std::map<std::string, std::string> assign_dos_names(std::vector<std::string> host_names,
                                                    std::set<std::string>& taken);

// The host name DOS gives a new file or directory: its DOS name in lower case, in UTF-8.
std::string host_name_for(const std::string& dos_name);

// May a new file of this DOS name take `host` as its host name? True when `host` is a plain
// file name whose own DOS name could be `dos_name`, or a name that does not fit and `dos_name`
// an alias (NAME~X) with its extension: a copy keeps its source's name, and a disk image holds
// the aliases another system made for its long names.
bool host_name_suits(const std::string& host, const std::string& dos_name);

}  // namespace pc
