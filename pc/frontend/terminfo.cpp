/*
 * Loads a terminal's entry through terminfo's low-level calls, copies its strings and colour count
 * into the caller's struct, then frees the entry.
 */
#include "pc/frontend/terminfo.h"

#include <curses.h>
#include <term.h>

namespace pc {

namespace {

constexpr const char* kKeyCaps[] = {
    "kf1",   "kf2",   "kf3",   "kf4",   "kf5",   "kf6",   "kf7",  "kf8",
    "kf9",   "kf10",  "kf11",  "kf12",  "khome", "kend",  "kpp",  "knp",
    "kich1", "kdch1", "kcuu1", "kcud1", "kcub1", "kcuf1", "kcbt",
};

// A string capability without its padding ("$<5>"), which only old terminals need.
std::string string_cap(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  // Null means the capability is absent, -1 that the name is no string capability.
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return "";
  std::string out;
  for (const char* p = s; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = p + 2;
      while (*end && *end != '>') ++end;
      // "a$<5>b" becomes "ab", the loop's ++p passing the ">"; an unclosed "$<" stays as text.
      if (*end == '>') {
        p = end;
        continue;
      }
    }
    out.push_back(*p);
  }
  return out;
}

}  // namespace

bool load_terminfo(int fd, TerminfoKeys& out) {
  int status = 0;
  // Without the status pointer, setupterm would print a message and exit the process on failure.
  if (setupterm(nullptr, fd, &status) != OK) return false;
  out.enter_screen = string_cap("smcup");
  out.leave_screen = string_cap("rmcup");
  out.colours = tigetnum(const_cast<char*>("colors"));
  if (out.colours < 0) out.colours = -1;
  out.line_drawing_on = string_cap("smacs");
  out.line_drawing_off = string_cap("rmacs");
  out.line_drawing_chars = string_cap("acsc");
  out.line_drawing_enable = string_cap("enacs");
  for (const char* cap : kKeyCaps) {
    std::string seq = string_cap(cap);
    if (!seq.empty()) out.keys.emplace_back(cap, std::move(seq));
  }
  // Detached before it is freed, so cur_term is not left dangling.
  TERMINAL* t = cur_term;
  set_curterm(nullptr);
  del_curterm(t);
  return true;
}

}  // namespace pc
