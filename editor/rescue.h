// The text of a session ended by SIGTERM or SIGHUP: a modified text is
// written to NAME.save beside its file ("kobri.save" in the current
// directory for a text without a name) before the program ends, and the
// next start on NAME says that the .save file is there.
#pragma once
#include <string>

// The rescue file for a DOS file name ("" for the unnamed text).
std::string rescue_path(const char* dos_name);
// Writes the text aside when it is modified: a new file of mode 0600, never
// over the file itself or an existing one (NAME.save, else NAME.save.1 to
// NAME.save.9).  Returns what standard error is to say ("" when the text
// was not modified).
std::string rescue_text(int signal);
// The start-up message when NAME.save exists, else "".
std::string rescue_notice(const char* dos_name);
// Makes rescue_text the platform's handler of those signals.
void rescue_install();
