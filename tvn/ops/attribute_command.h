// The Attribute command and its attribute editor, which the search specification's attribute
// choice uses too.
#pragma once

#include <cstdint>

#include "tvn/listing/file_entry.h"

namespace tvn {

struct FileEntry;
struct Program;

namespace attribute_text {
constexpr char kChangeFileAttributes[] = "Change File Attributes";
constexpr char kChangeAttributes[] = "CHANGE ATTRIBUTES";
constexpr char kTitle[] = "CHG ATTRIB";
constexpr char kTaggedFiles[] = "Tagged Files";
constexpr char kConfirm[] = "Press RETURN to change attributes, ESC to stop";
constexpr char kNotAvailable[] = "Path (or file) not available";
constexpr char kRefused[] = "You can't change DIR, NORM, or VOL attributes";
}  // namespace attribute_text

// The attribute editor: a row of six columns (NORM, DIR, HID, SYS, R/O, ARC), each No, YES or
// n/c, and the masks it leaves: new attributes = (old AND clear) OR set.
namespace attribute_editor {
constexpr int kColumns = 6;
constexpr uint8_t kBits[kColumns] = {attribute::kNormalFiles, attribute::kDirectory,
                                     attribute::kHidden,      attribute::kSystem,
                                     attribute::kReadOnly,    attribute::kArchive};
constexpr char kHeadings[] = "NORMDIR HID SYS R/O ARC ";
constexpr char kStates[] = "No  YES n/c ";
constexpr int kWordWidth = 4, kSlotWidth = 5;
enum State : uint8_t { kNo = 0, kYes = 1, kNoChange = 2 };
constexpr int kFirstFileColumn = 2;  // HID: the Attribute command's first editable column
constexpr int kNameRow = 10, kForColumn = 17, kNameColumn = 40, kNameWidth = 14;
constexpr int kHeadingRow = 12, kStateRow = 13, kFirstSlotColumn = 23;
constexpr int kMoveRow = 16, kMoveColumn = 16, kDoneRow = 17, kDoneColumn = 23;
constexpr char kFor[] = "Change attributes for: ";
constexpr char kMove[] = "Move cursor with arrows; press SPACE BAR to change";
constexpr char kDone[] = "Press RETURN when done, ESC to quit";
}  // namespace attribute_editor

struct AttributeEdit {
  bool esc = false;  // ESC ended the editor, else RETURN
  uint8_t clear_mask = 0xFF;
  uint8_t set_mask = 0x00;
};

// The editor in the open message box for `name` (14 characters at most): the states from the
// attribute byte `start`, or all n/c in tagged mode; columns from `first_column` on editable.
AttributeEdit edit_attributes(Program& p, const char* name, uint8_t start, bool tagged,
                              int first_column);

// The Attribute command of the menu bar (its letter A).
void attribute_command(Program& p);

}  // namespace tvn
