// How TVN learns of failing DOS calls: the DOS error state and code, and the convention every DOS
// call of TVN follows, with TVN's DOS services through it. Every DOS call of TVN is made here.
// The critical-error and break handlers, which draw, are in error_handlers.h.
#pragma once

#include <cstdint>
#include <string>

#include "pc/bios/memory.h"
#include "pc/dos/dos.h"

namespace tvn {

struct Core;

constexpr int kPathSize = 67;       // a DOS path: "X:\" and 64 characters
constexpr int kRootPathLength = 3;  // "X:\"

// The DOS error state (a byte: printing keeps the printer status there with values of its own).
enum DosErrorState : uint8_t {
  kDosNone = 0,      // the last DOS call succeeded, or none was made since the state was cleared
  kDosFailed = 1,    // the last DOS call failed; its error number is the code
  kDosCritical = 2,  // a failing medium; the operation is to stop
};

struct DosError {
  uint8_t state = kDosNone;
  uint8_t code = 0;  // DOS error number, or the critical-error code after a critical error
  // A critical error that the user has not been told of yet: an absolute disk read failed. The
  // caller of the engine that met it shows it (report_pending_disk_error).
  bool disk_error_unreported = false;
  pc::FarPtr search_buffer{};  // the program's own 43-byte search buffer (its DTA)
  // While set, a failing medium fails the call without a second message: the clean-up after a
  // critical error that the user has been told of already.
  bool quiet = false;
};

// --- The DOS call convention -----------------------------------------------------------------
// Before a call the state becomes `none` and the code 0; after it, a failure that the
// critical-error handler has not already reported makes the state `failed` with DOS's error
// number. A `critical` state stays until the state is cleared on purpose (`clear_dos_error`):
// a command that met a failing medium stops, whatever its later calls return.
void clear_dos_error(Core& c);
void begin_dos_call(Core& c);
// Takes the result of a pc::Dos call (0 or a DOS error number); true when the call succeeded.
bool end_dos_call(Core& c, uint16_t result);
bool dos_error_none(const Core& c);
// A failing medium met outside a DOS call (an absolute disk read): the state becomes critical
// with the critical-error code, to be shown by the caller.
void note_disk_error(Core& c, uint8_t critical_code);

// TVN's DOS file and directory services, each through the convention.
bool dos_open(Core& c, const char* path, uint8_t mode, uint16_t& handle);
bool dos_create(Core& c, const char* path, uint8_t attributes, uint16_t& handle);
bool dos_read(Core& c, uint16_t handle, uint8_t* buffer, uint16_t count, uint16_t& done);
bool dos_write(Core& c, uint16_t handle, const uint8_t* buffer, uint16_t count, uint16_t& done);
bool dos_close(Core& c, uint16_t handle);
bool dos_seek(Core& c, uint16_t handle, uint8_t method, int32_t offset, uint32_t& position);
bool dos_rename(Core& c, const char* from, const char* to);
bool dos_find_first(Core& c, const char* pattern, uint8_t attributes);
bool dos_find_next(Core& c);
// drive: 0 the default drive, 1 = A.
bool dos_current_directory(Core& c, uint8_t drive, char out[65]);
bool dos_change_directory(Core& c, const char* path);
bool dos_make_directory(Core& c, const char* path);
bool dos_remove(Core& c, const char* path);
bool dos_set_attributes(Core& c, const char* path, uint8_t attributes);
bool dos_get_file_time(Core& c, uint16_t handle, uint16_t& time, uint16_t& date);
bool dos_set_file_time(Core& c, uint16_t handle, uint16_t time, uint16_t date);
// "X:\" and DOS's current directory of the drive, in upper case; only "X:\" when DOS cannot say.
void current_directory_path(Core& c, char letter, char out[kPathSize + 1]);
bool dos_allocate(Core& c, uint16_t paragraphs, uint16_t& segment, uint16_t& largest);
bool dos_free(Core& c, uint16_t segment);
bool dos_resize(Core& c, uint16_t segment, uint16_t paragraphs, uint16_t& largest);
// DOS EXEC: the result is 0 when DOS ran the program, else the DOS error number, which the
// state records too.
uint16_t dos_exec(Core& c, const char* path, pc::FarPtr parameter_block);

// The parameter packet of the large-partition form of interrupt 25h, in TVN's data segment.
namespace read_packet {
constexpr uint16_t kPlace = 0x3000;          // offset in the data segment
constexpr int kFirstSector = 0;              // dword
constexpr int kCount = 4;                    // word
constexpr int kBufferOffset = 6;             // word
constexpr int kBufferSegment = 8;            // word
constexpr uint8_t kRetryInLargeForm = 0x07;  // the classic form's answer for a large volume
}  // namespace read_packet

// Interrupt 25h: `count` sectors from `first` of the drive into `destination`, retried in the
// large-partition form when the classic form refuses the volume. True on success; a failure
// makes the state critical with the critical-error code and leaves it unreported
// (note_disk_error).
bool dos_absolute_read(Core& c, char drive_letter, uint32_t first, uint16_t count,
                       pc::FarPtr destination);

// A call whose refusal is an answer, not a failure, and which records nothing: the drive
// parameter block of a drive (1 = A) that DOS does not read sector by sector is refused.
bool dos_drive_parameter_block(Core& c, uint8_t drive, pc::FarPtr& block);
// drive: 0 the default drive, 1 = A. False (and the state `failed`) when DOS answers FFFFh.
bool dos_free_space(Core& c, uint8_t drive, pc::FreeSpace& out);
// DOS 7303h: the free space of the drive whose root `root` names ("C:\") as the record
// pc::ext_free in `record` of `room` bytes. False (and the state `failed`) when DOS refuses it,
// as a DOS before version 7 does.
bool dos_extended_free_space(Core& c, const char* root, uint8_t* record, uint16_t room);

// Calls that cannot fail, which the state does not see.
uint16_t dos_version(Core& c);
uint8_t dos_current_disk(Core& c);
// drive: 0 = A.
void dos_select_disk(Core& c, uint8_t drive);
void dos_disk_reset(Core& c);
void dos_character_output(Core& c, uint8_t character);
pc::DosDateTime dos_date_time(Core& c);
pc::FarPtr dos_dta(Core& c);
void dos_set_dta(Core& c, pc::FarPtr dta);
pc::FarPtr dos_get_vector(Core& c, uint8_t vector);
void dos_set_vector(Core& c, uint8_t vector, pc::FarPtr handler);
// Whether two paths name one existing file or directory, however they spell it (the machine's
// own service: two letters on one directory, B: standing for A:, an alias and its long name).
bool dos_same_file(Core& c, const char* a, const char* b);
// The host's own name of what `path` names, in the PC's character set, when the drive is a
// host directory and that name is not the DOS name itself (a long or lower-case name) and every
// character of it has a code in the PC's character set. Records nothing: a DOS name is the
// answer elsewhere.
bool host_name_for_command_line(Core& c, const char* path, std::string& out);
// DOS 29h into a 37-byte file control block; `used` receives the characters parsed.
void dos_parse_file_name(Core& c, const char* text, uint8_t mode, uint8_t fcb[pc::fcb::kSize],
                         int& used);
bool dos_remove_directory(Core& c, const char* path);

}  // namespace tvn
