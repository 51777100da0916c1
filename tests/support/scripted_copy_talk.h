// A talk of the copy engine for its tests: it answers each question with the next answer of a
// script and writes down every question and report in order. Talks of the engines that use the
// copy engine build on it, writing their own questions and reports into the same log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "tvn/ops/copy_engine.h"

namespace test {

class ScriptedCopyTalk : public tvn::CopyTalk {
 public:
  explicit ScriptedCopyTalk(std::deque<uint8_t> answers) : answers_(std::move(answers)) {}
  void cannot_open_source() override { said("cannot open source"); }
  void directory_full() override { said("directory full"); }
  void path_not_available() override { said("path not available"); }
  void same_as_source() override { said("same as source"); }
  uint8_t exists(const char* name, char drive) override {
    return asked(std::string("exists ") + name + " on " + drive);
  }
  uint8_t read_only_destination() override { return asked("read-only destination"); }
  void not_copied(const char* name) override { said(std::string("not copied ") + name); }
  uint8_t disk_full(char drive) override { return asked(std::string("disk full ") + drive); }
  // Stops the copy (ESC) when `stop_at_part` parts have been written.
  bool keep_copying(uint64_t copied, uint32_t size) override {
    parts.push_back(copied);
    sizes_told = size;
    return int(parts.size()) != stop_at_part;
  }

  std::vector<std::string> log;
  std::vector<uint64_t> parts;  // the bytes copied after each part
  uint32_t sizes_told = 0;
  int stop_at_part = 0;
  bool answers_left() const { return !answers_.empty(); }

 protected:
  void said(const std::string& what) { log.push_back(what); }
  uint8_t asked(const std::string& what) {
    log.push_back(what);
    if (answers_.empty()) {
      ADD_FAILURE() << "no answer for: " << what;
      return tvn::copy_answer::kEsc;
    }
    const uint8_t a = answers_.front();
    answers_.pop_front();
    return a;
  }

 private:
  std::deque<uint8_t> answers_;
};

}  // namespace test
