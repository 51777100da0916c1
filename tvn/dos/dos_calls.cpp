// The DOS error state and the convention of TVN's DOS calls.
#include "tvn/dos/dos_calls.h"

#include <cstring>
#include <optional>
#include <string_view>

#include "pc/base/cp437.h"
#include "pc/base/dos_errors.h"
#include "tvn/app/core.h"

namespace tvn {

// The one way from TVN's code to the machine's DOS (tvn/app/machine_port.h).
struct DosGate {
  // Goes through the port to the DOS object; the functions below get it from here, either inside
  // dos_call or directly.
  static pc::Dos& dos(Core& c) { return c.m.m_.dos(); }
};

namespace {

// Clears what the last call left, makes the call and has its result recorded. The call is made
// even while the state is critical: the caller then gets that call's own true or false, but
// end_dos_call leaves the critical state and its code alone.
template <class Call>
bool dos_call(Core& c, Call&& call) {
  begin_dos_call(c);
  return end_dos_call(c, call(DosGate::dos(c)));
}

}  // namespace

// The search buffer and the quiet flag are not part of the error and keep their values.
void clear_dos_error(Core& c) {
  c.dos_error.state = kDosNone;
  c.dos_error.code = 0;
  c.dos_error.disk_error_unreported = false;
}

void begin_dos_call(Core& c) {
  if (c.dos_error.state != kDosCritical) clear_dos_error(c);
}

// An open that fails with error 2 leaves kDosFailed and code 2; a successful call after it goes
// through begin_dos_call first and so leaves kDosNone and 0.
bool end_dos_call(Core& c, uint16_t result) {
  if (result == pc::err::kNone) return true;
  if (c.dos_error.state != kDosCritical) {
    c.dos_error.state = kDosFailed;
    c.dos_error.code = uint8_t(result);
  }
  return false;
}

// After a critical error this stays false until clear_dos_error, even when later calls succeed.
bool dos_error_none(const Core& c) {
  return c.dos_error.state == kDosNone;
}

// Replaces whatever state and code were there, an earlier critical error included.
void note_disk_error(Core& c, uint8_t critical_code) {
  c.dos_error.state = kDosCritical;
  c.dos_error.code = critical_code;
  c.dos_error.disk_error_unreported = true;
}

// As in the services like it below, the lambda captures by reference, so DOS puts its answer
// straight into the caller's variable.
bool dos_open(Core& c, const char* path, uint8_t mode, uint16_t& handle) {
  return dos_call(c, [&](pc::Dos& dos) { return dos.open(path, mode, handle); });
}

bool dos_create(Core& c, const char* path, uint8_t attributes, uint16_t& handle) {
  return dos_call(c, [&](pc::Dos& dos) { return dos.create(path, attributes, handle); });
}

// True says only that DOS reported no error. A read at the end of a file succeeds with fewer bytes
// than asked for, so the caller has to look at done.
bool dos_read(Core& c, uint16_t handle, uint8_t* buffer, uint16_t count, uint16_t& done) {
  return dos_call(c, [&](pc::Dos& dos) { return dos.read(handle, buffer, count, done); });
}

// A full disk also shows as done below count with a true result, since DOS does not count it as an
// error.
bool dos_write(Core& c, uint16_t handle, const uint8_t* buffer, uint16_t count, uint16_t& done) {
  return dos_call(c, [&](pc::Dos& dos) { return dos.write(handle, buffer, count, done); });
}

bool dos_close(Core& c, uint16_t handle) {
  return dos_call(c, [&](pc::Dos& dos) { return dos.close(handle); });
}

bool dos_seek(Core& c, uint16_t handle, uint8_t method, int32_t offset, uint32_t& position) {
  return dos_call(c, [&](pc::Dos& dos) { return dos.seek(handle, method, offset, position); });
}

bool dos_rename(Core& c, const char* from, const char* to) {
  return dos_call(c, [&](pc::Dos& dos) { return dos.rename(from, to); });
}

bool dos_find_first(Core& c, const char* pattern, uint8_t attributes) {
  return dos_call(c, [&](pc::Dos& dos) { return dos.find_first(pattern, attributes); });
}

// DOS keeps the search in the current DTA, so the DTA of dos_find_first must still be set and
// unchanged. The end of the list comes back as an error, so it gives false and the state
// kDosFailed.
bool dos_find_next(Core& c) {
  return dos_call(c, [&](pc::Dos& dos) { return dos.find_next(); });
}

bool dos_current_directory(Core& c, uint8_t drive, char out[65]) {
  return dos_call(c, [&](pc::Dos& dos) { return dos.current_directory(drive, out); });
}

bool dos_change_directory(Core& c, const char* path) {
  return dos_call(c, [&](pc::Dos& dos) { return dos.change_directory(path); });
}

bool dos_make_directory(Core& c, const char* path) {
  return dos_call(c, [&](pc::Dos& dos) { return dos.make_directory(path); });
}

bool dos_remove(Core& c, const char* path) {
  return dos_call(c, [&](pc::Dos& dos) { return dos.remove(path); });
}

bool dos_set_attributes(Core& c, const char* path, uint8_t attributes) {
  return dos_call(c, [&](pc::Dos& dos) { return dos.set_attributes(path, attributes); });
}

bool dos_get_file_time(Core& c, uint16_t handle, uint16_t& time, uint16_t& date) {
  return dos_call(c, [&](pc::Dos& dos) { return dos.get_file_time(handle, time, date); });
}

bool dos_set_file_time(Core& c, uint16_t handle, uint16_t time, uint16_t date) {
  return dos_call(c, [&](pc::Dos& dos) { return dos.set_file_time(handle, time, date); });
}

void current_directory_path(Core& c, char letter, char out[kPathSize + 1]) {
  constexpr int kDirectorySize = 65;  // 64 characters and the NUL
  out[0] = letter;
  out[1] = ':';
  out[2] = '\\';
  // Ended here already, so that the root alone is left when the call below fails.
  out[kRootPathLength] = 0;
  char directory[kDirectorySize] = {};
  // DOS counts 1 for A here, so 'C' gives 3; the letter must be upper case for this to work.
  if (dos_current_directory(c, uint8_t(letter - 'A' + 1), directory)) {
    // At most 67 - 3 = 64 characters are taken, which puts the NUL at out[67] at the latest, the
    // last place in the array.
    const size_t n = strnlen(directory, kPathSize - kRootPathLength);
    std::memcpy(out + kRootPathLength, directory, n);
    out[kRootPathLength + n] = 0;
  }
  for (char* at = out; *at; ++at) {
    // Only a to z change; accented letters of the PC's character set stay as they are.
    if (*at >= 'a' && *at <= 'z') *at = char(*at - 'a' + 'A');
  }
}

bool dos_allocate(Core& c, uint16_t paragraphs, uint16_t& segment, uint16_t& largest) {
  return dos_call(c, [&](pc::Dos& dos) { return dos.allocate(paragraphs, segment, largest); });
}

bool dos_free(Core& c, uint16_t segment) {
  return dos_call(c, [&](pc::Dos& dos) { return dos.free(segment); });
}

bool dos_resize(Core& c, uint16_t segment, uint16_t paragraphs, uint16_t& largest) {
  return dos_call(c, [&](pc::Dos& dos) { return dos.resize(segment, paragraphs, largest); });
}

uint16_t dos_exec(Core& c, const char* path, pc::FarPtr parameter_block) {
  uint16_t result = pc::err::kNone;
  // The assignment hands the same number to end_dos_call and to the caller, who would otherwise
  // get only true or false.
  dos_call(c, [&](pc::Dos& dos) { return result = dos.exec(path, parameter_block); });
  return result;
}

bool dos_absolute_read(Core& c, char drive_letter, uint32_t first, uint16_t count,
                       pc::FarPtr destination) {
  constexpr uint32_t kLargestClassicSector = 0xFFFF;
  constexpr uint16_t kCodeMask = 0xFF;  // the critical-error code is the low byte
  pc::Dos& dos = DosGate::dos(c);
  // Interrupt 25h counts drives from 0, so 'C' gives 2, not 3 as in current_directory_path.
  const uint8_t drive = uint8_t(drive_letter - 'A');
  begin_dos_call(c);
  // Starting from the "retry" answer sends a sector the classic form cannot express straight to
  // the large form: 0xFFFF still tries the classic call, 0x10000 skips it.
  uint16_t result = read_packet::kRetryInLargeForm;
  if (first <= kLargestClassicSector) {
    result = dos.absolute_read(drive, count, uint16_t(first), destination);
  }
  // Only the low byte is compared, so 0x0207 leads to the retry just as 0x0007 does.
  if ((result & kCodeMask) == read_packet::kRetryInLargeForm && result != pc::err::kNone) {
    // The packet has one fixed place, so each large read overwrites the 10 bytes there.
    const pc::FarPtr packet{c.m.data_segment(), read_packet::kPlace};
    uint8_t* b = c.m.memory().at(packet);
    pc::store32(b + read_packet::kFirstSector, first);
    pc::store16(b + read_packet::kCount, count);
    pc::store16(b + read_packet::kBufferOffset, destination.off);
    pc::store16(b + read_packet::kBufferSegment, destination.seg);
    result = dos.absolute_read_large(drive, packet);
  }
  if (result == pc::err::kNone) return true;
  // The failure is recorded here and not by end_dos_call, which would make it kDosFailed instead
  // of critical.
  note_disk_error(c, uint8_t(result & kCodeMask));
  return false;
}

bool dos_drive_parameter_block(Core& c, uint8_t drive, pc::FarPtr& block) {
  return DosGate::dos(c).drive_parameter_block(drive, block) == pc::err::kNone;
}

uint16_t dos_version(Core& c) {
  return DosGate::dos(c).version();
}

uint8_t dos_current_disk(Core& c) {
  return DosGate::dos(c).current_disk();
}

// Gives no sign of whether the drive exists; build_drive_table finds out by asking for the current
// disk afterwards.
void dos_select_disk(Core& c, uint8_t drive) {
  DosGate::dos(c).select_disk(drive);
}

void dos_disk_reset(Core& c) {
  DosGate::dos(c).disk_reset();
}

void dos_character_output(Core& c, uint8_t character) {
  DosGate::dos(c).character_output(character);
}

pc::DosDateTime dos_date_time(Core& c) {
  return DosGate::dos(c).date_time();
}

bool dos_free_space(Core& c, uint8_t drive, pc::FreeSpace& out) {
  return dos_call(c, [&](pc::Dos& dos) { return dos.free_space(drive, out); });
}

bool dos_extended_free_space(Core& c, const char* root, uint8_t* record, uint16_t room) {
  return dos_call(c, [&](pc::Dos& dos) { return dos.extended_free_space(root, record, room); });
}

pc::FarPtr dos_dta(Core& c) {
  return DosGate::dos(c).dta();
}

void dos_set_dta(Core& c, pc::FarPtr dta) {
  DosGate::dos(c).set_dta(dta);
}

pc::FarPtr dos_get_vector(Core& c, uint8_t vector) {
  return DosGate::dos(c).get_vector(vector);
}

void dos_set_vector(Core& c, uint8_t vector, pc::FarPtr handler) {
  DosGate::dos(c).set_vector(vector, handler);
}

bool dos_same_file(Core& c, const char* a, const char* b) {
  return DosGate::dos(c).same_file(a, b);
}

void dos_parse_file_name(Core& c, const char* text, uint8_t mode, uint8_t fcb[pc::fcb::kSize],
                         int& used) {
  DosGate::dos(c).parse_file_name(text, mode, fcb, used);
}

bool dos_remove_directory(Core& c, const char* path) {
  return dos_call(c, [&](pc::Dos& dos) { return dos.remove_directory(path); });
}

// `out` is written only on success, so after false the caller still has what it held before.
bool host_name_for_command_line(Core& c, const char* path, std::string& out) {
  std::string host;
  if (!DosGate::dos(c).host_name(path, host)) return false;
  std::string name;
  for (size_t at = 0; at < host.size();) {
    char32_t ch = 0;
    const int n = pc::decode_utf8(std::string_view(host).substr(at), ch);
    // Malformed UTF-8 gives up the whole name; going on with no bytes used would also repeat this
    // step for ever.
    if (n <= 0) return false;
    const std::optional<uint8_t> code = pc::unicode_to_cp437(ch);
    // Codes below 0x20 are control codes in a command line: 0x0D, for one, ends a command tail.
    if (!code || *code < 0x20) return false;
    name += char(*code);
    at += size_t(n);
  }
  // For "C:\DOCS\A.TXT" the comparison is with "A.TXT"; a path without a backslash is compared
  // whole.
  const char* last = std::strrchr(path, '\\');
  const char* dos_name = last ? last + 1 : path;
  // The comparison is exact, so "readme.txt" for README.TXT counts as a name of its own and is
  // returned.
  if (name == dos_name) return false;
  out = std::move(name);
  return true;
}

}  // namespace tvn
