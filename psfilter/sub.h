// Shared services of the filter: the output stream, allocation, fatal errors
// and the bounded buffer helper.
#pragma once
#include <cstddef>
#include <cstdio>

// Everything the filter writes goes to this stream (standard output in the
// program, a memory stream in the tests), through the buffer of outbytes.
extern FILE* outfile;

// Sets the output stream and empties the output buffer; tests call it first.
void sub_init(FILE* out);

// What outbytes does with full buffers: hold them until outflush or
// outdiscard (the default: a failed run writes nothing), write them at once
// (a run already known to succeed), or drop them (a run made only to check
// the input).
enum class OutMode { hold, direct, sink };
void setoutmode(OutMode mode);
// Marks the present end of the held output as the place where the bytes
// written between outinsert(true) and outinsert(false) go when the output is
// written at the end: output written later can so add to what comes before
// it.  Only held output can be marked, once; false when it was not.
bool outmark();
bool outmarked();
void outinsert(bool on);

// The held output stays in memory up to n bytes (0: the default, 256 MB)
// and goes on in an unnamed file of TMPDIR (else /tmp); tests set less.
void setheldmemory(size_t n);

// Makes room for n bytes of held output at once.
void outreserve(size_t n);
// True while output is dropped: what would only be written need not be made.
bool outsink();

// Writes bytes to the output through a buffer of the filter's own.
void outbytes(const void* p, size_t n);
void outtext(const char* s);
// Hands the held bytes to the output stream; false on a write error.
bool outflush();
// Forgets the held bytes: the run failed and its output must not be printed.
void outdiscard();
// The bytes held so far.
size_t outsize();

// Between outcapture and outcaptured, what outbytes is given is collected
// instead of written.  outcaptured ends the capture and returns the
// collected bytes, valid until the next outcapture.
void outcapture();
const char* outcaptured(size_t* len);

// Allocation that ends the program on failure.
void* Malloc(size_t size);

// Writes the message to standard error and ends the program with status 1;
// nothing of the output is written.
[[noreturn]] void fatal(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Appends n bytes to buf (capacity cap, *len bytes used).  Returns false and
// leaves buf unchanged when they do not fit; every fixed buffer of the filter
// is filled through this helper.
bool bufappend(char* buf, size_t cap, size_t* len, const char* s, size_t n);
