// The copy engine's talk with the user on the Message line, as the Copy command has it, and the
// progress of a long file on the operation screen.
#pragma once

#include <cstdint>

#include "tvn/ops/copy_engine.h"

namespace tvn {

struct Program;

// A file that has taken longer than this shows how far its copy is, and ESC stops it.
constexpr uint64_t kProgressAfterMs = 500;
// From then on the keyboard is looked at this often.
constexpr uint64_t kProgressPollMs = 50;

// One file's talk: made when the file's copy starts.
class MessageLineTalk : public CopyTalk {
 public:
  explicit MessageLineTalk(Program& p);
  void cannot_open_source() override;
  void directory_full() override;
  void path_not_available() override;
  void same_as_source() override;
  uint8_t exists(const char* name, char drive) override;
  uint8_t read_only_destination() override;
  void not_copied(const char* name) override;
  uint8_t disk_full(char drive) override;
  bool keep_copying(uint64_t copied, uint32_t size) override;
  // After the copy: the DOS error state the outcome stands for (record_outcome), and the
  // percentage taken off the operation screen.
  void file_ended(const Outcome& outcome);

 private:
  uint8_t overwrite_question();
  Program& p_;
  uint64_t started_ms_ = 0;
  uint64_t polled_ms_ = 0;
  int shown_percent_ = -1;
};

// Copies the run's current File entry into the destination directory with the run's
// overwrite-all answer, talking on the Message line.
Outcome copy_current_file(Program& p, bool overwrite_all);

}  // namespace tvn
