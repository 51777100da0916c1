// F7: the search specification and the search attribute set with which the directory windows
// read their directories, changed for the rest of the run.
#pragma once

namespace tvn {

struct Program;

namespace search_specification_text {
constexpr char kTitle[] = "F7 - Set Search Specification";
constexpr char kQuestion[] = "Enter search specification:";
constexpr int kQuestionRow = 6, kQuestionColumn = 5;  // in the box
constexpr int kFieldRow = 13, kFieldColumn = 46, kFieldWidth = 12;
constexpr char kSearchAttrib[] = "Search Attrib";
}  // namespace search_specification_text

// Asks for the specification, then edits the attribute set in all six columns; RETURN in the
// editor reads the current directory again with both (its tags are lost).
void set_search_specification(Program& p);

}  // namespace tvn
