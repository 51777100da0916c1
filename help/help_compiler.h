// Compiles the readable source of the help texts into the help file format (help_format.h).
//
// Source: plain text, one topic after another. A line "@topic N TITLE" starts topic N (0 to 48;
// the last entry of the table has no entry after it to end its text). The lines that follow, up
// to the next "@topic", are the topic's text; blank lines at the end of a topic are dropped.
// Lines that begin with "#" outside a topic are comments. Text is ASCII, each line at most 74
// characters; a topic at most 18 pages of 21 lines.
//
// The file's head holds a readable title, CR LF and the end-of-text mark, so that TYPE shows
// what the file is. Topics the source does not give are empty.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace help {

// The file's bytes. False with a message naming the source line when the source is refused.
bool compile_help(std::string_view source, std::vector<uint8_t>& out, std::string& error);

}  // namespace help
