// DOS names for host file names: the 8.3 form of a host name, the NAME~N.EXT alias of a name
// that does not fit, and the host name of a file that DOS creates.
//
// A host name fits when it is an 8.3 name apart from case ("ReadMe.Txt" is README.TXT, "café"
// is CAFÉ in code page 437). Any other name gets an alias: its characters folded (UTF-8 to code
// page 437, small letters to capitals, characters DOS refuses or the code page lacks to "_",
// leading dots dropped, inner dots to "_"), the base cut so that "~N" fits into 8 characters,
// and the extension cut to 3. Aliases are given in the bytewise order of the host names so that
// the same directory always gives the same aliases, and never empty ("..." becomes "_~1").
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace pc {

struct FoldedName {
  std::string base;         // folded, not yet cut to 8 characters
  std::string ext;          // folded and cut to 3 characters
  bool fits = false;        // the host name is this 8.3 name apart from case
  std::string dos() const;  // "BASE.EXT" (base cut to 8)
};

FoldedName fold_host_name(const std::string& host);

// The first alias "PREFIX~N.EXT" (N = 1, 2, ...) of a folded name that is not in `taken`.
std::string make_alias(const FoldedName& f, const std::set<std::string>& taken);
// The same, trying from `next` on, which then names the number after the alias given. Every name
// taken meanwhile stays taken, so the numbers below `next` need no second look.
std::string make_alias(const FoldedName& f, const std::set<std::string>& taken, unsigned& next);
// The names whose aliases are the same series "PREFIX~N.EXT": the first six characters of the
// folded base and the extension decide every alias of a name.
std::string alias_family(const FoldedName& f);

// Gives DOS names to host names that are new in a directory. `taken` holds the DOS names in use
// there and receives the new ones. Host names that fit take their own name in bytewise order
// (the first keeps it); the others, and those that found their name taken, get aliases.
std::map<std::string, std::string> assign_dos_names(std::vector<std::string> host_names,
                                                    std::set<std::string>& taken);

// The host name DOS gives a new file or directory: its DOS name in lower case, in UTF-8.
std::string host_name_for(const std::string& dos_name);

// May a new file of this DOS name take `host` as its host name? True when `host` is a plain
// file name whose own DOS name or alias could be `dos_name` (a copy keeps its source's name).
bool host_name_suits(const std::string& host, const std::string& dos_name);

}  // namespace pc
