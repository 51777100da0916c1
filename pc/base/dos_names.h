// DOS's 8.3 names in their forms, shared by DOS and both kinds of drive: the canonical dotted
// form ("README.TXT", upper case, no blanks), the FCB form of 11 blank-padded characters that
// directory entries and file control blocks hold ("README  TXT"), DOS paths as lists of
// canonical names, and DOS's case and character rules in code page 437.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

constexpr int kFcbNameSize = 11;  // 8 name + 3 extension characters
constexpr int kBaseNameSize = 8;
constexpr int kExtensionSize = 3;

// The separator of a DOS path's names, and the wildcards of a pattern: "?" stands for any one
// character, "*" fills the rest of its field (name or extension) with "?".
constexpr char kDosSeparator = '\\';
constexpr char kAnyChar = '?';
constexpr char kAnyRest = '*';

// A canonical DOS path: its names from the root ({"DOS", "UTIL"}); the empty list is the root.
using DosPath = std::vector<std::string>;

// "DOS\UTIL" from {"DOS", "UTIL"}.
std::string join_dos_path(const DosPath& path);

// Is c a character DOS accepts in a file name (wildcards aside)?
bool is_dos_name_char(uint8_t c);
// DOS's upper case of a file-name character in code page 437 (as the US country information
// gives it: accented letters to their capitals, or to the plain letter when the code page has
// no accented capital).
uint8_t dos_upper(uint8_t c);
// Upper case of a-z only (what a directory entry's name bytes get compared in).
uint8_t ascii_upper(uint8_t c);
// The small letter of a capital (A-Z and the accented capitals of the code page), else c.
uint8_t dos_lower(uint8_t c);

// Drops the blanks at the end of a name or extension field.
void trim_trailing_blanks(std::string& s);

// The FCB form of a canonical name ("README.TXT" -> "README  TXT", "." and ".." as they are).
// An "*" fills the rest of its field with "?", as DOS compiles search patterns.
void to_fcb_name(std::string_view name, char out[kFcbNameSize]);
// The FCB form of a name for a directory entry, letters A-Z in upper case; false when it is no
// 8.3 name (an empty base, a base longer than 8 or an extension longer than 3 characters, a
// second dot, a control character or a blank). strict: also false for a character DOS does
// not allow in a new name (is_dos_name_char, and DEL).
bool to_entry_name(const std::string& name, uint8_t out[kFcbNameSize], bool strict);
// The dotted form of an FCB name ("README  TXT" -> "README.TXT").
std::string from_fcb_name(const char fcb[kFcbNameSize]);
// Does a name in FCB form match a pattern in FCB form ("?" matches any character)?
bool fcb_match(const char pattern[kFcbNameSize], const char name[kFcbNameSize]);
bool has_wildcards(const char fcb[kFcbNameSize]);

// Does a canonical name stand for one of DOS's character devices (CON, PRN, AUX, NUL, CLOCK$,
// COM1 to COM4, LPT1 to LPT3), with any extension? DOS keeps these names in every directory, so
// no file or directory can be made under them.
bool is_device_name(std::string_view name);

}  // namespace pc
