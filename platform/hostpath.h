// Paths of the DOS-style programs on a Linux host.
//
// A path that begins with a backslash ("\kanji\wnndict") is a path from the root
// of the current drive.  The drive root is the directory named by DOSROOT, or
// the user's home directory when DOSROOT is unset.  Backslashes become "/".
// Any other path is relative to the current directory as usual.
#pragma once
#include <cstdio>
#include <string>

std::string host_path(const char* dos_path);
// fopen through host_path.
FILE* host_fopen(const char* dos_path, const char* mode);
