// The filter's driver and its four code-recognition automata.
//
// Automaton 0 splits program text into words, blanks, comments and brackets;
// automaton 1 copies hexadecimal and ASCII85 strings; automaton 3 rewrites
// the body of a string literal, counting its nested parentheses and turning
// EUC-JP pairs, half-width katakana and (with setutf8) UTF-8 into EUC codes:
// octal escapes in the default form, the bytes themselves in the cached one;
// automaton 2 does the same for 7-bit JIS between ESC $ x and ESC ( x.
#pragma once
#include <cstdio>

constexpr int linesize = 1000;  // one read: 999 bytes and a NUL
constexpr int seqsize =
    1024;  // bytes of one token; longer words and comments are written in pieces

using ZZFUNC = int (*)(int c, int n);

// Resets the four automata and makes automaton 0 active.
void zzinit(int n);
int zztrans(int c, int n);
int zztrans0(int c, int n);
int zztrans1(int c, int n);
int zztrans2(int c, int n);
int zztrans3(int c, int n);

// Filters the whole of in to the output stream of sub.h.  Returns the exit
// status: 0, or 1 after a message on standard error, and then nothing has
// been written.  The form of the output is the one fonts_setcached chose.
int filter(FILE* in);

// Makes filter step every byte through the automata instead of taking runs
// of plain bytes at once; both give the same output, which the tests check.
void setstepwise(bool on);

// Makes a byte in a string that begins no character fail the run, where it
// would print as the substitute: the code was found from the first strings
// only, and the rest must hold to it.
void setstrictcode(bool on);

// The program: command line, input file, filter.
int doraku_main(int argc, char** argv);
