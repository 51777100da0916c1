// The print engine: what the Print command sends to the printer on LPT1, byte for byte, and the
// printer's answer to each character. It draws nothing: a problem it meets (the printer's, a
// failed read, a key pressed while a file prints) is returned to the Print window
// (tvn/print/print.h), which asks the user and calls it again.
#pragma once

#include <cstdint>
#include <functional>

#include "tvn/listing/file_entry.h"
#include "tvn/listing/listing.h"
#include "tvn/print/print_state.h"
#include "tvn/tree/map_state.h"

namespace tvn {

struct Core;

// The printer state, kept in the DOS error state's byte so that every loop that stops on a DOS
// error stops on an unsolved printer problem too.
namespace printer_state {
constexpr uint8_t kReady = 0;
constexpr uint8_t kBusy = 1;  // busy or out of paper: the status read before a character
constexpr uint8_t kTimeOut = 2;
constexpr uint8_t kIoError = 3;
constexpr uint8_t kOutOfPaper = 4;
}  // namespace printer_state

constexpr int kPrintLineSize = 80;
constexpr uint8_t kPrintCarriageReturn = 0x0D;
constexpr uint8_t kPrintLineFeed = 0x0A;
constexpr uint8_t kPrintFormFeed = 0x0C;

// Sends a character once: first the status request when the status-first flag asks for it
// (a printer not ready is state 1, busy), then the character. Returns the printer state, which
// the DOS error state's byte takes too; a problem sets the status-first flag again, and the same
// character is to be sent again once the user has put the printer right.
uint8_t send_to_printer(Core& c, PrintState& s, uint8_t character);

// Where the printout's bytes go: the window's character printer, which returns false when the
// user gave up at a printer problem. The printouts below stop at the first false.
using PrintSink = std::function<bool(uint8_t)>;

// One line of the directory listing, NUL-terminated in `out` (kPrintLineSize + 1 bytes): the
// dotted name in 16 characters; "<DIRECTORY>" or the size in 11, padded to 15; a date word
// other than 0 as " m- d-yy" padded to 14; a time word other than 0 as " h:mma " padded to 9.
void format_listing_line(const FileEntry& e, char* out);

// A line of the map made printable, in place: trailing blanks cut, NUL bytes inside become
// blanks, the line-drawing characters become ASCII ("`" for a corner, "|" for a vertical, "|"
// and "-" after it for a tee, "-" for a horizontal). `length` is the line's length in bytes;
// returns the new length.
int make_printable(char* line, int length);

// The file listing of a window: "Directory listing of " and its directory, two new lines, a
// line for each entry in the order shown, and a form feed.
void print_listing_text(const Listing& w, EntryPool& pool, const PrintSink& out);

// The map as ASCII art: a form feed and the header, then strips of five levels each (the
// second and later after four new lines), every strip's lines and a form feed. The map's view
// offsets are put back afterwards.
void print_map_text(DirectoryMap& map, const PrintSink& out);

// One file being printed: its handle, how far it has come, and the block of it read into the
// Work segment.
struct FilePrinting {
  uint16_t handle = 0;
  uint32_t size = 0;  // the size in the File entry: the bytes to print
  uint32_t sent = 0;
  uint16_t next = 0;  // the next byte of the block
  uint16_t held = 0;  // the bytes of the block
};

enum class FilePrintEvent {
  kDone,            // every byte sent (the form feed is the caller's)
  kPrinterProblem,  // the printer state (in the DOS error byte) is not ready; that byte waits
  kReadError,       // a read failed or gave no byte before the size was reached
  kKeyWaiting,      // a key waits after a byte was sent: the window reads it
};

// Sends the file's bytes, unchanged, until one of the events. The file is read in blocks as
// large as the Work segment allows, and the keyboard is looked at after every byte. Called
// again after an event, it goes on with the byte that was not sent; what is left of its block is
// read again, since the window's questions may have lent the Work segment to the help viewer.
FilePrintEvent print_file_bytes(Core& c, PrintState& s, FilePrinting& f);

}  // namespace tvn
