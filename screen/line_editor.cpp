// The line editor: typed input in a field of the screen, with insert and overtype, recall of the
// previous entry and, in file-name mode, keys that type parts of the highlighted entry's name.
#include "screen/line_editor.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>
#include <span>

#include "pc/base/dos_names.h"
#include "screen/dialogs.h"

namespace screen {

namespace {

constexpr char kQuote = '\'';
constexpr char kEscapedQuote[] = "'\\''";  // ends the quoted text, a lone quote, quotes again
constexpr char kTilde = '~';
constexpr char kExtensionDot = '.';
constexpr char kNameEnd = ' ';

// Characters that the command interpreter takes as themselves anywhere in a word; a tilde only
// after the word's first character.
bool is_literal(char c, bool first) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  if (c == '.' || c == '_' || c == '-') return true;
  return c == kTilde && !first;
}

// The characters of a blank-padded name field up to its first blank.
std::string field_text(const char* field, int length) {
  std::string text;
  for (int i = 0; i < length && field[i] != kNameEnd && field[i] != 0; ++i) text += field[i];
  return text;
}

// One edit: the buffer, the cursor, the length, the insert mode and the queued characters.
class LineEditor {
 public:
  LineEditor(Screen& screen, Dialogs& dialogs, std::span<char> destination, int row, int column,
             int width, uint8_t flags)
      : screen_(screen),
        dialogs_(dialogs),
        destination_(destination),
        row_(row),
        column_(column),
        width_(width),
        flags_(flags),
        edit_(width) {}

  EditEnd run();

 private:
  bool has(uint8_t flag) const { return (flags_ & flag) != 0; }
  void show();
  Key next_key();
  std::optional<EditEnd> extended_key(uint8_t scan_code);
  std::optional<EditEnd> file_name_key(uint8_t scan_code);
  std::optional<EditEnd> ordinary_key(uint8_t c);
  void load_destination();
  void recall();
  void store();
  void queue(const std::string& text);
  void queue_name(const std::string& host_part, const std::string& dos_part);

  Screen& screen_;
  Dialogs& dialogs_;
  std::span<char> destination_;
  const int row_, column_, width_;
  const uint8_t flags_;
  EditBuffer edit_;
  std::deque<char> queued_;
};

EditEnd LineEditor::run() {
  if (has(edit_flag::kHighlightField)) {
    screen_.fill_cells(attribute_offset(row_, column_),
                       screen_.attribute_of(ColourClass::kHighlight), uint16_t(width_));
  }
  if (has(edit_flag::kStartWithDestination)) load_destination();
  screen_.cursor_shape(CursorShape::kUnderline);
  std::optional<EditEnd> end;
  while (!end) {
    edit_.settle();
    show();
    const Key key = next_key();
    end = key.extended ? extended_key(key.value) : ordinary_key(key.value);
  }
  screen_.cursor_shape(CursorShape::kHidden);
  return *end;
}

void LineEditor::show() {
  screen_.write_text(edit_.text(), cell_offset(row_, column_), uint16_t(width_));
  screen_.set_cursor_position(row_, column_ + edit_.cursor());
}

Key LineEditor::next_key() {
  Key key;
  if (!queued_.empty()) {
    key = Key{uint8_t(queued_.front()), false};
    queued_.pop_front();
  } else {
    key = dialogs_.read_key();
  }
  // DOS's upper case: the code page's letters too (é becomes É, ï becomes I), as DOS folds names.
  if (!key.extended && has(edit_flag::kUpperCase)) key.value = pc::dos_upper(key.value);
  return key;
}

std::optional<EditEnd> LineEditor::extended_key(uint8_t scan_code) {
  switch (edit_.extended_key(scan_code)) {
    case EditStep::kInsertChanged:
      screen_.cursor_shape(edit_.inserting() ? CursorShape::kBlock : CursorShape::kUnderline);
      return std::nullopt;
    case EditStep::kIgnored:
      if (has(edit_flag::kFileNameMode)) return file_name_key(scan_code);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// F2, F4 and F6 type parts of the highlighted entry's name (looked up afresh: the list may have
// moved), F3 recalls, F8 ends for the DOS command line, and other keys move the list. With no
// entry only F8 itself still works.
std::optional<EditEnd> LineEditor::file_name_key(uint8_t scan_code) {
  EntryName name{};
  const DialogHooks& hooks = dialogs_.hooks();
  if (!hooks.highlighted_name || !hooks.highlighted_name(name)) {
    if (scan_code != scan::kF8) return std::nullopt;
  }
  const std::string base = field_text(name.data(), kEntryNameLength);
  const std::string extension = std::string(1, kExtensionDot) +
                                field_text(name.data() + kEntryNameLength, kEntryExtensionLength);
  // On a host drive the host's own name, which is what a host program finds: its base before
  // the last dot, its extension from there.
  std::string host, host_base, host_extension;
  if (scan_code != scan::kF8 && hooks.highlighted_host_name && hooks.highlighted_host_name(host)) {
    const size_t dot = host.rfind(kExtensionDot);
    host_base = dot == std::string::npos || dot == 0 ? host : host.substr(0, dot);
    host_extension = dot == std::string::npos || dot == 0 ? "" : host.substr(dot);
  }
  switch (function_key_number(scan_code)) {
    case 2:
      queue_name(host_base, base);
      break;
    case 3:
      if (has(edit_flag::kRecall)) recall();
      break;
    case 4:
      queue_name(host_extension, extension);
      break;
    case 6:
      queue_name(host, base + extension);
      break;
    case 8:
      dialogs_.go_to_dos = true;
      store();
      return EditEnd::kGoToDos;
    default:
      if (hooks.move_file_list) hooks.move_file_list(scan_code);
      break;
  }
  return std::nullopt;
}

std::optional<EditEnd> LineEditor::ordinary_key(uint8_t c) {
  if (c == ascii::kSpace && !has(edit_flag::kSpace)) return std::nullopt;
  switch (c) {
    case ascii::kReturn:
      store();
      return EditEnd::kReturn;
    case ascii::kEsc:
      dialogs_.keys().esc_flag = true;
      return EditEnd::kEsc;
    case ascii::kBackspace:
      edit_.remove_before_cursor();
      return std::nullopt;
    case ascii::kCtrlBackspace:
      edit_.clear();
      return std::nullopt;
    case ascii::kCtrlR:
      if (has(edit_flag::kRecall)) recall();
      return std::nullopt;
    default:
      // ASCII and the code page's letters and signs from 80h on (typed as their codes).
      if (c >= ascii::kFirstPrintable) edit_.type(char(c));
      return std::nullopt;
  }
}

// The destination's text into the empty buffer, cut at the field.
void LineEditor::load_destination() {
  edit_.load(destination_);
}

void LineEditor::recall() {
  load_destination();
  screen_.cursor_shape(CursorShape::kUnderline);
}

void LineEditor::store() {
  if (width_ == 1) {
    destination_[0] = edit_.text()[0];
    return;
  }
  std::memcpy(destination_.data(), edit_.text(), size_t(edit_.length()));
  destination_[size_t(edit_.length())] = 0;
}

// Queued characters are typed one per pass as if they were keys: a name part, then a blank.
void LineEditor::queue(const std::string& text) {
  for (char c : quote_for_command_line(text)) queued_.push_back(c);
  queued_.push_back(' ');
}

// The host's part of the name where there is one and it fits the rest of the field as typed,
// else the DOS part.
void LineEditor::queue_name(const std::string& host_part, const std::string& dos_part) {
  if (!host_part.empty()) {
    const int room = (edit_.inserting() ? width_ - edit_.length() : width_ - edit_.cursor()) -
                     int(queued_.size());
    if (int(quote_for_command_line(host_part).size()) + 1 <= room) {
      queue(host_part);
      return;
    }
  }
  queue(dos_part);
}

}  // namespace

std::string quote_for_command_line(const std::string& part) {
  bool literal = true;
  for (size_t i = 0; i < part.size(); ++i) literal = literal && is_literal(part[i], i == 0);
  if (literal) return part;
  std::string quoted(1, kQuote);
  for (char c : part) {
    if (c == kQuote) {
      quoted += kEscapedQuote;
    } else {
      quoted += c;
    }
  }
  return quoted + kQuote;
}

EditEnd Dialogs::edit_line(std::span<char> destination, int row, int column, int width,
                           uint8_t flags) {
  // The field is cut to the buffer, the destination and the row.
  width = std::min(width, kEditBufferSize - 1);
  width = std::min(width, kColumns - column + 1);
  const size_t room = destination.size() > 1 ? destination.size() - 1 : 1;
  width = std::min(width, int(std::min<size_t>(room, kEditBufferSize)));
  if (destination.empty() || width < 1 || row < 1 || row > kRows || column < 1) {
    keys().esc_flag = true;
    return EditEnd::kEsc;
  }
  return LineEditor(screen_, *this, destination, row, column, width, flags).run();
}

}  // namespace screen
