// The copy engine's talk with the user on the Message line, as the Copy command has it.
#pragma once

#include <cstdint>

#include "tvn/ops/copy_engine.h"

namespace tvn {

struct Program;

class MessageLineTalk : public CopyTalk {
 public:
  explicit MessageLineTalk(Program& p) : p_(p) {}
  void cannot_open_source() override;
  void directory_full() override;
  void path_not_available() override;
  void same_as_source() override;
  uint8_t exists(const char* name, char drive) override;
  uint8_t read_only_destination() override;
  void not_copied(const char* name) override;
  uint8_t disk_full(char drive) override;

 private:
  void report_and_wait(const char* text);
  uint8_t overwrite_question();
  Program& p_;
};

// Copies the run's current File entry into the destination directory with the run's
// overwrite-all answer, talking on the Message line.
Outcome copy_current_file(Program& p, bool overwrite_all);

}  // namespace tvn
