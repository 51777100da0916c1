// The first parallel printer, LPT1, with the BIOS printer service (interrupt 17h).
//
// What the printer is attached to: a host file that printing appends to (--printer FILE), a
// command whose standard input receives the output (--printer '|COMMAND', such as lp), or
// nothing at all, in which case the status is that of a port with no printer on it. Faults
// (--fault LPT1:paper, LPT1:offline, optionally after N characters: LPT1:paper=N) put the
// printer out of paper or off line until the user puts it right (the front end's printer key,
// or the key-script token PrinterReady).
//
// Output is buffered in the device: a character costs no system call. The buffer goes to the
// host when it fills, when the program asks for the status or initialises the printer (the
// moments a program waits for the printer), and when the machine ends.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pc {

// The status bits that interrupt 17h returns in AH.
namespace printer_status {
constexpr uint8_t kTimeOut = 0x01;
constexpr uint8_t kIoError = 0x08;
constexpr uint8_t kSelected = 0x10;
constexpr uint8_t kOutOfPaper = 0x20;
constexpr uint8_t kAcknowledge = 0x40;
constexpr uint8_t kNotBusy = 0x80;
// A printer that is on line, has paper and waits for a character.
constexpr uint8_t kReady = kNotBusy | kSelected;
// A port with nothing on it: the status lines float high (paper out, selected) and the busy
// line reads busy; a character sent is never taken, so the BIOS gives up waiting.
constexpr uint8_t kNothingAttached = kOutOfPaper | kSelected;
// Out of paper: busy, paper end, still selected; the character is not taken.
constexpr uint8_t kPaperOut = kOutOfPaper | kSelected;
// Switched off line: busy, not selected, the error line active.
constexpr uint8_t kOffLine = kIoError;
}  // namespace printer_status

// The functions of interrupt 17h.
namespace printer_function {
constexpr uint8_t kPrint = 0x00;
constexpr uint8_t kInitialise = 0x01;
constexpr uint8_t kStatus = 0x02;
}  // namespace printer_function

class Printer {
 public:
  enum class Fault : uint8_t { kNone, kPaper, kOffline };

  // target: a host file, "|COMMAND", or nullopt for a port with nothing attached.
  explicit Printer(std::optional<std::string> target = std::nullopt);
  ~Printer();
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // Opens the file to append to (a command starts with its first output). False with a message
  // when the file cannot be opened for appending.
  bool open(std::string& error);

  // A fault that starts at once (after 0) or after that many characters have been printed.
  void set_fault(Fault fault, uint32_t after_characters = 0);
  // The user has put paper in or switched the printer on line again.
  void put_right();

  // Interrupt 17h for printer number 0: the status byte for AH.
  uint8_t print(uint8_t character);
  uint8_t initialise();
  uint8_t status();

  // Hands the buffered output to the host; also at the end of the machine.
  void flush();
  // Characters the printer has taken since the machine started.
  uint64_t printed() const { return printed_; }

 private:
  uint8_t current_status();
  bool write_out(const uint8_t* data, size_t size);
  bool start_command();
  void close();

  std::optional<std::string> target_;
  bool is_command_ = false;
  int fd_ = -1;
  pid_t child_ = -1;
  bool broken_ = false;  // the host refused the output: the printer is off line for good
  Fault fault_ = Fault::kNone;
  uint64_t fault_at_ = 0;  // the fault takes effect once this many characters are printed
  uint64_t printed_ = 0;
  std::vector<uint8_t> buffer_;
};

}  // namespace pc
