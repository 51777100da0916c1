// The user's own text editor on the host, for TVE: $VISUAL, else $EDITOR, else the first of a
// few common editors that the PATH holds. VISUAL and EDITOR may carry arguments ("emacs -nw");
// they are read by the shell, as every Unix program reads them, and the file is passed to the
// editor as one argument of its own, never as shell text.
#pragma once

#include <string>
#include <vector>

namespace pc {

// The command that edits files, as shell text: the variable's text, or the quoted path of a
// default editor. Empty when there is none.
std::string users_editor();

// Runs the editor on the files (none: the editor alone) in the terminal and waits for it. Returns
// its exit status (128 + the signal when a signal ended it), or -1 with a message when no editor
// can be started.
int edit_with_users_editor(const std::vector<std::string>& files, std::string& error);

}  // namespace pc
