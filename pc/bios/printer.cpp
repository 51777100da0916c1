/*
 * Takes characters into a buffer and passes them to a host file or to a shell command's standard
 * input. print, initialise and status answer from current_status; the latter two flush first, so a
 * refused write shows in their answer. A file must be opened with open before output reaches it,
 * while a command starts at its first write. A failed write sets broken_, which stops further
 * output until put_right clears it.
 */
#include "pc/bios/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "pc/base/spawn_attributes.h"

extern char** environ;

namespace pc {

namespace {
constexpr size_t kBufferSize = 4096;
constexpr char kCommandMark = '|';
constexpr const char* kShell = "/bin/sh";
constexpr const char* kDevNull = "/dev/null";

// Writes all of it, or fails. A command that has ended gives EPIPE, never a SIGPIPE that would
// end the machine: the signal is held back during the write and taken away if it came.
bool write_all(int fd, const uint8_t* data, size_t size) {
  sigset_t pipe_signal, old;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &old);
  bool ok = true;
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    data += n;
    size -= size_t(n);
  }
  if (!ok && errno == EPIPE) {
    const timespec no_wait{0, 0};
    while (sigtimedwait(&pipe_signal, nullptr, &no_wait) == SIGPIPE) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return ok;
}
}  // namespace

Printer::Printer(std::optional<std::string> target) : target_(std::move(target)) {
  if (target_ && !target_->empty() && (*target_)[0] == kCommandMark) {
    is_command_ = true;
    target_->erase(0, 1);
  }
  buffer_.reserve(kBufferSize);
}

Printer::~Printer() {
  flush();
  close();
}

bool Printer::open(std::string& error) {
  if (!target_ || is_command_ || fd_ >= 0) return true;
  // Appending keeps what the file already holds, and O_NOCTTY keeps a terminal device from
  // becoming the process's controlling terminal.
  fd_ = ::open(target_->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd_ < 0) {
    error = "--printer " + *target_ + ": " + strerror(errno);
    return false;
  }
  return true;
}

bool Printer::start_command() {
  int ends[2];
  // Close-on-exec leaves the command only the copy made as its standard input. If it inherited the
  // write end, it would not see the end of its input.
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  SpawnAttributes spawn;
  posix_spawn_file_actions_adddup2(&spawn.actions, ends[0], STDIN_FILENO);
  // What the command says (lp names its job) would land on the screen: it goes nowhere.
  posix_spawn_file_actions_addopen(&spawn.actions, STDOUT_FILENO, kDevNull, O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&spawn.actions, STDERR_FILENO, kDevNull, O_WRONLY, 0);
  std::string shell = kShell, dash_c = "-c", command = *target_;
  char* argv[] = {shell.data(), dash_c.data(), command.data(), nullptr};
  const int rc = posix_spawn(&child_, kShell, &spawn.actions, &spawn.attr, argv, environ);
  ::close(ends[0]);
  if (rc != 0) {
    child_ = -1;
    ::close(ends[1]);
    return false;
  }
  fd_ = ends[1];
  return true;
}

void Printer::close() {
  // The pipe must be closed before the wait: a command that reads to the end of its input would
  // otherwise never finish, and waitpid would hang.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (child_ > 0) {
    int st = 0;
    while (waitpid(child_, &st, 0) < 0 && errno == EINTR) {
    }
  }
  child_ = -1;
}

bool Printer::write_out(const uint8_t* data, size_t size) {
  if (size == 0) return true;
  if (fd_ < 0 && is_command_ && !start_command()) return false;
  return fd_ >= 0 && write_all(fd_, data, size);
}

void Printer::flush() {
  if (buffer_.empty()) return;
  // The buffer is emptied whether or not the write succeeds, so refused output is lost and not
  // tried again after put_right.
  if (!broken_ && !write_out(buffer_.data(), buffer_.size())) broken_ = true;
  buffer_.clear();
}

void Printer::set_fault(Fault fault, uint32_t after_characters) {
  fault_ = fault;
  // Counts from now, not from the machine's start: with 5 printed and 10 given, characters 6 to 15
  // are taken and the 16th is refused.
  fault_at_ = printed_ + after_characters;
}

void Printer::put_right() {
  fault_ = Fault::kNone;
  broken_ = false;
}

uint8_t Printer::current_status() {
  using namespace printer_status;
  if (!target_) return kNothingAttached;
  if (broken_) return kOffLine;
  if (fault_ != Fault::kNone && printed_ >= fault_at_) {
    return fault_ == Fault::kPaper ? kPaperOut : kOffLine;
  }
  return kReady;
}

uint8_t Printer::print(uint8_t character) {
  const uint8_t s = current_status();
  if (!target_) return uint8_t(s | printer_status::kTimeOut);
  if (s != printer_status::kReady) return s;
  buffer_.push_back(character);
  ++printed_;
  // If this write fails, the character still counts as taken; the next call reports the printer
  // off line.
  if (buffer_.size() >= kBufferSize) flush();
  return printer_status::kReady;
}

uint8_t Printer::initialise() {
  flush();
  return current_status();
}

uint8_t Printer::status() {
  flush();
  return current_status();
}

}  // namespace pc
