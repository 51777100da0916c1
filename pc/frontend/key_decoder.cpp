/*
 * Collects terminal bytes in a buffer, cuts them into key presses and turns each press into an
 * event for the machine. feed and timeout both go through run, which calls decode_one until the
 * buffer is empty or its rest may still grow. decode_one tries the added sequences first, then
 * picks the escape or the plain byte path; the decoders only fill in a Press and report the bytes
 * used. emit then applies the F11 prefix, sorts out the special keys and leaves the BIOS code to
 * to_bios.
 */
#include "pc/frontend/key_decoder.h"

#include "pc/base/cp437.h"
#include "pc/frontend/bios_keys.h"

namespace pc {

namespace {

using keys::EditKey;
using K = Press::Kind;

constexpr char kEsc = 0x1B;
constexpr uint8_t kDel = 0x7F;
constexpr uint8_t kCtrlH = 0x08;
constexpr uint8_t kCtrlBackslash = 0x1C;
constexpr int kAbsent = -1;
constexpr int kMaxParams = 8;
constexpr uint32_t kPauseKey = 57362;  // the Pause key in the CSI u form
constexpr int kPrefixKey = 11;         // F11: the Alt / Ctrl prefix
constexpr int kDiskChangeKey = 12;     // F12

Press make(K kind, uint32_t value = 0, unsigned mods = 0) {
  return Press{kind, value, mods};
}
Press edit(EditKey k, unsigned mods) {
  return make(K::kEdit, uint32_t(k), mods);
}
Press fkey(int n, unsigned mods) {
  return make(K::kFunction, uint32_t(n), mods);
}

// xterm's modifier parameter: m - 1 holds Shift 1, Alt 2, Ctrl 4, Meta 8.
unsigned modifiers(int m) {
  // An absent parameter (-1) and 1 both mean no modifier. 5 gives v = 4, Ctrl; 10 gives v = 9,
  // Shift and Meta, which becomes Shift and Alt.
  if (m < 2) return keys::kNone;
  const unsigned v = unsigned(m - 1);
  unsigned mods = keys::kNone;
  if (v & 1) mods |= keys::kShift;
  if (v & 2) mods |= keys::kAlt;
  if (v & 4) mods |= keys::kCtrl;
  if (v & 8) mods |= keys::kAlt;
  return mods;
}

struct Params {
  int v[kMaxParams] = {kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent};
  int count = 0;
  // count can run past the array when a sequence has more than eight parameters, so reads beyond
  // it give kAbsent.
  int operator[](int i) const { return i < kMaxParams ? v[i] : kAbsent; }
};

// "1;5" or "27;5;9" (a ':' starts alternatives of a parameter, which are skipped).
Params parse_params(std::string_view s) {
  Params p;
  int i = 0;
  bool skipping = false;
  p.count = s.empty() ? 0 : 1;
  for (char c : s) {
    if (c == ';') {
      ++i;
      p.count = i + 1;
      skipping = false;
    } else if (c == ':') {
      skipping = true;
    } else if (c >= '0' && c <= '9' && !skipping && i < kMaxParams) {
      const int d = c - '0';
      // The first digit replaces kAbsent, which keeps an empty parameter distinct from 0. Above
      // 1000000 further digits are ignored, so a long run of digits cannot overflow the int.
      p.v[i] = p.v[i] == kAbsent ? d : (p.v[i] > 1000000 ? p.v[i] : p.v[i] * 10 + d);
    }
  }
  return p;
}

// A key reported by its character code (modifyOtherKeys, CSI u).
Press other_key(int code, int m) {
  const unsigned mods = modifiers(m);
  switch (code) {
    case 9:
      return make(K::kTab, 0, mods);
    case 13:
      return make(K::kEnter, 0, mods);
    case 27:
      return make(K::kEsc, 0, mods);
    case 8:
    case 127:
      return make(K::kBackspace, 0, mods);
    default:
      break;
  }
  if (code == int(kPauseKey)) return make(K::kCtrlBreak);
  if (code == '\\' && (mods & keys::kCtrl)) return make(K::kCtrlBreak);
  if (code >= 0x20 && code < 0x7F) {
    char ch = char(code);
    // Covers reports that give the unshifted code together with Shift: code 97 with m = 2 becomes
    // 'A'. Only letters are mapped.
    if ((mods & keys::kShift) && ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    return make(K::kChar, uint32_t(uint8_t(ch)), mods);
  }
  // Control codes become their letter with Ctrl added: 3 gives 'c'. Codes 8, 9 and 13 have already
  // returned above as Backspace, Tab and Enter.
  if (code >= 1 && code <= 26) return make(K::kChar, uint32_t('a' + code - 1), mods | keys::kCtrl);
  if (code >= 0x80 && code <= 0x10FFFF) {
    if (auto c = unicode_to_cp437(char32_t(code))) return make(K::kCp437, *c);
  }
  return make(K::kNone);
}

// CSI n ~ keys.
Press tilde_key(int n, unsigned mods) {
  switch (n) {
    case 1:
    case 7:
      return edit(EditKey::kHome, mods);
    case 2:
      return edit(EditKey::kIns, mods);
    case 3:
      return edit(EditKey::kDel, mods);
    case 4:
    case 8:
      return edit(EditKey::kEnd, mods);
    case 5:
      return edit(EditKey::kPgUp, mods);
    case 6:
      return edit(EditKey::kPgDn, mods);
    default:
      break;
  }
  // The numbers skip 16 and 22, hence three offsets: 15 is F5, 17 is F6, 21 is F10 and 23 is F11.
  if (n >= 11 && n <= 15) return fkey(n - 10, mods);
  if (n >= 17 && n <= 21) return fkey(n - 11, mods);
  if (n == 23 || n == 24) return fkey(n - 12, mods);
  // The Linux console's Shift-F1 to Shift-F8 (its F13 to F20).
  static constexpr int kShifted[] = {25, 26, 28, 29, 31, 32, 33, 34};
  // The table skips 27 and 30, so the index gives the key: 28 stands at index 2 and is Shift-F3.
  for (int i = 0; i < 8; ++i) {
    if (n == kShifted[i]) return fkey(i + 1, mods | keys::kShift);
  }
  return make(K::kNone);
}

// Final letters shared by CSI and SS3: cursor keys, Home, End, F1-F4.
Press letter_key(char final, unsigned mods) {
  switch (final) {
    case 'A':
      return edit(EditKey::kUp, mods);
    case 'B':
      return edit(EditKey::kDown, mods);
    case 'C':
      return edit(EditKey::kRight, mods);
    case 'D':
      return edit(EditKey::kLeft, mods);
    case 'H':
      return edit(EditKey::kHome, mods);
    case 'F':
      return edit(EditKey::kEnd, mods);
    case 'P':
      return fkey(1, mods);
    case 'Q':
      return fkey(2, mods);
    case 'R':
      return fkey(3, mods);
    case 'S':
      return fkey(4, mods);
    default:
      return make(K::kNone);
  }
}

// The keypad in application mode (SS3 j..y, M, X).
Press keypad_key(char final) {
  if (final == 'M') return make(K::kEnter);
  static constexpr std::string_view kFinals = "jklmnopqrstuvwxyX";
  static constexpr std::string_view kChars = "*+,-./0123456789=";
  // Both strings run in parallel, so they must keep equal length and order: 'p' is at index 6 in
  // kFinals, and index 6 of kChars is '0'.
  if (const size_t i = kFinals.find(final); i != std::string_view::npos) {
    return make(K::kChar, uint8_t(kChars[i]));
  }
  return make(K::kNone);
}

bool is_param_byte(uint8_t b) {
  return b >= 0x30 && b <= 0x3F;
}
bool is_intermediate_byte(uint8_t b) {
  return b >= 0x20 && b <= 0x2F;
}
bool is_final_byte(uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}

}  // namespace

// Any value but 08h falls back to 7Fh. erase_ is thus one of the two, and decode_byte can take the
// other as Ctrl-Backspace.
KeyDecoder::KeyDecoder(uint8_t erase) : erase_(erase == kCtrlH ? kCtrlH : kDel) {}

void KeyDecoder::add_sequence(std::string bytes, Press press) {
  // An empty sequence would match any input and use 0 bytes, which run takes as a wait for more,
  // so no key would get through.
  if (!bytes.empty()) extra_.emplace_back(std::move(bytes), press);
}

void KeyDecoder::feed(std::string_view bytes, std::vector<TermKey>& out) {
  buffer_.append(bytes);
  run(false, out);
}

void KeyDecoder::timeout(std::vector<TermKey>& out) {
  run(true, out);
}

// Decodes keys from the front of the buffer until decode_one returns 0, which leaves an unfinished
// start for the next feed. With final set the decoders settle for what is there and use at least
// one byte, so the buffer ends up empty.
void KeyDecoder::run(bool final, std::vector<TermKey>& out) {
  while (!buffer_.empty()) {
    Press p;
    const size_t n = decode_one(buffer_, final, p);
    if (n == 0) break;
    buffer_.erase(0, n);
    emit(p, out);
  }
}

void KeyDecoder::emit(Press p, std::vector<TermKey>& out) {
  // Returns before the prefix is touched, so a dropped sequence or a terminal's report between F11
  // and the next key does not use the prefix up.
  if (p.kind == K::kNone) return;
  if (p.kind == K::kFunction && p.value == kPrefixKey) {
    // Steps from none to Alt to Ctrl and back to none. F11, F11, F5 arrives below with prefix Ctrl
    // and comes out as Ctrl-F5.
    prefix_mods_ = prefix_mods_ == keys::kNone  ? unsigned(keys::kAlt)
                   : prefix_mods_ == keys::kAlt ? unsigned(keys::kCtrl)
                                                : unsigned(keys::kNone);
    return;
  }
  // Cleared before the special keys are handled, so the prefix lasts for one key, even one that
  // ignores it or has no BIOS code.
  const unsigned prefix = prefix_mods_;
  prefix_mods_ = keys::kNone;
  // Must come before the plain F12 test, which does not look at the modifiers and would take
  // Shift-F12 as well.
  if (p.kind == K::kFunction && p.value == kDiskChangeKey && (p.mods & keys::kShift)) {
    out.push_back(TermKey{TermKey::Kind::kPrinterReady, 0});
    return;
  }
  if (p.kind == K::kFunction && p.value == kDiskChangeKey) {
    out.push_back(TermKey{TermKey::Kind::kDiskChange, 0});
    return;
  }
  if (p.kind == K::kCtrlBreak) {
    out.push_back(TermKey{TermKey::Kind::kCtrlBreak, keys::kCtrlBreak});
    return;
  }
  p.mods |= prefix;
  uint16_t code;
  if (to_bios(p, code)) out.push_back(TermKey{TermKey::Kind::kKey, code});
}

size_t KeyDecoder::decode_one(std::string_view s, bool final, Press& p) const {
  // The entries are tried in the order they were added, and the first that matches, or could still
  // match with more bytes, decides. With final set, partial matches are passed over and the
  // built-in forms get the bytes.
  for (const auto& [bytes, press] : extra_) {
    if (s.starts_with(bytes)) {
      p = press;
      return bytes.size();
    }
    if (!final && std::string_view(bytes).starts_with(s)) return 0;
  }
  if (s[0] == kEsc) return decode_after_esc(s, final, p);
  return decode_byte(s, final, p);
}

size_t KeyDecoder::decode_after_esc(std::string_view s, bool final, Press& p) const {
  if (s.size() == 1) {
    if (!final) return 0;
    p = make(K::kEsc);
    return 1;
  }
  if (s[1] == '[') return decode_csi(s, final, p);
  if (s[1] == 'O') return decode_ss3(s, final, p);
  // Uses only the first ESC. The second stays in the buffer, where it may begin a sequence of its
  // own, such as a cursor key typed right after Esc.
  if (s[1] == kEsc) {
    p = make(K::kEsc);
    return 1;
  }
  // Alt with a key: ESC and the key's own bytes.
  Press q;
  // The rest goes through decode_byte, so Alt works with the control bytes too: ESC 0Dh becomes
  // Enter with Alt. A 0 means a UTF-8 character is still incomplete, and the ESC waits with it.
  const size_t n = decode_byte(s.substr(1), final, q);
  if (n == 0) return 0;
  if (q.kind == K::kCp437) {
    p = make(K::kEsc);  // no Alt form: Esc, then the character
    return 1;
  }
  p = q;
  p.mods |= keys::kAlt;
  return 1 + n;
}

size_t KeyDecoder::decode_byte(std::string_view s, bool final, Press& p) const {
  const uint8_t b = uint8_t(s[0]);
  // The order of the tests matters: 08h, 09h and 0Dh also lie in the range 01h to 1Ah, and would
  // come out as Ctrl-H, Ctrl-I and Ctrl-M if that range were tested first.
  if (b == erase_) {
    p = make(K::kBackspace);
  } else if (b == kDel || b == kCtrlH) {
    p = make(K::kBackspace, 0, keys::kCtrl);
  } else if (b == '\r') {
    p = make(K::kEnter);
  } else if (b == '\t') {
    p = make(K::kTab);
  } else if (b == kCtrlBackslash) {
    p = make(K::kCtrlBreak);
  } else if (b == 0x00) {
    p = make(K::kChar, '2', keys::kCtrl);
  } else if (b == 0x1D) {
    p = make(K::kChar, ']', keys::kCtrl);
  } else if (b == 0x1E) {
    p = make(K::kChar, '6', keys::kCtrl);
  } else if (b == 0x1F) {
    p = make(K::kChar, '-', keys::kCtrl);
  } else if (b >= 0x01 && b <= 0x1A) {
    p = make(K::kChar, uint32_t('a' + b - 1), keys::kCtrl);
  } else if (b == uint8_t(kEsc)) {
    p = make(K::kEsc);
  } else if (b < 0x80) {
    p = make(K::kChar, b);
  } else {
    char32_t c;
    const int n = decode_utf8(s, c);
    if (n == 0 && !final) return 0;
    if (n <= 0) {
      p = make(K::kNone);  // not UTF-8: dropped
      // Only one byte is given up, so decoding resumes at the very next byte and a valid character
      // there is kept.
      return 1;
    }
    const auto code = unicode_to_cp437(c);
    p = code ? make(K::kCp437, *code) : make(K::kNone);
    return size_t(n);
  }
  return 1;
}

size_t KeyDecoder::decode_csi(std::string_view s, bool final, Press& p) const {
  if (s.size() == 2) {
    if (!final) return 0;
    p = make(K::kChar, '[', keys::kAlt);
    return 2;
  }
  if (s[2] == '[') {  // the Linux console's F1-F5: CSI [ A .. CSI [ E
    if (s.size() == 3) {
      if (!final) return 0;
      p = make(K::kNone);
      return 3;
    }
    p = (s[3] >= 'A' && s[3] <= 'E') ? fkey(s[3] - 'A' + 1, keys::kNone) : make(K::kNone);
    return 4;
  }
  size_t i = 2;
  // These four characters count as parameter bytes, so the scan below passes over them and the
  // whole sequence is used up before it is dropped.
  const bool is_private = s[i] == '<' || s[i] == '=' || s[i] == '>' || s[i] == '?';
  const size_t params_start = i;
  while (i < s.size() && is_param_byte(uint8_t(s[i]))) ++i;
  const size_t params_end = i;
  while (i < s.size() && is_intermediate_byte(uint8_t(s[i]))) ++i;
  if (i == s.size()) {
    if (!final) return 0;
    p = make(K::kNone);  // broken off: dropped
    return i;
  }
  if (!is_final_byte(uint8_t(s[i]))) {
    // A byte that cannot be in a sequence ends it and is read anew; ESC [ alone was Alt-[.
    p = i == 2 ? make(K::kChar, '[', keys::kAlt) : make(K::kNone);
    return i;
  }
  const char fin = s[i];
  const size_t used = i + 1;
  p = make(K::kNone);
  // p is already kNone here. Returning the full length keeps the bytes of a reply from being read
  // as typed characters.
  if (is_private || params_end != i) return used;  // reports and replies: not keys
  const Params a = parse_params(s.substr(params_start, params_end - params_start));
  const unsigned mods = modifiers(a[1]);
  switch (fin) {
    case '~':
      // With 27 first, the modifier is second and the character code third: CSI 27;5;9 ~ calls
      // other_key(9, 5), which is Ctrl-Tab. Otherwise the first number names the key: CSI 3;5 ~ is
      // Ctrl-Del.
      p = a[0] == 27 ? other_key(a[2], a[1]) : tilde_key(a[0], mods);
      break;
    case 'u':
      p = other_key(a[0], a[1]);
      break;
    case 'Z':
      p = make(K::kTab, 0, keys::kShift);
      break;
    case 'R':
      // Shift-F3 is CSI 1;2R; a cursor position report (CSI row;col R) is no key.
      if ((a[0] == kAbsent || a[0] == 1) && a.count <= 2) p = letter_key(fin, mods);
      break;
    default:
      p = letter_key(fin, mods);
  }
  return used;
}

size_t KeyDecoder::decode_ss3(std::string_view s, bool final, Press& p) const {
  if (s.size() == 2) {
    if (!final) return 0;
    p = make(K::kChar, 'O', keys::kAlt);
    return 2;
  }
  size_t i = 2;
  while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) ++i;
  if (i == s.size()) {
    if (!final) return 0;
    p = make(K::kNone);
    return i;
  }
  if (!is_final_byte(uint8_t(s[i]))) {
    p = make(K::kChar, 'O', keys::kAlt);  // ESC O and then something else: Alt-O
    // Uses just ESC and O, so digits already scanned are read again as typed characters.
    return 2;
  }
  const Params a = parse_params(s.substr(2, i - 2));
  // Takes the last parameter, so ESC O 5 P and ESC O 1;5 P both give Ctrl-F1.
  const unsigned mods = a.count > 0 ? modifiers(a[a.count - 1]) : unsigned(keys::kNone);
  p = letter_key(s[i], mods);
  if (p.kind == K::kNone) p = keypad_key(s[i]);
  return i + 1;
}

// Writes code only when it returns true, so callers must not read it after false. Modifiers that a
// kind of key has no use for are ignored, as with code page 437 characters.
bool KeyDecoder::to_bios(const Press& p, uint16_t& code) {
  const bool alt = p.mods & keys::kAlt, ctrl = p.mods & keys::kCtrl, shift = p.mods & keys::kShift;
  std::optional<uint16_t> c;
  switch (p.kind) {
    case K::kChar: {
      const char ch = char(p.value);
      if (alt) {
        c = keys::alt_char(ch);
      } else if (ctrl) {
        c = keys::ctrl_letter(ch);
        if (!c) {
          switch (ch) {
            case '2':
            case '@':
              c = keys::kCtrlAt;
              break;
            case '6':
            case '^':
              c = keys::key_by_name("Ctrl-6");
              break;
            case '-':
            case '_':
              c = keys::key_by_name("Ctrl--");
              break;
            case '[':
            case '{':
              c = keys::key_by_name("Ctrl-[");
              break;
            case ']':
            case '}':
              c = keys::key_by_name("Ctrl-]");
              break;
            case '\\':
            case '|':
              c = keys::key_by_name("Ctrl-\\");
              break;
            default:
              // With no Ctrl code of its own the key types its plain character: Ctrl-5 gives '5'.
              c = keys::char_key(uint8_t(ch));
          }
        }
      } else {
        c = keys::char_key(uint8_t(ch));
      }
      break;
    }
    case K::kCp437:
      c = keys::keypad_char(uint8_t(p.value));
      break;
    case K::kFunction:
      c = keys::function_key(int(p.value), p.mods);
      break;
    case K::kEdit:
      c = keys::edit_key(EditKey(p.value), p.mods);
      break;
    case K::kEnter:
      c = alt ? keys::kAltEnter : ctrl ? keys::kCtrlEnter : keys::kEnter;
      break;
    case K::kTab:
      c = alt ? keys::kAltTab : ctrl ? keys::kCtrlTab : shift ? keys::kShiftTab : keys::kTab;
      break;
    case K::kBackspace:
      c = alt ? keys::kAltBackspace : ctrl ? keys::kCtrlBackspace : keys::kBackspace;
      break;
    case K::kEsc:
      c = alt ? keys::kAltEsc : keys::kEsc;
      break;
    case K::kCtrlBreak:
      c = keys::kCtrlBreak;
      break;
    case K::kNone:
      break;
  }
  if (!c) return false;
  code = *c;
  return true;
}

}  // namespace pc
