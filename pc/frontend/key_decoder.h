// Turns the bytes a terminal sends into the BIOS key codes of a PC keyboard. A pure state
// machine: bytes in, keys out; the caller supplies the timing (see timeout()).
//
// What it understands (docs/terminals.md ties each form to its test):
// - Plain bytes: printable ASCII with its key's scan code; Enter 0Dh; Tab 09h; the terminal's
//   erase character (7Fh, or 08h where the tty says so) as Backspace and the other of the two as
//   Ctrl-Backspace; 01h-1Ah as Ctrl with a letter (0Ah is Ctrl-J); 00h, 1Dh, 1Eh, 1Fh as Ctrl-2,
//   Ctrl-], Ctrl-6, Ctrl--; UTF-8 characters of code page 437 as typed by their code.
// - CSI and SS3 sequences: cursor and editing keys (CSI A..D, H, F; SS3 A..D, H, F; CSI n ~),
//   F1-F4 (SS3 P..S and CSI P..S), F1-F10 as CSI 11-15 ~ and CSI 17-21 ~, the Linux console's
//   F1-F5 (CSI [A .. CSI [E) and Shift-F1..F8 (CSI 25 ~ .. CSI 34 ~), Shift-Tab (CSI Z), the
//   keypad in application mode (SS3 j..y, M). xterm modifiers as a parameter m: m - 1 holds
//   bits 1 Shift, 2 Alt, 4 Ctrl, 8 Meta (taken as Alt). modifyOtherKeys (CSI 27;m;code ~) and
//   the CSI code;m u form.
// - Alt as ESC followed by the key. A lone ESC is the Esc key once timeout() says no more bytes
//   came; ESC ESC is Esc followed by whatever the second ESC begins.
//
// Stand-ins for keys a terminal cannot send:
// - Ctrl-\ (1Ch) is Ctrl-Break; so is the Pause key where the terminal reports it
//   (CSI 57362 u).
// - F12 is the disk-change key; Shift-F12 the printer key (paper in, printer on line again).
// - F11 is a prefix: F11 then a key gives that key with Alt (Alt-F5, Alt-X), F11 twice then a
//   key gives it with Ctrl (Ctrl-F5), a third F11 cancels. For terminals that keep Alt-Fn or
//   Ctrl-Fn for themselves (the Linux console switches consoles with them).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// A key as the front end hands it to the machine.
struct TermKey {
  enum class Kind : uint8_t { kKey, kCtrlBreak, kDiskChange, kPrinterReady };
  Kind kind = Kind::kKey;
  uint16_t code = 0;  // the BIOS code, for kKey
  friend bool operator==(const TermKey&, const TermKey&) = default;
};

// A key of the terminal before it becomes a BIOS code.
struct Press {
  enum class Kind : uint8_t {
    kNone,
    kChar,      // value: ASCII 20h-7Eh
    kCp437,     // value: a code page 437 character beyond ASCII
    kFunction,  // value: 1-12
    kEdit,      // value: keys::EditKey
    kEnter,
    kTab,
    kBackspace,
    kEsc,
    kCtrlBreak,
  };
  Kind kind = Kind::kNone;
  uint32_t value = 0;
  unsigned mods = 0;  // keys::Modifier bits
};

class KeyDecoder {
 public:
  // erase: the byte the terminal sends for Backspace (the tty's erase character, 7Fh or 08h).
  explicit KeyDecoder(uint8_t erase = 0x7F);

  // Takes bytes from the terminal; the keys they complete are appended to out.
  void feed(std::string_view bytes, std::vector<TermKey>& out);
  // True when the bytes so far stop inside something that may go on: a lone ESC, an
  // unfinished escape sequence, the first bytes of a UTF-8 character.
  bool pending() const { return !buffer_.empty(); }
  // No more bytes came within the escape delay: what is pending stands as it is (a lone ESC
  // is the Esc key, ESC [ is Alt-[, the rest of a broken sequence is dropped).
  void timeout(std::vector<TermKey>& out);

  // Forgets unfinished input and a pending prefix (the terminal was given to someone else).
  void reset() {
    buffer_.clear();
    prefix_mods_ = 0;
  }

  // A sequence of this terminal (from terminfo) for a key; looked at before the built-in forms.
  void add_sequence(std::string bytes, Press press);

  // The BIOS code of a key with its modifiers (Alt before Ctrl before Shift, as the PC's BIOS
  // decides); false for keys that have none.
  static bool to_bios(const Press& p, uint16_t& code);

 private:
  // Decodes one key at the start of s. Returns the bytes used, or 0 when s may be the start of
  // a longer sequence (only when !final).
  size_t decode_one(std::string_view s, bool final, Press& p) const;
  size_t decode_csi(std::string_view s, bool final, Press& p) const;
  size_t decode_ss3(std::string_view s, bool final, Press& p) const;
  size_t decode_after_esc(std::string_view s, bool final, Press& p) const;
  size_t decode_byte(std::string_view s, bool final, Press& p) const;
  void run(bool final, std::vector<TermKey>& out);
  void emit(Press p, std::vector<TermKey>& out);

  uint8_t erase_;
  std::string buffer_;
  std::vector<std::pair<std::string, Press>> extra_;
  unsigned prefix_mods_ = 0;  // from the F11 prefix
};

}  // namespace pc
